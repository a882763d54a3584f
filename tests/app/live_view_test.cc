// The panel follows the player's writes while it is open: the master's
// changes show by themselves, a burst of them as one refresh, a site's
// change when the window is focused again; and none of it writes.
#include "app/live_view.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/refresh.h"
#include "settings/permission_setting.h"
#include "tests/app/panel_test_support.h"
#include "tests/support/master_bytes.h"
#include "tests/support/player_rewrite.h"
#include "tests/support/store_paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

using namespace test_support;

namespace {

// Each file of the store, by path: its bytes and inode.
using StoreFiles = std::map<std::string, std::pair<Bytes, ino_t>>;

StoreFiles* g_files = nullptr;

int AddFile(const char* path, const struct stat* status, int type, struct FTW*) {
  if (type == FTW_F) (*g_files)[path] = {ReadFile(path), status->st_ino};
  return 0;
}

StoreFiles FilesOfTheStore() {
  StoreFiles files;
  g_files = &files;
  nftw(StorePaths::OfHome(PanelHome()).Base().c_str(), AddFile, 16, FTW_PHYS);
  g_files = nullptr;
  return files;
}

class LiveViewTest : public EmptyStorePanelTest {
 protected:
  const StorePaths paths_ = StorePaths::OfHome(PanelHome());

  // The player registers `sites` (their files first, then the master),
  // with `values` for the rest of the master.
  void PlayerRegisters(const std::vector<std::string>& sites, MasterFileValues values = {}) {
    for (const std::string& site : sites) {
      if (PathExists(paths_.SiteFile(site))) continue;
      MakeDirs(paths_.SiteDirectory(site));
      WriteFile(paths_.SiteFile(site), NewSiteFile(site));
    }
    values.domains = sites;
    PlayerRewrite player(paths_.MasterFile(), MasterFileBytes(values),
                         std::chrono::milliseconds(0));
    ASSERT_TRUE(player.Finished());
  }

  // Lets the panel run until column `column` of list `list` holds `texts`.
  bool ShowsInTime(const char* list, int column, const std::vector<std::string>& texts) {
    return WaitUntil([&] {
      RunPendingEvents();
      return TextColumn(list, column) == texts;
    });
  }

  unsigned Refreshes() { return live_view_refresh_count(context_); }
};

TEST_F(LiveViewTest, ThePlayersMasterWriteShowsWithoutAnyUserAction) {
  MasterFileValues values;
  values.default_klimit = 0;  // the global storage choice: Ask
  PlayerRegisters({"live-master.test"}, values);
  const StoreFiles written = FilesOfTheStore();
  const unsigned refreshes = Refreshes();

  ASSERT_TRUE(ShowsInTime("site_storage_list", kStorageDomain, {"live-master.test"}));
  EXPECT_TRUE(Active("storage_prompt_radiobutton"));
  EXPECT_EQ(Refreshes(), refreshes + 1);
  EXPECT_EQ(FilesOfTheStore(), written);
}

TEST_F(LiveViewTest, ABurstOfWritesIsOneRefresh) {
  std::vector<std::string> sites = {"burst-00.test"};
  PlayerRegisters(sites);
  ASSERT_TRUE(ShowsInTime("site_storage_list", kStorageDomain, sites));
  const unsigned refreshes = Refreshes();

  // Twenty quick writes as the player makes them (a new file renamed over
  // the old), the panel's loop running in between.
  for (int i = 1; i <= 20; ++i) {
    char site[32];
    std::snprintf(site, sizeof site, "burst-%02d.test", i);
    sites.push_back(site);
    MakeDirs(paths_.SiteDirectory(site));
    WriteFile(paths_.SiteFile(site), NewSiteFile(site));
    MasterFileValues values;
    values.domains = sites;
    const std::string fresh = paths_.MasterFile() + ".player";
    WriteFile(fresh, MasterFileBytes(values));
    ASSERT_EQ(0, rename(fresh.c_str(), paths_.MasterFile().c_str()));
    RunPendingEvents();
  }
  const StoreFiles written = FilesOfTheStore();

  ASSERT_TRUE(ShowsInTime("site_storage_list", kStorageDomain, sites));
  EXPECT_EQ(Refreshes(), refreshes + 1);
  EXPECT_EQ(FilesOfTheStore(), written);
}

// The sites' files are not watched: a site's change shows when the user
// comes back to the window, opens the page or opens the per-site dialog.
TEST_F(LiveViewTest, ASitesChangeShowsWhenThePanelIsLookedAtAgain) {
  const struct {
    const char* what;
    int page;  // in view when the player writes
    void (*look)(_GnomeVZCapplet* context);
  } cases[] = {
      {"the main window focused again", 1,
       [](_GnomeVZCapplet* context) {
         GtkWidget* window = context->main_dialog;
         GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
         focus->focus_change.window = GDK_WINDOW(g_object_ref(window->window));
         focus->focus_change.in = TRUE;
         gtk_widget_send_focus_change(window, focus);
         gdk_event_free(focus);
       }},
      {"the page switched to", 0,
       [](_GnomeVZCapplet* context) {
         gtk_notebook_set_current_page(
             GTK_NOTEBOOK(get_widget(context->builder, "velmora_zintar_notebook")), 1);
       }},
      {"the per-site dialog opened", 1,
       [](_GnomeVZCapplet* context) {
         gtk_button_clicked(GTK_BUTTON(get_widget(context->builder, "site_privacy_button")));
       }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    ClearSites();
    const std::string site = std::string("look-") + std::to_string(&test - cases) + ".test";
    gtk_notebook_set_current_page(GTK_NOTEBOOK(Widget("velmora_zintar_notebook")), test.page);
    PlayerRegisters({site});
    ASSERT_TRUE(ShowsInTime(test.page == 0 ? "site_storage_list" : "site_privacy_list", kSiteDomain,
                            {site}));
    SiteFileValues allowed;
    allowed.always = true;
    allowed.allow = true;
    PlayerRewrite player(paths_.SiteFile(site), SiteFileBytes(site, allowed),
                         std::chrono::milliseconds(0));
    ASSERT_TRUE(player.Finished());
    const StoreFiles written = FilesOfTheStore();

    test.look(context_);
    RunPendingEvents();
    EXPECT_EQ(NumberColumn("site_privacy_list", kPermissionState),
              std::vector<long long>{PermissionSetting::kSettingsPermissionAllow});
    EXPECT_EQ(FilesOfTheStore(), written);
    gtk_widget_hide(Widget("cam_and_mic_by_site_dialog"));
  }
}

// While a modal window holds the input (a confirmation, a combo cell's
// choices, which act on the selected rows) the lists under it stay as
// they are; the player's change shows once it is closed.
TEST_F(LiveViewTest, NoRefreshUnderAModalWindow) {
  GtkWidget* modal = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_grab_add(modal);
  const std::vector<std::string> shown = TextColumn("site_storage_list", kStorageDomain);
  PlayerRegisters({"under-modal.test"});
  const unsigned refreshes = Refreshes();
  EXPECT_FALSE(WaitUntil(
      [&] {
        RunPendingEvents();
        return Refreshes() != refreshes;
      },
      std::chrono::milliseconds(1500)));
  EXPECT_EQ(TextColumn("site_storage_list", kStorageDomain), shown);

  gtk_grab_remove(modal);
  gtk_widget_destroy(modal);
  EXPECT_TRUE(ShowsInTime("site_storage_list", kStorageDomain, {"under-modal.test"}));
  EXPECT_EQ(Refreshes(), refreshes + 1);
}

}  // namespace
