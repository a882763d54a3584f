// The trusted locations editor: the files and folders the player runs with
// its older, more permissive security settings, kept as the master setting
// "trustedPaths" (boolean items named by the path, value true, in the order
// they were added).
//
// Every change is written to the master settings file at once, as an edit
// made on the list the file holds then (a location the player added or
// removed meanwhile stays so); the list in the dialog is then rebuilt from
// the store by the page refresh, and the handler puts the user's place
// back: the added or renamed row selected, or after a removal the row that
// followed the removed ones.
#ifndef ZINTAR_EDITORS_TRUSTED_LOCATIONS_H_
#define ZINTAR_EDITORS_TRUSTED_LOCATIONS_H_

#include <gtk/gtk.h>

#include "app/context.h"

// The selection walk's callback of a removal: puts the stored position of
// the row's entry into the context's `selected_rows` (`data` is the
// context), which stays ordered highest position first whatever order a
// sorted view visits its rows in.
void collect_selected_row(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iterator,
                          gpointer data);

extern "C" {
// Reloads the list, then shows the editor dialog with the focus on the list.
G_MODULE_EXPORT void on_compat_settings_button_clicked(GtkButton* button, _GnomeVZCapplet* context);
// Append the folder or file chosen in a modal file chooser, which opens in
// the home folder and takes a typed path too; a cancelled chooser changes
// nothing. A path already listed is listed again.
G_MODULE_EXPORT void on_add_trusted_location_button_clicked(GtkButton* button,
                                                            _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_add_trusted_file_button_clicked(GtkButton* button,
                                                        _GnomeVZCapplet* context);
// Replaces the entry that row `path_text` shows with `new_text`, in place:
// an absolute path as typed, a leading "~" as the home folder
// (TrustedPathOfTypedText). Any other text is refused with a message and
// writes nothing; so do an empty text (silently) and a path that is not a
// row number.
G_MODULE_EXPORT void on_trusted_location_edited(GtkCellRendererText* renderer,
                                                const gchar* path_text, const gchar* new_text,
                                                _GnomeVZCapplet* context);
// Removes the entry of every selected row, keeping the order of the rest.
G_MODULE_EXPORT void on_remove_trusted_location_button_clicked(GtkButton* button,
                                                               _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_trusted_locations_treeview_cursor_changed(GtkTreeView* tree_view,
                                                                  _GnomeVZCapplet* context);
}

#endif  // ZINTAR_EDITORS_TRUSTED_LOCATIONS_H_
