// The program on a Linux desktop: a private X server (Xvfb) and session bus, an XEmbed tray host
// (trayer) and the notification daemon that the bus starts (dunst). Other programs on the same
// display (xclip, a clipboard owner like a password manager's) stand for the user's.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "desktop/linux/desktop_entry.hpp"
#include "support/ravo_process.hpp"
#include "util/json.hpp"

namespace ravo::test {
namespace {

using namespace std::chrono_literals;

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command; what it printed.
std::string shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds limit = 6s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (holds()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return holds();
}

// A program started in the background, ended with the test.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const std::filesystem::path& out)
      : out_(out), pid_(spawnProcess(argv, {}, out, out.string() + ".err")) {}
  ~Background() {
    kill(pid_, SIGTERM);
    waitForExit(pid_, 5s);
  }
  std::string output() const { return readText(out_); }

 private:
  std::filesystem::path out_;
  pid_t pid_;
};

class DesktopSession : public testing::Test {
 protected:
  explicit DesktopSession(std::string extraConfig = "") : ravo(std::move(extraConfig)) {
    ravo.environment.clear();
  }
  void SetUp() override { ASSERT_TRUE(ravo.start()) << ravo.errors(); }

  boost::json::object state() {
    const auto reply = ravo.curl({ravo.keyed("/api/state")});
    const auto json = parseJson(reply.body);
    return json && json->is_object() ? json->as_object() : boost::json::object{};
  }
  std::string pcClip() {
    const auto doc = state();
    const auto* clip = doc.if_contains("pcClip");
    return clip && clip->is_string() ? std::string(clip->as_string()) : "";
  }
  CurlReply post(const std::string& path, const std::string& json, bool fromPhone = false) {
    std::vector<std::string> args{"-H", "Content-Type: application/json", "--data", json};
    if (fromPhone) args.insert(args.begin(), {"--interface", kPhoneAddress});
    args.push_back(ravo.keyed(path));
    return ravo.curl(args);
  }
  // The clipboard as another program reads it, in one target.
  static std::string clipboard(const std::string& target = "UTF8_STRING") {
    return shell("xclip -o -selection clipboard -t " + target + " 2>/dev/null");
  }
  // Offers a PC file to the phone; its item's id ("" when none came).
  std::string offer(const std::filesystem::path& file) {
    if (post("/api/sendpaths", R"({"paths":[")" + file.string() + R"("]})").status != 200)
      return "";
    std::string id;
    eventually([&] {
      const auto doc = state();
      const auto* items = doc.if_contains("items");
      if (!items || !items->is_array() || items->as_array().empty()) return false;
      id = std::string(items->as_array().front().as_object().at("id").as_string());
      return true;
    });
    return id;
  }
  static void copyWithXclip(const std::string& text) {
    shell("printf %s " + quoted(text) + " | xclip -i -selection clipboard >/dev/null 2>&1");
  }

  RavoProcess ravo;
};

TEST_F(DesktopSession, TextsTravelBothWaysAndNothingEchoes) {
  copyWithXclip("PC'den merhaba");
  EXPECT_TRUE(eventually([&] { return pcClip() == "PC'den merhaba"; })) << pcClip();

  // From the phone to the PC clipboard, with Linux line breaks; not offered back.
  ASSERT_EQ(post("/api/text", R"({"text":"satır 1\r\nsatır 2","to":"pc"})", true).status, 200);
  EXPECT_TRUE(eventually([&] { return clipboard() == "satır 1\nsatır 2"; })) << clipboard();
  std::this_thread::sleep_for(2100ms);  // three polls
  EXPECT_EQ(pcClip(), "PC'den merhaba");
  // Copied again by the user, the same text still is not offered; another one is.
  copyWithXclip("satır 1\nsatır 2");
  std::this_thread::sleep_for(2100ms);
  EXPECT_EQ(pcClip(), "PC'den merhaba");
  copyWithXclip("yeni");
  EXPECT_TRUE(eventually([&] { return pcClip() == "yeni"; })) << pcClip();
}

TEST_F(DesktopSession, AFileItemIsCopiedAsAListOfFiles) {
  const auto file = ravo.root() / "iki kelime ş.txt";
  writeText(file, "x");
  const std::string id = offer(file);
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(post("/api/copy", R"({"id":")" + id + R"("})").status, 200);
  const std::string uri = "file://" + ravo.root().string() + "/iki%20kelime%20%C5%9F.txt";
  EXPECT_EQ(clipboard("text/uri-list"), uri + "\r\n");
  EXPECT_EQ(clipboard("x-special/gnome-copied-files"), "copy\n" + uri);
  // No text to offer the phone.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(pcClip(), "");
}

TEST_F(DesktopSession, ANotificationCarriesTheTitleAndText) {
  Background monitor(
      {"dbus-monitor", "--session", "interface='org.freedesktop.Notifications',member='Notify'"},
      ravo.root() / "monitor");
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(post("/api/text", R"({"text":"not metni","to":"pc"})", true).status, 200);
  EXPECT_TRUE(eventually([&] {
    const std::string seen = monitor.output();
    return seen.find("string \"Telefondan metin\"") != std::string::npos &&
           seen.find("string \"not metni") != std::string::npos;
  })) << monitor.output();
}

// Files and folders open with the user's default handlers; with no file manager answering
// ShowItems, "show in folder" opens the folder itself.
class DefaultHandlers : public DesktopSession {
 protected:
  DefaultHandlers() {
    const auto home = ravo.root() / "home";
    const auto handler = ravo.root() / "handler";
    writeText(handler, "#!/bin/sh\necho \"$1\" >> " + quoted(opened.string()) + "\n");
    std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
    writeText(home / "share" / "applications" / "test-opener.desktop",
              "[Desktop Entry]\nType=Application\nName=Opener\nExec=" + handler.string() +
                  " %u\nMimeType=inode/directory;text/plain;\n");
    writeText(home / "config" / "mimeapps.list",
              "[Default Applications]\ninode/directory=test-opener.desktop\n"
              "text/plain=test-opener.desktop\n");
  }
  std::filesystem::path opened = ravo.root() / "opened";
};

TEST_F(DefaultHandlers, AFileOpensAndShowInFolderFallsBackToTheFolder) {
  const auto file = ravo.root() / "belge klasörü" / "not.txt";
  writeText(file, "x");
  const std::string id = offer(file);
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(post("/api/open", R"({"id":")" + id + R"("})").status, 200);
  ASSERT_EQ(post("/api/open", R"({"id":")" + id + R"(","folder":true})").status, 200);
  // The handler gets local paths for its %u. Each open launches it on its own, so the two
  // lines may come in either order.
  const std::string folder = file.parent_path().string();
  const std::string fileLine = folder + "/not.txt\n";
  const std::string folderLine = folder + "\n";
  EXPECT_TRUE(eventually([&] {
    const std::string text = readText(opened);
    return text == fileLine + folderLine || text == folderLine + fileLine;
  })) << readText(opened);
}

// The PC view opens in the first browser with an application window mode, with a one-time code
// on its command line (readable by every local user), never the key.
class AppWindow : public testing::Test {
 protected:
  RavoProcess ravo;
};

TEST_F(AppWindow, TheFirstBrowserFoundGetsTheAddressWithAOneTimeCode) {
  const auto bin = ravo.root() / "bin";
  const auto seen = ravo.root() / "browser-args";
  for (const char* browser : {"google-chrome", "brave-browser"}) {
    writeText(bin / browser, "#!/bin/sh\nfor a in \"$@\"; do echo \"" + std::string(browser) +
                                 " $a\"; done >> " + quoted(seen.string()) + "\n");
    std::filesystem::permissions(bin / browser, std::filesystem::perms::owner_all);
  }
  // Only the stand-ins: the machine may have a real browser.
  ravo.environment = {"PATH=" + bin.string()};
  ASSERT_TRUE(ravo.start({}));
  ASSERT_TRUE(
      eventually([&] { return readText(seen).find("--window-size") != std::string::npos; }));
  const std::string args = readText(seen);
  const std::string opened =
      "google-chrome --app=http://127.0.0.1:" + std::to_string(ravo.port) + "/?pc=1&o=";
  EXPECT_TRUE(args.starts_with(opened)) << args;
  EXPECT_NE(args.find("\ngoogle-chrome --window-size=1180,840\n"), std::string::npos) << args;
  EXPECT_EQ(args.find("brave-browser"), std::string::npos) << args;
  EXPECT_EQ(args.find(RavoProcess::kToken), std::string::npos) << args;
}

// The tray menu as the indicator exports it (com.canonical.dbusmenu), with its commands.
class TrayMenu : public DesktopSession {
 protected:
  std::string busName() {
    const std::string names = shell(
        "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.ListNames");
    for (std::size_t at = 0; (at = names.find("\":1.", at)) != std::string::npos;) {
      const auto close = names.find('"', at + 1);
      const std::string name = names.substr(at + 1, close - at - 1);
      at = close;
      const std::string pid = shell(
          "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
          "org.freedesktop.DBus.GetConnectionUnixProcessID string:" +
          name + " 2>/dev/null");
      if (pid.find("uint32 " + std::to_string(ravo.pid()) + "\n") != std::string::npos) return name;
    }
    return "";
  }
  struct Entry {
    int id;
    std::string label;
    bool checked;
  };
  // The visible entries with a label, in order, from the menu's layout as dbus-send prints it:
  // one "struct {" per entry, its id, then its properties as dict entries.
  std::vector<Entry> entries(const std::string& bus) {
    const std::string text =
        shell("dbus-send --session --print-reply --dest=" + bus +
              " /org/ayatana/NotificationItem/ravo/Menu com.canonical.dbusmenu.GetLayout "
              "int32:0 int32:-1 array:string: 2>/dev/null");
    const auto valueAfter = [](const std::string& block, const std::string& key) {
      const auto at = block.find("string \"" + key + "\"");
      if (at == std::string::npos) return std::string();
      const auto variant = block.find("variant", at);
      const auto end = block.find('\n', variant);
      std::string value = block.substr(variant + 7, end - variant - 7);
      value.erase(0, value.find_first_not_of(' '));
      return value;
    };
    std::vector<Entry> out;
    for (std::size_t at = text.find("struct {"); at != std::string::npos;) {
      const auto next = text.find("struct {", at + 1);
      const std::string block = text.substr(at, next - at);
      at = next;
      const std::string label = valueAfter(block, "label");
      if (label.empty() || valueAfter(block, "visible") == "boolean false") continue;
      const auto id = block.find("int32 ");
      out.push_back({std::stoi(block.substr(id + 6)), label.substr(8, label.size() - 9),
                     valueAfter(block, "toggle-state") == "int32 1"});
    }
    return out;
  }
  void click(const std::string& bus, int id) {
    shell("dbus-send --session --print-reply --dest=" + bus +
          " /org/ayatana/NotificationItem/ravo/Menu com.canonical.dbusmenu.Event int32:" +
          std::to_string(id) + " string:clicked variant:int32:0 uint32:0 >/dev/null");
  }
};

TEST_F(TrayMenu, TheEntriesTheirCheckMarkAndTheirCommands) {
  // The tray comes up (and joins the bus) just after the listeners.
  std::string bus;
  ASSERT_TRUE(eventually([&] { return !(bus = busName()).empty(); }));
  std::vector<Entry> menu;
  ASSERT_TRUE(eventually([&] { return !(menu = entries(bus)).empty(); }));
  std::vector<std::string> labels;
  for (const auto& entry : menu) labels.push_back(entry.label);
  // No host firewall is active here: no firewall entry.
  ASSERT_EQ(labels, (std::vector<std::string>{"Ravo'yu aç", "Gelen dosyalar klasörü",
                                              "Oturum açılınca başlat", "Çıkış"}));
  // The first start wrote the autostart entry.
  const auto entry = ravo.root() / "home" / "config" / "autostart" / "ravo.desktop";
  EXPECT_TRUE(menu[2].checked);
  EXPECT_TRUE(std::filesystem::exists(entry));
  EXPECT_EQ(shell("desktop-file-validate " + quoted(entry.string()) + " && echo valid"), "valid\n");

  click(bus, menu[2].id);
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(entry); }));
  EXPECT_TRUE(eventually([&] { return !entries(bus)[2].checked; }));
  click(bus, menu[2].id);
  EXPECT_TRUE(eventually([&] { return std::filesystem::exists(entry); }));
  // Read back as a desktop reads it: the program's path is quoted when it holds a space.
  const auto exec = linux_desktop::entryValue(readText(entry), "Exec");
  EXPECT_EQ(linux_desktop::parseExecValue(exec.value_or("")),
            (std::vector<std::string>{std::string(RAVO_BINARY_DIR) + "/src/app/ravo", "--tray"}))
      << readText(entry);

  // A picture of the menu for the README, when asked for (RAVO_SCREENSHOTS=folder).
  if (const char* folder = std::getenv("RAVO_SCREENSHOTS")) {
    shell(
        "sleep 1; xdotool mousemove 1010 752 click 3; sleep 1; import -window root -crop "
        "264x160+760+608 +repage " +
        quoted(std::string(folder) + "/linux-tray-menu.png"));
    shell("xdotool key Escape");
  }

  // Exit: the history is written and the program ends with status 0.
  std::filesystem::remove(ravo.dataDir() / "items.json");
  click(bus, menu[3].id);
  EXPECT_TRUE(eventually([&] { return std::filesystem::exists(ravo.dataDir() / "items.json"); }));
  EXPECT_EQ(ravo.stop(), 0);
}

// Run by a session without a tray host (plain GNOME has none): an autostart says once that the
// program runs, instead of opening a window at every login.
TEST(NoTrayHost, ATrayStartShowsOneNotificationAndSaysWhyInTheLog) {
  RavoProcess ravo;
  ravo.environment.clear();
  Background monitor(
      {"dbus-monitor", "--session", "interface='org.freedesktop.Notifications',member='Notify'"},
      ravo.root() / "monitor");
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(ravo.start({"--tray"}));
  EXPECT_TRUE(eventually([&] {
    return monitor.output().find("string \"Ravo arka planda çalışıyor\"") != std::string::npos;
  })) << monitor.output();
  EXPECT_TRUE(eventually([&] {
    return ravo.log().find("no tray host answers") != std::string::npos;
  })) << ravo.log();
}

// The session ends (log-out) when the display goes away: the history is written as by Exit.
TEST(SessionEnd, LosingTheDisplayWritesTheHistoryAndEndsWithStatusZero) {
  RavoProcess ravo;
  std::string display;
  {
    Background server({"Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24"},
                      ravo.root() / "xvfb");
    ASSERT_TRUE(eventually([&] { return server.output().find('\n') != std::string::npos; }));
    display = ":" + server.output().substr(0, server.output().find('\n'));
    ravo.environment = {"DISPLAY=" + display};
    ASSERT_TRUE(ravo.start({"--tray"}));
    ASSERT_TRUE(eventually([&] { return ravo.log().find("desktop: GTK") != std::string::npos; }));
    std::filesystem::remove(ravo.dataDir() / "items.json");
  }
  // Ended by itself (a zombie until reaped), before any signal; then its status.
  const auto stat = "/proc/" + std::to_string(ravo.pid()) + "/stat";
  EXPECT_TRUE(eventually([&] { return readText(stat).find(") Z ") != std::string::npos; }));
  EXPECT_TRUE(std::filesystem::exists(ravo.dataDir() / "items.json"));
  EXPECT_EQ(ravo.stop(), 0);
}

class WatchingOff : public DesktopSession {
 protected:
  WatchingOff() : DesktopSession(R"("watchPCClip": false)") {}
};

TEST_F(WatchingOff, NothingIsReadAndSecretsAreNeverOffered) {
  const auto owner = std::string(RAVO_BINARY_DIR) + "/tests/desktop/clipboard_owner";
  {
    Background secret({owner, "gizli parola", "secret"}, ravo.root() / "secret");
    ASSERT_TRUE(eventually([&] { return secret.output() == "owner\n"; }));
    std::this_thread::sleep_for(2100ms);
    EXPECT_EQ(secret.output(), "owner\n") << "read while watching was off";

    ASSERT_EQ(post("/api/settings", R"({"watchPCClip":true})").status, 200);
    EXPECT_TRUE(eventually([&] {
      return secret.output().find("x-kde-passwordManagerHint") != std::string::npos;
    })) << secret.output();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(pcClip(), "");
  }
  // An ordinary text from the same kind of owner is offered.
  Background plain({owner, "açık metin"}, ravo.root() / "plain");
  EXPECT_TRUE(eventually([&] { return pcClip() == "açık metin"; })) << pcClip();
}

}  // namespace
}  // namespace ravo::test
