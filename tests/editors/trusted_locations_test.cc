// The trusted locations editor, driven through its real widgets: the
// choosers are answered from the main loop, and the master settings file is
// checked for the "trustedPaths" entry built from the format's rules.
#include "editors/trusted_locations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/localize.h"
#include "app/refresh.h"
#include "platform/home_directory.h"
#include "settings/setting_base.h"
#include "store/core/pointer_vector.h"
#include "store/core/setting_data_item.h"
#include "store/file/settings_writer.h"
#include "store/manager/settings_manager.h"
#include "tests/app/panel_test_support.h"
#include "tests/editors/modal_answer.h"
#include "tests/support/settings_file_encoder.h"
#include "tests/support/store_paths.h"
#include "tests/support/temp_dir.h"

using test_support::Bytes;
using test_support::ModalAnswer;
using test_support::PanelTest;
using Paths = std::vector<std::string>;

namespace {

std::string MasterFile() {
  return test_support::StorePaths::OfHome(test_support::PanelHome()).MasterFile();
}

// The entry as the file holds it: one boolean element true per location.
Bytes TrustedPathsEntry(const Paths& paths) {
  std::vector<Bytes> elements;
  for (const std::string& path : paths) elements.push_back(test_support::BooleanElement(path, 1));
  return test_support::ArrayEntry("trustedPaths", elements);
}

size_t CountOccurrences(const Bytes& haystack, const Bytes& needle) {
  size_t count = 0;
  for (auto at = haystack.begin();
       (at = std::search(at, haystack.end(), needle.begin(), needle.end())) != haystack.end();
       ++at) {
    ++count;
  }
  return count;
}

class TrustedLocationsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(Start());
    Store({});
  }

  // Puts `paths` into the store directly and shows them.
  void Store(const Paths& paths) {
    SASM::SDIVector list;
    for (const std::string& path : paths) {
      const bool trusted = true;
      const SASM::SettingDataItem entry(path.c_str(), SASM::kSettingsDataTypeBoolean, &trusted);
      list.addElement(&entry);
    }
    context_->trusted_paths->setVectorValue(&list);
    gtk_button_clicked(GTK_BUTTON(Widget("compat_settings_button")));
  }

  // The list is the same in the dialog and on disk.
  void ExpectListed(const Paths& paths) {
    EXPECT_EQ(TextColumn("trusted_locations", kTrustedPath), paths);
    EXPECT_EQ(CountOccurrences(test_support::ReadFile(MasterFile()), TrustedPathsEntry(paths)), 1u)
        << "the master settings file does not hold the list";
  }

  // The list as the store holds it.
  Paths StoredPaths() {
    Paths paths;
    const SASM::SDIVector* list = context_->trusted_paths->getVectorValue();
    for (uint32_t i = 0; list != nullptr && i < list->mCount; ++i) {
      paths.push_back(list->itemAt(i)->mName.mString);
    }
    return paths;
  }

  // The player rewrites the master file with `paths` as its trusted
  // locations, through a new file renamed over the old.
  void PlayerStores(const Paths& paths) {
    SASM::SimpleString* name = nullptr;
    std::unique_ptr<SASM::SettingsMap> settings(
        context_->settings_manager->GetNewSettingsDataFromFile(MasterFile().c_str(), &name));
    delete name;
    ASSERT_NE(settings, nullptr);
    SASM::SDIVector list;
    for (const std::string& path : paths) {
      const bool trusted = true;
      const SASM::SettingDataItem entry(path.c_str(), SASM::kSettingsDataTypeBoolean, &trusted);
      list.addElement(&entry);
    }
    const SASM::SettingDataItem item("trustedPaths", SASM::kSettingsDataTypeArray, &list);
    settings->insert(item.mName, item);
    SMImplementation::SettingsWriter writer(*settings);
    unsigned char* image = nullptr;
    unsigned long length = 0;
    writer.GetNewSettingsWithName("settings", &image, length);
    ASSERT_NE(image, nullptr);
    const Bytes bytes(image, image + length);
    delete[] image;
    test_support::WriteFile(MasterFile() + ".player", bytes);
    ASSERT_EQ(0, rename((MasterFile() + ".player").c_str(), MasterFile().c_str()));
  }

  bool RemoveSensitive() {
    return gtk_widget_get_sensitive(Widget("remove_trusted_location_button"));
  }

  // Gives the tree view the cursor on row 0, as a click would.
  void PutCursorOnFirstRow() {
    GtkTreePath* first = gtk_tree_path_new_from_indices(0, -1);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(Widget("trusted_locations_treeview")), first, nullptr,
                             FALSE);
    gtk_tree_path_free(first);
  }

  // Points the chooser at `path`; true once the chooser reports it chosen.
  static bool Choose(GtkDialog* dialog, const std::string& path) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gchar* chosen = gtk_file_chooser_get_filename(chooser);
    const bool ready = chosen != nullptr && path == chosen;
    g_free(chosen);
    if (!ready) gtk_file_chooser_set_filename(chooser, path.c_str());
    return ready;
  }

  // Clicks the add button `button_id` and chooses `path` in its chooser.
  void Add(const char* button_id, const std::string& path) {
    ModalAnswer answer(GTK_TYPE_FILE_CHOOSER_DIALOG, GTK_RESPONSE_ACCEPT,
                       [&](GtkDialog* chooser) { return Choose(chooser, path); });
    gtk_button_clicked(GTK_BUTTON(Widget(button_id)));
    EXPECT_TRUE(answer.answered()) << button_id << " ran no file chooser";
  }

  // Selects exactly `rows`, as clicks with Ctrl held would.
  void Select(const std::vector<int>& rows) {
    GtkTreeSelection* selection =
        gtk_tree_view_get_selection(GTK_TREE_VIEW(Widget("trusted_locations_treeview")));
    gtk_tree_selection_unselect_all(selection);
    for (int row : rows) {
      GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
      gtk_tree_selection_select_path(selection, path);
      gtk_tree_path_free(path);
    }
  }

  void Rename(const char* row, const char* text) {
    g_signal_emit_by_name(Object("trusted_location"), "edited", row, text);
  }

  test_support::TempDir files_;
};

TEST_F(TrustedLocationsTest, OpeningTheEditorShowsTheStoredList) {
  EXPECT_TRUE(gtk_widget_get_visible(Widget("compat_settings_dialog")));
  Store({"/srv/a", "/srv/b"});
  EXPECT_EQ(TextColumn("trusted_locations", kTrustedPath), (Paths{"/srv/a", "/srv/b"}));
}

TEST_F(TrustedLocationsTest, AddsFoldersAndFilesInOrderAndAFolderTwiceListsItTwice) {
  const std::string folder = files_.Path("folder");
  const std::string file = files_.Path("intro.mp4");
  test_support::MakeDirs(folder);
  test_support::WriteFile(file, "x");

  Add("add_trusted_location_button", folder);
  ExpectListed({folder});
  Add("add_trusted_file_button", file);
  ExpectListed({folder, file});
  Add("add_trusted_location_button", folder);
  ExpectListed({folder, file, folder});

  // Removing one of the two equal rows leaves the other.
  Select({0});
  gtk_button_clicked(GTK_BUTTON(Widget("remove_trusted_location_button")));
  ExpectListed({file, folder});
}

// A chooser that is not accepted changes nothing, whichever way it closed.
TEST_F(TrustedLocationsTest, ChooserNotAcceptedWritesNothing) {
  Store({"/srv/kept"});
  const Bytes before = test_support::ReadFile(MasterFile());
  const struct {
    const char* button_id;
    gint response;
  } cases[] = {
      {"add_trusted_location_button", GTK_RESPONSE_CANCEL},
      {"add_trusted_file_button", GTK_RESPONSE_CANCEL},
      {"add_trusted_location_button", GTK_RESPONSE_DELETE_EVENT},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.button_id);
    ModalAnswer answer(GTK_TYPE_FILE_CHOOSER_DIALOG, test_case.response,
                       [&](GtkDialog* chooser) { return Choose(chooser, files_.path()); });
    gtk_button_clicked(GTK_BUTTON(Widget(test_case.button_id)));
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(test_support::ReadFile(MasterFile()), before);
    EXPECT_EQ(TextColumn("trusted_locations", kTrustedPath), Paths{"/srv/kept"});
  }
}

TEST_F(TrustedLocationsTest, RenameReplacesTheEntryInItsPlace) {
  Store({"/srv/a", "/srv/b", "/srv/c"});
  PutCursorOnFirstRow();
  ASSERT_TRUE(RemoveSensitive());
  // Stored as typed: it need not exist and may equal another entry.
  Rename("1", "/srv/c");
  ExpectListed({"/srv/a", "/srv/c", "/srv/c"});
  // The refresh shows the stored list, with the renamed row selected.
  EXPECT_TRUE(RemoveSensitive());
}

// A renamed location is a full path: a leading "~" is the home folder, and
// a relative path is refused with a message naming it, the list unchanged.
TEST_F(TrustedLocationsTest, RenamedPathsAreAbsolute) {
  const std::string home = SASM::HomeDirectory().mString;
  const struct {
    const char* typed;
    std::string stored;  // "" for refused
  } cases[] = {
      {"~", home},
      {"~/work/demo", home + "/work/demo"},
      {"/srv/kept as typed", "/srv/kept as typed"},
      {"relative/path", ""},
      {"~other/x", ""},
      {"./x", ""},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.typed);
    Store({"/srv/a", "/srv/b"});
    const Bytes before = test_support::ReadFile(MasterFile());
    Rename("1", test_case.typed);
    if (test_case.stored.empty()) {
      ExpectListed({"/srv/a", "/srv/b"});
      EXPECT_EQ(test_support::ReadFile(MasterFile()), before);
      const std::vector<GtkMessageDialog*> messages = test_support::VisibleMessages();
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(messages[0])),
                GTK_WINDOW(Widget("compat_settings_dialog")));
      for (GtkMessageDialog* message : messages) gtk_widget_destroy(GTK_WIDGET(message));
    } else {
      ExpectListed({"/srv/a", test_case.stored});
      EXPECT_TRUE(test_support::VisibleMessages().empty());
    }
  }
}

// The list's context menu: Add File…, Add Folder…, Rename (as F2) and
// Remove, from Shift+F10 or the Menu key.
TEST_F(TrustedLocationsTest, ContextMenuAddsRenamesAndRemoves) {
  Store({"/srv/a", "/srv/b"});
  GtkWidget* view = Widget("trusted_locations_treeview");
  auto open = [&](guint keyval, GdkModifierType modifiers) -> GtkWidget* {
    gtk_widget_grab_focus(view);
    EXPECT_TRUE(gtk_bindings_activate(GTK_OBJECT(view), keyval, modifiers));
    test_support::RunPendingEvents();
    GList* menus = gtk_menu_get_for_attach_widget(view);
    return menus != nullptr ? GTK_WIDGET(g_list_last(menus)->data) : nullptr;
  };
  auto item = [&](GtkWidget* menu, int32_t id) -> GtkWidget* {
    GtkWidget* found = nullptr;
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* at = items; at != nullptr; at = at->next) {
      GtkWidget* label = gtk_bin_get_child(GTK_BIN(at->data));
      const char* text = localized_text(context_, id, nullptr);
      if (label != nullptr && text != nullptr &&
          strcmp(text, gtk_label_get_text(GTK_LABEL(label))) == 0) {
        found = GTK_WIDGET(at->data);
      }
    }
    g_list_free(items);
    return found;
  };
  auto choose = [&](GtkWidget* menu, GtkWidget* chosen) {
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(gtk_widget_is_sensitive(chosen));
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), chosen, TRUE);
    test_support::RunPendingEvents();
  };

  GtkWidget* menu = open(GDK_F10, GDK_SHIFT_MASK);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(gtk_widget_is_sensitive(item(menu, 11012)));
  {
    const std::string folder = files_.Path("menu-folder");
    test_support::MakeDirs(folder);
    ModalAnswer answer(GTK_TYPE_FILE_CHOOSER_DIALOG, GTK_RESPONSE_ACCEPT,
                       [&](GtkDialog* chooser) { return Choose(chooser, folder); });
    choose(menu, item(menu, 11013));
    EXPECT_TRUE(answer.answered());
    ExpectListed({"/srv/a", "/srv/b", folder});
  }

  PutCursorOnFirstRow();
  menu = open(GDK_Menu, GdkModifierType(0));
  choose(menu, item(menu, 97623));
  // Renaming in place: the row's text is being edited.
  GtkWidget* editing = gtk_window_get_focus(GTK_WINDOW(Widget("compat_settings_dialog")));
  ASSERT_NE(editing, nullptr);
  EXPECT_TRUE(GTK_IS_ENTRY(editing));
  gtk_entry_set_text(GTK_ENTRY(editing), "/srv/renamed");
  gtk_widget_activate(editing);
  test_support::RunPendingEvents();
  ExpectListed({"/srv/renamed", "/srv/b", files_.Path("menu-folder")});

  PutCursorOnFirstRow();
  menu = open(GDK_Menu, GdkModifierType(0));
  choose(menu, item(menu, 11009));
  ExpectListed({"/srv/b", files_.Path("menu-folder")});
}

// None of these changes the list; an empty text or a row that is not a
// number does not even refresh (the remove button keeps its state).
TEST_F(TrustedLocationsTest, RenameThatCannotApplyChangesNothing) {
  const struct {
    const char* row;
    const char* text;
    bool refreshes;
  } cases[] = {
      {"1", "", false},
      {"x", "/srv/new", false},
      {"1x", "/srv/new", false},
      {"99999999999999999999", "/srv/new", false},
      // Out of range: the list is written back unchanged.
      {"3", "/srv/new", true},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(std::string(test_case.row) + " -> \"" + test_case.text + "\"");
    Store({"/srv/a", "/srv/b", "/srv/c"});
    PutCursorOnFirstRow();
    Rename(test_case.row, test_case.text);
    ExpectListed({"/srv/a", "/srv/b", "/srv/c"});
    EXPECT_EQ(RemoveSensitive(), !test_case.refreshes);
  }
}

TEST_F(TrustedLocationsTest, RemovesTheSelectedRowsKeepingTheOrderOfTheRest) {
  const struct {
    std::vector<int> selected;
    Paths left;
  } cases[] = {
      {{0, 2, 3}, {"/1", "/4"}},
      {{4}, {"/0", "/1", "/2", "/3"}},
      {{0, 1, 2, 3, 4}, {}},
      {{}, {"/0", "/1", "/2", "/3", "/4"}},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(testing::PrintToString(test_case.selected));
    Store({"/0", "/1", "/2", "/3", "/4"});
    Select(test_case.selected);
    gtk_button_clicked(GTK_BUTTON(Widget("remove_trusted_location_button")));
    ExpectListed(test_case.left);
    EXPECT_EQ(context_->selected_rows, nullptr);
    // The row after the removed ones is selected, if any is left.
    EXPECT_EQ(RemoveSensitive(), !test_case.selected.empty() && !test_case.left.empty());
  }
}

// A sorted list still edits the entry each row shows: the rows map to
// their stored positions, not to their places in the view. The header is
// clicked as the user would, once for ascending, twice for descending.
TEST_F(TrustedLocationsTest, SortedListRemovesAndRenamesTheEntriesShown) {
  const Paths stored = {"/srv/zeta", "/srv/alpha", "/srv/mid", "/srv/beta"};
  const Paths ascending = {"/srv/alpha", "/srv/beta", "/srv/mid", "/srv/zeta"};
  const Paths descending = {"/srv/zeta", "/srv/mid", "/srv/beta", "/srv/alpha"};
  const struct {
    const char* what;
    int header_clicks;
    std::vector<int> removed_rows;  // empty: rename instead
    const char* rename_row;
    Paths left;
  } cases[] = {
      {"unsorted, remove one", 0, {1}, nullptr, {"/srv/zeta", "/srv/mid", "/srv/beta"}},
      {"ascending, remove one", 1, {0}, nullptr, {"/srv/zeta", "/srv/mid", "/srv/beta"}},
      {"ascending, remove several", 1, {0, 3}, nullptr, {"/srv/mid", "/srv/beta"}},
      {"descending, remove one", 2, {0}, nullptr, {"/srv/alpha", "/srv/mid", "/srv/beta"}},
      {"descending, remove several", 2, {1, 2, 3}, nullptr, {"/srv/zeta"}},
      {"unsorted, rename", 0, {}, "1", {"/srv/zeta", "/srv/new", "/srv/mid", "/srv/beta"}},
      {"ascending, rename", 1, {}, "0", {"/srv/zeta", "/srv/new", "/srv/mid", "/srv/beta"}},
      {"descending, rename", 2, {}, "1", {"/srv/zeta", "/srv/alpha", "/srv/new", "/srv/beta"}},
  };
  GtkTreeSortable* list = GTK_TREE_SORTABLE(Object("trusted_locations"));
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.what);
    gtk_tree_sortable_set_sort_column_id(list, GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID,
                                         GTK_SORT_ASCENDING);
    Store(stored);
    for (int click = 0; click < test_case.header_clicks; ++click) {
      gtk_tree_view_column_clicked(GTK_TREE_VIEW_COLUMN(Object("trusted_location_column")));
    }
    const Paths shown = test_case.header_clicks == 0   ? stored
                        : test_case.header_clicks == 1 ? ascending
                                                       : descending;
    ASSERT_EQ(TextColumn("trusted_locations", kTrustedPath), shown);

    if (test_case.rename_row != nullptr) {
      Rename(test_case.rename_row, "/srv/new");
    } else {
      Select(test_case.removed_rows);
      gtk_button_clicked(GTK_BUTTON(Widget("remove_trusted_location_button")));
    }
    EXPECT_EQ(
        CountOccurrences(test_support::ReadFile(MasterFile()), TrustedPathsEntry(test_case.left)),
        1u)
        << "stored: " << testing::PrintToString(StoredPaths());
    // The view shows the same entries, in its own order.
    Paths listed = TextColumn("trusted_locations", kTrustedPath);
    Paths expected = test_case.left;
    if (test_case.header_clicks != 0) {
      std::sort(listed.begin(), listed.end());
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(listed, expected);
  }
  gtk_tree_sortable_set_sort_column_id(list, GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID,
                                       GTK_SORT_ASCENDING);
}

// The player changes the list on disk while the dialog shows the panel's:
// the user's add, removal or rename lands on the list the file holds then.
TEST_F(TrustedLocationsTest, EditsKeepWhatThePlayerChangedMeanwhile) {
  const std::string folder = files_.Path("folder");
  test_support::MakeDirs(folder);
  const struct {
    const char* what;
    Paths shown;
    Paths players;
    std::function<void()> edit;
    Paths left;
  } cases[] = {
      {"player adds, user adds",
       {"/t1"},
       {"/t1", "/player"},
       [&] { Add("add_trusted_location_button", folder); },
       {"/t1", "/player", folder}},
      {"player adds, user removes",
       {"/t1", "/t2"},
       {"/t1", "/t2", "/player"},
       [&] {
         Select({0});
         gtk_button_clicked(GTK_BUTTON(Widget("remove_trusted_location_button")));
       },
       {"/t2", "/player"}},
      {"player removes, user renames another",
       {"/t1", "/t2"},
       {"/t2"},
       [&] { Rename("1", "/new"); },
       {"/new"}},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.what);
    Store(test_case.shown);
    PlayerStores(test_case.players);
    test_case.edit();
    ExpectListed(test_case.left);
  }
}

// A foreign file may hold the key as another type: there is no list to
// change, and the value is left as it is.
TEST_F(TrustedLocationsTest, ValueOfAnotherTypeIsLeftAlone) {
  Store({"/srv/a"});
  context_->trusted_paths->setDoubleValue(7.0);
  const Bytes before = test_support::ReadFile(MasterFile());
  Rename("0", "/srv/new");
  gtk_tree_selection_select_all(
      gtk_tree_view_get_selection(GTK_TREE_VIEW(Widget("trusted_locations_treeview"))));
  gtk_button_clicked(GTK_BUTTON(Widget("remove_trusted_location_button")));
  EXPECT_EQ(test_support::ReadFile(MasterFile()), before);
  EXPECT_EQ(context_->trusted_paths->getDoubleValue(), 7.0);
  EXPECT_TRUE(TextColumn("trusted_locations", kTrustedPath).empty());
}

}  // namespace
