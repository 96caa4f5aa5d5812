/*
 * Answers the desktop calls on a machine that has none. Clipboard writes return a fixed error
 * text, the autostart, firewall-check and watcher calls do nothing, and whatever would open is
 * printed as one line on standard output. Balloons and errors go to the log with line feeds
 * escaped, so that one message stays one line. runTray is the blocking part: it prints the pairing
 * banner if one was configured, waits for the termination signal and then runs the caller's exit
 * function.
 */
#include "desktop/headless/headless_desktop.hpp"

#include <cstdio>
#include <iostream>

#include "platform/process.hpp"
#include "util/log.hpp"

namespace ravo {
namespace {

constexpr std::string_view kClipboardBusy = "pano meşgul";

std::string escapeLineFeeds(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "ş" is C5 9F, and only C5
// adds to n, giving 1.
std::size_t codePoints(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

void printTarget(std::string_view what, std::string_view target) {
  std::cout << what << ": " << target << std::endl;
}

}  // namespace

// The title is written out whatever the source; only the text is reduced to a count, "ağ" giving
// "(2 karakter)".
std::string balloonLogLine(const Balloon& balloon) {
  std::string text = balloon.textFromPhone
                         ? "(" + std::to_string(codePoints(balloon.text)) + " karakter)"
                         : escapeLineFeeds(balloon.text);
  return "balloon: " + escapeLineFeeds(balloon.title) + " — " + text;
}

void HeadlessDesktop::ignoreNextClip(std::string_view) {}

std::string HeadlessDesktop::setClipboardText(std::string_view) {
  return std::string(kClipboardBusy);
}

std::string HeadlessDesktop::setClipboardFiles(const std::vector<std::filesystem::path>&) {
  return std::string(kClipboardBusy);
}

void HeadlessDesktop::notify(const Balloon& balloon) {
  logLine(balloonLogLine(balloon));
}

// False tells the caller that nothing was started. Verb "edit", file "a.txt" and parameters "-x"
// print "open: edit a.txt -x"; empty parts leave no stray blank.
bool HeadlessDesktop::shellExec(std::string_view verb, std::string_view file,
                                std::string_view params, int) {
  std::string target(file);
  if (!verb.empty()) target = std::string(verb) + " " + target;
  if (!params.empty()) target += " " + std::string(params);
  printTarget("open", target);
  return false;
}

void HeadlessDesktop::revealInExplorer(const std::filesystem::path& file) {
  printTarget("reveal", file.string());
}

std::string HeadlessDesktop::autostartValue() {
  return {};
}

void HeadlessDesktop::setAutostart(bool) {}

bool HeadlessDesktop::requestFirewall() {
  return false;
}

int HeadlessDesktop::addFirewallRules() {
  return options_.firewallMode ? options_.firewallMode() : 1;
}

// Without a desktop no rule was ever added, so none is left to remove.
int HeadlessDesktop::removeFirewallRules() {
  return options_.firewallMode ? options_.firewallMode() : 0;
}

void HeadlessDesktop::ensureFirewall() {}

void HeadlessDesktop::ensureSendTo() {}

void HeadlessDesktop::openAppWindow(std::string_view url) {
  printTarget("app window", url);
}

void HeadlessDesktop::showError(std::string_view text) {
  std::cerr << text << std::endl;
  logLine(escapeLineFeeds(text));
}

void HeadlessDesktop::startClipboardWatcher(std::function<void(std::string)>) {}

void HeadlessDesktop::runTray(std::function<void()> exitProgram) {
  logLine("desktop: none (no graphical session)");
  if (options_.pairing) {
    // Flushed because the wait below can last as long as the program runs, and a piped output
    // would hold the banner in its buffer until then.
    std::cout << startBanner(options_.pairing(), standardOutputIsTerminal()) << std::flush;
  }
  waitForTerminationSignal();
  exitProgram();
}

}  // namespace ravo
