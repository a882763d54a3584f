/*
 * Holds the panel partway through reading a store of 30 sites and checks what its window shows and
 * allows at each stage. The fixture fills the store through a first panel and destroys it; each
 * test then starts a panel of its own with a limit on the sites it may read. Raising the limit and
 * running the pending events moves the load on to the next stage. One test follows the lists, the
 * progress line and the controls for each of the three pages, the other the sizes in a storage
 * list opened midway.
 */
#include "app/site_loading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/refresh.h"
#include "tests/app/panel_test_support.h"

namespace {

// The progress lines expected below spell this number out, and the sizes test uses site 20, so a
// change here reaches both.
constexpr int kSites = 30;

// The controls that act on the whole store, each made insensitive while
// the sites load (a list's Add and Remove through their column).
const char* const kWholeStoreControls[] = {"storage_allow_radiobutton",
                                           "storage_prompt_radiobutton",
                                           "storage_block_radiobutton",
                                           "clear_site_storage_button",
                                           "site_privacy_always_ask_rbutton",
                                           "site_privacy_always_deny_rbutton",
                                           "site_p2p_always_ask_rbutton",
                                           "site_p2p_always_deny_rbutton",
                                           "clear_site_data_button",
                                           "add_site_storage_setting_button",
                                           "add_site_privacy_setting_button",
                                           "add_site_p2p_setting_button",
                                           "remove_site_storage_setting_button"};

// Tree view columns are not widgets and have no sensitivity; whether a header can be clicked to
// sort is asked of the column itself.
const char* const kSortingHeaders[] = {
    "site_storage_site_column",        "site_storage_used_column",
    "site_storage_permission_column",  "site_privacy_site_column",
    "site_privacy_cam_and_mic_column", "site_p2p_site_column",
    "site_p2p_permission_column"};

// A store of kSites sites; each test starts a panel of its own on it,
// held before it has read them all.
class SiteLoadingTest : public test_support::EmptyStorePanelTest {
 protected:
  void SetUp() override {
    EmptyStorePanelTest::SetUp();
    // A skip or a fatal failure in the base only returns from its own SetUp, so it is checked
    // before `context_` is used.
    if (IsSkipped() || HasFatalFailure()) return;
    for (int i = 0; i < kSites; ++i) {
      const std::string site = "site" + std::to_string(i) + ".example";
      ASSERT_TRUE(context_->settings_manager->AddDomainWithDefaultSettings(site.c_str()));
      // Kept in the order of adding, which is the order the lists are expected to show.
      sites_.push_back(site);
    }
    // The panel that filled the store goes away, so that the tests' own panels start with nothing
    // read.
    gtk_widget_destroy(context_->main_dialog);
    context_ = nullptr;
    test_support::RunPendingEvents();
  }

  // Starts the panel with `arguments`, letting it read `sites` sites.
  void StartHeld(int sites, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), "zintar-player-properties");
    // The pointers are taken only after the program's name is inserted, since inserting can move
    // the strings.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    // The closing null pointer is not counted.
    int argc = static_cast<int>(argv.size()) - 1;
    char** argv_pointer = argv.data();
    context_ = start_panel(&argc, &argv_pointer, &exit_status_);
    // A failed assertion leaves this helper only, so callers check HasFatalFailure before going
    // on.
    ASSERT_NE(context_, nullptr);
    // Set before any events run; otherwise the load could go past the point where it is to be
    // held.
    limit_site_loading(context_, sites);
    test_support::RunPendingEvents();
  }

  // The texts of the labels in the main window below its pages.
  std::vector<std::string> LinesBelowThePages() {
    std::vector<std::string> lines;
    GList* children =
        gtk_container_get_children(GTK_CONTAINER(GTK_DIALOG(context_->main_dialog)->vbox));
    for (GList* child = children; child != nullptr; child = child->next) {
      if (GTK_IS_LABEL(child->data)) lines.push_back(gtk_label_get_text(GTK_LABEL(child->data)));
    }
    // The list is the caller's, the widgets in it are not.
    g_list_free(children);
    return lines;
  }

  void ExpectWholeStoreControls(bool sensitive) {
    for (const char* id : kWholeStoreControls) {
      // This also looks at a widget's parents, so an Add button counts as insensitive when only
      // the column around it is.
      EXPECT_EQ(gtk_widget_is_sensitive(Widget(id)) != FALSE, sensitive) << id;
    }
    for (const char* id : kSortingHeaders) {
      EXPECT_EQ(gtk_tree_view_column_get_clickable(GTK_TREE_VIEW_COLUMN(Object(id))) != FALSE,
                sensitive)
          << id;
    }
  }

  // `count` may not exceed the number of sites.
  std::vector<std::string> FirstSites(int count) {
    return std::vector<std::string>(sites_.begin(), sites_.begin() + count);
  }

  std::vector<std::string> sites_;
};

}  // namespace

TEST_F(SiteLoadingTest, WindowShowsBeforeTheSitesAreReadAndListsFillAsTheyLoad) {
  const struct {
    std::vector<std::string> arguments;
    const char* list;
    const char* dialog_button;
    const char* dialog;
  } cases[] = {
      {{}, "site_storage_list", "site_storage_button", "storage_by_site_dialog"},
      {{"--show-page=privacy"},
       "site_privacy_list",
       "site_privacy_button",
       "cam_and_mic_by_site_dialog"},
      {{"--show-page=playback"}, "site_p2p_list", "site_p2p_button", "p2p_by_site_dialog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    StartHeld(0, c.arguments);
    ASSERT_FALSE(HasFatalFailure());
    // The page's per-site dialog opens while the sites load.
    gtk_button_clicked(GTK_BUTTON(Widget(c.dialog_button)));
    test_support::RunPendingEvents();
    EXPECT_TRUE(gtk_widget_get_visible(Widget(c.dialog)));
    EXPECT_TRUE(gtk_widget_get_visible(context_->main_dialog));
    EXPECT_TRUE(sites_loading(context_));
    EXPECT_TRUE(TextColumn(c.list, kSiteDomain).empty());
    ExpectWholeStoreControls(false);
    EXPECT_EQ(LinesBelowThePages(), std::vector<std::string>{"Reading 0 of 30 sites…"});

    // Those read so far are listed, in the registry's order.
    limit_site_loading(context_, 12);
    test_support::RunPendingEvents();
    EXPECT_EQ(TextColumn(c.list, kSiteDomain), FirstSites(12));
    EXPECT_EQ(LinesBelowThePages(), std::vector<std::string>{"Reading 12 of 30 sites…"});
    ExpectWholeStoreControls(false);

    // A limit of -1 lifts the hold, and the load runs to its end.
    limit_site_loading(context_, -1);
    test_support::RunPendingEvents();
    EXPECT_FALSE(sites_loading(context_));
    EXPECT_EQ(TextColumn(c.list, kSiteDomain), sites_);
    EXPECT_TRUE(LinesBelowThePages().empty());
    // Remove follows the selection again, its column sensitive.
    EXPECT_TRUE(gtk_widget_is_sensitive(Widget("site_storage_button_column")));
    // ExpectWholeStoreControls(true) would not do here, as it would also demand a sensitive Remove
    // button.
    for (const char* id : kWholeStoreControls) {
      if (std::string(id) == "remove_site_storage_setting_button") continue;
      EXPECT_TRUE(gtk_widget_is_sensitive(Widget(id))) << id;
    }
    for (const char* id : kSortingHeaders) {
      EXPECT_TRUE(gtk_tree_view_column_get_clickable(GTK_TREE_VIEW_COLUMN(Object(id)))) << id;
    }
    gtk_widget_hide(Widget(c.dialog));
    // Each case starts a new panel on the same store, so this one is taken down first.
    gtk_widget_destroy(context_->main_dialog);
    context_ = nullptr;
    test_support::RunPendingEvents();
  }
}

TEST_F(SiteLoadingTest, StorageListShownDuringTheLoadGetsEverySitesSize) {
  // Started on another page: the sites read there are sized once the
  // storage page is shown, before more are read.
  std::vector<long long> sizes(kSites, 0);
  // One site lies among the ten read before the storage page is shown, the other is read after it,
  // so both ways to a size are covered: 4000 bytes for site 3 and 21000 for site 20.
  for (const int site : {3, 20}) {
    sizes[site] = 1000 * (site + 1);
    const int fd = open((test_support::PanelLocalStorageRoot() + "/" + sites_[site]).c_str(),
                        O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Sets the file's length without writing any data.
    ASSERT_EQ(ftruncate(fd, sizes[site]), 0);
    close(fd);
  }
  StartHeld(10, {"--show-page=privacy"});
  ASSERT_FALSE(HasFatalFailure());
  // No events run between the switch of page and the new limit, so the sites read earlier are
  // still ten at this point.
  gtk_notebook_set_current_page(GTK_NOTEBOOK(Widget("velmora_zintar_notebook")), 0);
  gtk_button_clicked(GTK_BUTTON(Widget("site_storage_button")));
  // The limit counts from the sites already read: ten and five more make the fifteen expected.
  limit_site_loading(context_, 5);
  test_support::RunPendingEvents();
  EXPECT_EQ(TextColumn("site_storage_list", kSiteDomain), FirstSites(15));
  limit_site_loading(context_, -1);
  test_support::RunPendingEvents();
  EXPECT_EQ(TextColumn("site_storage_list", kSiteDomain), sites_);
  // The other 28 sites have no file and must show 0.
  EXPECT_EQ(NumberColumn("site_storage_list", kStorageUsedBytes), sizes);
  gtk_widget_hide(Widget("storage_by_site_dialog"));
}
