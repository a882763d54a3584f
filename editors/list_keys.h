// The keys of the per-site lists and of the trusted locations list, and
// the permission drop-down of the site lists' rows.
//
// Delete removes the selected rows exactly as the list's Remove button
// does, with the same question. In a site list, Space or Enter on a
// selected row opens the drop-down of the row's permission at once, for
// all the selected rows as a click on the cell does. F2 renames the
// trusted location under the cursor.
#ifndef ZINTAR_EDITORS_LIST_KEYS_H_
#define ZINTAR_EDITORS_LIST_KEYS_H_

#include <gtk/gtk.h>

#include "app/context.h"

extern "C" {
G_MODULE_EXPORT gboolean on_site_list_key_press_event(GtkWidget* tree_view, GdkEventKey* event,
                                                      _GnomeVZCapplet* context);
G_MODULE_EXPORT gboolean on_trusted_locations_key_press_event(GtkWidget* tree_view,
                                                              GdkEventKey* event,
                                                              _GnomeVZCapplet* context);
// The drop-down of a row's permission opens on the row's own permission,
// found by its state rather than by its text, which the toolkit would
// match: the state is what the row and its choices share for certain.
G_MODULE_EXPORT void on_site_permission_editing_started(GtkCellRenderer* renderer,
                                                        GtkCellEditable* editable,
                                                        const gchar* path,
                                                        _GnomeVZCapplet* context);
}

#endif  // ZINTAR_EDITORS_LIST_KEYS_H_
