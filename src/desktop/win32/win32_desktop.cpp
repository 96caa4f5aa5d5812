#include "desktop/win32/win32_desktop.hpp"

#include <windows.h>

#include "desktop/win32/shell.hpp"
#include "platform/utf8_path.hpp"

namespace ravo::win {
namespace {

std::function<void()> consoleExit;

// Ctrl+C, closing the console, log-off and shutdown of a program started from a console end
// the program as Exit does.
BOOL WINAPI onConsoleEvent(DWORD) {
  if (consoleExit) consoleExit();
  return TRUE;
}

}  // namespace

Win32Desktop::Win32Desktop(const DesktopSetup& setup)
    : config_(setup.config),
      exePath_(setup.exe),
      exe_(utf8FromPath(setup.exe)),
      tray_(setup, *this) {}

DesktopCaps Win32Desktop::caps() const {
  return {.tray = true, .clipWatch = true, .autostart = true, .firewall = true, .sendTo = true};
}

void Win32Desktop::ignoreNextClip(std::string_view text) {
  ignore_.set(text);
}

std::string Win32Desktop::setClipboardText(std::string_view text) {
  return clipboard_.setText(text);
}

std::string Win32Desktop::setClipboardFiles(const std::vector<std::filesystem::path>& files) {
  return clipboard_.setFiles(files);
}

void Win32Desktop::notify(const Balloon& balloon) {
  tray_.notify(balloon);
}

bool Win32Desktop::shellExec(std::string_view verb, std::string_view file, std::string_view params,
                             int showCommand) {
  return win::shellExec(verb, file, params, showCommand);
}

void Win32Desktop::revealInExplorer(const std::filesystem::path& file) {
  win::revealInExplorer(utf8FromPath(file));
}

void Win32Desktop::openAppWindow(std::string_view url) {
  win::openAppWindow(url);
}

void Win32Desktop::showError(std::string_view text) {
  win::showError(text);
}

void Win32Desktop::startClipboardWatcher(std::function<void(std::string)> offer) {
  ClipboardPoller::startPolling(ClipboardPoller(
      {[this] { return clipboard_.sequenceNumber(); }, [this] { return clipboard_.readText(); }},
      [this] { return config_.get().WatchPCClip; }, ignore_, std::move(offer)));
}

void Win32Desktop::runTray(std::function<void()> exitProgram) {
  consoleExit = exitProgram;
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  tray_.run(std::move(exitProgram));
}

}  // namespace ravo::win
