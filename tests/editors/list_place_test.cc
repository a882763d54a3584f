// The per-site lists keep the user's place through the refresh that ends
// every change, the permission drop-down opens on the row's own
// permission, the list's keys, and the question before several sites are
// removed: all through the real handlers and widgets.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/refresh.h"
#include "editors/removal_confirmation.h"
#include "tests/editors/modal_answer.h"
#include "tests/editors/site_dialogs_fixture.h"

using namespace test_support;

namespace {

constexpr int kRows = 40;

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

// The drop-down opens on the row's permission, compared by its state (the
// rows' "Ask me" is not the choices' text), and opening it writes nothing.
TEST_F(ListPlaceTest, TheDropDownOpensOnTheRowsOwnPermission) {
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    Fill(*kind, "d" + std::to_string(kind->page) + "-", 3);
    for (int row = 0; row < 3; ++row) {
      SelectRows(kind->tree_view, {row});
      ChooseInCell(kind->renderer, row, row);  // Block, Ask, Allow
    }
    ASSERT_EQ(NumberColumn(kind->list, kind->state_column),
              (std::vector<long long>{kBlock, kAsk, kAllow}));
    GList* columns = gtk_tree_view_get_columns(View(*kind));
    auto* column = GTK_TREE_VIEW_COLUMN(g_list_last(columns)->data);  // the permission's
    g_list_free(columns);
    for (int row = 0; row < 3; ++row) {
      SCOPED_TRACE(row);
      WriteWatch watch({SystemDirectory()});
      GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
      gtk_tree_view_set_cursor_on_cell(View(*kind), path, column,
                                       GTK_CELL_RENDERER(Object(kind->renderer)), TRUE);
      gtk_tree_path_free(path);
      RunPendingEvents();
      GtkComboBox* combo = EditingCombo(*kind);
      ASSERT_NE(combo, nullptr);
      EXPECT_EQ(gtk_combo_box_get_active(combo), row);
      StopEditing(combo);
      EXPECT_TRUE(watch.Events().empty()) << testing::PrintToString(watch.Events());
    }
  }
}

// Space or Enter on a selected row opens its drop-down at once, keeping
// the selection the choice will apply to; on a row not selected Space
// selects it, as always.
TEST_F(ListPlaceTest, SpaceOrEnterOnASelectedRowOpensTheDropDown) {
  for (guint key : {GDK_space, GDK_Return}) {
    for (const Kind* kind : kKinds) {
      SCOPED_TRACE(std::string(kind->name) + (key == GDK_space ? ", Space" : ", Enter"));
      Fill(*kind, "k" + std::to_string(kind->page) + "-", 4);
      Place(*kind, 0, 2, {1, 2});
      PressKey(Widget(kind->dialog), key);
      RunPendingEvents();
      GtkComboBox* combo = EditingCombo(*kind);
      ASSERT_NE(combo, nullptr);
      gboolean shown = FALSE;
      g_object_get(combo, "popup-shown", &shown, nullptr);
      EXPECT_TRUE(shown);
      EXPECT_EQ(Selected(*kind), (std::vector<int>{1, 2}));
      StopEditing(combo);
    }
  }
  Place(kStorage, 0, 3, {1});
  PressKey(Widget(kStorage.dialog), GDK_space);
  RunPendingEvents();
  EXPECT_EQ(EditingCombo(kStorage), nullptr);
}

// Removing several sites asks first, Cancel first in line; one site goes
// without a question. Delete does what Remove does.
TEST_F(ListPlaceTest, RemovingSeveralSitesIsConfirmedAndDeleteRemoves) {
  struct Case {
    const char* name;
    std::vector<int> rows;
    gint answer;  // 0: no question expected
    bool by_key;
  };
  const Case cases[] = {
      {"two, cancelled", {1, 3}, GTK_RESPONSE_CANCEL, false},
      {"two, closed", {1, 3}, GTK_RESPONSE_DELETE_EVENT, false},
      {"two, confirmed", {1, 3}, GTK_RESPONSE_OK, false},
      {"five by Delete, confirmed", {0, 1, 2, 3, 4}, GTK_RESPONSE_OK, true},
      {"one by Delete", {2}, 0, true},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> sites = Fill(kStorage, "q" + std::to_string(run++) + "-", 6);
    Place(kStorage, 0, c.rows.back(), c.rows);
    std::string question;
    std::string named;
    GtkWidget* focus = nullptr;
    GtkWidget* default_widget = nullptr;
    {
      const ModalAnswer answer(GTK_TYPE_MESSAGE_DIALOG, c.answer, [&](GtkDialog* dialog) {
        gchar* text = nullptr;
        gchar* secondary = nullptr;
        g_object_get(dialog, "text", &text, "secondary-text", &secondary, nullptr);
        question = text != nullptr ? text : "";
        named = secondary != nullptr ? secondary : "";
        g_free(text);
        g_free(secondary);
        focus = gtk_window_get_focus(GTK_WINDOW(dialog));
        default_widget = gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_CANCEL);
        return true;
      });
      if (c.by_key) {
        PressKey(Widget(kStorage.dialog), GDK_Delete);
        RunPendingEvents();
      } else {
        ClickRemove(kStorage);
      }
      EXPECT_EQ(answer.answered(), c.answer != 0);
    }
    std::vector<std::string> left = sites;
    if (c.answer == 0 || c.answer == GTK_RESPONSE_OK) {
      for (auto row = c.rows.rbegin(); row != c.rows.rend(); ++row) left.erase(left.begin() + *row);
    }
    EXPECT_EQ(Domains(), left);
    if (c.answer == 0) continue;
    EXPECT_EQ(question,
              "Remove " + std::to_string(c.rows.size()) + " sites and the data they store?");
    std::string expected_names;
    if (c.rows.size() <= kNamedSitesAtMost) {
      for (int row : c.rows) expected_names += (expected_names.empty() ? "" : "\n") + sites[row];
    }
    EXPECT_EQ(named, expected_names);
    EXPECT_NE(focus, nullptr);
    EXPECT_EQ(focus, default_widget) << "Cancel is not the first focus";
  }
  // The count with the language's digit grouping.
  EXPECT_EQ(site_removal_question(context_, 5000), "Remove 5,000 sites and the data they store?");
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
    g_list_free(renderers);
    EXPECT_EQ(ellipsize, PANGO_ELLIPSIZE_MIDDLE);
    EXPECT_EQ(TextColumn(kind->list, kSiteDomain)[0], long_name);
  }
}

TEST(SiteRemovalQuestionTest, EachLanguageGetsTheFormItsNumberTakes) {
  // The texts of the forms, in the order of the languages' rules.
  constexpr int32_t kOne = 97300, kFew = 97301, kMany = 97302;
  constexpr int32_t kTwoOrMore = kFew;  // the languages with one plural form
  constexpr int32_t kEvery = kOne;      // the languages with one form for all numbers
  struct Case {
    int32_t language;
    unsigned long count;
    int32_t id;
  };
  const Case cases[] = {
      {0, 2, kTwoOrMore}, {0, 21, kTwoOrMore}, {2, 3, kTwoOrMore}, {6, 4, kEvery},   // en de ja
      {1, 2, kFew},       {1, 4, kFew},        {1, 5, kMany},      {1, 22, kMany},   // cs
      {9, 3, kFew},       {9, 12, kMany},      {9, 22, kFew},      {9, 21, kMany},   // pl
      {9, 105, kMany},    {11, 2, kFew},       {11, 5, kMany},     {11, 11, kMany},  // pl ru
      {11, 21, kOne},     {11, 101, kOne},     {11, 111, kMany},   {11, 14, kMany}, {11, 34, kFew},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(site_removal_question_id(c.language, c.count), c.id)
        << "language " << c.language << ", " << c.count;
  }
}

}  // namespace
