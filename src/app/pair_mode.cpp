/*
 * Asks the instance on the configured port to prove itself, fetches its state over loopback with
 * the stored key and prints a pairing block from the answer. Messages for failures go to stderr,
 * so stdout carries nothing but the block.
 */
#include "app/pair_mode.hpp"

#include <boost/json/object.hpp>
#include <iostream>

#include "app/single_instance.hpp"
#include "desktop/headless/terminal_pairing.hpp"
#include "http/loopback_client.hpp"
#include "util/json.hpp"

namespace ravo {
namespace {

// The best LAN address from the running instance's own list ("info.ips", best first).
std::string bestAddress(const boost::json::object& info) {
  const auto* ips = info.if_contains("ips");
  // Without a usable list the address is empty, and the caller still prints the block.
  if (!ips || !ips->is_array() || ips->as_array().empty()) return {};
  const auto& first = ips->as_array().front();
  return first.is_object() ? stringMember(first.as_object(), "ip") : std::string();
}

}  // namespace

int showPairingOfRunning(const ConfigStore& configStore) {
  const Config config = configStore.get();
  const auto port = static_cast<std::uint16_t>(config.Port);
  switch (alreadyRunning(port, configStore.dataDir())) {
    case RunningInstance::None:
      std::cerr << "Ravo çalışmıyor: önce Ravo'yu başlatın.\n";
      return 1;
    case RunningInstance::Unproven:
      // The key goes only to an instance that proved itself.
      std::cerr << port << " numaralı portta Ravo gibi yanıt veren başka bir program var.\n";
      return 1;
    case RunningInstance::Proven:
      break;
  }
  http::HeaderList fields;
  fields.set("X-Ravo-Key", config.Token);
  const auto reply =
      http::requestLoopback(port, "GET", "/api/state", fields, "", std::chrono::seconds(5));
  // A missing reply, a status other than 200 and a body that does not parse all become nullopt, so
  // they end in the one error message below.
  const auto json = reply && reply->status == 200 ? parseJson(reply->body) : std::nullopt;
  const auto* info = json && json->is_object() ? json->as_object().if_contains("info") : nullptr;
  if (!info || !info->is_object()) {
    std::cerr << "Çalışan Ravo eşleştirme bilgisini vermedi.\n";
    return 1;
  }
  const auto& facts = info->as_object();
  // The port comes from the local settings, the key and address from the running instance's
  // answer.
  std::cout << pairingBlock(
      PairingFacts{config.Port, stringMember(facts, "token"), bestAddress(facts)});
  return 0;
}

}  // namespace ravo
