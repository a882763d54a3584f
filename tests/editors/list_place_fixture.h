// What the tests of the site lists' place, keys and drop-down share: a
// fixture over the per-site dialogs that fills a list, puts the user's
// place in it (top row, cursor, selection, focus) and reads it back.
#ifndef ZINTAR_TESTS_EDITORS_LIST_PLACE_FIXTURE_H_
#define ZINTAR_TESTS_EDITORS_LIST_PLACE_FIXTURE_H_

#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/editors/site_dialogs_fixture.h"

namespace test_support {

inline constexpr int kRows = 40;

class ListPlaceTest : public SiteDialogsTest {
 protected:
  // `kRows` sites named `prefix` and a number, in list order, in the open
  // dialog of `kind`. A prefix of its own for every case: the store keeps
  // a removed site's settings in memory for the rest of the run.
  std::vector<std::string> Fill(const Kind& kind, const std::string& prefix, int rows = kRows) {
    ClearSites();
    std::vector<std::string> sites;
    for (int i = 0; i < rows; ++i) {
      char name[64];
      snprintf(name, sizeof name, "%s%02d.example", prefix.c_str(), i);
      sites.push_back(name);
      AddSite(name);
    }
    Open(kind);
    return sites;
  }

  GtkTreeView* View(const Kind& kind) { return GTK_TREE_VIEW(Widget(kind.tree_view)); }

  // The user's place: rows scrolled to the top, the cursor, the selection
  // and the focus in the list.
  void Place(const Kind& kind, int top, int cursor, const std::vector<int>& selected) {
    GtkTreeView* view = View(kind);
    GtkTreePath* path = gtk_tree_path_new_from_indices(top, -1);
    gtk_tree_view_scroll_to_cell(view, path, nullptr, TRUE, 0.0F, 0.0F);
    gtk_tree_path_free(path);
    RunPendingEvents();
    path = gtk_tree_path_new_from_indices(cursor, -1);
    gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
    gtk_tree_path_free(path);
    gtk_widget_grab_focus(GTK_WIDGET(view));
    SelectRows(kind.tree_view, selected);
  }

  std::vector<int> Selected(const Kind& kind) {
    std::vector<int> rows;
    GList* paths =
        gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(View(kind)), nullptr);
    for (GList* at = paths; at != nullptr; at = at->next) {
      rows.push_back(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(at->data))[0]);
    }
    g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    return rows;
  }

  int Cursor(const Kind& kind) {
    GtkTreePath* path = nullptr;
    gtk_tree_view_get_cursor(View(kind), &path, nullptr);
    const int row = path != nullptr ? gtk_tree_path_get_indices(path)[0] : -1;
    if (path != nullptr) gtk_tree_path_free(path);
    return row;
  }

  double Scroll(const Kind& kind) {
    return gtk_adjustment_get_value(gtk_tree_view_get_vadjustment(View(kind)));
  }

  // The first and last rows the view shows, as it draws them (which the
  // scroll bar's value alone does not say).
  std::pair<int, int> VisibleRows(const Kind& kind) {
    GtkTreePath* first = nullptr;
    GtkTreePath* last = nullptr;
    if (!gtk_tree_view_get_visible_range(View(kind), &first, &last)) return {-1, -1};
    const std::pair<int, int> rows(gtk_tree_path_get_indices(first)[0],
                                   gtk_tree_path_get_indices(last)[0]);
    gtk_tree_path_free(first);
    gtk_tree_path_free(last);
    return rows;
  }

  bool InView(const Kind& kind, int row) {
    const std::pair<int, int> rows = VisibleRows(kind);
    return rows.first <= row && row <= rows.second;
  }

  bool Focused(const Kind& kind) {
    return gtk_window_get_focus(GTK_WINDOW(Widget(kind.dialog))) == GTK_WIDGET(View(kind));
  }

  // The drop-down the list is editing with, or null.
  GtkComboBox* EditingCombo(const Kind& kind) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(View(kind)));
    GtkComboBox* combo = nullptr;
    for (GList* at = children; at != nullptr; at = at->next) {
      if (GTK_IS_COMBO_BOX(at->data)) combo = GTK_COMBO_BOX(at->data);
    }
    g_list_free(children);
    return combo;
  }

  void StopEditing(GtkComboBox* combo) {
    gtk_combo_box_popdown(combo);
    gtk_cell_editable_remove_widget(GTK_CELL_EDITABLE(combo));
    RunPendingEvents();
  }

  void ClickRemove(const Kind& kind) {
    gtk_button_clicked(GTK_BUTTON(Widget(kind.remove_button)));
    RunPendingEvents();
  }
};

}  // namespace test_support

#endif  // ZINTAR_TESTS_EDITORS_LIST_PLACE_FIXTURE_H_
