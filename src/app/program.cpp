#include "app/program.hpp"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "api/context.hpp"
#include "api/off_thread.hpp"
#include "api/routes.hpp"
#include "api/web_assets.hpp"
#include "app/command_line.hpp"
#include "app/config.hpp"
#include "app/first_run.hpp"
#include "app/io_threads.hpp"
#include "app/pair_mode.hpp"
#include "app/secure_listener.hpp"
#include "app/single_instance.hpp"
#include "desktop/desktop_factory.hpp"
#include "http/server.hpp"
#include "http/spawn_failure.hpp"
#include "http/type_table.hpp"
#include "net/lan_list.hpp"
#include "net/mdns_responder.hpp"
#include "platform/console.hpp"
#include "platform/content_types.hpp"
#include "platform/error_text.hpp"
#include "platform/exit_now.hpp"
#include "platform/folders.hpp"
#include "platform/heap.hpp"
#include "platform/process.hpp"
#include "platform/utf8_path.hpp"
#include "store/part_file.hpp"
#include "tls/library_init.hpp"
#include "util/log.hpp"

namespace ravo {
namespace {

constexpr int kHandOverProbes = 20;
constexpr auto kHandOverProbePause = std::chrono::milliseconds(500);
constexpr auto kPcViewDelay = std::chrono::milliseconds(300);
constexpr auto kQuitWait = std::chrono::seconds(10);
// At the end, transfers in flight may finish within this time before they are cancelled.
constexpr auto kExitGrace = std::chrono::seconds(2);

std::string portMessage(int port, std::string_view error) {
  return std::to_string(port) +
         " numaralı port kullanılamıyor.\nBaşka bir program kullanıyor olabilir.\n\n" +
         std::string(error);
}

// Something answers on the port like this program but cannot prove it holds this data folder's
// instance secret: the key stays here, and the user hears that the port is taken.
void refuseUnprovenInstance(const Config& config, Desktop& desktop) {
  logLine(
      "port " + std::to_string(config.Port) +
      " answers as Ravo without proving it is this user's instance; the key is not handed over");
  desktop.showError(portMessage(config.Port, "başka bir program Ravo gibi yanıt veriyor"));
}

// Hand-over mode: make sure an instance runs, then give it the paths.
int handOver(const ConfigStore& configStore, Desktop& desktop,
             const std::vector<std::string>& paths) {
  const Config config = configStore.get();
  const auto port = static_cast<std::uint16_t>(config.Port);
  RunningInstance running = alreadyRunning(port, configStore.dataDir());
  if (running == RunningInstance::None) {
    startDetached(exePath(), {"--tray"});
    for (int probe = 0; probe < kHandOverProbes; ++probe) {
      running = alreadyRunning(port, configStore.dataDir());
      if (running != RunningInstance::None) break;
      std::this_thread::sleep_for(kHandOverProbePause);
    }
  }
  if (running == RunningInstance::Unproven) {
    refuseUnprovenInstance(config, desktop);
    return 0;
  }
  sendPathsToRunning(port, config.Token, paths);
  return 0;
}

// Quit mode: the running instance writes its history and ends; wait up to kQuitWait for that.
// Status 0 when it ended, 2 when none was running (an installer restarts only what ran), else 1.
int quitRunning(const ConfigStore& configStore) {
  const Config config = configStore.get();
  const auto port = static_cast<std::uint16_t>(config.Port);
  switch (alreadyRunning(port, configStore.dataDir())) {
    case RunningInstance::None:
      return 2;
    case RunningInstance::Unproven:
      logLine("port " + std::to_string(port) +
              " answers as Ravo without proving it is this user's instance; nothing to quit");
      return 1;
    case RunningInstance::Proven:
      break;
  }
  const auto pid = askRunningToQuit(port, config.Token);
  if (!pid) return 1;
  if (waitForProcessEnd(*pid, kQuitWait)) return 0;
  logLine("the running instance did not end within 10 seconds");
  return 1;
}

unsigned ioThreadCount() {
  return std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
}

// The heap's free pages go back to the system once a period, so that a burst of connections
// leaves nothing resident in a program that runs for weeks.
boost::asio::awaitable<void> releaseHeapEvery(std::chrono::milliseconds period) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  for (;;) {
    timer.expires_after(period);
    co_await timer.async_wait(boost::asio::use_awaitable);
    releaseFreeHeap();
  }
}

// A change of the autostart entry made outside the PC view reaches it within a period.
boost::asio::awaitable<void> rereadAutostartEvery(std::chrono::milliseconds period,
                                                  api::Context& ctx) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  const auto reread = [&ctx] { return ctx.autostart.reread(ctx.desktop); };
  for (;;) {
    timer.expires_after(period);
    co_await timer.async_wait(boost::asio::use_awaitable);
    const bool changed = co_await api::offThread(reread);  // g++ 12: not in a condition
    if (changed) ctx.store.withLock([](HistoryStore::Locked& locked) { locked.changed(); });
  }
}

// The lifetime of unfinished resumable uploads: a day, or the seconds in RAVO_UPLOAD_LIFETIME,
// which lets the tests watch an upload expire without waiting for a day.
std::chrono::seconds uploadLifetime() {
  const char* text = std::getenv("RAVO_UPLOAD_LIFETIME");
  if (!text || !*text) return api::TusUploads::kLifetime;
  char* end = nullptr;
  const long long seconds = std::strtoll(text, &end, 10);
  if (*end != '\0' || seconds <= 0) {
    logLine("RAVO_UPLOAD_LIFETIME is not a number of seconds; uploads live a day");
    return api::TusUploads::kLifetime;
  }
  return std::chrono::seconds(seconds);
}

}  // namespace

int runProgram(const std::vector<std::string>& args) {
  const std::string mode = args.empty() ? "" : args.front();
  tls::initTlsLibrary();
  http::initTypeTable("/etc/mime.types", registeredContentTypes());

  ConfigStore configStore(appDataDir(), downloadsDir());
  const auto exe = exePath();
  const auto icon = api::webAsset("favicon.ico");
  const DesktopSetup setup{configStore, exe, icon ? icon->bytes : std::string_view(), args};

  if (mode == "--version" || mode == "--help") {
    const std::string text = mode == "--version" ? versionText() : helpText();
    if (!writeToConsole(text)) makeDesktop(setup)->showError(text);
    return 0;
  }
  if (mode == "--firewall") return makeDesktop(setup)->addFirewallRules();
  if (mode == "--firewall-remove") return makeDesktop(setup)->removeFirewallRules();

  configStore.load();
  if (mode == "--pair") return showPairingOfRunning(configStore);
  const auto desktopOwner = makeDesktop(setup);
  Desktop& desktop = *desktopOwner;
  if (mode == "--quit") return quitRunning(configStore);
  if (mode == "--send")
    return handOver(configStore, desktop, std::vector<std::string>(args.begin() + 1, args.end()));

  const bool tray = mode == "--tray";
  const Config config = configStore.get();
  const auto port = static_cast<std::uint16_t>(config.Port);
  switch (alreadyRunning(port, configStore.dataDir())) {
    case RunningInstance::Proven:
      if (const auto code = onceCodeFromRunning(port, config.Token); !code.empty())
        desktop.openAppWindow(pcViewAddress(port, code));
      return 0;
    case RunningInstance::Unproven:
      refuseUnprovenInstance(config, desktop);
      return 0;
    case RunningInstance::None:
      break;
  }

  openLogFile(configStore.dataDir() / "ravo.log");
  // Transfers cut off by a crash left their temporary files behind.
  for (const char* to : {"pc", "phone"})
    removeStaleParts(dirFor(pathFromUtf8(config.SaveDir), to), kStalePartAge);

  desktop.ensureFirewall();
  ensureAutostartFirstRun(configStore, desktop, exe);
  desktop.ensureSendTo();

  // An arena per I/O thread (and one for the rest): a connection allocates and frees on its own
  // thread, so the threads never wait for each other's heap lock.
  limitHeapArenas(static_cast<int>(ioThreadCount()) + 1);
  IoThreads ioThreads(ioThreadCount());
  boost::asio::io_context& io = ioThreads.main();
  // The history is written (and flushed to disk) on a thread of its own, never stalling requests.
  boost::asio::thread_pool historyWriter(1);
  HistoryStore store(configStore.dataDir(), makeTimerDelayedCall(historyWriter.get_executor()));
  store.loadItems();

  // Listed here once; refreshed by the mDNS supervision and by connections on new addresses.
  net::LanList lan;
  api::Context ctx{
      configStore, store, desktop, computerName(), exe, [&lan] { return lan.current(); }, {}};
  ctx.autostart.reread(desktop);
  http::ServerOptions serverOptions;
  serverOptions.onLocalAddress = [&lan](const boost::asio::ip::address& local) {
    lan.noteLocalAddress(local);
  };
  // One table for both listeners: a peer's share counts both, and the end stops both.
  serverOptions.connections = std::make_shared<http::ConnectionTable>();
  serverOptions.connectionExecutor = [&ioThreads] { return ioThreads.nextConnectionExecutor(); };
  ctx.uploads = std::make_unique<api::TusUploads>(configStore.dataDir(), uploadLifetime());
  ctx.uploads->load();
  for (const api::TusUpload& upload : ctx.uploads->unfinished())
    ctx.drops.remember(upload.folder, upload.drop, upload.relpath, upload.rel);

  auto listener = http::openListener(io, static_cast<std::uint16_t>(config.Port));
  if (!listener) {
    desktop.showError(portMessage(config.Port, errorText(listener.error())));
    return 0;
  }
  ctx.instanceSecret = writeInstanceSecret(configStore.dataDir());
  boost::asio::co_spawn(
      io,
      http::serveHttp(
          std::move(*listener),
          [mux = api::newMux(ctx)](http::Exchange& ex) { return mux.serve(ex); }, serverOptions),
      http::LogFailure{"http"});

  startSecureListener(io, ctx, serverOptions);
  net::MdnsOptions mdns;
  mdns.listAddresses = [&lan] { return lan.refresh(); };
  net::startMdns(io.get_executor(), config.Host, mdns);
  boost::asio::co_spawn(io, releaseHeapEvery(mdns.supervisionPeriod), http::LogFailure{"heap"});
  boost::asio::co_spawn(io, rereadAutostartEvery(mdns.supervisionPeriod, ctx),
                        http::LogFailure{"autostart"});
  desktop.startClipboardWatcher([&store](std::string text) { store.setPCClip(std::move(text)); });

  boost::asio::steady_timer openPcView(io, kPcViewDelay);
  if (!tray) {
    openPcView.async_wait([&](boost::system::error_code ec) {
      if (!ec) desktop.openAppWindow(pcViewAddress(port, ctx.onceCodes.issue()));
    });
  }

  // The one way out (the tray's Exit, SIGINT, SIGTERM, the session's end, "/api/quit"); not from
  // an I/O thread. Transfers in flight get a grace time, then everything is written and the
  // process ends without unwinding.
  std::once_flag ending;
  const auto exitProgram = [&] {
    std::call_once(ending, [&] {
      // Written before the listeners go, so that whoever sees the program stop answering ("ravo
      // --quit") finds the history on disk; again at the end, with what the grace time added.
      store.persist();
      serverOptions.connections->stop(http::StopKind::drain);
      store.snapshot().signal->fire();  // waiting state requests answer now
      if (!serverOptions.connections->waitUntilEmpty(kExitGrace)) {
        serverOptions.connections->stop(http::StopKind::now);
        serverOptions.connections->waitUntilEmpty(kExitGrace);
      }
      ioThreads.stop();
      store.persist();
      configStore.save();
      exitNow(0);
    });
  };
  // The route runs on an I/O thread, which the exit waits for.
  ctx.quit = [&exitProgram] { std::thread(exitProgram).detach(); };

  ioThreads.start();
  desktop.runTray(exitProgram);
  exitProgram();
  return 0;
}

}  // namespace ravo
