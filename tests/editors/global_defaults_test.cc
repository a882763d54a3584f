// The global policy radio buttons, driven as a click reaches them, with
// the settings files and the local storage checked afterwards.
#include "editors/global_defaults.h"

#include <gtest/gtest.h>

#include "app/refresh.h"
#include "settings/permission_setting.h"
#include "settings/setting_base.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"
#include "tests/editors/editor_test.h"
#include "tests/editors/modal_answer.h"
#include "tests/support/temp_dir.h"

using namespace test_support;

namespace {

constexpr int kStoragePage = 0;
constexpr int kCameraAndMicPage = 1;
constexpr int kPeerAssistedPage = 2;

class GlobalDefaultsTest : public EditorTest {
 protected:
  void Click(const char* radio_button_id) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Widget(radio_button_id)), TRUE);
    RunPendingEvents();
  }
};

TEST_F(GlobalDefaultsTest, AskAfterAllowWritesEachFileOnce) {
  AddSite("one.example");
  AddSite("two.example");
  ShowPage(kStoragePage);
  ASSERT_TRUE(Active("storage_allow_radiobutton"));
  WriteWatch watch({SystemDirectory(), SiteDirectory("one.example"), SiteDirectory("two.example")});

  Click("storage_prompt_radiobutton");
  // The Allow handler saw its button go off and wrote nothing.
  EXPECT_EQ(watch.Writes(SystemDirectory()), 1);
  EXPECT_EQ(watch.Writes(SiteDirectory("one.example")), 1);
  EXPECT_EQ(watch.Writes(SiteDirectory("two.example")), 1);
  EXPECT_EQ(ReadFile(MasterFile()),
            MasterFileBytes(Master().Limit(0.0).Sites({"one.example", "two.example"})));
  for (const char* site : {"one.example", "two.example"}) {
    EXPECT_EQ(ReadFile(SiteFile(site)), SiteFileBytes(site, Site().Limit(0.0))) << site;
  }
  EXPECT_TRUE(Active("storage_prompt_radiobutton"));
  EXPECT_EQ(TextColumn("site_storage_list", kStorageLabel),
            (std::vector<std::string>{"Ask me", "Ask me"}));

  Click("storage_allow_radiobutton");
  EXPECT_EQ(ReadFile(MasterFile()),
            MasterFileBytes(Master().Sites({"one.example", "two.example"})));
  EXPECT_EQ(ReadFile(SiteFile("one.example")), SiteFileBytes("one.example", Site()));
}

// Any answer but OK: nothing on disk changes and the stored policy's button
// is on again.
TEST_F(GlobalDefaultsTest, BlockNotConfirmedWritesNothing) {
  struct Case {
    const char* name;
    int response;
    bool close_window;
    guint key;  // non-zero: pressed instead of a response
  };
  const Case cases[] = {
      {"Cancel", GTK_RESPONSE_CANCEL, false, 0},
      {"close box", GTK_RESPONSE_DELETE_EVENT, true, 0},
      // Cancel is the default and has the focus: Enter at once cancels.
      {"Enter", 0, false, GDK_Return},
      {"Escape", 0, false, GDK_Escape},
  };
  AddSite("kept.example", true);
  ShowPage(kStoragePage);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileVersion master = VersionOf(MasterFile());
    const FileVersion site = VersionOf(SiteFile("kept.example"));
    WriteWatch watch({SystemDirectory(), SiteDirectory("kept.example"), PanelLocalStorageRoot(),
                      StorageOf("kept.example")});

    if (c.key != 0) {
      AnswerDialogWithKey("deny_all_storage_prompt_dialog", c.key);
    } else {
      AnswerDialog("deny_all_storage_prompt_dialog", c.response, c.close_window);
    }
    Click("storage_block_radiobutton");
    EXPECT_TRUE(DialogAnswered());
    EXPECT_EQ(FocusWhenShown(), Widget("deny_all_storage_button1"));
    EXPECT_EQ(DefaultWhenShown(), Widget("deny_all_storage_button1"));
    EXPECT_FALSE(Visible("deny_all_storage_prompt_dialog"));
    EXPECT_TRUE(watch.Events().empty()) << testing::PrintToString(watch.Events());
    EXPECT_EQ(VersionOf(MasterFile()), master);
    EXPECT_EQ(VersionOf(SiteFile("kept.example")), site);
    EXPECT_TRUE(PathExists(StorageOf("kept.example") + "/settings.sol"));
    EXPECT_TRUE(Active("storage_allow_radiobutton"));
    EXPECT_FALSE(Active("storage_block_radiobutton"));
  }
}

TEST_F(GlobalDefaultsTest, ConfirmedBlockDeletesEverySitesStorageAndKeepsTheSites) {
  AddSite("a.example", true);
  AddSite("b.example", true);
  ShowPage(kStoragePage);

  AnswerDialog("deny_all_storage_prompt_dialog", GTK_RESPONSE_OK);
  Click("storage_block_radiobutton");
  EXPECT_TRUE(DialogAnswered());
  EXPECT_EQ(ReadFile(MasterFile()),
            MasterFileBytes(Master().Limit(-1.0).Sites({"a.example", "b.example"})));
  for (const char* site : {"a.example", "b.example"}) {
    EXPECT_EQ(ReadFile(SiteFile(site)), SiteFileBytes(site, Site().Limit(-1.0))) << site;
    EXPECT_FALSE(PathExists(StorageOf(site))) << site;
  }
  EXPECT_TRUE(Active("storage_block_radiobutton"));
  EXPECT_EQ(TextColumn("site_storage_list", kStorageDomain),
            (std::vector<std::string>{"a.example", "b.example"}));
  EXPECT_EQ(TextColumn("site_storage_list", kStorageUsedText),
            (std::vector<std::string>{"none", "none"}));
}

TEST_F(GlobalDefaultsTest, CameraAndMicChoiceResetsEverySite) {
  AddSite("allowed.example");
  AddSite("asked.example");
  PermissionSetting(SASM::keys::kAlways, SASM::keys::kAllow, "allowed.example")
      .setState(PermissionSetting::kSettingsPermissionAllow);
  ShowPage(kCameraAndMicPage);

  Click("site_privacy_always_deny_rbutton");
  const std::vector<std::string> both = {"allowed.example", "asked.example"};
  EXPECT_EQ(ReadFile(MasterFile()), MasterFileBytes(Master().Always(true).Sites(both)));
  for (const std::string& site : both) {
    EXPECT_EQ(ReadFile(SiteFile(site)),
              SiteFileBytes(site, Site().Camera(PermissionSetting::kSettingsPermissionBlock)))
        << site;
  }
  EXPECT_EQ(NumberColumn("site_privacy_list", kPermissionState), (std::vector<long long>{1, 1}));

  // Ask resets to Ask, not back to the Allow the site had.
  Click("site_privacy_always_ask_rbutton");
  EXPECT_EQ(ReadFile(MasterFile()), MasterFileBytes(Master().Sites(both)));
  for (const std::string& site : both) {
    EXPECT_EQ(ReadFile(SiteFile(site)), SiteFileBytes(site, Site())) << site;
  }
  EXPECT_EQ(NumberColumn("site_privacy_list", kPermissionState), (std::vector<long long>{2, 2}));
  EXPECT_TRUE(Active("site_privacy_always_ask_rbutton"));
}

TEST_F(GlobalDefaultsTest, PeerAssistedBlockLeavesTheSitesOwnSettings) {
  AddSite("p2p.example");
  PermissionSetting(SASM::keys::kPeerAlways, SASM::keys::kPeerAllow, "p2p.example")
      .setState(PermissionSetting::kSettingsPermissionAllow);
  const FileVersion site = VersionOf(SiteFile("p2p.example"));
  ShowPage(kPeerAssistedPage);
  WriteWatch watch({SiteDirectory("p2p.example")});

  Click("site_p2p_always_deny_rbutton");
  EXPECT_EQ(ReadFile(MasterFile()),
            MasterFileBytes(Master().NoUplink(true).Sites({"p2p.example"})));
  EXPECT_EQ(NumberColumn("site_p2p_list", kPermissionState), std::vector<long long>{1});
  EXPECT_FALSE(Sensitive("site_p2p_treeview"));

  Click("site_p2p_always_ask_rbutton");
  EXPECT_EQ(ReadFile(MasterFile()), MasterFileBytes(Master().Sites({"p2p.example"})));
  EXPECT_EQ(NumberColumn("site_p2p_list", kPermissionState), std::vector<long long>{3});
  EXPECT_TRUE(watch.Events().empty()) << testing::PrintToString(watch.Events());
  EXPECT_EQ(VersionOf(SiteFile("p2p.example")), site);
}

TEST_F(GlobalDefaultsTest, WithoutSitesOnlyTheMasterFileIsWritten) {
  struct Case {
    int page;
    const char* radio_button_id;
  };
  const Case cases[] = {
      {kStoragePage, "storage_prompt_radiobutton"},
      {kCameraAndMicPage, "site_privacy_always_deny_rbutton"},
      {kPeerAssistedPage, "site_p2p_always_deny_rbutton"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio_button_id);
    ShowPage(c.page);
    WriteWatch watch({SystemDirectory()});
    Click(c.radio_button_id);
    EXPECT_EQ(watch.Writes(SystemDirectory()), 1);
    // Nothing but the master file's replacement.
    for (const std::string& event : watch.Events()) {
      EXPECT_NE(event.find(SystemDirectory() + "/settings.sol"), std::string::npos) << event;
    }
  }
  EXPECT_EQ(ReadFile(MasterFile()),
            MasterFileBytes(Master().NoUplink(true).Always(true).Limit(0.0)));
}

// The refresh sets the buttons to what the store holds; the toggles it
// raises are not the user's and write nothing.
TEST_F(GlobalDefaultsTest, RefreshingTheButtonsWritesNothing) {
  AddSite("quiet.example");
  SettingBase(SASM::keys::kDefaultLimit, SASM::SettingsManager::MasterDomain()).setDoubleValue(0.0);
  SettingBase(SASM::keys::kDefaultAlways, SASM::SettingsManager::MasterDomain())
      .setBoolValue(true, SASM::keys::kDefaultAlways);
  context_->disallow_p2p_uplink->setBoolValue(true, SASM::keys::kDisallowPeerUplink);
  WriteWatch watch({SystemDirectory(), SiteDirectory("quiet.example")});
  for (int page : {kStoragePage, kCameraAndMicPage, kPeerAssistedPage})
    refresh_page(context_, page);
  EXPECT_TRUE(Active("storage_prompt_radiobutton"));
  EXPECT_TRUE(Active("site_privacy_always_deny_rbutton"));
  EXPECT_TRUE(Active("site_p2p_always_deny_rbutton"));
  EXPECT_TRUE(watch.Events().empty()) << testing::PrintToString(watch.Events());
}

}  // namespace
