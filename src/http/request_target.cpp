/*
 * Splits a request target into a decoded path and a raw query, dropping scheme and authority from
 * the absolute form.
 */
#include "http/request_target.hpp"

#include "http/url.hpp"
#include "util/text.hpp"

namespace ravo::http {

std::optional<RequestTarget> parseRequestTarget(std::string_view target) {
  if (startsWithIgnoringAsciiCase(target, "http://") ||
      startsWithIgnoringAsciiCase(target, "https://")) {
    const auto authority = target.find("//") + 2;
    const auto pathStart = target.find_first_of("/?", authority);
    target = pathStart == std::string_view::npos ? std::string_view("/") : target.substr(pathStart);
    if (target.starts_with('?')) return std::nullopt;
  }
  if (!target.starts_with('/')) return std::nullopt;
  const auto question = target.find('?');
  // Decoding comes after the split, so an escaped "?" (%3F) stays part of the path.
  auto path = percentDecode(target.substr(0, question), false);
  if (!path) return std::nullopt;
  RequestTarget out;
  out.path = std::move(*path);
  if (question != std::string_view::npos) out.rawQuery = std::string(target.substr(question + 1));
  return out;
}

}  // namespace ravo::http
