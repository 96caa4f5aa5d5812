/*
 * Writes texts and file lists to the desktop clipboard and reads text back. A write packs the
 * content into a heap object that GTK keeps while the program owns the clipboard, and each paste
 * elsewhere is answered from that object on demand. A read runs as two chained requests on the GTK
 * thread, while the caller waits on a future with a time limit.
 */
#include "desktop/linux/gtk_clipboard.hpp"

#include <gtk/gtk.h>

#include <cstring>
#include <future>
#include <memory>

#include "desktop/linux/clipboard_formats.hpp"

namespace ravo::linux_desktop {
namespace {

// GTK gives up on an owner that does not answer after about a second.
constexpr auto kReadLimit = std::chrono::seconds(3);
constexpr std::string_view kCannotWrite = "panoya yazılamadı";
// A longer text is not offered (32 MiB, as much as 2^24 UTF-16 units).
constexpr std::size_t kLongestText = 1 << 25;

::GtkClipboard* clipboard() {
  // The copy-and-paste clipboard, not the selection that a middle click pastes. GTK owns the
  // returned object, so it is not released here.
  return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

using TextPromise = std::shared_ptr<std::promise<std::optional<std::string>>>;

// What the program owns on the clipboard until another program takes it.
struct Offer {
  // setText fills only this field; setFiles fills only the other two.
  std::string text;
  std::string uriList;
  std::string copiedFiles;
};

// The number registered with each target. GTK hands it back to supply(), where it picks the field
// to send.
enum TargetId : guint { kText, kUriList, kCopiedFiles };

// Runs once for each request, so several times for one copy if several programs paste. The offer
// must therefore stay unchanged here.
void supply(::GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
  const auto* offer = static_cast<const Offer*>(data);
  const auto put = [selection](const std::string& bytes) {
    // The 8 is the unit size in bits: plain bytes, with no byte swapping. The reply carries the
    // same target that was asked for.
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(bytes.data()),
                           static_cast<gint>(bytes.size()));
  };
  switch (info) {
    case kText:
      // GTK converts the UTF-8 text to whichever text target was requested, so one number serves
      // them all.
      gtk_selection_data_set_text(selection, offer->text.data(),
                                  static_cast<gint>(offer->text.size()));
      break;
    case kUriList:
      put(offer->uriList);
      break;
    case kCopiedFiles:
      put(offer->copiedFiles);
      break;
  }
}

// GTK calls this when the content is replaced, by another program or by the next write here.
void release(::GtkClipboard*, gpointer data) {
  delete static_cast<Offer*>(data);
}

// Takes over both arguments. The list is only needed to build the table; the offer passes to GTK
// on success.
bool own(GtkTargetList* targets, Offer* offer) {
  gint count = 0;
  GtkTargetEntry* table = gtk_target_table_new_from_list(targets, &count);
  gtk_target_list_unref(targets);
  const bool owned = gtk_clipboard_set_with_data(clipboard(), table, static_cast<guint>(count),
                                                 supply, release, offer);
  gtk_target_table_free(table, count);
  // When the call fails GTK ignores both callbacks, so release() never runs and the offer has to
  // be deleted here.
  if (!owned) {
    delete offer;
    return false;
  }
  // Offered to a clipboard manager at exit (see storeBeforeExit).
  gtk_clipboard_set_can_store(clipboard(), nullptr, 0);
  return true;
}

}  // namespace

GtkClipboard::GtkClipboard(GtkMainThread& gtk) : gtk_(gtk) {}

std::string GtkClipboard::setText(std::string_view text) {
  auto* offer = new Offer{clipboardLineBreaks(text), {}, {}};
  return gtk_.call([offer] {
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(targets, kText);
    return own(targets, offer) ? std::string() : std::string(kCannotWrite);
  });
}

// Offers one list in two forms, so that a program can ask for the one it knows.
std::string GtkClipboard::setFiles(const std::vector<std::filesystem::path>& files) {
  auto* offer = new Offer{{}, uriList(files), gnomeCopiedFiles(files)};
  return gtk_.call([offer] {
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add(targets, gdk_atom_intern_static_string("text/uri-list"), 0, kUriList);
    gtk_target_list_add(targets, gdk_atom_intern_static_string("x-special/gnome-copied-files"), 0,
                        kCopiedFiles);
    return own(targets, offer) ? std::string() : std::string(kCannotWrite);
  });
}

void GtkClipboard::countChanges() {
  // Fires for the program's own writes too: those come back as the ignored text.
  g_signal_connect(clipboard(), "owner-change",
                   G_CALLBACK(+[](::GtkClipboard*, GdkEvent*, gpointer self) {
                     // Runs on the GTK thread while changes() may be read on another, hence the
                     // atomic counter. Each call of countChanges connects one more handler, so a
                     // second call would count every change twice.
                     ++static_cast<GtkClipboard*>(self)->changes_;
                   }),
                   this);
}

std::optional<std::string> GtkClipboard::readText() {
  // GTK reads the clipboard asynchronously on its own thread; the watcher's thread waits. The
  // result outlives a read that the other program never answers.
  auto result = std::make_shared<std::promise<std::optional<std::string>>>();
  auto answer = result->get_future();
  // Posted rather than called: the answers arrive through the main loop, so this work has to
  // return before they can come.
  gtk_.post([result] {
    // The callbacks take a plain pointer, so a heap copy of the shared pointer travels through
    // both requests. Each path sets the value once and deletes the copy once.
    auto* held = new TextPromise(result);
    gtk_clipboard_request_contents(
        clipboard(), gdk_atom_intern_static_string(kPasswordHintTarget.data()),
        [](::GtkClipboard*, GtkSelectionData* selection, gpointer data) {
          auto* promise = static_cast<TextPromise*>(data);
          const gint length = gtk_selection_data_get_length(selection);
          const auto* bytes = gtk_selection_data_get_data(selection);
          // The hint is asked for before the text, so the text of a marked secret is never
          // requested.
          if (length > 0 && bytes &&
              marksSecret(
                  {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)})) {
            (*promise)->set_value(std::nullopt);
            delete promise;
            return;
          }
          // GTK tries UTF8_STRING first, then the older text targets.
          gtk_clipboard_request_text(
              clipboard(),
              [](::GtkClipboard*, const gchar* text, gpointer data) {
                auto* promise = static_cast<TextPromise*>(data);
                // The limit is inclusive: 33,554,432 bytes still pass, one more gives nothing. A
                // null text means that the clipboard holds none.
                if (text && std::strlen(text) <= kLongestText) {
                  (*promise)->set_value(std::string(text));
                } else {
                  (*promise)->set_value(std::nullopt);
                }
                delete promise;
              },
              promise);
        },
        held);
  });
  // A timeout looks to the caller like an empty clipboard. A late answer still finds its promise
  // alive and sets a value that nobody reads.
  if (answer.wait_for(kReadLimit) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

void GtkClipboard::storeBeforeExit() {
  gtk_clipboard_store(clipboard());
}

}  // namespace ravo::linux_desktop
