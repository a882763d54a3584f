/*
 * Drives refresh_page on a real panel and checks what the pages then show. Each test changes the
 * store first, through the settings manager, setting objects or files in the local storage root,
 * then refreshes or switches a page and reads widgets and lists back through the fixture's
 * helpers. Page 0 is checked for storage, 1 for camera and microphone, 2 for peer-assisted
 * networking, and the trusted locations are checked after a refresh of several page numbers. Lists
 * are read both as model values and as the text the cells draw, since the two are produced
 * separately. A header sort stays in force across refreshes, so the tests that sort end by taking
 * it off.
 */
#include "app/refresh.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/site_lists/model.h"
#include "settings/permission_setting.h"
#include "settings/setting_base.h"
#include "settings/storage_setting.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"
#include "tests/app/panel_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

// A setting built with this domain holds the global choice; one built with a site's name holds
// that site's own.
const SASM::SimpleString& Master() { return SASM::SettingsManager::MasterDomain(); }

// Every test starts from a store without sites.
class RefreshTest : public test_support::EmptyStorePanelTest {
 protected:
  // ASSERT_TRUE returns from this helper only, so after a failed add the calling test is marked
  // failed but still runs on.
  void AddSite(const char* domain) {
    ASSERT_TRUE(context_->settings_manager->AddDomainWithDefaultSettings(domain));
  }

  // Gives the site local storage of `bytes` bytes, without writing them.
  void GiveStorage(const char* domain, long long bytes) {
    // The file lies directly in the storage root under the site's name. The root must exist
    // already, which the fixture's ClearSites sees to.
    const int fd = open((test_support::PanelLocalStorageRoot() + "/" + domain).c_str(),
                        O_CREAT | O_WRONLY | O_TRUNC, 0600);
    // Fatal, so that ftruncate never gets a descriptor of -1.
    ASSERT_GE(fd, 0);
    // Extending an empty file sets its length alone, which lets a test have a site of 5000000000
    // bytes at no real cost.
    ASSERT_EQ(ftruncate(fd, bytes), 0);
    close(fd);
  }
};

}  // namespace

// The sites are added as b, then a, so registry order differs from alphabetical order and a sorted
// list would fail. Only b.example gets a state of its own, which makes the two rows differ.
TEST_F(RefreshTest, CameraAndMicPageShowsEachSitesOwnState) {
  AddSite("b.example");
  AddSite("a.example");
  PermissionSetting(SASM::keys::kAlways, SASM::keys::kAllow, "b.example")
      .setState(PermissionSetting::kSettingsPermissionAllow);
  // The global choice is set after the sites were added: they keep theirs.
  SettingBase(SASM::keys::kDefaultAlways, Master()).setBoolValue(true, SASM::keys::kDefaultAlways);
  // Switched on beforehand, so that finding it off afterwards proves the refresh did it.
  gtk_widget_set_sensitive(Widget("remove_site_privacy_setting_button"), TRUE);

  refresh_page(context_, 1);
  EXPECT_TRUE(Active("site_privacy_always_deny_rbutton"));
  EXPECT_FALSE(gtk_widget_get_sensitive(Widget("remove_site_privacy_setting_button")));
  // Registry order, each site's own state; the global choice only selects
  // the radio button.
  EXPECT_EQ(TextColumn("site_privacy_list", kPermissionDomain),
            (std::vector<std::string>{"b.example", "a.example"}));
  // These texts come from the column's cell as it is drawn; the numbers behind them are read next:
  // 3 shows as "Allow", 2 as "Ask me".
  EXPECT_EQ(ShownTexts("site_privacy_list", "site_privacy_cam_and_mic_column"),
            (std::vector<std::string>{"Allow", "Ask me"}));
  EXPECT_EQ(NumberColumn("site_privacy_list", kPermissionState), (std::vector<long long>{3, 2}));
  // The flag must be down again once refresh_page has returned.
  EXPECT_FALSE(context_->refreshing);

  // With the global deny lifted, the same page must move its radio button to "ask".
  SettingBase(SASM::keys::kDefaultAlways, Master()).setBoolValue(false, SASM::keys::kDefaultAlways);
  refresh_page(context_, 1);
  EXPECT_TRUE(Active("site_privacy_always_ask_rbutton"));
}

// The site is allowed (3) while the global block is on, so a row that ignored the block would show
// "Allow".
TEST_F(RefreshTest, GlobalPeerAssistedBlockShowsBlockOnEveryRow) {
  AddSite("p2p.example");
  PermissionSetting(SASM::keys::kPeerAlways, SASM::keys::kPeerAllow, "p2p.example")
      .setState(PermissionSetting::kSettingsPermissionAllow);
  context_->disallow_p2p_uplink->setBoolValue(true, SASM::keys::kDisallowPeerUplink);
  refresh_page(context_, 2);
  EXPECT_TRUE(Active("site_p2p_always_deny_rbutton"));
  EXPECT_EQ(ShownTexts("site_p2p_list", "site_p2p_permission_column"),
            std::vector<std::string>{"Block"});
  // The block reaches the model's state too, not just the drawn text: 1 instead of the site's own
  // 3.
  EXPECT_EQ(NumberColumn("site_p2p_list", kPermissionState), std::vector<long long>{1});
  // While the block is in force, the list and its buttons cannot be used.
  for (const char* id : {"add_site_p2p_setting_button", "site_p2p_treeview", "site_p2p_button"}) {
    EXPECT_FALSE(gtk_widget_get_sensitive(Widget(id))) << id;
  }
  // The site's own setting is untouched and shows again once lifted.
  context_->disallow_p2p_uplink->setBoolValue(false, SASM::keys::kDisallowPeerUplink);
  refresh_page(context_, 2);
  EXPECT_TRUE(Active("site_p2p_always_ask_rbutton"));
  // Back to 3 with no write to the site's setting in between, so the block only replaced what was
  // shown.
  EXPECT_EQ(NumberColumn("site_p2p_list", kPermissionState), std::vector<long long>{3});
  EXPECT_TRUE(gtk_widget_get_sensitive(Widget("site_p2p_treeview")));
}

TEST_F(RefreshTest, StoragePageShowsLimitsAndUsedSpace) {
  AddSite("small.example");
  AddSite("huge.example");
  // Ten characters, hence "10 bytes" and the count 10 below.
  test_support::WriteFile(test_support::PanelLocalStorageRoot() + "/small.example", "0123456789");
  GiveStorage("huge.example", 5000000000LL);
  StorageSetting(SASM::keys::kLimit, "huge.example")
      .setPermissionState(PermissionSetting::kSettingsPermissionAsk)
      .commit();
  StorageSetting(SASM::keys::kDefaultLimit, Master())
      .setPermissionState(PermissionSetting::kSettingsPermissionAsk)
      .commit();
  // The limit alone makes small.example show as "Allow" (3); no permission state is set for it
  // here, unlike huge.example.
  SettingBase(SASM::keys::kLimit, "small.example").setDoubleValue(100.0);

  refresh_page(context_, 0);
  EXPECT_TRUE(Active("storage_prompt_radiobutton"));
  EXPECT_EQ(TextColumn("site_storage_list", kStorageDomain),
            (std::vector<std::string>{"small.example", "huge.example"}));
  // Sizes are shown in units of 1024: 5000000000 / 1073741824 is 4.656..., drawn as "4.66 GB".
  EXPECT_EQ(ShownTexts("site_storage_list", "site_storage_used_column"),
            (std::vector<std::string>{"10 bytes", "4.66 GB"}));
  // The whole count, past what 32 bits hold.
  EXPECT_EQ(NumberColumn("site_storage_list", kStorageUsedBytes),
            (std::vector<long long>{10, 5000000000LL}));
  EXPECT_EQ(ShownTexts("site_storage_list", "site_storage_permission_column"),
            (std::vector<std::string>{"Allow", "Ask me"}));
  EXPECT_EQ(NumberColumn("site_storage_list", kStorageState), (std::vector<long long>{3, 2}));
}

// Sorting by the used column, as a click on its header does, orders by the
// byte count: 4.66 GB after 1.00 GB, not between 1.00 MB and 1.00 GB.
TEST_F(RefreshTest, UsedSpaceSortsByTheWholeByteCount) {
  // Cut to 32 bits, 5000000000 would become 705032704, which falls between the other two sizes.
  // The expected order therefore fails if the sort loses the high bits.
  const struct {
    const char* domain;
    long long bytes;
  } sites[] = {
      {"five-gb.example", 5000000000LL},
      {"one-mb.example", 1048576},
      {"one-gb.example", 1073741824},
  };
  for (const auto& site : sites) {
    AddSite(site.domain);
    GiveStorage(site.domain, site.bytes);
  }
  // The rows must be in the list before the header is clicked.
  refresh_page(context_, 0);
  gtk_tree_view_column_clicked(GTK_TREE_VIEW_COLUMN(Object("site_storage_used_column")));
  EXPECT_EQ(TextColumn("site_storage_list", kStorageDomain),
            (std::vector<std::string>{"one-mb.example", "one-gb.example", "five-gb.example"}));
  EXPECT_EQ(ShownTexts("site_storage_list", "site_storage_used_column"),
            (std::vector<std::string>{"1.00 MB", "1.00 GB", "4.66 GB"}));
  gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(Object("site_storage_list")),
                                       GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID,
                                       GTK_SORT_ASCENDING);
}

// The trusted locations do not belong to one page, so each page number tried, -1 included, must
// fill the same list.
TEST_F(RefreshTest, TrustedLocationsOnEveryPage) {
  SASM::SDIVector paths;
  const bool yes = true;
  for (const char* path : {"/home/ann/games", "/home/ann/demo.webm"}) {
    const SASM::SettingDataItem item(path, SASM::kSettingsDataTypeBoolean, &yes);
    paths.addElement(&item);
  }
  context_->trusted_paths->setVectorValue(&paths);
  for (int page : {0, 1, 2, 3, 7, -1}) {
    // Set again in each round, as the refresh before it has switched the button off.
    gtk_widget_set_sensitive(Widget("remove_trusted_location_button"), TRUE);
    refresh_page(context_, page);
    EXPECT_EQ(TextColumn("trusted_locations", kTrustedPath),
              (std::vector<std::string>{"/home/ann/games", "/home/ann/demo.webm"}))
        << page;
    EXPECT_FALSE(gtk_widget_get_sensitive(Widget("remove_trusted_location_button"))) << page;
  }
  const SASM::SDIVector none;
  context_->trusted_paths->setVectorValue(const_cast<SASM::SDIVector*>(&none));
  // An empty vector must remove the two rows shown before, not merely add none.
  refresh_page(context_, 3);
  EXPECT_TRUE(TextColumn("trusted_locations", kTrustedPath).empty());
}

TEST_F(RefreshTest, SwitchingPagesRefreshesThePageShown) {
  AddSite("switch.example");
  gtk_notebook_set_current_page(GTK_NOTEBOOK(Widget("velmora_zintar_notebook")), 2);
  // No refresh_page call comes before this: the page switch alone has to bring the new site in.
  EXPECT_EQ(TextColumn("site_p2p_list", kPermissionDomain),
            std::vector<std::string>{"switch.example"});
  // -1 is the page in view.
  AddSite("later.example");
  refresh_page(context_, -1);
  EXPECT_EQ(TextColumn("site_p2p_list", kPermissionDomain).size(), 2u);
}

// The headers sort the rows in the order the list had (ties keep it, both
// ways), and a refresh puts new sites into that order.
TEST_F(RefreshTest, SortedListsKeepTheirOrderThroughRefreshes) {
  // Registry order is b, a, c. With b allowed below, the states are 3, 2, 2, which leaves a and c
  // tied.
  for (const char* site : {"b.example", "a.example", "c.example"}) AddSite(site);
  PermissionSetting(SASM::keys::kAlways, SASM::keys::kAllow, "b.example")
      .setState(PermissionSetting::kSettingsPermissionAllow);
  refresh_page(context_, 1);
  auto* state_column = GTK_TREE_VIEW_COLUMN(Object("site_privacy_cam_and_mic_column"));
  auto* site_column = GTK_TREE_VIEW_COLUMN(Object("site_privacy_site_column"));
  // The first click sorts ascending: a (2), c (2), b (3).
  gtk_tree_view_column_clicked(state_column);
  EXPECT_EQ(TextColumn("site_privacy_list", kPermissionDomain),
            (std::vector<std::string>{"a.example", "c.example", "b.example"}));
  // The second click sorts descending. The tie stays a before c; simply reversing the rows would
  // give b, c, a.
  gtk_tree_view_column_clicked(state_column);
  EXPECT_EQ(TextColumn("site_privacy_list", kPermissionDomain),
            (std::vector<std::string>{"b.example", "a.example", "c.example"}));
  EXPECT_TRUE(gtk_tree_view_column_get_sort_indicator(state_column));
  EXPECT_EQ(gtk_tree_view_column_get_sort_order(state_column), GTK_SORT_DESCENDING);
  EXPECT_FALSE(gtk_tree_view_column_get_sort_indicator(site_column));

  // The new site has the default state 2, so in descending order it joins the tie behind a and c.
  AddSite("0.example");
  refresh_page(context_, 1);
  EXPECT_EQ(TextColumn("site_privacy_list", kPermissionDomain),
            (std::vector<std::string>{"b.example", "a.example", "c.example", "0.example"}));
  // Sorting by another column starts ascending and must take the arrow off the state column.
  gtk_tree_view_column_clicked(site_column);
  refresh_page(context_, 1);
  EXPECT_EQ(TextColumn("site_privacy_list", kPermissionDomain),
            (std::vector<std::string>{"0.example", "a.example", "b.example", "c.example"}));
  EXPECT_FALSE(gtk_tree_view_column_get_sort_indicator(state_column));
  // The sort is ended on the list store, not by a click, and the header's arrow must follow. The
  // refresh after it shows registry order again.
  gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(Object("site_privacy_list")),
                                       GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID,
                                       GTK_SORT_ASCENDING);
  EXPECT_FALSE(gtk_tree_view_column_get_sort_indicator(site_column));
  refresh_page(context_, 1);
  EXPECT_EQ(TextColumn("site_privacy_list", kPermissionDomain),
            (std::vector<std::string>{"b.example", "a.example", "c.example", "0.example"}));
}

// A refresh that finds the rows it showed, in the sort they show in, leaves
// the header's order as it is (ties included, which a sort of the
// registry's order would put otherwise); a row changed by anyone else, or a
// site's new state, is shown again.
TEST_F(RefreshTest, ARefreshWithNothingChangedKeepsTheHeadersOrder) {
  // All three sites keep the default state, so a sort by state is one big tie and the order before
  // it decides.
  for (const char* site : {"b.example", "a.example", "c.example"}) AddSite(site);
  refresh_page(context_, 1);
  auto* state_column = GTK_TREE_VIEW_COLUMN(Object("site_privacy_cam_and_mic_column"));
  auto* site_column = GTK_TREE_VIEW_COLUMN(Object("site_privacy_site_column"));
  // Two clicks give c, b, a by name; the click on the state column then keeps that order. Sorting
  // the registry's order by state would give b, a, c, so the expected list tells the two apart.
  gtk_tree_view_column_clicked(site_column);
  gtk_tree_view_column_clicked(site_column);
  gtk_tree_view_column_clicked(state_column);
  const std::vector<std::string> by_header = {"c.example", "b.example", "a.example"};
  EXPECT_EQ(TextColumn("site_privacy_list", kPermissionDomain), by_header);
  refresh_page(context_, 1);
  EXPECT_EQ(TextColumn("site_privacy_list", kPermissionDomain), by_header);

  GtkListStore* store = GTK_LIST_STORE(Object("site_privacy_list"));
  SiteListModel* model = site_list_model_kept_on(G_OBJECT(store));
  ASSERT_NE(model, nullptr);
  // Someone else puts another name in the list's first row.
  const std::vector<int> order = site_list_model_order(model);
  std::vector<std::string> names;
  SiteRows changed;
  // The rows are collected by site index, not by place in the list; the order is handed over
  // separately.
  for (int site = 0; site < site_list_model_size(model); ++site) {
    names.push_back(site_list_model_name(model, site));
    changed.states.push_back(site_list_model_state(model, site));
  }
  // order[0] is the index of the site in the first row, so the new name appears at the top.
  names[static_cast<size_t>(order[0])] = "x.example";
  // Done only once names is complete, because growing the vector or assigning a name can
  // invalidate a pointer from c_str().
  for (const std::string& name : names) changed.domains.push_back(name.c_str());
  site_list_model_set_rows(model, changed, order);
  ASSERT_EQ(TextColumn("site_privacy_list", kPermissionDomain)[0], "x.example");
  // Nothing in the store has changed, yet the refresh must see that the model's rows differ from
  // it and put the real name back.
  refresh_page(context_, 1);
  std::vector<std::string> shown = TextColumn("site_privacy_list", kPermissionDomain);
  // Sorted before comparing, since only the names matter here and not the order they come back in.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"a.example", "b.example", "c.example"}));

  // Block is state 1, so a.example moves ahead of the other two, still tied at 2, in the ascending
  // sort.
  PermissionSetting(SASM::keys::kAlways, SASM::keys::kAllow, "a.example")
      .setState(PermissionSetting::kSettingsPermissionBlock);
  refresh_page(context_, 1);
  EXPECT_EQ(TextColumn("site_privacy_list", kPermissionDomain),
            (std::vector<std::string>{"a.example", "b.example", "c.example"}));
  gtk_tree_sortable_set_sort_column_id(
      GTK_TREE_SORTABLE(store), GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID, GTK_SORT_ASCENDING);
}
