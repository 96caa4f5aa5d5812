#pragma once
// JSON request bodies as the routes read them: the first JSON value of the body, bytes after it
// ignored, within a size limit.
#include <boost/json/value.hpp>
#include <optional>
#include <string>

#include "api/handlers.hpp"

namespace ravo::api {

struct JsonBody {
  std::optional<boost::json::value> value;
  std::string error;  // why there is no value: an empty body, malformed JSON, cut off, a read error
};

// The first JSON value of `text`, repaired as repairJsonText does; trailing bytes are not looked
// at.
JsonBody firstJsonValue(std::string_view text);

// {"ok": value}, the reply of most action routes. (Built outside the coroutines: g++ 12 fails
// on braced JSON literals inside co_await expressions.)
boost::json::value okJson(bool ok = true);

// Reads at most `limit` bytes of the request body and decodes its first JSON value.
Task<JsonBody> readJsonBody(Exchange& ex, std::size_t limit);

}  // namespace ravo::api
