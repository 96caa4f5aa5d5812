/*
 * Builds the tray indicator with its menu and finds out whether anything on the desktop can
 * display it. Clicks run the callbacks of the TrayMenu that the tray keeps, and refresh() carries
 * the current state back into the menu at construction, after a switch of the autostart entry and
 * whenever the menu is shown. One flag separates a click of the user from a check mark set by the
 * code.
 */
#include "desktop/linux/gtk_tray.hpp"

#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace ravo::linux_desktop {
namespace {

// The item keeps the bare pointer `command`, so the function must live as long as the menu. The
// constructor passes addresses inside menu_, which is why that member is filled first and the tray
// cannot be copied.
GtkWidget* addItem(GtkWidget* menu, const char* text, const std::function<void()>* command) {
  GtkWidget* item = gtk_menu_item_new_with_label(text);
  g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                     (*static_cast<const std::function<void()>*>(data))();
                   }),
                   const_cast<std::function<void()>*>(command));
  // The menu takes ownership of the item; the returned pointer is only borrowed.
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

void addSeparator(GtkWidget* menu) {
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
}

// Asks the bus itself who owns the name, which does not start a watcher. No bus, an error or no
// reply within 1000 ms counts as no.
bool statusNotifierWatcherRuns() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return owned;
}

// A tray on X11 announces itself by owning this selection; the name ends in the screen number,
// here 0.
bool systemTraySelectionOwned() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  return XGetSelectionOwner(x, XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False)) != None;
#else
  return false;
#endif
}

}  // namespace

GtkTray::GtkTray(const std::filesystem::path& iconFile, const std::string& toolTip, TrayMenu menu)
    : menu_(std::move(menu)) {
  // The icon is given as a name without extension plus a folder to search: /data/ravo-tray.png
  // becomes "ravo-tray" in /data.
  indicator_ = app_indicator_new_with_path("ravo", iconFile.stem().c_str(),
                                           APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                           iconFile.parent_path().c_str());
  app_indicator_set_title(indicator_, toolTip.c_str());

  GtkWidget* menuWidget = gtk_menu_new();
  GtkWidget* open = addItem(menuWidget, kOpenText, &menu_.openPcView);
  addItem(menuWidget, kIncomingText, &menu_.openIncoming);
  addSeparator(menuWidget);
  autostartItem_ = gtk_check_menu_item_new_with_label(kAutostartText);
  g_signal_connect(autostartItem_, "toggled", G_CALLBACK(+[](GtkCheckMenuItem*, gpointer data) {
                     auto* self = static_cast<GtkTray*>(data);
                     // Setting the check mark in refresh() emits "toggled" too. Without this test
                     // each refresh that changes the mark would switch autostart.
                     if (self->refreshing_) return;
                     self->menu_.switchAutostart();
                     // The click has already flipped the mark; this sets it to the state actually
                     // in force.
                     self->refresh();
                   }),
                   this);
  gtk_menu_shell_append(GTK_MENU_SHELL(menuWidget), autostartItem_);
  firewallItem_ = addItem(menuWidget, kFirewallText, &menu_.requestFirewall);
  addSeparator(menuWidget);
  addItem(menuWidget, kExitText, &menu_.exit);
  // Shows the firewall entry as well, so the refresh() that may hide it has to come later.
  gtk_widget_show_all(menuWidget);
  // An XEmbed host pops the menu up itself; a StatusNotifier host reads it over D-Bus, where
  // "show" comes before it is drawn.
  g_signal_connect(
      menuWidget, "show",
      G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<GtkTray*>(data)->refresh(); }), this);
  app_indicator_set_menu(indicator_, GTK_MENU(menuWidget));
  // Indicators have no click of their own; the middle click opens the PC view.
  app_indicator_set_secondary_activate_target(indicator_, open);
  // A new indicator is passive, which hosts may hide, until this call.
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  refresh();
}

void GtkTray::refresh() {
  refreshing_ = true;
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(autostartItem_), menu_.autostartOn());
  gtk_widget_set_visible(firewallItem_, menu_.firewallEntryShown());
  refreshing_ = false;
}

// The X11 selection is asked for only when no watcher is found. Needs GTK initialised.
bool trayHostAnswers() {
  return statusNotifierWatcherRuns() || systemTraySelectionOwned();
}

}  // namespace ravo::linux_desktop
