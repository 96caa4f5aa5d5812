// Test helper: owns the clipboard with a text and, when given, the password managers' hint, like
// a password manager that copied a secret; prints each target asked of it, one a line.
//   clipboard_owner TEXT [HINT]
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string text, hint;

void supply(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer) {
  gchar* name = gdk_atom_name(gtk_selection_data_get_target(selection));
  std::printf("%s\n", name);
  std::fflush(stdout);
  g_free(name);
  if (info == 1) {
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(hint.data()),
                           static_cast<gint>(hint.size()));
  } else {
    gtk_selection_data_set_text(selection, text.data(), static_cast<gint>(text.size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !gtk_init_check(&argc, &argv)) return 2;
  text = argv[1];
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(targets, 0);
  if (argc > 2) {
    hint = argv[2];
    gtk_target_list_add(targets, gdk_atom_intern_static_string("x-kde-passwordManagerHint"), 0, 1);
  }
  gint count = 0;
  GtkTargetEntry* table = gtk_target_table_new_from_list(targets, &count);
  if (!gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), table,
                                   static_cast<guint>(count), supply, nullptr, nullptr))
    return 1;
  std::printf("owner\n");
  std::fflush(stdout);
  gtk_main();
  return 0;
}
