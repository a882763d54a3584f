// What the user hears of a change that did not reach the disk, and of a
// removal that left data behind: one message each, and the page showing
// what the store holds. The failures are met as root can meet them: a
// site's settings folder, or the local storage root, replaced by a link,
// which the store neither writes nor removes through, and a file size
// limit, under which every write fails.
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/refresh.h"
#include "tests/editors/editor_test.h"
#include "tests/support/temp_dir.h"

using namespace test_support;

namespace {

constexpr int kCameraAndMicPage = 1;
constexpr int kStoragePage = 0;

// The titles of the visible messages, none when none is shown; the
// messages are closed.
std::vector<std::string> TakeMessageTitles() {
  std::vector<std::string> titles;
  for (GtkMessageDialog* message : VisibleMessages()) {
    const char* text = gtk_window_get_title(GTK_WINDOW(message));
    titles.push_back(text != nullptr ? text : "");
    gtk_widget_destroy(GTK_WIDGET(message));
  }
  return titles;
}

using Titles = std::vector<std::string>;

// While it lives, no file of this process grows past one byte: every
// settings write fails, while removals work. The panel ignores SIGXFSZ,
// so a write past the limit fails with EFBIG.
class WritesFail {
 public:
  WritesFail() {
    getrlimit(RLIMIT_FSIZE, &mSaved);
    rlimit limit = mSaved;
    limit.rlim_cur = 1;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~WritesFail() { setrlimit(RLIMIT_FSIZE, &mSaved); }
  WritesFail(const WritesFail&) = delete;
  WritesFail& operator=(const WritesFail&) = delete;

 private:
  rlimit mSaved;
};

// Puts a link in place of `path`, leading to what was there.
void ReplaceWithLink(const std::string& path) {
  ASSERT_EQ(0, rename(path.c_str(), (path + ".real").c_str()));
  ASSERT_EQ(0, symlink((path + ".real").c_str(), path.c_str()));
}

void RestoreFromLink(const std::string& path) {
  unlink(path.c_str());
  rename((path + ".real").c_str(), path.c_str());
}

class StoreFeedbackTest : public EditorTest {};

TEST_F(StoreFeedbackTest, AFailedWriteIsToldAndThePageShowsTheStoredState) {
  AddSite("a.example");
  ShowPage(kCameraAndMicPage);
  refresh_page(context_, kCameraAndMicPage);
  gtk_button_clicked(GTK_BUTTON(Widget("site_privacy_button")));
  RunPendingEvents();
  const std::vector<std::string> before = TextColumn("site_privacy_list", 1);
  ReplaceWithLink(SiteDirectory("a.example"));
  const Bytes stored = ReadFile(SiteDirectory("a.example") + ".real/settings.sol");

  SelectRows("site_privacy_treeview", {0});
  ChooseInCell("site_privacy_permission_settings_combo", 0, 2);  // Allow
  EXPECT_EQ(TakeMessageTitles(), Titles{Text(96000)});
  EXPECT_EQ(TextColumn("site_privacy_list", 1), before);
  EXPECT_EQ(ReadFile(SiteDirectory("a.example") + ".real/settings.sol"), stored);
  RestoreFromLink(SiteDirectory("a.example"));

  // A write that succeeds says nothing.
  SelectRows("site_privacy_treeview", {0});
  ChooseInCell("site_privacy_permission_settings_combo", 0, 2);
  EXPECT_EQ(TakeMessageTitles(), Titles{});
  EXPECT_NE(ReadFile(SiteFile("a.example")), stored);
  EXPECT_NE(TextColumn("site_privacy_list", 1), before);
}

TEST_F(StoreFeedbackTest, ARemovalThatLeavesDataBehindIsTold) {
  AddSite("a.example", true);
  ShowPage(kStoragePage);
  refresh_page(context_, kStoragePage);
  gtk_button_clicked(GTK_BUTTON(Widget("site_storage_button")));
  RunPendingEvents();
  const std::string root = PanelLocalStorageRoot();
  ReplaceWithLink(root);

  SelectRows("site_storage_treeview", {0});
  gtk_button_clicked(GTK_BUTTON(Widget("remove_site_storage_setting_button")));
  RunPendingEvents();
  EXPECT_EQ(TakeMessageTitles(), Titles{Text(11500)});
  EXPECT_EQ(TextColumn("site_storage_list", kStorageDomain), std::vector<std::string>{"a.example"});

  // Blocking its storage, the same.
  SelectRows("site_storage_treeview", {0});
  ChooseInCell("cellrenderer_storage_permission_settings_combo", 0, 0);
  EXPECT_EQ(TakeMessageTitles(), Titles{Text(11500)});
  RestoreFromLink(root);
  EXPECT_TRUE(PathExists(StorageOf("a.example")));
}

// Removing a site whose files go but whose registry entry cannot be
// written away: it stays listed, and the user hears of it once, as of a
// removal that did not finish, not once more as of a failed save.
TEST_F(StoreFeedbackTest, ARemovalWhoseRegistryWriteFailsIsToldOnce) {
  AddSite("a.example", true);
  ShowPage(kStoragePage);
  refresh_page(context_, kStoragePage);
  gtk_button_clicked(GTK_BUTTON(Widget("site_storage_button")));
  RunPendingEvents();

  SelectRows("site_storage_treeview", {0});
  {
    const WritesFail limit;
    gtk_button_clicked(GTK_BUTTON(Widget("remove_site_storage_setting_button")));
    RunPendingEvents();
  }
  EXPECT_EQ(TakeMessageTitles(), Titles{Text(11500)});
  EXPECT_EQ(TextColumn("site_storage_list", kStorageDomain), std::vector<std::string>{"a.example"});
  EXPECT_EQ(Domains(), std::vector<std::string>{"a.example"});
  // The failure does not come up again after the next change.
  SelectRows("site_storage_treeview", {0});
  ChooseInCell("cellrenderer_storage_permission_settings_combo", 0, 1);
  EXPECT_EQ(TakeMessageTitles(), Titles{});
}

}  // namespace
