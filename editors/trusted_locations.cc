#include "editors/trusted_locations.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "app/localize.h"
#include "app/message_window.h"
#include "app/refresh.h"
#include "app/site_lists/place.h"
#include "editors/store_feedback.h"
#include "editors/trusted_path.h"
#include "platform/home_directory.h"
#include "settings/setting_base.h"
#include "store/core/pointer_vector.h"
#include "store/core/setting_data_item.h"
#include "store/manager/registry_merge.h"
#include "store/manager/settings_manager.h"

namespace {

// The two add buttons differ only in what the chooser picks.
struct ChooserKind {
  int32_t title_string_id;
  const char* fallback_title;
  GtkFileChooserAction action;
};

constexpr ChooserKind kFolderChooser = {83000, "Choose the trusted directory",
                                        GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER};
constexpr ChooserKind kFileChooser = {83001, "Choose the trusted file",
                                      GTK_FILE_CHOOSER_ACTION_OPEN};

// Each entry is a boolean item named by the location, with the value true.
SASM::SettingDataItem TrustedEntry(const char* path) {
  const bool trusted = true;
  return SASM::SettingDataItem(path, SASM::kSettingsDataTypeBoolean, &trusted);
}

// Every change goes through the store as an edit, made again on the list
// as the file holds it when the file is written: a location the player
// added or removed meanwhile stays so.
void EditTrustedPaths(_GnomeVZCapplet* context, const SASM::ListEdits& edits) {
  context->settings_manager->EditTrustedPaths(edits);
}

GtkTreeView* LocationsView(_GnomeVZCapplet* context) {
  GtkWidget* tree_view = get_widget(context->builder, "trusted_locations_treeview");
  return tree_view != nullptr ? GTK_TREE_VIEW(tree_view) : nullptr;
}

// Runs a new chooser of `kind` modally and appends the chosen location.
void AddTrustedLocation(_GnomeVZCapplet* context, const ChooserKind& kind) {
  const char* title = localized_text(context, kind.title_string_id, kind.fallback_title);
  GtkWidget* parent = get_widget(context->builder, "compat_settings_dialog");
  GtkWidget* chooser = gtk_file_chooser_dialog_new(
      title, parent != nullptr ? GTK_WINDOW(parent) : nullptr, kind.action, GTK_STOCK_CANCEL,
      GTK_RESPONSE_CANCEL, GTK_STOCK_OPEN, GTK_RESPONSE_ACCEPT, nullptr);
  // Where a user's own files are; a path typed in the location field (Ctrl+L)
  // is taken as well.
  // The home directory the store was found through, resolved at start-up.
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), SASM::HomeDirectory().mString);
  std::string added;
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    const SASM::SDIVector* paths = context->trusted_paths->getVectorValue();
    // Null when the chosen item has no local path (a remote location).
    gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    if (paths != nullptr && chosen != nullptr) {
      EditTrustedPaths(context, {SASM::AddEntryEdit(*paths, TrustedEntry(chosen))});
      added = chosen;
    }
    g_free(chosen);
  }
  gtk_widget_destroy(chooser);
  finish_store_change(context);
  // The new row is the user's place now.
  if (!added.empty()) select_named_row(LocationsView(context), kTrustedPath, added.c_str());
}

// The row number of a list path such as "3"; false for anything else.
bool ParseRowIndex(const char* path_text, unsigned long* index) {
  char* end = nullptr;
  errno = 0;
  const long value = strtol(path_text, &end, 10);
  if (errno != 0 || end == path_text || *end != '\0' || value < 0) return false;
  *index = static_cast<unsigned long>(value);
  return true;
}

// The stored position of the entry that a row shows.
uint32_t StoredPosition(GtkTreeModel* model, GtkTreeIter* row) {
  guint position = 0;
  gtk_tree_model_get(model, row, kTrustedStoredPosition, &position, -1);
  return position;
}

// The stored position of the entry shown in view row `row_number`; false
// when the list has no such row.
bool StoredPositionOfRow(_GnomeVZCapplet* context, unsigned long row_number, uint32_t* position) {
  GtkTreeModel* model =
      GTK_TREE_MODEL(gtk_builder_get_object(context->builder, "trusted_locations"));
  GtkTreeIter row;
  if (model == nullptr || row_number > G_MAXINT ||
      !gtk_tree_model_iter_nth_child(model, &row, nullptr, static_cast<gint>(row_number))) {
    return false;
  }
  *position = StoredPosition(model, &row);
  return true;
}

// Says why a renamed location was not taken, with the text as typed.
void RefuseTrustedPath(_GnomeVZCapplet* context, const char* typed) {
  GtkWidget* dialog = get_widget(context->builder, "compat_settings_dialog");
  show_message_window(
      dialog != nullptr ? GTK_WINDOW(dialog) : nullptr,
      {GTK_MESSAGE_ERROR, localized_text(context, 81000, "Trusted Location Settings"),
       localized_text(context, 97610, "The location was not changed."),
       localized_text(context, 97611,
                      "A trusted location must be a full path that begins with / or, for your "
                      "home folder, with ~."),
       true, typed});
}

}  // namespace

void collect_selected_row(GtkTreeModel* model, GtkTreePath* /*path*/, GtkTreeIter* iterator,
                          gpointer data) {
  auto* context = static_cast<_GnomeVZCapplet*>(data);
  const uint32_t position = StoredPosition(model, iterator);
  // A sorted view visits the rows in its own order: each position goes in
  // at its place, so that the list stays highest first.
  RowIndexNode** link = &context->selected_rows;
  while (*link != nullptr && (*link)->index > position) link = &(*link)->next;
  *link = new RowIndexNode{position, *link};
}

extern "C" {

G_MODULE_EXPORT void on_compat_settings_button_clicked(GtkButton* /*button*/,
                                                       _GnomeVZCapplet* context) {
  // Opening the editor changes nothing: it only shows the stored list.
  refresh_page(context, -1);
  GtkWidget* dialog = get_widget(context->builder, "compat_settings_dialog");
  if (dialog == nullptr) return;
  // The list, not the link above it, takes the first keys, each time.
  GtkWidget* list = get_widget(context->builder, "trusted_locations_treeview");
  if (list != nullptr) gtk_window_set_focus(GTK_WINDOW(dialog), list);
  gtk_widget_show(dialog);
}

G_MODULE_EXPORT void on_add_trusted_location_button_clicked(GtkButton* /*button*/,
                                                            _GnomeVZCapplet* context) {
  AddTrustedLocation(context, kFolderChooser);
}

G_MODULE_EXPORT void on_add_trusted_file_button_clicked(GtkButton* /*button*/,
                                                        _GnomeVZCapplet* context) {
  AddTrustedLocation(context, kFileChooser);
}

G_MODULE_EXPORT void on_trusted_location_edited(GtkCellRendererText* /*renderer*/,
                                                const gchar* path_text, const gchar* new_text,
                                                _GnomeVZCapplet* context) {
  // Clearing the text is taken as a change of mind, not as a rename to "".
  if (new_text == nullptr || new_text[0] == '\0') return;
  unsigned long row_number = 0;
  if (path_text == nullptr || !ParseRowIndex(path_text, &row_number)) return;
  // The player matches the stored paths as they are: a relative one would
  // match nothing, so it is refused, and a leading "~" is the home folder.
  const std::string path = TrustedPathOfTypedText(new_text, SASM::HomeDirectory().mString);
  if (path.empty()) {
    RefuseTrustedPath(context, new_text);
    return;
  }
  // The row shows the entry at its stored position, which a sorted list
  // no longer tells by the row number. A row that is not in the list
  // replaces nothing.
  uint32_t index = 0;
  const bool listed = StoredPositionOfRow(context, row_number, &index);
  // Null when the store holds no list (or a value of another type), which
  // then stays as it is.
  const SASM::SDIVector* paths = context->trusted_paths->getVectorValue();
  // Replaced in its slot, so that the entry keeps its position.
  if (paths != nullptr && listed && index < paths->mCount) {
    EditTrustedPaths(context, {SASM::RenameEntryEdit(*paths, index, TrustedEntry(path.c_str()))});
  }
  finish_store_change(context);
  // The renamed row, where a sorted list put it.
  select_named_row(LocationsView(context), kTrustedPath, path.c_str(),
                   static_cast<int>(row_number));
}

G_MODULE_EXPORT void on_remove_trusted_location_button_clicked(GtkButton* /*button*/,
                                                               _GnomeVZCapplet* context) {
  const SASM::SDIVector* paths = context->trusted_paths->getVectorValue();
  GtkWidget* tree_view = get_widget(context->builder, "trusted_locations_treeview");
  const ListPlace place(LocationsView(context), kTrustedPath);
  if (tree_view != nullptr) {
    gtk_tree_selection_selected_foreach(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree_view)),
                                        collect_selected_row, context);
  }
  // Highest index first: removing an entry moves only the entries after
  // it, so each edit, recorded against the list as it is now, still names
  // the entry its row showed once the later ones are gone.
  SASM::ListEdits removals;
  while (RowIndexNode* node = context->selected_rows) {
    if (paths != nullptr && node->index < paths->mCount) {
      removals.push_back(SASM::RemoveEntryEdit(*paths, node->index));
    }
    context->selected_rows = node->next;
    delete node;
  }
  if (!removals.empty()) EditTrustedPaths(context, removals);
  finish_store_change(context);
  place.MoveOnFromSelection();
}

G_MODULE_EXPORT void on_trusted_locations_treeview_cursor_changed(GtkTreeView* /*tree_view*/,
                                                                  _GnomeVZCapplet* context) {
  follow_selection(context, "trusted_locations_treeview", "remove_trusted_location_button");
}

}  // extern "C"
