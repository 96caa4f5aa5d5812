#include "app/single_instance.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <fstream>
#include <sstream>

#include "http/loopback_client.hpp"
#include "platform/durable_file.hpp"
#include "platform/error_text.hpp"
#include "platform/utf8_path.hpp"
#include "util/digest.hpp"
#include "util/json.hpp"
#include "util/log.hpp"
#include "util/token.hpp"
#include "util/utf8_text.hpp"

namespace ravo {
namespace {

constexpr std::string_view kSecretFile = "instance-secret";
constexpr std::size_t kSecretBytes = 32;
constexpr std::size_t kChallengeChars = 32;

std::string readSecret(const std::filesystem::path& dataDir) {
  std::ifstream in(dataDir / kSecretFile, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

std::string writeInstanceSecret(const std::filesystem::path& dataDir) {
  std::string secret = randomHex(kSecretBytes);
  using std::filesystem::perms;
  if (auto ec = replaceFileDurably(dataDir / kSecretFile, secret,
                                   perms::owner_read | perms::owner_write)) {
    logLine("instance secret: " + errorText(ec));
    return {};
  }
  return secret;
}

RunningInstance alreadyRunning(std::uint16_t port, const std::filesystem::path& dataDir) {
  const std::string challenge = randToken(kChallengeChars);
  const auto reply = http::requestLoopback(port, "GET", "/api/ping?c=" + challenge, {}, "",
                                           std::chrono::milliseconds(1500));
  if (!reply) return RunningInstance::None;
  const auto json = parseJson(reply->body);
  if (!json || !json->is_object()) return RunningInstance::None;
  const auto& object = json->as_object();
  if (stringMember(object, "app") != "ravo") return RunningInstance::None;
  // Read after the answer: an instance that started a moment ago has written its secret by the
  // time it answers.
  const std::string secret = readSecret(dataDir);
  const std::string proof = stringMember(object, "proof");
  return !secret.empty() && sameSecret(proof, hmacSha256Hex(secret, challenge))
             ? RunningInstance::Proven
             : RunningInstance::Unproven;
}

std::string sendPathsBody(const std::vector<std::string>& paths,
                          const std::filesystem::path& base) {
  boost::json::array list;
  for (const auto& path : paths) {
    const std::filesystem::path given = pathFromUtf8(path);
    // A name that is no UTF-8 (a Latin-1 file name on Linux) cannot travel in JSON as it is: it
    // goes with U+FFFD, so that the receiver skips that one file and still takes the others.
    list.emplace_back(
        repairUtf8(given.is_absolute() || path.empty() ? path : utf8FromPath(base / given)));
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

std::string pcViewAddress(std::uint16_t port, std::string_view onceCode) {
  return "http://127.0.0.1:" + std::to_string(port) + "/?pc=1&o=" + std::string(onceCode);
}

namespace {

boost::system::result<http::ClientReply> postWithKey(std::uint16_t port, std::string_view path,
                                                     const std::string& token) {
  http::HeaderList fields;
  fields.set("X-Ravo-Key", token);
  return http::requestLoopback(port, "POST", path, fields, "", std::chrono::seconds(5));
}

}  // namespace

std::string onceCodeFromRunning(std::uint16_t port, const std::string& token) {
  const auto reply = postWithKey(port, "/api/once", token);
  if (!reply || reply->status != 200) return {};
  const auto json = parseJson(reply->body);
  return json && json->is_object() ? stringMember(json->as_object(), "code") : std::string();
}

std::optional<std::uint32_t> askRunningToQuit(std::uint16_t port, const std::string& token) {
  const auto reply = postWithKey(port, "/api/quit", token);
  if (!reply || reply->status != 200) return std::nullopt;
  const auto json = parseJson(reply->body);
  const auto* pid = json && json->is_object() ? json->as_object().if_contains("pid") : nullptr;
  if (!pid || !pid->is_int64() || pid->as_int64() <= 0) return std::nullopt;
  return static_cast<std::uint32_t>(pid->as_int64());
}

}  // namespace ravo
