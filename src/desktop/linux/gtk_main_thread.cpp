#include "desktop/linux/gtk_main_thread.hpp"

#include <gtk/gtk.h>

namespace ravo::linux_desktop {

GtkMainThread::GtkMainThread() : owner_(std::this_thread::get_id()) {}

void GtkMainThread::post(std::function<void()> work) {
  auto* held = new std::function<void()>(std::move(work));
  // Always queued: g_main_context_invoke would run the work on the calling thread while no
  // thread owns the context yet (before the main loop starts).
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkMainThread::run() {
  gtk_main();
}

void GtkMainThread::quit() {
  post([] { gtk_main_quit(); });
}

}  // namespace ravo::linux_desktop
