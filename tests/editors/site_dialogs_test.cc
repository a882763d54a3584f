// The per-site dialogs and the add-site dialog, driven through their
// widgets, with the settings files, the registry and the local storage
// checked afterwards.
#include "editors/site_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/refresh.h"
#include "settings/permission_setting.h"
#include "settings/setting_base.h"
#include "store/core/pointer_vector.h"
#include "store/core/setting_data_item.h"
#include "store/manager/settings_manager.h"
#include "tests/editors/editor_test.h"
#include "tests/support/temp_dir.h"

using namespace test_support;

namespace {

constexpr int kBlock = PermissionSetting::kSettingsPermissionBlock;
constexpr int kAsk = PermissionSetting::kSettingsPermissionAsk;
constexpr int kAllow = PermissionSetting::kSettingsPermissionAllow;

const char kMasterName[] = "___MASTER_DOMAIN";

// The widgets of one per-site dialog.
struct Kind {
  const char* name;
  int page;
  const char* open_button;
  const char* dialog;
  const char* tree_view;
  const char* list;
  int state_column;  // of the list
  const char* renderer;
  const char* add_button;
  const char* remove_button;
};

const Kind kStorage = {"storage",
                       0,
                       "site_storage_button",
                       "storage_by_site_dialog",
                       "site_storage_treeview",
                       "site_storage_list",
                       4,
                       "cellrenderer_storage_permission_settings_combo",
                       "add_site_storage_setting_button",
                       "remove_site_storage_setting_button"};
const Kind kCameraAndMic = {"camera and microphone",
                            1,
                            "site_privacy_button",
                            "cam_and_mic_by_site_dialog",
                            "site_privacy_treeview",
                            "site_privacy_list",
                            2,
                            "site_privacy_permission_settings_combo",
                            "add_site_privacy_setting_button",
                            "remove_site_privacy_setting_button"};
const Kind kPeerAssisted = {"peer-assisted networking",
                            2,
                            "site_p2p_button",
                            "p2p_by_site_dialog",
                            "site_p2p_treeview",
                            "site_p2p_list",
                            2,
                            "cellrenderer_p2p_permission_settings_combo",
                            "add_site_p2p_setting_button",
                            "remove_site_p2p_setting_button"};
const Kind* const kKinds[] = {&kStorage, &kCameraAndMic, &kPeerAssisted};

// What a site's file holds after its permission of `kind` became `state`,
// from the defaults.
SiteValues AfterChange(const Kind& kind, int state) {
  if (&kind == &kStorage) return Site().Limit(state == kBlock ? -1.0 : state == kAsk ? 0.0 : 100.0);
  if (&kind == &kCameraAndMic) return Site().Camera(state);
  return Site().PeerAssisted(state);
}

class SiteDialogsTest : public EditorTest {
 protected:
  // Shows the dialog as the user reaches it: its page, then its button.
  // The page is refreshed as a switch to it would, for the sites the test
  // put into the store directly.
  void Open(const Kind& kind) {
    ShowPage(kind.page);
    refresh_page(context_, kind.page);
    gtk_button_clicked(GTK_BUTTON(Widget(kind.open_button)));
    RunPendingEvents();
  }

  // Opens the add-site dialog from the kind's dialog, picks `state` and
  // types `domain`.
  void FillNewSite(const Kind& kind, int state, const std::string& domain) {
    Open(kind);
    gtk_button_clicked(GTK_BUTTON(Widget(kind.add_button)));
    RunPendingEvents();
    gtk_combo_box_set_active(GTK_COMBO_BOX(Widget("new_site_permission")), state - 1);
    TypeDomain(domain);
  }

  void ClickAdd() {
    gtk_button_clicked(GTK_BUTTON(Widget("new_site_add_button")));
    // What the handler left selected in the entry, read before the events:
    // another program on the display may take the primary selection, and
    // the entry then drops its own.
    selection_start_ = selection_end_ = -1;
    gtk_editable_get_selection_bounds(GTK_EDITABLE(Widget("new_site_entry")), &selection_start_,
                                      &selection_end_);
    RunPendingEvents();
  }

  std::string EntryText() { return gtk_entry_get_text(GTK_ENTRY(Widget("new_site_entry"))); }

  // The reason shown under the entry; empty while none is shown.
  std::string Reason() {
    GtkWidget* label = Widget("new_site_reason_label");
    return gtk_widget_get_visible(label) ? gtk_label_get_text(GTK_LABEL(label)) : "";
  }

  // The dialog stays open with the whole text selected, and says why.
  void ExpectKeptOpenWith(const std::string& text, int32_t reason_id) {
    EXPECT_TRUE(Visible("new_site_dialog"));
    EXPECT_EQ(EntryText(), text);
    EXPECT_EQ(selection_start_, 0);
    EXPECT_EQ(selection_end_, static_cast<gint>(g_utf8_strlen(text.c_str(), -1)));
    EXPECT_EQ(Reason(), Text(reason_id));
    EXPECT_FALSE(Text(reason_id).empty());
    EXPECT_EQ(VisibleMessages().size(), 0u) << "the dialog itself tells why";
  }

  // The entry's selection right after the last ClickAdd.
  gint selection_start_ = -1;
  gint selection_end_ = -1;
};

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
      const std::vector<std::string> used = TextColumn("site_storage_list", 1);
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
    gtk_button_clicked(GTK_BUTTON(Widget(kind->remove_button)));
    RunPendingEvents();
    for (int row : {0, 2, 3}) {
      EXPECT_FALSE(PathExists(SiteDirectory(sites[row]))) << sites[row];
      EXPECT_FALSE(PathExists(StorageOf(sites[row]))) << sites[row];
    }
    EXPECT_EQ(VersionOf(SiteFile(sites[1])), kept);
    EXPECT_TRUE(PathExists(StorageOf(sites[4])));
    EXPECT_EQ(ReadFile(MasterFile()), MasterFileBytes(Master().Sites({sites[1], sites[4]})));
    EXPECT_EQ(TextColumn(kind->list, 0), (std::vector<std::string>{sites[1], sites[4]}));
    EXPECT_FALSE(Sensitive(kind->remove_button));
  }
}

TEST_F(SiteDialogsTest, AddSiteDialogIsSetUpForTheKindThatOpensIt) {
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
    SettingBase("defaultklimit", SASM::SettingsManager::MasterDomain())
        .setDoubleValue(c.default_klimit);
    SettingBase("defaultalways", SASM::SettingsManager::MasterDomain())
        .setBoolValue(c.default_always, "defaultalways");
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

TEST_F(SiteDialogsTest, AddingANewSiteRegistersItWithTheChosenPermission) {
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
    EXPECT_EQ(TextColumn(c.kind->list, 0), registered);
    EXPECT_EQ(NumberColumn(c.kind->list, c.kind->state_column).back(), c.state);
  }
}

TEST_F(SiteDialogsTest, AddingAListedSiteChangesOnlyThatPermission) {
  AddSite("listed.example");
  PermissionSetting("always", "allow", "listed.example")
      .setState(PermissionSetting::kSettingsPermissionAllow);
  const FileVersion master = VersionOf(MasterFile());
  FillNewSite(kStorage, kBlock, "listed.example");
  ClickAdd();
  EXPECT_EQ(VersionOf(MasterFile()), master);
  EXPECT_EQ(ReadFile(SiteFile("listed.example")),
            SiteFileBytes("listed.example", Site().Limit(-1.0).Camera(kAllow)));
  EXPECT_EQ(Domains(), std::vector<std::string>{"listed.example"});
  EXPECT_EQ(TextColumn("site_storage_list", 0), std::vector<std::string>{"listed.example"});

  // The same permission again: the site keeps its bytes.
  FillNewSite(kStorage, kBlock, "listed.example");
  ClickAdd();
  EXPECT_EQ(VersionOf(MasterFile()), master);
  EXPECT_EQ(ReadFile(SiteFile("listed.example")),
            SiteFileBytes("listed.example", Site().Limit(-1.0).Camera(kAllow)));
}

TEST_F(SiteDialogsTest, DomainsAreStoredAsTyped) {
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
    EXPECT_EQ(TextColumn("site_privacy_list", 0).back(), text);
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
    EXPECT_EQ(TextColumn("site_privacy_list", 0).size(), registered.size());
    ExpectKeptOpenWith(huge, 95004);
    gtk_widget_hide(Widget("new_site_dialog"));
  }
  EXPECT_EQ(VersionOf(MasterFile()), master);
  EXPECT_TRUE(watch.Events().empty()) << testing::PrintToString(watch.Events());
}

// A text that cannot name a site directory is refused before anything is
// written; the dialog stays open with the text and the reason, for the
// user to correct it.
TEST_F(SiteDialogsTest, TextsThatCannotNameASiteAreRefusedWithTheReason) {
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
    const SASM::SettingDataItem registry("domains", SASM::kSettingsDataTypeArray, &domains);
    ASSERT_TRUE(context_->settings_manager->SetSetting(&registry, "domains",
                                                       SASM::SettingsManager::MasterDomain()));
  }
  const std::vector<std::string> both = {"real.example", kMasterName};
  Open(kStorage);
  ASSERT_EQ(TextColumn("site_storage_list", 0), both);

  SelectRows("site_storage_treeview", {0, 1});
  ChooseInCell("cellrenderer_storage_permission_settings_combo", 0, 0);
  EXPECT_EQ(ReadFile(MasterFile()), MasterFileBytes(Master().Sites(both)));
  EXPECT_EQ(ReadFile(SiteFile("real.example")), SiteFileBytes("real.example", Site().Limit(-1.0)));

  SelectRows("site_storage_treeview", {0, 1});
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
