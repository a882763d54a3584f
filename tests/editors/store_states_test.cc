// What the window says of the store's states the user must know about: a
// damaged file set aside (a bar, once), another panel holding the store
// (a message, the window alive meanwhile), a site that could not be read
// (its rows), and a global change a killed run left half made (finished
// at the next start).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/batch_run.h"
#include "app/message_bar.h"
#include "app/refresh.h"
#include "app/set_aside_bar.h"
#include "settings/permission_setting.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"
#include "tests/editors/editor_test.h"

using namespace test_support;

namespace {

constexpr int kCameraAndMicPage = 1;

class StoreStatesTest : public EditorTest {
 protected:
  void Click(const char* radio_button_id) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Widget(radio_button_id)), TRUE);
    RunPendingEvents();
  }
  // The texts of the visible messages; the messages are closed.
  std::vector<std::string> TakeMessages() {
    std::vector<std::string> texts;
    for (GtkMessageDialog* message : VisibleMessages()) {
      gchar* text = nullptr;
      g_object_get(message, "text", &text, nullptr);
      texts.push_back(text != nullptr ? text : "");
      g_free(text);
      gtk_widget_destroy(GTK_WIDGET(message));
    }
    return texts;
  }
  std::string BarText() {
    GtkWidget* bar = set_aside_bar(context_);
    if (bar == nullptr || !gtk_widget_get_visible(bar)) return "";
    return gtk_label_get_text(GTK_LABEL(message_bar_label(bar)));
  }
};

TEST_F(StoreStatesTest, ADamagedFileSetAsideIsToldOnceInABar) {
  AddSite("a.example");
  AddSite("b.example");
  ShowPage(kCameraAndMicPage);
  // The player's file damaged while the panel runs: the next write sets it
  // aside.
  WriteFile(SiteFile("b.example"), std::string("not a settings file"));
  Click("site_privacy_always_deny_rbutton");
  const std::string text = BarText();
  EXPECT_NE(text.find("“" + SiteFile("b.example") + "”"), std::string::npos) << text;
  EXPECT_NE(text.find("“" + SiteFile("b.example") + ".damaged-"), std::string::npos) << text;
  // Closed, it stays closed: the file was told.
  gtk_info_bar_response(GTK_INFO_BAR(set_aside_bar(context_)), GTK_RESPONSE_CLOSE);
  refresh_page(context_, -1);
  EXPECT_EQ(BarText(), "");
  Click("site_privacy_always_ask_rbutton");
  EXPECT_EQ(BarText(), "");
}

// The window's width, once the display has answered.
int SettledWidth(GtkWidget* window) {
  for (int i = 0; i < 20; ++i) {
    RunPendingEvents();
    gdk_window_process_all_updates();
    g_usleep(5000);
  }
  GtkRequisition requisition;
  gtk_widget_size_request(window, &requisition);
  return requisition.width;
}

TEST_F(StoreStatesTest, ADamagedMasterIsToldInTheBarAndItsReplacementKeepsItsMode) {
  const int width = SettledWidth(context_->main_dialog);
  WriteFile(MasterFile(), std::string("not a settings file"));
  ASSERT_EQ(0, chmod(MasterFile().c_str(), 0640));
  // Read again as a start reads it.
  context_->settings_manager->LoadMasterSettingsFromDisk();
  refresh_page(context_, -1);
  const std::string text = BarText();
  EXPECT_EQ(text.find(Text(98603).substr(0, 10)), 0u) << text;
  EXPECT_NE(text.find("“" + MasterFile() + "”"), std::string::npos) << text;
  EXPECT_NE(text.find("“" + MasterFile() + ".damaged-"), std::string::npos) << text;
  // The long paths wrap: the window keeps its width.
  EXPECT_EQ(SettledWidth(context_->main_dialog), width);
  struct stat status;
  ASSERT_EQ(0, stat(MasterFile().c_str(), &status));
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(MasterFile()), MasterFileBytes(Master()));
  chmod(MasterFile().c_str(), 0644);
}

// The busy state seen from the main loop while the change waits.
gboolean NoteBusy(gpointer data) {
  auto* context = static_cast<_GnomeVZCapplet*>(data);
  if (context->batch_running)
    g_object_set_data(G_OBJECT(context->main_dialog), "seen-busy", context);
  return G_SOURCE_CONTINUE;
}

TEST_F(StoreStatesTest, AChangeWhileAnotherPanelHoldsTheStoreIsGivenUpAndTold) {
  AddSite("a.example");
  ShowPage(kCameraAndMicPage);
  const Bytes master = ReadFile(MasterFile());
  const Bytes site = ReadFile(SiteFile("a.example"));
  const int other = open((SystemDirectory() + "/panel.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(0, flock(other, LOCK_EX | LOCK_NB));
  wait_for_store_with_window_alive(context_, 0.3);
  const guint timer = g_timeout_add(20, NoteBusy, context_);
  Click("site_privacy_always_deny_rbutton");
  g_source_remove(timer);
  close(other);
  wait_for_store_with_window_alive(context_);
  EXPECT_NE(g_object_get_data(G_OBJECT(context_->main_dialog), "seen-busy"), nullptr)
      << "the window did not go on, busy, while the change waited";
  EXPECT_FALSE(context_->batch_running);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{Text(98601)});
  EXPECT_EQ(ReadFile(MasterFile()), master);
  EXPECT_EQ(ReadFile(SiteFile("a.example")), site);
  // The page shows the policy as stored.
  EXPECT_TRUE(Active("site_privacy_always_ask_rbutton"));
  // Memory went back to the file, read in file order, which turns the
  // keys that share a bucket around; read once more, they are as the next
  // test expects them.
  WriteFile(MasterFile(), ReloadedMasterFile({"a.example"}));
  ASSERT_TRUE(context_->settings_manager->ReloadMasterIfChanged());
}

TEST_F(StoreStatesTest, ASiteThatCouldNotBeReadSaysSoInItsRows) {
  AddSite("a.example");
  // Registered by the player under a name longer than a folder's name can
  // be: its folder cannot be opened (as one a permission keeps closed, met
  // here as root too), so its settings cannot be read.
  const std::string unreadable(300, 'u');
  // (In the order a reload turns back into the order the panel writes.)
  WriteFile(MasterFile(), ReloadedMasterFile({"a.example", unreadable}));
  ASSERT_TRUE(context_->settings_manager->ReloadMasterIfChanged());
  ShowPage(kCameraAndMicPage);
  EXPECT_EQ(ShownTexts("site_privacy_list", "site_privacy_cam_and_mic_column"),
            (std::vector<std::string>{Text(11101), Text(98600)}));
  // A global change keeps it listed, and says it could not be reached.
  Click("site_privacy_always_deny_rbutton");
  EXPECT_EQ(Domains(), (std::vector<std::string>{"a.example", unreadable}));
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{Text(96204)});
  EXPECT_EQ(ShownTexts("site_privacy_list", "site_privacy_cam_and_mic_column"),
            (std::vector<std::string>{Text(11100), Text(98600)}));
}

TEST_F(StoreStatesTest, AGlobalChangeAKilledRunLeftIsFinishedAtTheNextStart) {
  const std::vector<std::string> sites = {"a.example", "b.example", "c.example"};
  for (const std::string& site : sites) AddSite(site);
  // What a run killed after the master's write leaves: the record, the
  // master saying Block, the sites still at Ask.
  SASM::SettingsManager* store = context_->settings_manager;
  const bool block = true;
  const PermissionSetting permission(SASM::keys::kAlways, SASM::keys::kAllow, "");
  const SASM::SettingDataItem global(SASM::keys::kDefaultAlways, SASM::kSettingsDataTypeBoolean,
                                     &block);
  ASSERT_TRUE(store->RecordGlobalChange(
      {global, permission.itemsFor(PermissionSetting::kSettingsPermissionBlock)}));
  ASSERT_TRUE(store->SetSetting(&global, global.mName, SASM::SettingsManager::MasterDomain()));
  gtk_widget_destroy(context_->main_dialog);
  context_->main_dialog = nullptr;
  ASSERT_TRUE(Start({"-p", "privacy"}));
  EXPECT_FALSE(PathExists(SystemDirectory() + "/panel.change"));
  for (const std::string& site : sites) {
    EXPECT_EQ(ReadFile(SiteFile(site)), SiteFileBytes(site, Site().Camera(1))) << site;
  }
  EXPECT_TRUE(Active("site_privacy_always_deny_rbutton"));
  EXPECT_TRUE(VisibleMessages().empty());
}

}  // namespace
