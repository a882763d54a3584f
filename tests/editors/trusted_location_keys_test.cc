// The trusted locations list's keys, through the real panel: Delete works
// the Remove button and the cursor moves on to the next row; F2 renames
// the location under the cursor; a rename keeps the renamed row selected.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/refresh.h"
#include "settings/setting_base.h"
#include "store/core/pointer_vector.h"
#include "store/core/setting_data_item.h"
#include "tests/app/panel_test_support.h"
#include "tests/editors/modal_answer.h"

using Paths = std::vector<std::string>;
using test_support::RunPendingEvents;

namespace {

class TrustedLocationKeysTest : public test_support::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(Start());
  }

  // Stores `paths`, opens the editor, puts the cursor on row `cursor` and
  // selects `selected`, with the focus in the list.
  void Open(const Paths& paths, int cursor, const std::vector<int>& selected) {
    SASM::SDIVector list;
    for (const std::string& path : paths) {
      const bool trusted = true;
      const SASM::SettingDataItem entry(path.c_str(), SASM::kSettingsDataTypeBoolean, &trusted);
      list.addElement(&entry);
    }
    context_->trusted_paths->setVectorValue(&list);
    gtk_button_clicked(GTK_BUTTON(Widget("compat_settings_button")));
    RunPendingEvents();
    GtkTreePath* path = gtk_tree_path_new_from_indices(cursor, -1);
    gtk_tree_view_set_cursor(View(), path, nullptr, FALSE);
    gtk_tree_path_free(path);
    GtkTreeSelection* selection = gtk_tree_view_get_selection(View());
    gtk_tree_selection_unselect_all(selection);
    for (int row : selected) {
      path = gtk_tree_path_new_from_indices(row, -1);
      gtk_tree_selection_select_path(selection, path);
      gtk_tree_path_free(path);
    }
    gtk_widget_grab_focus(GTK_WIDGET(View()));
    RunPendingEvents();
  }

  GtkTreeView* View() { return GTK_TREE_VIEW(Widget("trusted_locations_treeview")); }

  void Press(guint key) {
    test_support::PressKey(Widget("compat_settings_dialog"), key);
    RunPendingEvents();
  }

  Paths Listed() { return TextColumn("trusted_locations", kTrustedPath); }

  // The selected rows and the cursor's, in one list: the cursor last.
  std::vector<int> SelectedThenCursor() {
    std::vector<int> rows;
    GList* paths =
        gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(View()), nullptr);
    for (GList* at = paths; at != nullptr; at = at->next) {
      rows.push_back(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(at->data))[0]);
    }
    g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    GtkTreePath* cursor = nullptr;
    gtk_tree_view_get_cursor(View(), &cursor, nullptr);
    rows.push_back(cursor != nullptr ? gtk_tree_path_get_indices(cursor)[0] : -1);
    if (cursor != nullptr) gtk_tree_path_free(cursor);
    return rows;
  }

  // The text field the list edits a location in, or null.
  GtkEntry* EditingEntry() {
    GList* children = gtk_container_get_children(GTK_CONTAINER(View()));
    GtkEntry* entry = nullptr;
    for (GList* at = children; at != nullptr; at = at->next) {
      if (GTK_IS_ENTRY(at->data)) entry = GTK_ENTRY(at->data);
    }
    g_list_free(children);
    return entry;
  }
};

TEST_F(TrustedLocationKeysTest, DeleteRemovesTheSelectedRowsAndTheCursorMovesOn) {
  const struct {
    std::vector<int> selected;
    Paths left;
    int next;  // the row selected after, with the cursor
  } cases[] = {
      {{1, 2}, {"/0", "/3", "/4"}, 1},
      {{4}, {"/0", "/1", "/2", "/3"}, 3},
      {{}, {"/0", "/1", "/2", "/3", "/4"}, -1},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(testing::PrintToString(test_case.selected));
    Open({"/0", "/1", "/2", "/3", "/4"}, test_case.selected.empty() ? 0 : test_case.selected.back(),
         test_case.selected);
    Press(GDK_Delete);
    EXPECT_EQ(Listed(), test_case.left);
    if (test_case.next >= 0) {
      EXPECT_EQ(SelectedThenCursor(), (std::vector<int>{test_case.next, test_case.next}));
      EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(Widget("compat_settings_dialog"))),
                GTK_WIDGET(View()));
    }
  }
}

TEST_F(TrustedLocationKeysTest, F2RenamesTheLocationUnderTheCursor) {
  Open({"/srv/a", "/srv/b", "/srv/c"}, 1, {1});
  Press(GDK_F2);
  GtkEntry* entry = EditingEntry();
  ASSERT_NE(entry, nullptr) << "F2 started no edit";
  EXPECT_STREQ(gtk_entry_get_text(entry), "/srv/b");
  gtk_entry_set_text(entry, "/srv/renamed");
  gtk_cell_editable_editing_done(GTK_CELL_EDITABLE(entry));
  RunPendingEvents();
  EXPECT_EQ(Listed(), (Paths{"/srv/a", "/srv/renamed", "/srv/c"}));
  EXPECT_EQ(SelectedThenCursor(), (std::vector<int>{1, 1}));
}

}  // namespace
