#include "desktop/fake/fake_desktop.hpp"

namespace ravo {

std::vector<std::string> FakeDesktop::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeDesktop::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void FakeDesktop::record(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

void FakeDesktop::ignoreNextClip(std::string_view text) {
  record("ignoreNextClip " + std::string(text));
}

std::string FakeDesktop::setClipboardText(std::string_view text) {
  record("setClipboardText " + std::string(text));
  return clipboardError;
}

std::string FakeDesktop::setClipboardFiles(const std::vector<std::filesystem::path>& files) {
  std::string call = "setClipboardFiles";
  for (const auto& file : files) call += " " + file.string();
  record(call);
  return clipboardError;
}

void FakeDesktop::notify(const Balloon& balloon) {
  record("notify " + balloon.title + "|" + balloon.text + (balloon.textFromPhone ? "|phone" : ""));
}

bool FakeDesktop::shellExec(std::string_view verb, std::string_view file, std::string_view params,
                            int showCommand) {
  record("shellExec " + std::string(verb) + " " + std::string(file) + " [" + std::string(params) +
         "] " + std::to_string(showCommand));
  return shellResult;
}

void FakeDesktop::revealInExplorer(const std::filesystem::path& file) {
  record("reveal " + file.string());
}

std::string FakeDesktop::autostartValue() {
  return autostart;
}

void FakeDesktop::setAutostart(bool on) {
  record(on ? "setAutostart on" : "setAutostart off");
}

bool FakeDesktop::requestFirewall() {
  record("requestFirewall");
  return firewallResult;
}

int FakeDesktop::addFirewallRules() {
  record("addFirewallRules");
  return firewallModeStatus;
}

int FakeDesktop::removeFirewallRules() {
  record("removeFirewallRules");
  return firewallModeStatus;
}

void FakeDesktop::ensureFirewall() {
  record("ensureFirewall");
}

void FakeDesktop::ensureSendTo() {
  record("ensureSendTo");
}

void FakeDesktop::openAppWindow(std::string_view url) {
  record("openAppWindow " + std::string(url));
}

void FakeDesktop::showError(std::string_view text) {
  record("showError " + std::string(text));
}

void FakeDesktop::startClipboardWatcher(std::function<void(std::string)> offer) {
  record("startClipboardWatcher");
  clipboardOffer = std::move(offer);
}

void FakeDesktop::runTray(std::function<void()> exitProgram) {
  record("runTray");
  exitProgram();
}

}  // namespace ravo
