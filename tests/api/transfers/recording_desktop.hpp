#pragma once
// A desktop that records every call in order ("notify Title|text", "setClipboardText x", ...)
// and answers with preset results. Calls may come from the blocking-call pool, hence the lock.
#include <mutex>
#include <string>
#include <vector>

#include "desktop/desktop.hpp"

namespace ravo::test {

class RecordingDesktop : public Desktop {
 public:
  void ignoreNextClip(std::string_view text) override {
    record("ignoreNextClip " + std::string(text));
  }
  std::string setClipboardText(std::string_view text) override {
    record("setClipboardText " + std::string(text));
    return clipboardError;
  }
  std::string setClipboardFiles(const std::vector<std::filesystem::path>& files) override {
    std::string line = "setClipboardFiles";
    for (const auto& f : files) line += " " + f.string();
    record(line);
    return clipboardError;
  }
  void notify(const Balloon& balloon) override {
    record("notify " + balloon.title + "|" + balloon.text +
           (balloon.textFromPhone ? "|phone" : ""));
  }
  bool shellExec(std::string_view verb, std::string_view file, std::string_view params,
                 int show) override {
    record("shellExec " + std::string(verb) + " " + std::string(file) + " [" + std::string(params) +
           "] " + std::to_string(show));
    return true;
  }
  void revealInExplorer(const std::filesystem::path& file) override {
    record("reveal " + file.string());
  }
  std::string autostartValue() override { return ""; }
  void setAutostart(bool on) override { record(on ? "setAutostart on" : "setAutostart off"); }
  bool requestFirewall() override {
    record("requestFirewall");
    return firewallResult;
  }
  int addFirewallRules() { return 0; }
  void ensureFirewall() override {}
  void ensureSendTo() override {}
  void openAppWindow(std::string_view) override {}
  void showError(std::string_view) override {}
  void startClipboardWatcher(std::function<void(std::string)>) override {}
  void runTray(std::function<void()>) override {}

  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  std::string clipboardError;
  bool firewallResult = true;

 private:
  void record(std::string line) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(line));
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace ravo::test
