// The context menus of the per-site lists and of the trusted locations
// list, opened by a right click on a row, Shift+F10 or the Menu key.
//
// A site list's menu offers what its buttons, keys and headers do: Remove
// (as the Remove button, with the same question), the permission choices
// of its permission cell (applied to every selected row, as a choice in
// the cell is), and Sort By: each column, then Ascending or Descending (as
// the column headers sort). The trusted locations' menu offers Add File…,
// Add Folder…, Rename (as F2) and Remove. A right click on a row that is
// not selected selects it alone first; on a selected row the selection
// stays, as the choices apply to all of it.
//
// The chosen item's work runs once the menu is gone, from the main loop:
// a removal's question is a window of its own.
#ifndef ZINTAR_EDITORS_LIST_CONTEXT_MENU_H_
#define ZINTAR_EDITORS_LIST_CONTEXT_MENU_H_

#include <gtk/gtk.h>

#include "app/context.h"

// Connects the four lists' menus, once.
void install_list_context_menus(_GnomeVZCapplet* context);

// The menu the list `tree_view_id` would show now, built but not shown;
// the caller destroys it with gtk_widget_destroy. Null for a list that has
// none. Its items act from the main loop, once they are chosen.
GtkWidget* new_list_context_menu(_GnomeVZCapplet* context, const char* tree_view_id);

#endif  // ZINTAR_EDITORS_LIST_CONTEXT_MENU_H_
