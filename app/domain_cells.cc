/*
 * Draws the domains of the three per-site lists as valid UTF-8: each site column gets a function
 * that reads the row's domain whenever a cell is rendered and repairs only the text shown, so the
 * model keeps its bytes.
 */
#include "app/domain_cells.h"

#include <initializer_list>

#include "app/refresh.h"

namespace {

void ShowDomainAsValidText(GtkTreeViewColumn* /*column*/, GtkCellRenderer* renderer,
                           GtkTreeModel* model, GtkTreeIter* iterator, gpointer /*data*/) {
  gchar* domain = nullptr;
  gtk_tree_model_get(model, iterator, kSiteDomain, &domain, -1);
  // One renderer draws every row, so a null domain is set too, clearing the previous row's text.
  if (domain == nullptr || g_utf8_validate(domain, -1, nullptr)) {
    g_object_set(renderer, "text", domain, nullptr);
  } else {
    gchar* shown = g_utf8_make_valid(domain, -1);
    g_object_set(renderer, "text", shown, nullptr);
    g_free(shown);
  }
  // The model handed out a copy; g_free accepts null.
  g_free(domain);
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
      // The function sets the text itself; the mapping of the domain column
      // would hand the renderer the raw bytes first.
      gtk_tree_view_column_clear_attributes(column, renderer);
      gtk_tree_view_column_set_cell_data_func(column, renderer, ShowDomainAsValidText, nullptr,
                                              nullptr);
    }
    // Frees the list only; the column owns its renderers.
    g_list_free(renderers);
  }
}
