#include "app/site_lists/domain_cells.h"

#include <initializer_list>

#include "app/site_lists/store_columns.h"

namespace {

void ShowDomainAsValidText(GtkTreeViewColumn* /*column*/, GtkCellRenderer* renderer,
                           GtkTreeModel* model, GtkTreeIter* iterator, gpointer /*data*/) {
  gchar* domain = nullptr;
  gtk_tree_model_get(model, iterator, kSiteDomain, &domain, -1);
  if (domain == nullptr || g_utf8_validate(domain, -1, nullptr)) {
    g_object_set(renderer, "text", domain, nullptr);
  } else {
    gchar* shown = g_utf8_make_valid(domain, -1);
    g_object_set(renderer, "text", shown, nullptr);
    g_free(shown);
  }
  g_free(domain);
}

// The whole name of the row under the pointer, which the cell may show
// shortened.
gboolean ShowWholeName(GtkWidget* widget, gint x, gint y, gboolean keyboard_tip,
                       GtkTooltip* tooltip, gpointer /*data*/) {
  GtkTreeView* tree_view = GTK_TREE_VIEW(widget);
  GtkTreeModel* model = nullptr;
  GtkTreePath* path = nullptr;
  GtkTreeIter row;
  if (!gtk_tree_view_get_tooltip_context(tree_view, &x, &y, keyboard_tip, &model, &path, &row)) {
    return FALSE;
  }
  gchar* domain = nullptr;
  gtk_tree_model_get(model, &row, kSiteDomain, &domain, -1);
  const bool shown = domain != nullptr && domain[0] != '\0';
  if (shown) {
    gchar* text = g_utf8_make_valid(domain, -1);
    gtk_tooltip_set_text(tooltip, text);
    g_free(text);
    gtk_tree_view_set_tooltip_row(tree_view, tooltip, path);
  }
  g_free(domain);
  gtk_tree_path_free(path);
  return shown ? TRUE : FALSE;
}

}  // namespace

void install_domain_cell_display(_GnomeVZCapplet* context) {
  for (const char* column_id :
       {"site_privacy_site_column", "site_storage_site_column", "site_p2p_site_column"}) {
    GObject* object = gtk_builder_get_object(context->builder, column_id);
    if (object == nullptr) continue;
    GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(object);
    GList* renderers = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
    if (renderers != nullptr) {
      auto* renderer = GTK_CELL_RENDERER(renderers->data);
      // Packed again to take the column's whole width: a renderer packed
      // without expanding gets only the width it asks for, and a name that
      // may be shortened asks for no more than its ellipsis. The function
      // sets the text itself; the mapping of the domain column would hand
      // the renderer the raw bytes first.
      g_object_ref(renderer);
      gtk_tree_view_column_clear(column);
      gtk_tree_view_column_pack_start(column, renderer, TRUE);
      g_object_unref(renderer);
      gtk_tree_view_column_set_cell_data_func(column, renderer, ShowDomainAsValidText, nullptr,
                                              nullptr);
      // A long name is shortened in its middle, where names differ least,
      // rather than widening the list past its window: the site column
      // then never scrolls out of view. The tooltip and the accessible
      // name (the renderer's text) keep the whole name.
      g_object_set(renderer, "ellipsize", PANGO_ELLIPSIZE_MIDDLE, nullptr);
      gtk_tree_view_column_set_expand(column, TRUE);
      GtkWidget* tree_view = gtk_tree_view_column_get_tree_view(column);
      if (tree_view != nullptr) {
        gtk_widget_set_has_tooltip(tree_view, TRUE);
        g_signal_connect(tree_view, "query-tooltip", G_CALLBACK(ShowWholeName), nullptr);
      }
    }
    g_list_free(renderers);
  }
}
