// The add-site dialog, opened from each per-site dialog and driven through
// its widgets, with the settings files and the registry checked afterwards.
#include "editors/add_site_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/refresh.h"
#include "settings/permission_setting.h"
#include "settings/setting_base.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"
#include "tests/editors/site_dialogs_fixture.h"
#include "tests/support/temp_dir.h"

using namespace test_support;

namespace {

class AddSiteDialogTest : public SiteDialogsTest {};

TEST_F(AddSiteDialogTest, AddSiteDialogIsSetUpForTheKindThatOpensIt) {
  struct Case {
    const Kind* kind;
    double default_klimit;
    bool default_always;
    int preselected;
    int32_t title_id;
    int32_t label_id;
  };
  const Case cases[] = {
      {&kStorage, 0.0, false, kAsk, 21107, 21108},
      {&kStorage, -1.0, false, kBlock, 21107, 21108},
      {&kStorage, 100.0, true, kAllow, 21107, 21108},
      {&kCameraAndMic, 100.0, true, kBlock, 31006, 31007},
      {&kCameraAndMic, -1.0, false, kAsk, 31006, 31007},
      {&kPeerAssisted, -1.0, true, kAllow, 41200, 41201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind->name);
    SettingBase(SASM::keys::kDefaultLimit, SASM::SettingsManager::MasterDomain())
        .setDoubleValue(c.default_klimit);
    SettingBase(SASM::keys::kDefaultAlways, SASM::SettingsManager::MasterDomain())
        .setBoolValue(c.default_always, SASM::keys::kDefaultAlways);
    Open(*c.kind);
    // What the last opening left behind.
    gtk_entry_set_text(GTK_ENTRY(Widget("new_site_entry")), "left.example");
    gtk_button_clicked(GTK_BUTTON(Widget(c.kind->add_button)));
    RunPendingEvents();

    GtkWindow* dialog = GTK_WINDOW(Widget("new_site_dialog"));
    EXPECT_TRUE(Visible("new_site_dialog"));
    EXPECT_EQ(gtk_window_get_transient_for(dialog), GTK_WINDOW(Widget(c.kind->dialog)));
    EXPECT_EQ(gtk_window_get_title(dialog), Text(c.title_id));
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(Widget("new_site_permission_label"))), Text(c.label_id));
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(Widget("new_site_permission"))),
              c.preselected - 1);
    EXPECT_EQ(get_combo_permission_enum(context_, "new_site_permission"), c.preselected);
    EXPECT_EQ(EntryText(), "");
    EXPECT_EQ(gtk_window_get_focus(dialog), Widget("new_site_entry"));
    EXPECT_FALSE(Sensitive("new_site_add_button"));

    TypeDomain("x");
    EXPECT_TRUE(Sensitive("new_site_add_button"));
    TypeDomain("");
    EXPECT_FALSE(Sensitive("new_site_add_button"));
    gtk_button_clicked(GTK_BUTTON(Widget("new_site_cancel_button")));
    EXPECT_FALSE(Visible("new_site_dialog"));
  }
}

TEST_F(AddSiteDialogTest, AddingANewSiteRegistersItWithTheChosenPermission) {
  struct Case {
    const Kind* kind;
    int state;
  };
  const Case cases[] = {{&kStorage, kBlock}, {&kCameraAndMic, kAllow}, {&kPeerAssisted, kBlock}};
  std::vector<std::string> registered;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind->name);
    const std::string domain = std::string("new-") + std::to_string(c.kind->page) + ".example";
    FillNewSite(*c.kind, c.state, domain);
    ClickAdd();
    registered.push_back(domain);
    EXPECT_FALSE(Visible("new_site_dialog"));
    EXPECT_EQ(ReadFile(SiteFile(domain)), SiteFileBytes(domain, AfterChange(*c.kind, c.state)));
    EXPECT_EQ(ReadFile(MasterFile()), MasterFileBytes(Master().Sites(registered)));
    EXPECT_EQ(TextColumn(c.kind->list, kSiteDomain), registered);
    EXPECT_EQ(NumberColumn(c.kind->list, c.kind->state_column).back(), c.state);
  }
}

TEST_F(AddSiteDialogTest, AddingAListedSiteChangesOnlyThatPermission) {
  AddSite("listed.example");
  PermissionSetting(SASM::keys::kAlways, SASM::keys::kAllow, "listed.example")
      .setState(PermissionSetting::kSettingsPermissionAllow);
  const FileVersion master = VersionOf(MasterFile());
  FillNewSite(kStorage, kBlock, "listed.example");
  ClickAdd();
  EXPECT_EQ(VersionOf(MasterFile()), master);
  EXPECT_EQ(ReadFile(SiteFile("listed.example")),
            SiteFileBytes("listed.example", Site().Limit(-1.0).Camera(kAllow)));
  EXPECT_EQ(Domains(), std::vector<std::string>{"listed.example"});
  EXPECT_EQ(TextColumn("site_storage_list", kStorageDomain),
            std::vector<std::string>{"listed.example"});

  // The same permission again: the site keeps its bytes.
  FillNewSite(kStorage, kBlock, "listed.example");
  ClickAdd();
  EXPECT_EQ(VersionOf(MasterFile()), master);
  EXPECT_EQ(ReadFile(SiteFile("listed.example")),
            SiteFileBytes("listed.example", Site().Limit(-1.0).Camera(kAllow)));
}

TEST_F(AddSiteDialogTest, DomainsAreStoredAsTyped) {
  const std::string texts[] = {
      " spaced  name ",
      "UPPER.Example.COM",
      "b\xC3\xBC"
      "cher.example",                      // UTF-8
      "\xE6\x97\xA5\xE6\x9C\xAC.example",  // UTF-8, three bytes a character
      std::string(254, 'a'),               // the longest name a directory can take with "#"
      "x\\y:*?\"<>|.example",
  };
  std::vector<std::string> registered;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    FillNewSite(kCameraAndMic, kBlock, text);
    ASSERT_EQ(EntryText(), text);
    ClickAdd();
    registered.push_back(text);
    EXPECT_EQ(Domains(), registered);
    EXPECT_EQ(ReadFile(SiteFile(text)), SiteFileBytes(text, Site().Camera(kBlock)));
    EXPECT_EQ(TextColumn("site_privacy_list", kPermissionDomain).back(), text);
  }
  EXPECT_EQ(ReadFile(MasterFile()), MasterFileBytes(Master().Sites(registered)));

  // A name too long for a folder: the store fails the registration,
  // nothing reaches the disk, and the dialog says so instead of closing.
  const FileVersion master = VersionOf(MasterFile());
  WriteWatch watch({SystemDirectory()});
  for (size_t length : {300, 5000}) {
    SCOPED_TRACE(length);
    const std::string huge(length, 'h');
    FillNewSite(kCameraAndMic, kBlock, huge);
    ASSERT_EQ(EntryText(), huge);
    testing::internal::CaptureStderr();
    ClickAdd();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Domains(), registered);
    EXPECT_EQ(TextColumn("site_privacy_list", kPermissionDomain).size(), registered.size());
    ExpectKeptOpenWith(huge, 95004);
    gtk_widget_hide(Widget("new_site_dialog"));
  }
  EXPECT_EQ(VersionOf(MasterFile()), master);
  EXPECT_TRUE(watch.Events().empty()) << testing::PrintToString(watch.Events());
}

// A text that cannot name a site directory is refused before anything is
// written; the dialog stays open with the text and the reason, for the
// user to correct it.
TEST_F(AddSiteDialogTest, TextsThatCannotNameASiteAreRefusedWithTheReason) {
  AddSite("existing.example", true);
  const struct {
    std::string text;
    int32_t reason_id;
  } refused[] = {
      {"", 95000},
      {"   ", 95000},
      {"\xC2\xA0", 95000},  // a no-break space
      {"\t", 95001},
      {"tab\tbetween.example", 95001},
      {"line\nbreak.example", 95001},
      {"delete\x7F.example", 95001},
      {"c1\xC2\x85.example", 95001},  // a control character outside ASCII
      {"/", 95002},
      {"a/b", 95002},
      {"../x", 95002},
      {"/etc", 95002},
      {".", 95003},
      {"..", 95003},
      {kMasterName, 95003},
  };
  for (const Kind* kind : kKinds) {
    for (const auto& c : refused) {
      SCOPED_TRACE(std::string(kind->name) + ": \"" + c.text + "\"");
      FillNewSite(*kind, kBlock, c.text);
      EXPECT_EQ(Reason(), "") << "a reason before any was given";
      const FileVersion master = VersionOf(MasterFile());
      WriteWatch watch({SystemDirectory(), SiteDirectory("existing.example"),
                        PanelLocalStorageRoot(), StorageOf("existing.example")});
      ClickAdd();
      EXPECT_TRUE(watch.Events().empty()) << testing::PrintToString(watch.Events());
      EXPECT_EQ(VersionOf(MasterFile()), master);
      EXPECT_EQ(Domains(), std::vector<std::string>{"existing.example"});
      ExpectKeptOpenWith(c.text, c.reason_id);
      EXPECT_EQ(site_domain_refusal(c.text.c_str()), c.reason_id);
      gtk_widget_hide(Widget("new_site_dialog"));
    }
  }
  EXPECT_EQ(ReadFile(MasterFile()), MasterFileBytes(Master().Sites({"existing.example"})));

  // Correcting the text takes the reason away; so does opening the dialog
  // again.
  FillNewSite(kStorage, kBlock, "/");
  ClickAdd();
  ASSERT_NE(Reason(), "");
  TypeDomain("fixed.example");
  EXPECT_EQ(Reason(), "");
  TypeDomain("/");
  ClickAdd();
  ASSERT_NE(Reason(), "");
  gtk_button_clicked(GTK_BUTTON(Widget("new_site_cancel_button")));
  gtk_button_clicked(GTK_BUTTON(Widget(kStorage.add_button)));
  RunPendingEvents();
  EXPECT_EQ(Reason(), "");
}

}  // namespace
