#include "app/site_lists/columns.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/localize.h"
#include "app/site_lists/used_bar_renderer.h"
#include "settings/storage_setting.h"

namespace {

// The texts a permission cell can show.
std::vector<std::string> PermissionTexts(_GnomeVZCapplet* context) {
  std::vector<std::string> texts;
  for (int state = 0; state <= 3; ++state) texts.push_back(permission_state_label(context, state));
  return texts;
}

// The widest texts a used space cell can show: nothing stored, and the
// largest count of each unit before the next one takes over.
std::vector<std::string> UsedTexts() {
  const double kKilobyte = 1024.0;
  std::vector<std::string> texts;
  for (double used :
       {0.0, kKilobyte - 1, kKilobyte * kKilobyte - 1, kKilobyte * kKilobyte * kKilobyte - 1,
        kKilobyte * kKilobyte * kKilobyte * 9999.99}) {
    char text[80];
    StorageSetting::formatSpaceUsed(used, text, sizeof text);
    texts.push_back(text);
  }
  return texts;
}

// A site's name of a common length, which the site column shows uncut at
// the dialog's first size in every language.
const char kCommonSiteName[] = "www.a-longer-site-name.example.com";

// The header's width with its sort arrow shown.
int HeaderWidth(GtkTreeViewColumn* column) {
  GtkWidget* button = column->button;
  if (button == nullptr) return 0;
  const gboolean indicator = gtk_tree_view_column_get_sort_indicator(column);
  if (!indicator) gtk_tree_view_column_set_sort_indicator(column, TRUE);
  GtkRequisition requisition;
  gtk_widget_size_request(button, &requisition);
  if (!indicator) gtk_tree_view_column_set_sort_indicator(column, FALSE);
  return requisition.width;
}

// True when the column was last sized for its title as it is now: the
// texts of a language change together.
bool SizedForTitle(GtkTreeViewColumn* column) {
  static const char kSizedFor[] = "zintar-sized-for";
  const char* title = gtk_tree_view_column_get_title(column);
  const auto* sized = static_cast<const char*>(g_object_get_data(G_OBJECT(column), kSizedFor));
  if (sized != nullptr && title != nullptr && strcmp(sized, title) == 0) return true;
  g_object_set_data_full(G_OBJECT(column), kSizedFor, g_strdup(title != nullptr ? title : ""),
                         g_free);
  return false;
}

// The width a column needs for the widest of `texts` in its first cell, as
// the view adds up a cell's size.
int CellWidth(GtkTreeView* view, GtkTreeViewColumn* column, const std::vector<std::string>& texts) {
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
  if (cells == nullptr) return 0;
  auto* renderer = GTK_CELL_RENDERER(cells->data);
  g_list_free(cells);
  gint separator = 0;
  gint focus_line = 0;
  gtk_widget_style_get(GTK_WIDGET(view), "horizontal-separator", &separator, "focus-line-width",
                       &focus_line, nullptr);
  int widest = 0;
  for (const std::string& text : texts) {
    g_object_set(renderer, "text", text.c_str(), nullptr);
    gint width = 0;
    gtk_cell_renderer_get_size(renderer, GTK_WIDGET(view), nullptr, nullptr, nullptr, &width,
                               nullptr);
    widest = std::max(widest, width);
  }
  return widest + separator + 2 * focus_line;
}

// The width a column needs to show `text` whole in its first cell: the
// text's own width, as the site cells shorten a name with an ellipsis and
// so ask for no more room than the ellipsis takes.
int WholeTextWidth(GtkTreeView* view, GtkTreeViewColumn* column, const char* text) {
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
  guint xpad = 0;
  if (cells != nullptr) g_object_get(cells->data, "xpad", &xpad, nullptr);
  g_list_free(cells);
  gint separator = 0;
  gint focus_line = 0;
  gtk_widget_style_get(GTK_WIDGET(view), "horizontal-separator", &separator, "focus-line-width",
                       &focus_line, nullptr);
  PangoLayout* layout = gtk_widget_create_pango_layout(GTK_WIDGET(view), text);
  int width = 0;
  pango_layout_get_pixel_size(layout, &width, nullptr);
  g_object_unref(layout);
  return width + 2 * static_cast<int>(xpad) + separator + 2 * focus_line;
}

bool IsUsedColumn(GtkTreeViewColumn* column) {
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
  const bool used =
      cells != nullptr && used_bar_renderer_get_share(GTK_CELL_RENDERER(cells->data)) >= 0;
  g_list_free(cells);
  return used;
}

}  // namespace

void use_fixed_height_rows(_GnomeVZCapplet* context, GtkTreeView* view) {
  GList* columns = gtk_tree_view_get_columns(view);
  bool first = true;
  for (GList* it = columns; it != nullptr; it = it->next) {
    auto* column = GTK_TREE_VIEW_COLUMN(it->data);
    const bool sized = gtk_tree_view_column_get_sizing(column) == GTK_TREE_VIEW_COLUMN_FIXED;
    const bool same_title = SizedForTitle(column);
    if (sized && same_title) {
      first = false;
      continue;
    }
    int width = HeaderWidth(column);
    if (first) {
      // The site column: its header's width at least, and room for a
      // site's name of a common length, whatever the other columns' words
      // take in the language; then the rest of the view's width. Once
      // sized it keeps the width the user gave it.
      gtk_tree_view_column_set_expand(column, TRUE);
      width = std::max(width, WholeTextWidth(view, column, kCommonSiteName));
      if (sized) width = gtk_tree_view_column_get_fixed_width(column);
    } else {
      width = std::max(
          width,
          CellWidth(view, column, IsUsedColumn(column) ? UsedTexts() : PermissionTexts(context)));
    }
    first = false;
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    if (gtk_tree_view_column_get_fixed_width(column) != width) {
      gtk_tree_view_column_set_fixed_width(column, std::max(width, 1));
    }
  }
  g_list_free(columns);
  if (!gtk_tree_view_get_fixed_height_mode(view)) gtk_tree_view_set_fixed_height_mode(view, TRUE);
}

void size_site_list_columns(_GnomeVZCapplet* context) {
  for (const char* id : {"site_storage_treeview", "site_privacy_treeview", "site_p2p_treeview"}) {
    GtkWidget* view = get_widget(context->builder, id);
    if (view != nullptr) use_fixed_height_rows(context, GTK_TREE_VIEW(view));
  }
}
