#include "app/single_instance.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "http/loopback_client.hpp"
#include "util/json.hpp"

namespace ravo {

bool alreadyRunning(std::uint16_t port) {
  const auto reply =
      http::requestLoopback(port, "GET", "/api/ping", {}, "", std::chrono::milliseconds(1500));
  if (!reply) return false;
  const auto json = parseJson(reply->body);
  if (!json || !json->is_object()) return false;
  const auto* app = json->as_object().if_contains("app");
  return app && app->is_string() && app->as_string() == "ravo";
}

std::string sendPathsBody(const std::vector<std::string>& paths,
                          const std::filesystem::path& base) {
  boost::json::array list;
  for (const auto& path : paths) {
    const std::filesystem::path given(path);
    list.emplace_back(given.is_absolute() || path.empty() ? path : (base / given).string());
  }
  return encodeJson(boost::json::object{{"paths", std::move(list)}});
}

void sendPathsToRunning(std::uint16_t port, const std::string& token,
                        const std::vector<std::string>& paths) {
  std::error_code ec;
  const auto base = std::filesystem::current_path(ec);
  http::HeaderList fields;
  fields.set("Content-Type", "application/json");
  (void)http::requestLoopback(port, "POST", "/api/sendpaths?k=" + token, fields,
                              sendPathsBody(paths, base), std::chrono::seconds(10));
}

}  // namespace ravo
