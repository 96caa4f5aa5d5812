/*
 * Shows notifications through libnotify for as long as the object lives. The constructor connects
 * and asks once whether the service reads markup, and show prepares each text by that answer.
 */
#include "desktop/linux/desktop_notifications.hpp"

#include <libnotify/notify.h>

namespace ravo::linux_desktop {

DesktopNotifications::DesktopNotifications(std::filesystem::path icon,
                                           std::function<void()> onClick)
    : icon_(std::move(icon)), onClick_(std::move(onClick)) {
  notify_init("Ravo");
  GList* caps = notify_get_server_caps();
  for (GList* cap = caps; cap; cap = cap->next)
    if (g_strcmp0(static_cast<const char*>(cap->data), "body-markup") == 0) bodyMarkup_ = true;
  g_list_free_full(caps, g_free);
}

DesktopNotifications::~DesktopNotifications() {
  notify_uninit();
}

// The click handler receives the address of onClick_, so this object must stay in place while a
// click can still arrive.
void DesktopNotifications::show(const std::string& title, const std::string& text) {
  // Escaped text would appear literally on a service without markup. Both branches allocate with
  // GLib, so one g_free serves both.
  gchar* body = bodyMarkup_ ? g_markup_escape_text(text.c_str(), -1) : g_strdup(text.c_str());
  NotifyNotification* note = notify_notification_new(title.c_str(), body, icon_.c_str());
  g_free(body);
  // "default" is the action of a click on the notification itself.
  notify_notification_add_action(
      note, "default", "Aç",
      [](NotifyNotification*, char*, gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
      },
      &onClick_, nullptr);
  // The notification lives until the service closes it, so that its click still arrives.
  g_signal_connect(
      note, "closed",
      G_CALLBACK(+[](NotifyNotification* closed, gpointer) { g_object_unref(closed); }), nullptr);
  // A notification that was not shown sends no "closed" signal, so its reference is released here
  // instead.
  if (!notify_notification_show(note, nullptr)) g_object_unref(note);
}

}  // namespace ravo::linux_desktop
