// The per-site dialogs, driven through their widgets, with the settings
// files, the registry and the local storage checked afterwards.
#include "editors/site_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/refresh.h"
#include "app/site_lists/model.h"
#include "app/site_lists/widgets.h"
#include "store/core/pointer_vector.h"
#include "store/core/setting_data_item.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"
#include "tests/editors/modal_answer.h"
#include "tests/editors/site_dialogs_fixture.h"
#include "tests/support/temp_dir.h"

using namespace test_support;

namespace {

TEST_F(SiteDialogsTest, ButtonsOpenTheirDialogsAndASelectedRowEnablesRemove) {
  AddSite("row.example");
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    Open(*kind);
    EXPECT_TRUE(Visible(kind->dialog));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(Widget(kind->dialog))),
              GTK_WINDOW(context_->main_dialog));
    // Remove is sensitive exactly while a row is selected. Focusing the
    // list puts the cursor on a row without selecting it.
    GtkTreeView* tree_view = GTK_TREE_VIEW(Widget(kind->tree_view));
    gtk_widget_grab_focus(GTK_WIDGET(tree_view));
    RunPendingEvents();
    GtkTreePath* cursor = nullptr;
    gtk_tree_view_get_cursor(tree_view, &cursor, nullptr);
    EXPECT_NE(cursor, nullptr) << "focusing the list put no cursor on a row";
    gtk_tree_path_free(cursor);
    EXPECT_FALSE(Sensitive(kind->remove_button));
    SelectRows(kind->tree_view, {0});
    EXPECT_TRUE(Sensitive(kind->remove_button));
    SelectRows(kind->tree_view, {});
    EXPECT_FALSE(Sensitive(kind->remove_button));
    // The refresh a change ends with empties the selection: Remove stays
    // insensitive until a row is chosen, also when the list is focused
    // again.
    SelectRows(kind->tree_view, {0});
    refresh_page(context_, kind->page);
    EXPECT_FALSE(Sensitive(kind->remove_button));
    gtk_widget_grab_focus(Widget(kind->add_button));
    gtk_widget_grab_focus(GTK_WIDGET(tree_view));
    RunPendingEvents();
    EXPECT_FALSE(Sensitive(kind->remove_button));
    GtkTreePath* path = gtk_tree_path_new_from_indices(0, -1);
    gtk_tree_view_set_cursor(tree_view, path, nullptr, FALSE);
    gtk_tree_path_free(path);
    EXPECT_TRUE(Sensitive(kind->remove_button));
    // The close button hides the dialog.
    gtk_dialog_response(GTK_DIALOG(Widget(kind->dialog)), GTK_RESPONSE_CLOSE);
    EXPECT_FALSE(Visible(kind->dialog));
  }
}

// A hidden dialog's view holds no rows (a view keeps a node for each); the
// dialog opened shows them all, a search left from before emptied, and
// closed lets them go again, also through the refreshes that follow.
TEST_F(SiteDialogsTest, OnlyAShownDialogsViewHoldsRows) {
  AddSite("one.example", true);
  AddSite("two.example", true);
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    GtkTreeView* view = GTK_TREE_VIEW(Widget(kind->tree_view));
    ShowPage(kind->page);
    refresh_page(context_, kind->page);
    EXPECT_EQ(gtk_tree_view_get_model(view), nullptr);
    for (int opening = 0; opening < 2; ++opening) {
      SCOPED_TRACE(opening);
      Open(*kind);
      GtkTreeModel* rows = gtk_tree_view_get_model(view);
      ASSERT_NE(rows, nullptr);
      EXPECT_EQ(gtk_tree_model_iter_n_children(rows, nullptr), 2);
      // The list's own model; the store, which carries the sort, holds no
      // rows.
      EXPECT_TRUE(ZINTAR_IS_SITE_LIST_MODEL(rows));
      EXPECT_EQ(gtk_tree_model_iter_n_children(GTK_TREE_MODEL(Object(kind->list)), nullptr), 0);
      refresh_page(context_, kind->page);
      ASSERT_NE(gtk_tree_view_get_model(view), nullptr);
      EXPECT_EQ(gtk_tree_model_iter_n_children(gtk_tree_view_get_model(view), nullptr), 2);
      // Closed with a search: the next opening shows every row.
      gtk_entry_set_text(
          GTK_ENTRY(Widget(site_list_widgets_of_view(kind->tree_view)->search_entry)), "one");
      RunPendingEvents();
      gtk_dialog_response(GTK_DIALOG(Widget(kind->dialog)), GTK_RESPONSE_CLOSE);
      RunPendingEvents();
      EXPECT_EQ(gtk_tree_view_get_model(view), nullptr);
      refresh_page(context_, kind->page);
      EXPECT_EQ(gtk_tree_view_get_model(view), nullptr);
    }
  }
}

// The choice in one row's cell applies to every selected row, and only to
// those.
TEST_F(SiteDialogsTest, ChoiceInOneCellChangesEverySelectedRow) {
  struct Case {
    const Kind* kind;
    int choice_row;  // of "permission_settings"
  };
  const Case cases[] = {{&kStorage, 0}, {&kCameraAndMic, 2}, {&kPeerAssisted, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind->name);
    // Names of their own: the store keeps a removed site's settings in
    // memory for the rest of the run.
    const std::string prefix = std::to_string(c.kind->page);
    std::vector<std::string> sites;
    for (const char* name : {"a", "b", "c", "d"}) sites.push_back(prefix + name + ".example");
    ClearSites();
    for (const std::string& site : sites) AddSite(site, true);
    Open(*c.kind);
    const FileVersion untouched = VersionOf(SiteFile(sites[1]));
    WriteWatch watch({SystemDirectory(), SiteDirectory(sites[1])});

    SelectRows(c.kind->tree_view, {0, 2, 3});
    ChooseInCell(c.kind->renderer, 2, c.choice_row);
    const int state = c.choice_row + 1;
    for (int row : {0, 2, 3}) {
      const std::string& site = sites[row];
      EXPECT_EQ(ReadFile(SiteFile(site)), SiteFileBytes(site, AfterChange(*c.kind, state))) << site;
      // Only Block in the storage dialog deletes a site's local storage.
      EXPECT_EQ(PathExists(StorageOf(site)), !(c.kind == &kStorage && state == kBlock)) << site;
    }
    EXPECT_EQ(VersionOf(SiteFile(sites[1])), untouched);
    EXPECT_TRUE(PathExists(StorageOf(sites[1])));
    EXPECT_TRUE(watch.Events().empty()) << testing::PrintToString(watch.Events());
    EXPECT_EQ(Domains(), sites);
    const long long unselected_state = c.kind == &kStorage ? kAllow : kAsk;
    EXPECT_EQ(NumberColumn(c.kind->list, c.kind->state_column),
              (std::vector<long long>{state, unselected_state, state, state}));
    if (c.kind == &kStorage) {
      const std::vector<std::string> used =
          ShownTexts("site_storage_list", "site_storage_used_column");
      EXPECT_EQ(used[0], "none");
      EXPECT_NE(used[1], "none");
    }
  }
}

TEST_F(SiteDialogsTest, RemoveTakesTheSelectedSitesWithAllTheirData) {
  for (const Kind* kind : kKinds) {
    SCOPED_TRACE(kind->name);
    const std::string prefix = std::to_string(kind->page);
    std::vector<std::string> sites;
    for (int i = 0; i < 5; ++i) sites.push_back(prefix + "s" + std::to_string(i) + ".example");
    ClearSites();
    for (const std::string& site : sites) AddSite(site, true);
    Open(*kind);
    const FileVersion kept = VersionOf(SiteFile(sites[1]));

    SelectRows(kind->tree_view, {0, 2, 3});
    {
      // Several sites go only once the user confirms.
      const ModalAnswer confirm(GTK_TYPE_MESSAGE_DIALOG, GTK_RESPONSE_OK);
      gtk_button_clicked(GTK_BUTTON(Widget(kind->remove_button)));
      RunPendingEvents();
      EXPECT_TRUE(confirm.answered());
    }
    for (int row : {0, 2, 3}) {
      EXPECT_FALSE(PathExists(SiteDirectory(sites[row]))) << sites[row];
      EXPECT_FALSE(PathExists(StorageOf(sites[row]))) << sites[row];
    }
    EXPECT_EQ(VersionOf(SiteFile(sites[1])), kept);
    EXPECT_TRUE(PathExists(StorageOf(sites[4])));
    EXPECT_EQ(ReadFile(MasterFile()), MasterFileBytes(Master().Sites({sites[1], sites[4]})));
    EXPECT_EQ(TextColumn(kind->list, kSiteDomain), (std::vector<std::string>{sites[1], sites[4]}));
    // The row that followed the last removed one is selected.
    EXPECT_TRUE(Sensitive(kind->remove_button));
  }
}

// The player may have listed the master domain's name as a site; a
// change or removal of that row must not reach the global settings.
TEST_F(SiteDialogsTest, RowNamedLikeTheMasterDomainIsLeftAlone) {
  AddSite("real.example", true);
  {
    SASM::SDIVector domains;
    const bool listed = true;
    for (const char* name : {"real.example", kMasterName}) {
      const SASM::SettingDataItem entry(name, SASM::kSettingsDataTypeBoolean, &listed);
      domains.addElement(&entry);
    }
    const SASM::SettingDataItem registry(SASM::keys::kDomains, SASM::kSettingsDataTypeArray,
                                         &domains);
    ASSERT_TRUE(context_->settings_manager->SetSetting(&registry, SASM::keys::kDomains,
                                                       SASM::SettingsManager::MasterDomain()));
  }
  const std::vector<std::string> both = {"real.example", kMasterName};
  Open(kStorage);
  ASSERT_EQ(TextColumn("site_storage_list", kStorageDomain), both);

  SelectRows("site_storage_treeview", {0, 1});
  ChooseInCell("cellrenderer_storage_permission_settings_combo", 0, 0);
  EXPECT_EQ(ReadFile(MasterFile()), MasterFileBytes(Master().Sites(both)));
  EXPECT_EQ(ReadFile(SiteFile("real.example")), SiteFileBytes("real.example", Site().Limit(-1.0)));

  SelectRows("site_storage_treeview", {0, 1});
  const ModalAnswer confirm(GTK_TYPE_MESSAGE_DIALOG, GTK_RESPONSE_OK);
  gtk_button_clicked(GTK_BUTTON(Widget("remove_site_storage_setting_button")));
  RunPendingEvents();
  EXPECT_EQ(ReadFile(MasterFile()), MasterFileBytes(Master().Sites({kMasterName})));
  EXPECT_FALSE(PathExists(SiteDirectory("real.example")));
}

// Actions without a selection, repeated clicks and a choice that cannot be
// read write nothing more than they should.
TEST_F(SiteDialogsTest, EmptyAndRepeatedActionsWriteNothingExtra) {
  AddSite("calm.example", true);
  Open(kStorage);
  const FileVersion master = VersionOf(MasterFile());
  const FileVersion site = VersionOf(SiteFile("calm.example"));
  {
    WriteWatch watch({SystemDirectory(), SiteDirectory("calm.example"), PanelLocalStorageRoot()});
    SelectRows("site_storage_treeview", {});
    ChooseInCell("cellrenderer_storage_permission_settings_combo", 0, 0);
    gtk_button_clicked(GTK_BUTTON(Widget("remove_site_storage_setting_button")));
    RunPendingEvents();
    // A combo cell without its choices.
    SelectRows("site_storage_treeview", {0});
    GObject* renderer = Object("cellrenderer_storage_permission_settings_combo");
    GtkTreeIter chosen;
    ASSERT_TRUE(
        gtk_tree_model_get_iter_first(GTK_TREE_MODEL(Object("permission_settings")), &chosen));
    g_object_set(renderer, "model", nullptr, nullptr);
    g_signal_emit_by_name(renderer, "changed", "0", &chosen);
    g_object_set(renderer, "model", Object("permission_settings"), nullptr);
    RunPendingEvents();
    EXPECT_TRUE(watch.Events().empty()) << testing::PrintToString(watch.Events());
  }
  EXPECT_EQ(VersionOf(MasterFile()), master);
  EXPECT_EQ(VersionOf(SiteFile("calm.example")), site);

  // Add clicked twice in a row, as a double click reaches it: one site.
  FillNewSite(kStorage, kAsk, "twice.example");
  ClickAdd();
  ClickAdd();
  EXPECT_EQ(Domains(), (std::vector<std::string>{"calm.example", "twice.example"}));
  EXPECT_EQ(ReadFile(SiteFile("twice.example")), SiteFileBytes("twice.example", Site().Limit(0.0)));
}

}  // namespace
