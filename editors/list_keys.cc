#include "editors/list_keys.h"

#include <gdk/gdkkeysyms.h>

#include <vector>

#include "app/refresh.h"

namespace {

// The permission cell of a site list.
struct PermissionCell {
  const char* tree_view_id;
  const char* column_id;
  const char* renderer_id;
  int state_column;  // of the view's model
  const char* remove_button_id;
};

constexpr PermissionCell kPermissionCells[] = {
    {"site_storage_treeview", "site_storage_permission_column",
     "cellrenderer_storage_permission_settings_combo", kStorageState,
     "remove_site_storage_setting_button"},
    {"site_privacy_treeview", "site_privacy_cam_and_mic_column",
     "site_privacy_permission_settings_combo", kPermissionState,
     "remove_site_privacy_setting_button"},
    {"site_p2p_treeview", "site_p2p_permission_column",
     "cellrenderer_p2p_permission_settings_combo", kPermissionState,
     "remove_site_p2p_setting_button"},
};

// The drop-down the last permission cell's editing made, while it lives.
GtkComboBox* gEditingCombo = nullptr;

bool Is(_GnomeVZCapplet* context, const char* id, gpointer object) {
  return gtk_builder_get_object(context->builder, id) == object;
}

// A key pressed with neither Control nor Alt: the list's own bindings keep
// those (Ctrl+Space toggles a row).
bool Plain(const GdkEventKey* event) {
  return (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) == 0;
}

// Delete works the Remove button, which is sensitive exactly while a row
// is selected.
gboolean ClickRemove(_GnomeVZCapplet* context, const char* button_id) {
  GtkWidget* button = get_widget(context->builder, button_id);
  if (button != nullptr && gtk_widget_is_sensitive(button)) gtk_button_clicked(GTK_BUTTON(button));
  return TRUE;
}

// The cursor's row, or null; the caller frees it.
GtkTreePath* CursorRow(GtkTreeView* tree_view) {
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(tree_view, &path, nullptr);
  return path;
}

// Starts editing the cell of `column_id` in the cursor's row. Setting the
// cursor selects its row alone: the selection is put back, since a
// permission chosen applies to every selected row.
void EditCursorCell(_GnomeVZCapplet* context, GtkTreeView* tree_view, GtkTreePath* cursor,
                    const char* column_id, const char* renderer_id, bool keep_selection) {
  GObject* column = gtk_builder_get_object(context->builder, column_id);
  GObject* renderer = gtk_builder_get_object(context->builder, renderer_id);
  if (column == nullptr || renderer == nullptr) return;
  GtkTreeSelection* selection = gtk_tree_view_get_selection(tree_view);
  GList* selected =
      keep_selection ? gtk_tree_selection_get_selected_rows(selection, nullptr) : nullptr;
  gtk_tree_view_set_cursor_on_cell(tree_view, cursor, GTK_TREE_VIEW_COLUMN(column),
                                   GTK_CELL_RENDERER(renderer), TRUE);
  for (GList* row = selected; row != nullptr; row = row->next) {
    gtk_tree_selection_select_path(selection, static_cast<GtkTreePath*>(row->data));
  }
  g_list_free_full(selected, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
}

}  // namespace

extern "C" {

G_MODULE_EXPORT gboolean on_site_list_key_press_event(GtkWidget* tree_view, GdkEventKey* event,
                                                      _GnomeVZCapplet* context) {
  if (!Plain(event)) return FALSE;
  for (const PermissionCell& cell : kPermissionCells) {
    if (!Is(context, cell.tree_view_id, tree_view)) continue;
    switch (event->keyval) {
      case GDK_Delete:
      case GDK_KP_Delete:
        return ClickRemove(context, cell.remove_button_id);
      case GDK_space:
      case GDK_Return:
      case GDK_KP_Enter:
      case GDK_ISO_Enter: {
        GtkTreeView* view = GTK_TREE_VIEW(tree_view);
        GtkTreePath* cursor = CursorRow(view);
        // On a row not selected, Space selects it, as always.
        const bool selected = cursor != nullptr && gtk_tree_selection_path_is_selected(
                                                       gtk_tree_view_get_selection(view), cursor);
        if (selected) {
          EditCursorCell(context, view, cursor, cell.column_id, cell.renderer_id, true);
          if (gEditingCombo != nullptr) gtk_combo_box_popup(gEditingCombo);
        }
        if (cursor != nullptr) gtk_tree_path_free(cursor);
        return selected ? TRUE : FALSE;
      }
      default:
        return FALSE;
    }
  }
  return FALSE;
}

G_MODULE_EXPORT gboolean on_trusted_locations_key_press_event(GtkWidget* tree_view,
                                                              GdkEventKey* event,
                                                              _GnomeVZCapplet* context) {
  if (!Plain(event)) return FALSE;
  switch (event->keyval) {
    case GDK_Delete:
    case GDK_KP_Delete:
      return ClickRemove(context, "remove_trusted_location_button");
    case GDK_F2: {
      GtkTreePath* cursor = CursorRow(GTK_TREE_VIEW(tree_view));
      if (cursor == nullptr) return FALSE;
      EditCursorCell(context, GTK_TREE_VIEW(tree_view), cursor, "trusted_location_column",
                     "trusted_location", false);
      gtk_tree_path_free(cursor);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

G_MODULE_EXPORT void on_site_permission_editing_started(GtkCellRenderer* renderer,
                                                        GtkCellEditable* editable,
                                                        const gchar* path,
                                                        _GnomeVZCapplet* context) {
  if (!GTK_IS_COMBO_BOX(editable) || path == nullptr) return;
  for (const PermissionCell& cell : kPermissionCells) {
    if (!Is(context, cell.renderer_id, renderer)) continue;
    GtkWidget* tree_view = get_widget(context->builder, cell.tree_view_id);
    GtkTreeModel* rows =
        tree_view != nullptr ? gtk_tree_view_get_model(GTK_TREE_VIEW(tree_view)) : nullptr;
    GtkTreeIter row;
    if (rows == nullptr || !gtk_tree_model_get_iter_from_string(rows, &row, path)) return;
    int state = 0;
    gtk_tree_model_get(rows, &row, cell.state_column, &state, -1);
    GtkComboBox* combo = GTK_COMBO_BOX(editable);
    if (gEditingCombo != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(gEditingCombo),
                                   reinterpret_cast<gpointer*>(&gEditingCombo));
    }
    gEditingCombo = combo;
    g_object_add_weak_pointer(G_OBJECT(combo), reinterpret_cast<gpointer*>(&gEditingCombo));
    GtkTreeModel* choices = gtk_combo_box_get_model(combo);
    GtkTreeIter choice;
    for (gboolean more = choices != nullptr && gtk_tree_model_get_iter_first(choices, &choice);
         more; more = gtk_tree_model_iter_next(choices, &choice)) {
      int choice_state = 0;
      gtk_tree_model_get(choices, &choice, kChoiceState, &choice_state, -1);
      if (choice_state != state) continue;
      // The renderer takes every change of the drop-down for the user's
      // choice, which would apply it to the selected rows: this one is not.
      g_signal_handlers_block_matched(combo, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, renderer);
      gtk_combo_box_set_active_iter(combo, &choice);
      g_signal_handlers_unblock_matched(combo, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                        renderer);
      break;
    }
    return;
  }
}

}  // extern "C"
