// The global policy radio buttons, driven as a click reaches them, with
// the settings files and the local storage checked afterwards.
#include "editors/global_defaults.h"
#include "app/message_bar.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/refresh.h"
#include "editors/removal_undo.h"
#include "editors/undo_bar.h"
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

  // The message of the page's undo bar; empty while it is hidden.
  std::string BarText(const char* page_id) {
    GtkWidget* bar = reset_undo_bar(context_, page_id);
    if (bar == nullptr || !gtk_widget_get_visible(bar)) return "";
    const std::string text = gtk_label_get_text(GTK_LABEL(message_bar_label(bar)));
    // A screen reader reads the same message.
    AtkObject* accessible = gtk_widget_get_accessible(bar);
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_INFO_BAR);
    EXPECT_EQ(atk_object_get_name(accessible), text);
    return text;
  }
  // What the bar says for `count` sites, in English.
  std::string ResetText(int count) {
    std::string text = Text(count == 1 ? 97402 : 97403);
    text.replace(text.find("{n}"), 3, std::to_string(count));
    return text;
  }
  // The main window's bar of a removal (a block of all local storage).
  std::string RemovalBarText() {
    GtkWidget* bar = removal_undo_bar(context_->main_dialog);
    if (bar == nullptr || !gtk_widget_get_visible(bar)) return "";
    return gtk_label_get_text(GTK_LABEL(message_bar_label(bar)));
  }
  void ClickRemovalUndo() {
    gtk_button_clicked(GTK_BUTTON(message_bar_button(removal_undo_bar(context_->main_dialog))));
    RunPendingEvents();
  }
  void ClickUndo(const char* page_id) {
    gtk_button_clicked(GTK_BUTTON(message_bar_button(reset_undo_bar(context_, page_id))));
    RunPendingEvents();
  }
  // The bytes of the master file and of every site's file.
  std::map<std::string, Bytes> Files(const std::vector<std::string>& sites) {
    std::map<std::string, Bytes> files = {{MasterFile(), ReadFile(MasterFile())}};
    for (const std::string& site : sites) files[SiteFile(site)] = ReadFile(SiteFile(site));
    return files;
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
  EXPECT_EQ(ShownTexts("site_storage_list", "site_storage_permission_column"),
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
  EXPECT_EQ(ShownTexts("site_storage_list", "site_storage_used_column"),
            (std::vector<std::string>{"none", "none"}));
}

// A change of limits alone keeps the sizes the list shows; a block, which
// deletes the storage, shows the sizes anew.
TEST_F(GlobalDefaultsTest, TheStorageListKeepsItsSizesThroughALimitChange) {
  AddSite("a.example", true);
  AddSite("b.example");
  refresh_page(context_, kStoragePage);
  const std::vector<std::string> before =
      ShownTexts("site_storage_list", "site_storage_used_column");
  ASSERT_EQ(before.size(), 2u);
  ASSERT_NE(before[0], "none");
  Click("storage_prompt_radiobutton");
  EXPECT_EQ(ShownTexts("site_storage_list", "site_storage_used_column"), before);
  Click("storage_allow_radiobutton");
  EXPECT_EQ(ShownTexts("site_storage_list", "site_storage_used_column"), before);
  AnswerDialog("deny_all_storage_prompt_dialog", GTK_RESPONSE_OK);
  Click("storage_block_radiobutton");
  EXPECT_EQ(ShownTexts("site_storage_list", "site_storage_used_column"),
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

// A global choice that reset sites' own values offers to undo it: the bar
// counts the sites whose value changed, and Undo gives every file back its
// bytes from before, the global value included. A block of all local
// storage tells of the data it took, and its undo gives the data back too.
TEST_F(GlobalDefaultsTest, AResetOfTheSitesOwnSettingsCanBeUndone) {
  const struct {
    const char* name;
    int page;
    const char* page_id;
    const char* radio_button_id;
    bool confirm;
    const char* restored_button_id;
    int changed;
  } cases[] = {
      // Limits: unlimited, 5000 KB, Ask, Block, and 100 KB as Allow writes.
      {"storage ask", kStoragePage, "storage_vbox", "storage_prompt_radiobutton", false,
       "storage_allow_radiobutton", 4},
      {"storage block", kStoragePage, "storage_vbox", "storage_block_radiobutton", true,
       "storage_allow_radiobutton", 4},
      // Camera: Allow, Block, Ask; blocking changes the four not blocked.
      {"camera block", kCameraAndMicPage, "privacy_vbox", "site_privacy_always_deny_rbutton", false,
       "site_privacy_always_ask_rbutton", 4},
  };
  const std::vector<std::string> sites = {"a.example", "b.example", "c.example", "d.example",
                                          "e.example"};
  const double limits[] = {-2.0, 5000.0, 0.0, -1.0, 100.0};
  using State = PermissionSetting::_SettingsPermissionState;
  const State cameras[] = {
      PermissionSetting::kSettingsPermissionAllow, PermissionSetting::kSettingsPermissionBlock,
      PermissionSetting::kSettingsPermissionAsk, PermissionSetting::kSettingsPermissionAsk,
      PermissionSetting::kSettingsPermissionAsk};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < sites.size(); ++i) {
      if (Domains().size() < sites.size()) AddSite(sites[i], true);
      SettingBase(SASM::keys::kLimit, sites[i].c_str()).setDoubleValue(limits[i]);
      PermissionSetting(SASM::keys::kAlways, SASM::keys::kAllow, sites[i].c_str())
          .setState(cameras[i]);
    }
    ShowPage(c.page);
    refresh_page(context_, c.page);
    const std::map<std::string, Bytes> before = Files(sites);
    const Bytes data = ReadFile(StorageOf("a.example") + "/settings.sol");
    if (c.confirm) AnswerDialog("deny_all_storage_prompt_dialog", GTK_RESPONSE_OK);
    Click(c.radio_button_id);
    EXPECT_NE(Files(sites), before);
    if (c.confirm) {
      EXPECT_FALSE(PathExists(StorageOf("a.example")));
      EXPECT_EQ(RemovalBarText().rfind("Local storage is blocked for every site; ", 0), 0u)
          << RemovalBarText();
      EXPECT_EQ(BarText(c.page_id), "");
      ClickRemovalUndo();
      EXPECT_EQ(RemovalBarText(), "");
      EXPECT_EQ(ReadFile(StorageOf("a.example") + "/settings.sol"), data);
    } else {
      EXPECT_EQ(BarText(c.page_id), ResetText(c.changed));
      ClickUndo(c.page_id);
    }
    EXPECT_EQ(BarText(c.page_id), "");
    EXPECT_EQ(Files(sites), before);
    EXPECT_TRUE(Active(c.restored_button_id));
    EXPECT_EQ(Domains(), sites);
  }
}

// The bar counts only sites whose own value changed, and goes with the
// next change only: a switch of pages, a per-site dialog opened and
// closed, or a cancelled Block leave it; each choice's undo reaches back to
// just before that choice.
TEST_F(GlobalDefaultsTest, TheUndoBarLastsUntilTheNextChange) {
  std::vector<std::string> sites;
  for (int i = 0; i < 37; ++i) sites.push_back("site-" + std::to_string(i) + ".example");
  for (const std::string& site : sites) AddSite(site);
  PermissionSetting(SASM::keys::kAlways, SASM::keys::kAllow, "site-3.example")
      .setState(PermissionSetting::kSettingsPermissionAllow);
  ShowPage(kCameraAndMicPage);

  Click("site_privacy_always_deny_rbutton");
  EXPECT_EQ(BarText("privacy_vbox"), ResetText(37));
  const std::map<std::string, Bytes> blocked = Files(sites);
  // Ask resets every site again; the bar now tells of that change only.
  Click("site_privacy_always_ask_rbutton");
  EXPECT_EQ(BarText("privacy_vbox"), ResetText(37));
  ClickUndo("privacy_vbox");
  EXPECT_EQ(Files(sites), blocked);
  EXPECT_TRUE(Active("site_privacy_always_deny_rbutton"));

  // A site at Ask already is not counted.
  PermissionSetting(SASM::keys::kAlways, SASM::keys::kAllow, "site-5.example")
      .setState(PermissionSetting::kSettingsPermissionAsk);
  Click("site_privacy_always_ask_rbutton");
  EXPECT_EQ(BarText("privacy_vbox"), ResetText(36));

  // Neither a switch of pages nor a per-site dialog takes the bar away,
  // nor a Block that was cancelled; the next global choice does.
  ShowPage(kStoragePage);
  ShowPage(kCameraAndMicPage);
  EXPECT_EQ(BarText("privacy_vbox"), ResetText(36));
  ShowPage(kStoragePage);
  Click("storage_prompt_radiobutton");
  EXPECT_EQ(BarText("privacy_vbox"), "");
  EXPECT_EQ(BarText("storage_vbox"), ResetText(37));
  gtk_button_clicked(GTK_BUTTON(Widget("site_storage_button")));
  RunPendingEvents();
  gtk_widget_hide(Widget("storage_by_site_dialog"));
  EXPECT_EQ(BarText("storage_vbox"), ResetText(37));
  AnswerDialog("deny_all_storage_prompt_dialog", GTK_RESPONSE_CANCEL);
  Click("storage_block_radiobutton");
  EXPECT_EQ(BarText("storage_vbox"), ResetText(37));
  EXPECT_TRUE(Active("storage_prompt_radiobutton"));

  // A choice that changed no site's own value shows no bar.
  SettingBase(SASM::keys::kDefaultLimit, SASM::SettingsManager::MasterDomain())
      .setDoubleValue(-1.0);
  refresh_page(context_, kStoragePage);
  Click("storage_prompt_radiobutton");
  EXPECT_EQ(ReadFile(MasterFile()), MasterFileBytes(Master().Limit(0.0).Sites(sites)));
  EXPECT_EQ(BarText("storage_vbox"), "");
}

}  // namespace
