#include "editors/site_search_focus.h"

#include <cstring>

namespace {

struct SearchField {
  const char* dialog_id;
  const char* entry_id;
  const char* tree_view_id;
};

constexpr SearchField kFields[] = {
    {"storage_by_site_dialog", "site_storage_search_entry", "site_storage_treeview"},
    {"cam_and_mic_by_site_dialog", "site_privacy_search_entry", "site_privacy_treeview"},
    {"p2p_by_site_dialog", "site_p2p_search_entry", "site_p2p_treeview"},
};

struct FieldOf {
  _GnomeVZCapplet* context;
  const SearchField* field;
};

void FreeFieldOf(gpointer data, GClosure* /*closure*/) { delete static_cast<FieldOf*>(data); }

// Enter: the first row the search shows becomes the cursor's, selected,
// in view, with the focus. Without a match the focus stays in the field.
void EntryActivated(GtkEntry* /*entry*/, gpointer data) {
  const auto* of = static_cast<const FieldOf*>(data);
  GtkWidget* view = get_widget(of->context->builder, of->field->tree_view_id);
  if (view == nullptr) return;
  GtkTreeModel* rows = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
  GtkTreeIter first;
  if (rows == nullptr || !gtk_tree_model_get_iter_first(rows, &first)) return;
  gtk_widget_grab_focus(view);
  GtkTreePath* path = gtk_tree_path_new_first();
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), path, nullptr, FALSE);
  gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(view), path, nullptr, FALSE, 0.0F, 0.0F);
  gtk_tree_path_free(path);
}

// The dialog was hidden and is shown again: a search left from before
// would open it on rows the user did not ask for, or on none.
void DialogShown(GtkWidget* /*dialog*/, gpointer data) {
  const auto* of = static_cast<const FieldOf*>(data);
  GtkWidget* entry = get_widget(of->context->builder, of->field->entry_id);
  if (entry != nullptr && gtk_entry_get_text(GTK_ENTRY(entry))[0] != '\0') {
    gtk_entry_set_text(GTK_ENTRY(entry), "");
  }
}

}  // namespace

void empty_site_search(_GnomeVZCapplet* context, const char* dialog_id) {
  for (const SearchField& field : kFields) {
    if (strcmp(field.dialog_id, dialog_id) != 0) continue;
    GtkWidget* entry = get_widget(context->builder, field.entry_id);
    if (entry != nullptr && gtk_entry_get_text(GTK_ENTRY(entry))[0] != '\0') {
      gtk_entry_set_text(GTK_ENTRY(entry), "");
    }
  }
}

void install_site_search_focus(_GnomeVZCapplet* context) {
  for (const SearchField& field : kFields) {
    GtkWidget* entry = get_widget(context->builder, field.entry_id);
    GtkWidget* dialog = get_widget(context->builder, field.dialog_id);
    if (entry == nullptr || dialog == nullptr) continue;
    g_signal_connect_data(entry, "activate", G_CALLBACK(EntryActivated),
                          new FieldOf{context, &field}, FreeFieldOf, static_cast<GConnectFlags>(0));
    g_signal_connect_data(dialog, "show", G_CALLBACK(DialogShown), new FieldOf{context, &field},
                          FreeFieldOf, static_cast<GConnectFlags>(0));
  }
}
