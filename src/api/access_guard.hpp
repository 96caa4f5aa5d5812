#pragma once
// The access check in front of every protected route: the pairing key, the PC-only rule, the
// rules that keep other pages from changing anything, and the record of when the phone was last
// seen.
#include <string>
#include <string_view>

#include "api/context.hpp"
#include "http/handler.hpp"

namespace ravo::api {

// The key a request carries: the query's "k", else "X-Ravo-Key", else the "k" cookie.
std::string tokenOf(const http::Request& request);

// A non-empty key equal to `token`, compared in constant time.
bool authOK(const http::Request& request, std::string_view token);

// The remote address lies in 127.0.0.0/8 or is ::1.
bool isLoopback(const http::Request& request);

// A request sent by another page: its "Origin" is present and is not this request's own scheme,
// host and port ("null" from sandboxed frames included), or, without "Origin", its
// "Sec-Fetch-Site" is "cross-site" or "same-site". Pages on other ports of the same host are
// same-site, so the Lax "k" cookie rides along on their requests; a typed address ("none") and
// clients that send neither field pass.
bool fromAnotherPage(const http::Request& request);

// What a route may be asked to do, from the least to the most guarded.
enum class RouteKind {
  Read,    // any method, from anywhere the key is
  Change,  // changes state: refused when sent by another page
  Action,  // changes state and answers only POST (405 "POST" with "Allow: POST" otherwise)
};

struct RouteRules {
  bool pcOnly = false;
  RouteKind kind = RouteKind::Read;
};

http::Handler guard(Context& ctx, RouteRules rules, http::Handler handler);

}  // namespace ravo::api
