// The per-site lists keep the user's place through the refresh that ends
// every change, also among the rows the search field shows, and a long
// site name never pushes the site column out of view: through the real
// handlers and widgets.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "app/refresh.h"
#include "tests/editors/list_place_fixture.h"
#include "tests/editors/modal_answer.h"

using namespace test_support;

namespace {

TEST_F(ListPlaceTest, APermissionChangeKeepsSelectionCursorScrollAndFocus) {
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    Fill(*kind, "c" + std::to_string(kind->page) + "-");
    Place(*kind, 20, 26, {24, 26});
    const double scroll = Scroll(*kind);
    const std::pair<int, int> rows_in_view = VisibleRows(*kind);
    ASSERT_GT(scroll, 0.0);
    ASSERT_TRUE(InView(*kind, 26));

    ChooseInCell(kind->renderer, 26, 0);
    EXPECT_EQ(NumberColumn(kind->list, kind->state_column)[24], kBlock);
    EXPECT_EQ(Selected(*kind), (std::vector<int>{24, 26}));
    EXPECT_EQ(Cursor(*kind), 26);
    EXPECT_EQ(Scroll(*kind), scroll);
    EXPECT_EQ(VisibleRows(*kind), rows_in_view);
    EXPECT_TRUE(Focused(*kind));
    EXPECT_TRUE(Sensitive(kind->remove_button));
  }
}

// After a removal the cursor is on the row that followed the last removed
// one, or at the end on the row before; that row alone is selected, in
// view and focused.
TEST_F(ListPlaceTest, ARemovalMovesTheCursorToTheNextRow) {
  struct Case {
    const char* name;
    int top;
    std::vector<int> removed;
    int cursor_after;  // in the list without the removed rows
  };
  const Case cases[] = {
      {"two in the middle", 20, {24, 26}, 25},  // the row that was 27
      {"the last row", 30, {kRows - 1}, kRows - 2},
      {"the first row", 0, {0}, 0},
      {"the last two", 30, {kRows - 3, kRows - 1}, kRows - 3},  // the row that was kRows - 2
  };
  int run = 0;
  for (const Kind* kind : kKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind->name) + ", " + c.name);
      const std::vector<std::string> sites = Fill(*kind, "r" + std::to_string(run++) + "-");
      Place(*kind, c.top, c.removed.back(), c.removed);
      {
        const ModalAnswer confirm(GTK_TYPE_MESSAGE_DIALOG, GTK_RESPONSE_OK);
        ClickRemove(*kind);
        EXPECT_EQ(confirm.answered(), c.removed.size() > 1);
      }
      ASSERT_EQ(Domains().size(), sites.size() - c.removed.size());
      EXPECT_EQ(Cursor(*kind), c.cursor_after);
      EXPECT_EQ(Selected(*kind), std::vector<int>{c.cursor_after});
      EXPECT_TRUE(InView(*kind, c.cursor_after));
      EXPECT_TRUE(Focused(*kind));
    }
  }
}

TEST_F(ListPlaceTest, AnAddedSiteIsSelectedInViewAndFocused) {
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    const std::string prefix = "a" + std::to_string(kind->page) + "-";
    const std::vector<std::string> sites = Fill(*kind, prefix);
    struct Case {
      std::string typed;
      int row;
    };
    // The new site sorts last; a listed one keeps its row.
    for (const Case& c : {Case{prefix + "zz.example", kRows}, Case{sites[5], 5}}) {
      SCOPED_TRACE(c.typed);
      Place(*kind, 25, 30, {30});
      FillNewSite(*kind, kAllow, c.typed);
      ClickAdd();
      EXPECT_FALSE(Visible("new_site_dialog"));
      EXPECT_EQ(Cursor(*kind), c.row);
      EXPECT_EQ(Selected(*kind), std::vector<int>{c.row});
      EXPECT_TRUE(InView(*kind, c.row));
      EXPECT_TRUE(Focused(*kind));
    }
  }
}

// With the search field filtering, the rows are the filter's: the place
// is kept among the rows shown, and the changes reach the sites they show.
TEST_F(ListPlaceTest, ThePlaceIsKeptAmongTheRowsTheSearchShows) {
  const std::map<const Kind*, const char*> entries = {{&kStorage, "site_storage_search_entry"},
                                                      {&kCameraAndMic, "site_privacy_search_entry"},
                                                      {&kPeerAssisted, "site_p2p_search_entry"}};
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    const std::string prefix = "f" + std::to_string(kind->page) + "-";
    const std::vector<std::string> sites = Fill(*kind, prefix);
    gtk_entry_set_text(GTK_ENTRY(Widget(entries.at(kind))), (prefix + "1").c_str());
    RunPendingEvents();
    ASSERT_EQ(gtk_tree_model_iter_n_children(gtk_tree_view_get_model(View(*kind)), nullptr), 10);

    Place(*kind, 0, 5, {3, 5});  // sites 13 and 15
    ChooseInCell(kind->renderer, 5, 0);
    const std::vector<long long> states = NumberColumn(kind->list, kind->state_column);
    EXPECT_EQ(states[13], kBlock);
    EXPECT_EQ(states[15], kBlock);
    EXPECT_NE(states[14], kBlock);
    EXPECT_EQ(Selected(*kind), (std::vector<int>{3, 5}));
    EXPECT_EQ(Cursor(*kind), 5);

    {
      const ModalAnswer confirm(GTK_TYPE_MESSAGE_DIALOG, GTK_RESPONSE_OK);
      ClickRemove(*kind);
      EXPECT_TRUE(confirm.answered());
    }
    std::vector<std::string> left = sites;
    left.erase(left.begin() + 15);
    left.erase(left.begin() + 13);
    EXPECT_EQ(Domains(), left);
    // The row that showed site 16.
    EXPECT_EQ(Cursor(*kind), 4);
    EXPECT_EQ(Selected(*kind), std::vector<int>{4});
    gtk_entry_set_text(GTK_ENTRY(Widget(entries.at(kind))), "");
    RunPendingEvents();
  }
}

// Clearing the search keeps the rows selected among those it showed, and
// takes the view to them rather than to the top of the whole list, so
// that what a Remove would reach is in sight.
TEST_F(ListPlaceTest, AClearedSearchShowsTheSelectedRows) {
  const std::map<const Kind*, const char*> entries = {{&kStorage, "site_storage_search_entry"},
                                                      {&kCameraAndMic, "site_privacy_search_entry"},
                                                      {&kPeerAssisted, "site_p2p_search_entry"}};
  struct Case {
    const char* search;               // after the prefix
    std::vector<int> selected;        // among the rows the search shows
    std::vector<int> selected_after;  // in the whole list
  };
  // The prefix and "3" show rows 30 to 39.
  const Case cases[] = {{"35", {0}, {35}}, {"3", {3, 7}, {33, 37}}};
  int run = 0;
  for (const Kind* kind : kKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind->name) + ", " + c.search);
      const std::string prefix = "s" + std::to_string(run++) + "-";
      Fill(*kind, prefix);
      GtkEntry* entry = GTK_ENTRY(Widget(entries.at(kind)));
      gtk_entry_set_text(entry, (prefix + c.search).c_str());
      RunPendingEvents();
      Place(*kind, 0, c.selected.front(), c.selected);
      gtk_entry_set_text(entry, "");
      RunPendingEvents();
      EXPECT_EQ(Selected(*kind), c.selected_after);
      EXPECT_EQ(Cursor(*kind), c.selected_after.front());
      EXPECT_TRUE(InView(*kind, c.selected_after.front()));
      EXPECT_TRUE(Sensitive(kind->remove_button));
    }
  }
}

// A long name is shortened in the middle rather than widening the list:
// the cursor on the permission column scrolls nothing sideways, and the
// whole name stays the row's text (for the tooltip and screen readers).
TEST_F(ListPlaceTest, ALongNameNeverPushesTheSiteColumnOutOfView) {
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    ClearSites();
    const std::string long_name = "www." + std::string(180, 'x') + "-" + kind->name[0] + ".example";
    AddSite(long_name);
    AddSite("short.example");
    Open(*kind);
    GList* columns = gtk_tree_view_get_columns(View(*kind));
    auto* site = GTK_TREE_VIEW_COLUMN(columns->data);
    auto* permission = GTK_TREE_VIEW_COLUMN(g_list_last(columns)->data);
    g_list_free(columns);
    GtkTreePath* path = gtk_tree_path_new_from_indices(0, -1);
    gtk_widget_grab_focus(GTK_WIDGET(View(*kind)));
    gtk_tree_view_set_cursor(View(*kind), path, permission, FALSE);
    gtk_tree_path_free(path);
    RunPendingEvents();
    GtkAdjustment* sideways = gtk_tree_view_get_hadjustment(View(*kind));
    EXPECT_EQ(gtk_adjustment_get_value(sideways), 0.0);
    EXPECT_LE(gtk_adjustment_get_upper(sideways), gtk_adjustment_get_page_size(sideways));
    EXPECT_TRUE(gtk_widget_get_has_tooltip(GTK_WIDGET(View(*kind))));
    // The cursor's row has a tooltip, as a keyboard user asks for it.
    GObject* tooltip = G_OBJECT(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
    gboolean shown = FALSE;
    g_signal_emit_by_name(View(*kind), "query-tooltip", 0, 0, TRUE, tooltip, &shown);
    g_object_unref(tooltip);
    EXPECT_TRUE(shown);
    GList* renderers = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(site));
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    g_object_get(renderers->data, "ellipsize", &ellipsize, nullptr);
    // The name is drawn across the whole column, not only in the little
    // room an ellipsized text asks for ("..." and nothing else).
    gint start = 0;
    gint width = 0;
    ASSERT_TRUE(gtk_tree_view_column_cell_get_position(
        site, GTK_CELL_RENDERER(renderers->data), &start, &width));
    g_list_free(renderers);
    EXPECT_EQ(ellipsize, PANGO_ELLIPSIZE_MIDDLE);
    EXPECT_GT(width, gtk_tree_view_column_get_width(site) / 2) << "from " << start;
    EXPECT_EQ(TextColumn(kind->list, kSiteDomain)[0], long_name);
  }
}

}  // namespace
