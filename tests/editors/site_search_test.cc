// The search field, the count and the storage bars of the per-site
// dialogs, driven through their widgets and keys, with the store checked
// afterwards.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/count_text.h"
#include "app/site_lists/filter.h"
#include "app/site_lists/used_bar_renderer.h"
#include "settings/storage_setting.h"
#include "strings/string_manager.h"
#include "tests/editors/modal_answer.h"
#include "tests/editors/site_dialogs_fixture.h"

using namespace test_support;

namespace {

// A string manager fixed to one language.
class LanguageStrings : public LocalizedStringManager {
 public:
  explicit LanguageStrings(int32_t language) : mLanguage(language) {}
  // The texts are chosen by the id returned here, so a test can walk through the languages
  // whatever the machine's own language is.
  int32_t GetCurrentSystemLanguageID() override { return mLanguage; }

 private:
  int32_t mLanguage;
};

constexpr int32_t kEnglish = 0;
constexpr int32_t kRussian = 11;

TEST(SiteCountText, PluralFormsAndDigitGrouping) {
  struct Case {
    int32_t language;
    // Rows left by the search. Without a search the cases set it equal to listed.
    uint64_t shown;
    uint64_t listed;
    // Chooses the wording, not the numbers: with one site shown out of one, false gives "1 site"
    // and true gives "1 of 1 site".
    bool searching;
    const char* text;
  };
  // Russian goes by the last digits: 1 and 21 share one form, 3 and 22 another, while 11 and 14
  // take the third although they end in 1 and 4. In the "of" wording the noun follows the total,
  // so 2 of 21 ends in the form that 21 asks for. Zero has a text of its own only while searching;
  // without a search it is the plain "0 sites".
  const Case cases[] = {
      {kEnglish, 1, 1, false, "1 site"},
      {kEnglish, 5000, 5000, false, "5,000 sites"},
      {kEnglish, 0, 0, false, "0 sites"},
      {kEnglish, 12, 5000, true, "12 of 5,000 sites"},
      {kEnglish, 1, 1, true, "1 of 1 site"},
      {kEnglish, 0, 5000, true, "No sites match"},
      {kEnglish, 1234567, 1234567, false, "1,234,567 sites"},
      {kRussian, 1, 1, false, "1 сайт"},
      {kRussian, 21, 21, false, "21 сайт"},
      {kRussian, 3, 3, false, "3 сайта"},
      {kRussian, 22, 22, false, "22 сайта"},
      {kRussian, 11, 11, false, "11 сайтов"},
      {kRussian, 14, 14, false, "14 сайтов"},
      {kRussian, 5000, 5000, false, "5\u00a0000 сайтов"},
      {kRussian, 12, 5000, true, "12 из 5\u00a0000 сайтов"},
      {kRussian, 2, 21, true, "2 из 21 сайта"},
      {kRussian, 0, 5, true, "Нет подходящих сайтов"},
  };
  for (const Case& c : cases) {
    LanguageStrings strings(c.language);
    EXPECT_EQ(site_count_text(&strings, c.shown, c.listed, c.searching), c.text)
        << c.language << ": " << c.shown << " of " << c.listed;
  }
}

// Every language's texts have as many distinct forms as its rule tells
// apart, each with its number in it.
TEST(SiteCountText, EveryLanguageNamesTheNumber) {
  for (int32_t language = 0; language < NCPStrings::kNumberOfLanguages; ++language) {
    LanguageStrings strings(language);
    // The first four numbers fall under different plural forms in languages such as Russian; 1000
    // is the only one long enough for a digit separator.
    for (uint64_t n : {1u, 2u, 5u, 21u, 1000u}) {
      // The expected digits come from the same language's grouping, so the test needs no table of
      // separators.
      const std::string grouped = grouped_number(language, n);
      EXPECT_NE(site_count_text(&strings, n, n, false).find(grouped), std::string::npos)
          << language << " " << n;
      // The shown count stays at 1 while the total changes, so for each n but 1 the number looked
      // for can only come from the total.
      const std::string of = site_count_text(&strings, 1, n, true);
      EXPECT_NE(of.find(grouped), std::string::npos) << language << " " << of;
      // A brace left in the text would mean that a placeholder was not replaced by its number.
      EXPECT_EQ(of.find('{'), std::string::npos) << language << " " << of;
    }
  }
}

// Adds the search field, the count label and key presses to the dialog fixture. Search writes to
// the field, Shown reads the model behind the view and TextColumn reads the list's store, so a
// test can tell a row that is filtered out from one that is gone.
class SiteSearchTest : public SiteDialogsTest {
 protected:
  // A test that stops at a failed ASSERT leaves its text in the field. The fields are emptied here
  // while the dialogs' fixture is still up, so this has to come before the base class's TearDown.
  void TearDown() override {
    for (const Kind* kind : kKinds) Search(*kind, "");
    SiteDialogsTest::TearDown();
  }

  GtkWidget* Entry(const Kind& kind) {
    return Widget(site_filter_entry_id(static_cast<SiteListKind>(ListKind(kind))));
  }
  // Compares addresses, not contents: the kind passed must be the fixture's own object. A copy of
  // any kind would fall through to kPeerAssistedList.
  static int ListKind(const Kind& kind) {
    if (&kind == &kStorage) return kStorageList;
    return &kind == &kCameraAndMic ? kCameraAndMicList : kPeerAssistedList;
  }
  std::string CountText(const Kind& kind) {
    // The label's id is made from the tree view's: the ending "treeview" is cut off and
    // "count_label" put in its place. The id must therefore end in "treeview"; the length is
    // subtracted without a check.
    const std::string prefix =
        std::string(kind.tree_view, strlen(kind.tree_view) - strlen("treeview"));
    return gtk_label_get_text(GTK_LABEL(Widget((prefix + "count_label").c_str())));
  }

  // Types `text` into the kind's search field as the user does: the old
  // text deleted, the new one inserted.
  void Search(const Kind& kind, const std::string& text) {
    GtkEditable* entry = GTK_EDITABLE(Entry(kind));
    // An end of -1 means up to the end of the text. Deleting and inserting are separate edits, so
    // a filled field passes through the empty text before it holds the new one.
    gtk_editable_delete_text(entry, 0, -1);
    gint position = 0;
    // The length is in bytes, and position is moved past the inserted text by the call, which is
    // why it has to be a variable.
    gtk_editable_insert_text(entry, text.data(), static_cast<gint>(text.size()), &position);
    // Lets the view and the labels catch up, so callers can read them right after Search returns.
    RunPendingEvents();
  }

  // The domains the view shows, in its order.
  std::vector<std::string> Shown(const Kind& kind) {
    std::vector<std::string> names;
    // The model is asked of the view, not taken from the list's store, so hidden rows are missing
    // and a sort by header shows in the order.
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(Widget(kind.tree_view)));
    GtkTreeIter row;
    for (gboolean valid = gtk_tree_model_get_iter_first(model, &row); valid;
         valid = gtk_tree_model_iter_next(model, &row)) {
      gchar* text = nullptr;
      gtk_tree_model_get(model, &row, kSiteDomain, &text, -1);
      names.push_back(text != nullptr ? text : "");
      // gtk_tree_model_get hands out a copy of the string, which the caller has to free.
      g_free(text);
    }
    return names;
  }

  // A key press with `modifiers` to the focus of the kind's dialog, as the
  // display delivers it.
  void Press(const Kind& kind, guint keyval, guint modifiers = 0) {
    // The dialog must be open already: before it is realized it has no GdkWindow to put in the
    // focus event.
    GtkWidget* dialog = Widget(kind.dialog);
    // The dialog as if the user had switched to it: keys go to its focus.
    GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
    // gdk_event_free drops a reference to the event's window, so the event is given one of its
    // own; otherwise the dialog would lose its reference.
    focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(dialog)));
    focus->focus_change.in = TRUE;
    gtk_widget_send_focus_change(dialog, focus);
    gdk_event_free(focus);
    test_support::PressKey(dialog, keyval, GdkModifierType(modifiers));
    RunPendingEvents();
  }
};

// The tests refer to these by index. "maps" is in the first and the last name only, so the
// matching rows are not neighbours, and ".test" picks the last two.
const std::vector<std::string> kSites = {"www.maps-sample-5.example", "mail.example", "news.test",
                                         "a.maps.test"};

TEST_F(SiteSearchTest, TypingShowsTheMatchingRowsAndCountsThem) {
  for (const std::string& site : kSites) AddSite(site, true);
  // Taken once the sites are in and before the first search, for the comparison after all dialogs
  // have been searched.
  const Bytes master = ReadFile(MasterFile());
  struct Case {
    const char* search;
    std::vector<std::string> shown;  // in the store's order
    const char* count;
  };
  // "MAPS" checks that case is ignored, and "Ample-5.Ex" that a match may start inside a label and
  // run across a dot. The empty text comes back at the end to show that clearing the field
  // restores every row after a search without matches.
  const Case cases[] = {
      {"", kSites, "4 sites"},
      {"MAPS", {kSites[0], kSites[3]}, "2 of 4 sites"},
      {"Ample-5.Ex", {kSites[0]}, "1 of 4 sites"},
      {".test", {kSites[2], kSites[3]}, "2 of 4 sites"},
      {"nothing", {}, "No sites match"},
      {"", kSites, "4 sites"},
  };
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    Open(*kind);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.search);
      Search(*kind, c.search);
      EXPECT_EQ(Shown(*kind), c.shown);
      EXPECT_EQ(CountText(*kind), c.count);
      // The list's store keeps every row.
      EXPECT_EQ(TextColumn(kind->list, kSiteDomain), kSites);
    }
    // A refresh reads the store again and keeps the search.
    Search(*kind, "maps");
    refresh_page(context_, kind->page);
    EXPECT_EQ(Shown(*kind), (std::vector<std::string>{kSites[0], kSites[3]}));
    EXPECT_EQ(CountText(*kind), "2 of 4 sites");
    Search(*kind, "");
  }
  EXPECT_EQ(ReadFile(MasterFile()), master) << "searching wrote to the store";
}

// Ctrl+A selects the rows shown, and Remove and a permission change reach
// those alone.
TEST_F(SiteSearchTest, ActionsReachOnlyTheShownSelectedRows) {
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    // The page number in front of the names gives each kind sites of its own.
    const std::string prefix = std::to_string(kind->page);
    // The two names with "map" stand between two without it, so a change that reached a neighbour
    // of the shown rows would be seen on either side.
    const std::vector<std::string> sites = {prefix + "keep.example", prefix + "map-one.example",
                                            prefix + "map-two.example", prefix + "other.example"};
    ClearSites();
    for (const std::string& site : sites) AddSite(site, true);
    Open(*kind);
    Search(*kind, "MAP");
    // Keys go to the focused widget. With the focus still in the search field, Ctrl+A would select
    // its text and not the rows.
    gtk_widget_grab_focus(Widget(kind->tree_view));
    Press(*kind, GDK_KEY_a, GDK_CONTROL_MASK);
    GtkTreeSelection* selection =
        gtk_tree_view_get_selection(GTK_TREE_VIEW(Widget(kind->tree_view)));
    EXPECT_EQ(gtk_tree_selection_count_selected_rows(selection), 2);

    // The choice in a shown row's cell changes the two shown rows.
    ChooseInCell(kind->renderer, 1, 0);
    // These are positions in sites, not in the view: while the search is on, view rows 0 and 1 are
    // sites 1 and 2.
    for (int row : {1, 2}) {
      EXPECT_EQ(ReadFile(SiteFile(sites[row])),
                SiteFileBytes(sites[row], AfterChange(*kind, kBlock)))
          << sites[row];
    }
    // The sites outside the search must still hold the bytes of a default Site.
    for (int row : {0, 3}) {
      EXPECT_EQ(ReadFile(SiteFile(sites[row])), SiteFileBytes(sites[row], Site())) << sites[row];
    }

    // Remove, with one shown row selected, takes that one site.
    Search(*kind, "two");
    ASSERT_EQ(Shown(*kind), (std::vector<std::string>{sites[2]}));
    gtk_widget_grab_focus(Widget(kind->tree_view));
    Press(*kind, GDK_KEY_a, GDK_CONTROL_MASK);
    // The earlier Ctrl+A had selected two rows; a count of 1 shows that the row now hidden is no
    // longer selected in the view.
    EXPECT_EQ(gtk_tree_selection_count_selected_rows(selection), 1);
    gtk_button_clicked(GTK_BUTTON(Widget(kind->remove_button)));
    RunPendingEvents();
    EXPECT_FALSE(PathExists(SiteDirectory(sites[2])));
    EXPECT_EQ(Domains(), (std::vector<std::string>{sites[0], sites[1], sites[3]}));
    // Nothing is left that contains "two", so the label has the text for no match although three
    // sites are still listed.
    EXPECT_EQ(CountText(*kind), "No sites match");
    Search(*kind, "");
    EXPECT_EQ(Shown(*kind), (std::vector<std::string>{sites[0], sites[1], sites[3]}));
  }
}

// A selected row that the search hides is out of the user's sight: the
// Delete key, Remove and a permission chosen in a shown row leave it as it
// is, whether the view dropped it or still shows a filter made for an
// earlier text.
TEST_F(SiteSearchTest, ActionsLeaveSelectedRowsTheSearchHides) {
  enum Action { kDeleteKey, kRemoveButton, kPermission };
  struct Case {
    const char* name;
    bool filter_follows;  // false: the field's text changed without the view knowing yet
  };
  const Case cases[] = {{"hidden by the search", true}, {"the filter not yet following", false}};
  int run = 0;
  for (const Kind* kind : kKinds) {
    for (const Case& c : cases) {
      for (Action action : {kDeleteKey, kRemoveButton, kPermission}) {
        SCOPED_TRACE(std::string(kind->name) + ", " + c.name + ", action " +
                     std::to_string(action));
        // The counter gives each run names of its own, such as "h0hidden.example" and
        // "h1hidden.example", so files of one run cannot be taken for those of the next.
        const std::string prefix = "h" + std::to_string(run++);
        const std::vector<std::string> sites = {prefix + "hidden.example",
                                                prefix + "shown.example"};
        ClearSites();
        for (const std::string& site : sites) AddSite(site, true);
        Open(*kind);
        // Only row 0, the site about to be hidden, is selected. The row that stays in sight is
        // not, so no action has a selected row in sight to work on.
        SelectRows(kind->tree_view, {0});
        GtkWidget* entry = Entry(*kind);
        // The field's own handlers held back, as if the text changed before
        // the list could follow.
        std::vector<gulong> held;
        if (!c.filter_follows) {
          // "changed" belongs to the GtkEditable interface, so the id is looked up there and not
          // on the entry's class.
          const guint changed = g_signal_lookup("changed", GTK_TYPE_EDITABLE);
          // Each pass finds one handler that is not blocked yet and blocks it, which takes it out
          // of the next search. The loop ends when none is left and the search gives 0.
          for (gulong handler;
               (handler = g_signal_handler_find(
                    entry, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED), changed,
                    0, nullptr, nullptr, nullptr)) != 0;) {
            g_signal_handler_block(entry, handler);
            held.push_back(handler);
          }
          // With nothing held back the view would follow at once, and this case would only repeat
          // the other one.
          ASSERT_FALSE(held.empty());
        }
        gtk_entry_set_text(GTK_ENTRY(entry), "shown");
        // Unblocking does not replay the signal that was missed, so the view goes on showing the
        // filter for the empty text while the field reads "shown".
        for (gulong handler : held) g_signal_handler_unblock(entry, handler);
        RunPendingEvents();
        // Makes sure that the case is set up as meant: one row when the view has followed, both
        // when it has not.
        ASSERT_EQ(Shown(*kind).size(), c.filter_follows ? 1u : 2u);
        // Read after the text has changed, so the comparisons below cover the action alone.
        const Bytes master = ReadFile(MasterFile());
        const Bytes hidden = ReadFile(SiteFile(sites[0]));
        const Bytes shown = ReadFile(SiteFile(sites[1]));

        switch (action) {
          case kDeleteKey:
            gtk_widget_grab_focus(Widget(kind->tree_view));
            Press(*kind, GDK_KEY_Delete);
            break;
          case kRemoveButton:
            gtk_button_clicked(GTK_BUTTON(Widget(kind->remove_button)));
            RunPendingEvents();
            break;
          // The site in sight is view row 0 once the hidden one is filtered out, and row 1 while
          // both are still in the view.
          case kPermission:
            // The shown row's cell: the change goes to the selected rows.
            ChooseInCell(kind->renderer, c.filter_follows ? 0 : 1, 0);
            break;
        }
        // The same checks serve all three actions, since each must leave both sites as they were,
        // including the one in sight, which was never selected.
        EXPECT_EQ(Domains(), sites);
        EXPECT_EQ(ReadFile(MasterFile()), master);
        EXPECT_EQ(ReadFile(SiteFile(sites[0])), hidden);
        EXPECT_EQ(ReadFile(SiteFile(sites[1])), shown);
        EXPECT_TRUE(PathExists(SiteDirectory(sites[0])));
        // Brings the field and the filter together again; the next run needs both of its rows in
        // the view to select row 0.
        Search(*kind, "");
      }
    }
  }
}

TEST_F(SiteSearchTest, CtrlFFocusesTheFieldAndEscapeClearsItThenCloses) {
  AddSite("one.example");
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    Open(*kind);
    gtk_widget_grab_focus(Widget(kind->tree_view));
    Press(*kind, GDK_KEY_f, GDK_CONTROL_MASK);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(Widget(kind->dialog))), Entry(*kind));
    Search(*kind, "zzz");
    EXPECT_EQ(Shown(*kind), std::vector<std::string>{});
    // Escape is used up by clearing while the field holds text. Only the second press, on an empty
    // field, closes the dialog.
    Press(*kind, GDK_KEY_Escape);
    EXPECT_TRUE(Visible(kind->dialog));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(Entry(*kind))), "");
    EXPECT_EQ(Shown(*kind), std::vector<std::string>{"one.example"});
    Press(*kind, GDK_KEY_Escape);
    EXPECT_FALSE(Visible(kind->dialog));
  }
}

// The list's own type-ahead finds a name by any part of it, in any case.
TEST_F(SiteSearchTest, TypeAheadMatchesAnywhereInTheName) {
  for (const std::string& site : kSites) AddSite(site);
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    Open(*kind);
    GtkTreeView* view = GTK_TREE_VIEW(Widget(kind->tree_view));
    // The view's own comparison function is called row by row, so no type-ahead window has to be
    // opened.
    GtkTreeViewSearchEqualFunc equal = gtk_tree_view_get_search_equal_func(view);
    GtkTreeModel* model = gtk_tree_view_get_model(view);
    // Read from the same model as the loop below, so index and row stay in step.
    const std::vector<std::string> shown = Shown(*kind);
    std::vector<std::string> found;
    GtkTreeIter row;
    size_t index = 0;
    for (gboolean valid = gtk_tree_model_get_iter_first(model, &row); valid;
         valid = gtk_tree_model_iter_next(model, &row), ++index) {
      // False is a match.
      if (!equal(model, kSiteDomain, "SAMPLE", &row, nullptr)) found.push_back(shown[index]);
      if (!equal(model, kSiteDomain, "Maps.T", &row, nullptr)) found.push_back(shown[index]);
    }
    EXPECT_EQ(found, (std::vector<std::string>{kSites[0], kSites[3]}));
  }
}

TEST_F(SiteSearchTest, StorageShowsTheSpaceOfTheShownSitesAndBars) {
  AddSite("big.example", true);
  AddSite("small.example", true);
  AddSite("none.example");
  Open(kStorage);
  // In the order the sites were added: used[0] is big.example, used[1] small.example and used[2]
  // none.example.
  const std::vector<long long> used = NumberColumn(kStorage.list, kStorageUsedBytes);
  ASSERT_EQ(used.size(), 3u);
  // Formats with the dialog's own size function, so the checks are about which sites are summed
  // and not about how a size is written.
  auto Expected = [](double bytes) {
    char size[80];
    StorageSetting::formatSpaceUsed(bytes, size, sizeof size);
    return std::string(size) + " used";
  };
  const GtkWidget* total = Widget("site_storage_total_label");
  EXPECT_EQ(gtk_label_get_text(GTK_LABEL(total)), Expected(static_cast<double>(used[0] + used[1])));
  Search(kStorage, "small");
  EXPECT_EQ(gtk_label_get_text(GTK_LABEL(total)), Expected(static_cast<double>(used[1])));
  Search(kStorage, "none");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(total)), "Nothing stored");
  Search(kStorage, "");

  // Each row's bar against the largest site's.
  GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(Object("site_storage_used_column"));
  // The list belongs to the caller, the renderers in it to the column. Freeing the list alone
  // leaves bar usable for the rest of the test.
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
  ASSERT_EQ(g_list_length(cells), 1u) << "one cell, read by its text";
  GtkCellRenderer* bar = GTK_CELL_RENDERER(cells->data);
  g_list_free(cells);
  // The scale of the bars: with 4000 and 1000 bytes used, the shares would be 1.0 and 0.25, and 0
  // for the empty site.
  const long long largest = std::max(used[0], used[1]);
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(Widget(kStorage.tree_view)));
  GtkTreeIter row;
  int index = 0;
  for (gboolean valid = gtk_tree_model_get_iter_first(model, &row); valid;
       valid = gtk_tree_model_iter_next(model, &row), ++index) {
    // One renderer serves all rows and holds the values of the row it was given last, so the row's
    // data has to be loaded before its share and text are read.
    gtk_tree_view_column_cell_set_cell_data(column, model, &row, FALSE, FALSE);
    EXPECT_DOUBLE_EQ(used_bar_renderer_get_share(bar),
                     static_cast<double>(used[index]) / static_cast<double>(largest))
        << index;
    gchar* text = nullptr;
    g_object_get(bar, "text", &text, nullptr);
    char size[80];
    StorageSetting::formatSpaceUsed(static_cast<double>(used[index]), size, sizeof size);
    EXPECT_STREQ(text, size) << index;
    g_free(text);
  }
}

// A click on a column header sorts the rows shown, as without a search.
TEST_F(SiteSearchTest, HeadersSortTheShownRows) {
  // Added out of order, with a name that does not match in between, so neither the order of adding
  // nor its reverse passes for a sorted list.
  for (const char* site : {"b.maps.example", "x.example", "a.maps.example", "c.maps.example"}) {
    AddSite(site);
  }
  Open(kCameraAndMic);
  Search(kCameraAndMic, "maps");
  GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(Object("site_privacy_site_column"));
  gtk_tree_view_column_clicked(column);
  RunPendingEvents();
  EXPECT_EQ(Shown(kCameraAndMic),
            (std::vector<std::string>{"a.maps.example", "b.maps.example", "c.maps.example"}));
  EXPECT_TRUE(gtk_tree_view_column_get_sort_indicator(column));
  // A second click on the same header turns the order round.
  gtk_tree_view_column_clicked(column);
  RunPendingEvents();
  EXPECT_EQ(Shown(kCameraAndMic),
            (std::vector<std::string>{"c.maps.example", "b.maps.example", "a.maps.example"}));
  EXPECT_EQ(CountText(kCameraAndMic), "3 of 4 sites");
  // TearDown empties only the search fields, so the test takes back the sort it asked for;
  // otherwise it would stay set on the list.
  gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(Object(kCameraAndMic.list)),
                                       GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID,
                                       GTK_SORT_ASCENDING);
}

}  // namespace
