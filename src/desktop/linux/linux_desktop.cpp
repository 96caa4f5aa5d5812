/*
 * Joins the separate desktop services into one object and decides which of them this session
 * offers. start() initialises GTK and makes the object, and runTray() builds the tray and the
 * notifications, then stays in the main loop until the program quits. Work from other threads
 * reaches GTK through gtk_. The stored configuration remembers what the firewall and send-to steps
 * have already settled for this path of the program.
 */
#include "desktop/linux/linux_desktop.hpp"

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <thread>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "desktop/linux/autostart_entry.hpp"
#include "desktop/linux/clipboard_formats.hpp"
#include "desktop/linux/desktop_notifications.hpp"
#include "desktop/linux/gio_shell.hpp"
#include "desktop/linux/gtk_tray.hpp"
#include "desktop/linux/ico_png.hpp"
#include "desktop/linux/linux_firewall.hpp"
#include "desktop/linux/send_to_entries.hpp"
#include "desktop/linux/user_files.hpp"
#include "platform/process.hpp"
#include "platform/utf8_path.hpp"
#include "util/log.hpp"

namespace ravo::linux_desktop {
namespace {

// Prefix of a recorded refusal. For /opt/ravo the record is "/opt/ravo" once settled and
// "declined:/opt/ravo" after a no or a failed attempt.
constexpr std::string_view kDeclined = "declined:";
constexpr const char* kFirewallQuestion =
    "Ravo'nun telefonunuzla kablosuz konuşabilmesi için güvenlik duvarında bir kez izin vermesi "
    "gerekiyor.\n\nŞimdi çıkacak pencerede parolanızı girin.\n(Bunu yalnızca ilk açılışta "
    "soracağım.)";
constexpr const char* kRunsInBackground = "Ravo arka planda çalışıyor";

// The exit path for a lost display connection (the session ended): GDK would end the process
// without writing the history.
std::function<void()>* exitOnLostDisplay = nullptr;

// The tray icon as a PNG in the data folder, from the .ico the program carries; "" when it
// cannot be written.
std::filesystem::path writeTrayPng(std::string_view ico, const std::filesystem::path& folder) {
  using std::filesystem::perms;
  // Empty when the icon holds no PNG image; the result is then an empty path, as after a failed
  // write.
  const std::string_view png = largestPngInIco(ico);
  const auto file = folder / "ravo-tray.png";
  if (png.empty() || !writeTextFile(file, png,
                                    perms::owner_read | perms::owner_write | perms::group_read |
                                        perms::others_read))
    return {};
  return file;
}

// Searches PATH anew at each call.
bool installed(FileManager fileManager) {
  switch (fileManager) {
    case FileManager::nautilus:
      return findProgram("nautilus").has_value();
    case FileManager::dolphin:
      return findProgram("dolphin").has_value();
    case FileManager::thunar:
      return findProgram("thunar").has_value();
  }
  return false;
}

std::string backendName(bool wayland) {
  return wayland ? "Wayland" : "X11";
}

}  // namespace

// A variable that is set but empty counts as missing. GTK has to be initialised before the object
// is made, since its GtkMainThread member takes the constructing thread for the GTK thread.
std::unique_ptr<LinuxDesktop> LinuxDesktop::start(const DesktopSetup& setup) {
  const char* display = std::getenv("DISPLAY");
  const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!waylandDisplay || !*waylandDisplay)) return nullptr;
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  // XWayland sets DISPLAY as well: the backend GDK chose decides.
  bool wayland = false;
#ifdef GDK_WINDOWING_WAYLAND
  wayland = GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default());
#endif
  return std::unique_ptr<LinuxDesktop>(new LinuxDesktop(setup, wayland));
}

// The configuration store is kept by reference and must outlive this object. Members are
// initialised in the order of the header, where gtk_ stands before clipboard_, which keeps a
// reference to it.
LinuxDesktop::LinuxDesktop(const DesktopSetup& setup, bool wayland)
    : config_(setup.config),
      exe_(setup.exe),
      args_(setup.args),
      wayland_(wayland),
      clipboard_(gtk_),
      ignored_(clipboardLineBreaks) {
  iconFile_ = writeTrayPng(setup.trayIcon, config_.dataDir());
  caps_.tray = true;
  // An unfocused program on Wayland is not told of clipboard changes.
  caps_.clipWatch = !wayland;
  caps_.autostart = true;
  caps_.firewall = activeHostFirewall() != HostFirewall::none;
  // One installed file manager is enough for the send-to feature; the first one found in the list
  // gives the name shown.
  for (const auto& entry : sendToEntries()) {
    if (!installed(entry.fileManager)) continue;
    caps_.sendTo = true;
    if (sendToApp_.empty()) sendToApp_ = entry.displayName;
  }
}

// Defined here because the header only declares GtkTray and DesktopNotifications, and unique_ptr
// needs the complete types to delete them.
LinuxDesktop::~LinuxDesktop() = default;

// Built from the configuration at each call, so a changed port or token is followed.
std::string LinuxDesktop::pcViewAddress() const {
  const Config config = config_.get();
  return "http://127.0.0.1:" + std::to_string(config.Port) + "/?pc=1&k=" + config.Token;
}

void LinuxDesktop::openPcView() {
  openAppWindow(pcViewAddress());
}

// May be called from any thread and before runTray. The test for a tray is part of the posted work
// because tray_ belongs to the GTK thread.
void LinuxDesktop::refreshTray() {
  gtk_.post([this] {
    if (tray_) tray_->refresh();
  });
}

void LinuxDesktop::ignoreNextClip(std::string_view text) {
  ignored_.set(text);
}

std::string LinuxDesktop::setClipboardText(std::string_view text) {
  return clipboard_.setText(text);
}

std::string LinuxDesktop::setClipboardFiles(const std::vector<std::filesystem::path>& files) {
  return clipboard_.setFiles(files);
}

void LinuxDesktop::notify(const Balloon& balloon) {
  // Before runTray has made notifications_ a message is dropped, not kept for later.
  if (!trayRuns_) return;
  gtk_.post([this, balloon] { notifications_->show(balloon.title, balloon.text); });
}

// Only the target matters here: the default handler decides how it is opened.
bool LinuxDesktop::shellExec(std::string_view, std::string_view file, std::string_view, int) {
  return openWithDefault(file);
}

void LinuxDesktop::revealInExplorer(const std::filesystem::path& file) {
  revealFile(file);
}

std::string LinuxDesktop::autostartValue() {
  return readAutostart(autostartEntryPath());
}

// The menu is refreshed here too, so its check mark follows a change that did not come from the
// menu.
void LinuxDesktop::setAutostart(bool on) {
  if (on) {
    writeAutostart(autostartEntryPath(), exe_);
  } else {
    removeAutostart(autostartEntryPath());
  }
  refreshTray();
}

// Stores the outcome either way, which keeps ensureFirewall from asking again at the next start.
// After a refusal the menu entry stays, because its test accepts only the bare path.
bool LinuxDesktop::requestFirewall() {
  const std::string exe = utf8FromPath(exe_);
  const bool granted = runFirewallModeAsRoot(exe_, config_.get().Port);
  config_.update([&](Config& c) { c.FirewallFor = granted ? exe : std::string(kDeclined) + exe; });
  config_.save();
  refreshTray();
  return granted;
}

// Adding and removing make the same call; only the arguments the program was started with can tell
// them apart.
int LinuxDesktop::addFirewallRules() {
  return firewallMode(args_);
}

int LinuxDesktop::removeFirewallRules() {
  return firewallMode(args_);
}

// Asks at most once for each path of the program. With /opt/ravo on record, a copy run from
// /home/ravo matches neither form and is asked about again.
void LinuxDesktop::ensureFirewall() {
  const std::string exe = utf8FromPath(exe_);
  const std::string recorded = config_.get().FirewallFor;
  if (recorded == exe || recorded == std::string(kDeclined) + exe) return;
  if (!caps_.firewall) {
    // No host firewall is active: nothing stands between the phone and the ports.
    config_.update([&](Config& c) { c.FirewallFor = exe; });
    config_.save();
    return;
  }
  // The dialog is closed before the request starts, and the request records its own outcome. A no
  // is recorded below.
  if (askYesNo(kFirewallQuestion)) {
    requestFirewall();
    return;
  }
  config_.update([&](Config& c) { c.FirewallFor = std::string(kDeclined) + exe; });
  config_.save();
}

void LinuxDesktop::ensureSendTo() {
  if (!caps_.sendTo || config_.get().SendToDone == utf8FromPath(exe_)) return;
  // The files are written off the caller's thread, so the caller does not learn the outcome.
  std::thread([this] {
    bool written = true;
    for (const auto& entry : sendToEntries()) {
      // The write stands before `&& written`, so one failure does not keep the remaining file
      // managers from getting their entry.
      if (installed(entry.fileManager)) written = writeSendToEntry(entry, exe_) && written;
    }
    if (!written) return;  // tried again at the next start
    config_.update([&](Config& c) { c.SendToDone = utf8FromPath(exe_); });
    config_.save();
  }).detach();
}

void LinuxDesktop::openAppWindow(std::string_view url) {
  // The namespace is needed: the bare name would find this method again and recurse without end.
  linux_desktop::openAppWindow(std::string(url));
}

// Logged first, so the message is kept even if the dialog cannot be shown. Then it waits until the
// user closes the dialog.
void LinuxDesktop::showError(std::string_view text) {
  logLine(text);
  gtk_.call([message = std::string(text)] {
    // The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_OK, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Ravo");
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
  });
}

// Off the GTK thread this waits for the main loop to run the dialog. The question can be captured
// by reference because call() returns only after the work is done.
bool LinuxDesktop::askYesNo(const std::string& question) {
  return gtk_.call([&question] {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_YES_NO, "%s", question.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Ravo");
    // Closing the window without a choice counts as no.
    const bool yes = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_YES;
    gtk_widget_destroy(dialog);
    return yes;
  });
}

void LinuxDesktop::startClipboardWatcher(std::function<void(std::string)> offer) {
  if (!caps_.clipWatch) return;
  // Connecting the signal is GTK work. Until it has run the counter stays at its starting value.
  gtk_.post([this] { clipboard_.countChanges(); });
  ClipboardPoller::startPolling(ClipboardPoller(
      {[this] { return clipboard_.changes(); }, [this] { return clipboard_.readText(); }},
      [this] { return config_.get().WatchPCClip; }, ignored_, std::move(offer)));
}

// Call on the GTK thread; returns only when the main loop ends. The exit function is set first
// because the menu and the signal thread both use it.
void LinuxDesktop::runTray(std::function<void()> exitProgram) {
  exitProgram_ = [this, exitProgram] {
    // Comes first because handing over the clipboard needs the display connection.
    clipboard_.storeBeforeExit();
    exitProgram();
  };
  const Config config = config_.get();
  // The callbacks read the configuration and the autostart entry when they run, so the menu shows
  // current values. The firewall request gets its own thread, which leaves the main loop free
  // while the user types a password.
  tray_ = std::make_unique<GtkTray>(
      iconFile_, "Ravo — Telefon ⇄ PC  (" + config.Host + ".local)",
      TrayMenu{
          [this] { openPcView(); },
          [this] {
            openWithDefault((std::filesystem::path(config_.get().SaveDir) / "Gelenler").string());
          },
          [this] { setAutostart(autostartValue().empty()); },
          [this] { std::thread([this] { requestFirewall(); }).detach(); },
          [this] { exitProgram_(); },
          [this] { return !autostartValue().empty(); },
          [this] { return caps_.firewall && config_.get().FirewallFor != utf8FromPath(exe_); },
      });
  notifications_ = std::make_unique<DesktopNotifications>(iconFile_, [this] { openPcView(); });
  // Set only after notifications_ exists: from here on notify(), on whatever thread, posts work
  // that uses it.
  trayRuns_ = true;

  const bool hostAnswers = trayHostAnswers();
  logLine("desktop: GTK on " + backendName(wayland_) +
          (hostAnswers ? "" : "; no tray host answers (no StatusNotifierWatcher, no system tray)"));
  // Without a tray an autostart would leave the user no sign of the program: say so once.
  if (!hostAnswers && !args_.empty() && args_.front() == "--tray")
    notifications_->show("Ravo", kRunsInBackground);

  // SIGINT and SIGTERM (the session's end under systemd, Ctrl+C) take the Exit path.
  std::thread([this] {
    // Blocks this helper thread. The exit itself is posted, because it touches the clipboard and
    // so belongs on the GTK thread.
    waitForTerminationSignal();
    gtk_.post([this] { exitProgram_(); });
  }).detach();
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    // The clipboard cannot be handed on without the display: only the history is written.
    static std::function<void()> withoutDisplay;
    // Xlib takes a plain function, which cannot capture anything, so the handler reaches this copy
    // through a global pointer. Being static, the copy outlives this call.
    withoutDisplay = exitProgram;
    exitOnLostDisplay = &withoutDisplay;
    XSetIOErrorHandler([](Display*) -> int {
      (*exitOnLostDisplay)();
      // Xlib ends the process once the handler returns, so whatever must be saved has to be done
      // by then.
      return 0;
    });
  }
#endif
  gtk_.run();
}

}  // namespace ravo::linux_desktop
