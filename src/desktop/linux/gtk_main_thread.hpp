#pragma once
// GTK belongs to the thread that initialised it (the program's main thread, which runs the GTK
// main loop as the tray's message loop). Everything else hands its GTK work over through here.
#include <functional>
#include <future>
#include <thread>
#include <type_traits>

namespace ravo::linux_desktop {

class GtkMainThread {
 public:
  // Call on the thread that initialised GTK.
  GtkMainThread();

  bool isCurrent() const { return std::this_thread::get_id() == owner_; }

  // Runs `work` on the GTK thread and returns at once. Work posted before the main loop runs
  // waits in GLib's queue until it does.
  void post(std::function<void()> work);

  // Runs `work` on the GTK thread and waits for its result; directly when already there.
  // Callers off that thread are request tasks on the blocking-call pool, never I/O threads.
  template <class F>
  auto call(F work) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (isCurrent()) return work();
    std::packaged_task<R()> task(std::move(work));
    auto result = task.get_future();
    post([&task] { task(); });
    return result.get();
  }

  // The main loop, until quit().
  void run();
  void quit();

 private:
  std::thread::id owner_;
};

}  // namespace ravo::linux_desktop
