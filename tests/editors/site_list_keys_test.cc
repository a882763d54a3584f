// The permission drop-down of the site lists opens on the row's own
// permission, Space or Enter opens it, Delete removes, and removing several
// sites asks first: through the real handlers and widgets.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/refresh.h"
#include "editors/removal_confirmation.h"
#include "tests/editors/list_place_fixture.h"
#include "tests/editors/modal_answer.h"
#include "tests/support/wait.h"

using namespace test_support;

namespace {

using SiteListKeysTest = ListPlaceTest;

// The drop-down opens on the row's permission, compared by its state (the
// rows' "Ask me" is not the choices' text), and opening it writes nothing.
TEST_F(SiteListKeysTest, TheDropDownOpensOnTheRowsOwnPermission) {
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
TEST_F(SiteListKeysTest, SpaceOrEnterOnASelectedRowOpensTheDropDown) {
  for (guint key : {GDK_space, GDK_Return}) {
    for (const Kind* kind : kKinds) {
      SCOPED_TRACE(std::string(kind->name) + (key == GDK_space ? ", Space" : ", Enter"));
      Fill(*kind, "k" + std::to_string(kind->page) + "-", 4);
      Place(*kind, 0, 2, {1, 2});
      PressKey(Widget(kind->dialog), key);
      // The pop-up opens once the display has granted its grab: on a busy
      // machine that takes more than one turn of the main loop.
      GtkComboBox* combo = nullptr;
      gboolean shown = FALSE;
      test_support::WaitUntil(
          [&] {
            RunPendingEvents();
            combo = EditingCombo(*kind);
            if (combo != nullptr) g_object_get(combo, "popup-shown", &shown, nullptr);
            return shown == TRUE;
          },
          std::chrono::seconds(5));
      ASSERT_NE(combo, nullptr);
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
TEST_F(SiteListKeysTest, RemovingSeveralSitesIsConfirmedAndDeleteRemoves) {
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
