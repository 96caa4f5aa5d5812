#pragma once
// The access check in front of every protected route: the pairing key, the PC-only rule, the
// same-origin rule for POSTs, and the record of when the phone was last seen.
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

// A POST sent by a page of another origin: its "Origin" is present, not "null", and differs
// from this request's own scheme and "Host". Browsers attach the cookie to such requests.
bool crossOriginPost(const http::Request& request);

http::Handler guard(Context& ctx, bool pcOnly, http::Handler handler);

}  // namespace ravo::api
