#pragma once
// What the route handlers work with: the configuration, the history, the desktop and the few
// facts of the machine they report. One per process; the two routers share it.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/autostart_state.hpp"
#include "api/drop_folders.hpp"
#include "api/once_codes.hpp"
#include "api/tus_uploads.hpp"
#include "app/config.hpp"
#include "desktop/desktop.hpp"
#include "net/lan_addresses.hpp"
#include "store/history_store.hpp"

namespace ravo::tls {
class CertificateAuthority;
}

namespace ravo::api {

// The certificate authority, published once it is loaded; the download routes read it.
class AuthoritySlot {
 public:
  void set(std::shared_ptr<const tls::CertificateAuthority> authority) {
    authority_.store(std::move(authority));
  }
  std::shared_ptr<const tls::CertificateAuthority> get() const { return authority_.load(); }

 private:
  std::atomic<std::shared_ptr<const tls::CertificateAuthority>> authority_;
};

struct Context {
  ConfigStore& config;
  HistoryStore& store;
  Desktop& desktop;
  std::string computerName;       // the "pc" member of the ping reply, the certificates' name
  std::filesystem::path exePath;  // compared with the firewall record
  std::function<std::vector<net::IfIP>()> localIPs = net::localIPs;
  AuthoritySlot authority;
  // Written to the data folder at start; "/api/ping?c=" proves that this instance holds it.
  std::string instanceSecret{};
  OnceCodes onceCodes{};  // the PC view's one-time codes
  DropFolders drops{};    // the top folders of the folder drops in progress
  // The unfinished resumable uploads; set before the listeners serve.
  std::unique_ptr<TusUploads> uploads{};
  AutostartState autostart{};
  // The program's Exit path ("/api/quit"); set before the listeners serve.
  std::function<void()> quit{};
};

}  // namespace ravo::api
