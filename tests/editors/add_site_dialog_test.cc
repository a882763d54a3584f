// The add-site dialog, opened from each per-site dialog and driven through
// its widgets, with the settings files and the registry checked afterwards.
#include "editors/add_site_dialog.h"
#include "app/message_bar.h"
#include "editors/removal_undo.h"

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

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

class AddSiteDialogTest : public SiteDialogsTest {
 protected:
  // The reason as the dialog shows it, with the limit it names.
  std::string ReasonText(int32_t reason_id) {
    std::string text = Text(reason_id);
    const size_t at = text.find("{limit}");
    if (at != std::string::npos) text.replace(at, 7, "254");
    return text;
  }
  // As ExpectKeptOpenWith, for any reason.
  void ExpectRefused(const std::string& text, int32_t reason_id) {
    EXPECT_TRUE(Visible("new_site_dialog"));
    EXPECT_EQ(EntryText(), text);
    EXPECT_EQ(selection_start_, 0);
    EXPECT_EQ(selection_end_, static_cast<gint>(g_utf8_strlen(text.c_str(), -1)));
    EXPECT_EQ(Reason(), ReasonText(reason_id));
    EXPECT_EQ(Reason().find('{'), std::string::npos);
    EXPECT_EQ(VisibleMessages().size(), 0u) << "the dialog itself tells why";
  }
};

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

// The domains of the selected rows of a tree view.
std::vector<std::string> SelectedDomains(GtkWidget* view) {
  std::vector<std::string> names;
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
  GtkTreeModel* model = nullptr;
  GList* rows = gtk_tree_selection_get_selected_rows(selection, &model);
  for (GList* row = rows; row != nullptr; row = row->next) {
    GtkTreeIter iterator;
    gtk_tree_model_get_iter(model, &iterator, static_cast<GtkTreePath*>(row->data));
    gchar* text = nullptr;
    gtk_tree_model_get(model, &iterator, kSiteDomain, &text, -1);
    names.push_back(text != nullptr ? text : "");
    g_free(text);
  }
  g_list_free_full(rows, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  return names;
}

// Adding a listed site says so and selects its row; a Block chosen there
// takes the site's data with an undo, as any block does.
TEST_F(AddSiteDialogTest, AddingAListedSiteSaysSoAndItsBlockCanBeUndone) {
  AddSite("listed.example", true);
  AddSite("other.example");
  const Bytes file = ReadFile(SiteFile("listed.example"));
  const Bytes data = ReadFile(StorageOf("listed.example") + "/settings.sol");
  const auto bar_text = [this] {
    GtkWidget* bar = removal_undo_bar(Widget(kStorage.dialog));
    return bar != nullptr && gtk_widget_get_visible(bar)
               ? std::string(gtk_label_get_text(GTK_LABEL(message_bar_label(bar))))
               : std::string();
  };
  FillNewSite(kStorage, kAsk, "listed.example");
  ClickAdd();
  EXPECT_EQ(bar_text(), "listed.example was listed already; its setting was changed.");
  EXPECT_EQ(SelectedDomains(Widget(kStorage.tree_view)),
            std::vector<std::string>{"listed.example"});

  FillNewSite(kStorage, kBlock, "listed.example");
  ClickAdd();
  EXPECT_FALSE(PathExists(StorageOf("listed.example")));
  const std::string text = bar_text();
  EXPECT_EQ(
      text.rfind("listed.example was listed already. The local storage of listed.example (", 0), 0u)
      << text;
  EXPECT_EQ(SelectedDomains(Widget(kStorage.tree_view)),
            std::vector<std::string>{"listed.example"});
  GtkWidget* bar = removal_undo_bar(Widget(kStorage.dialog));
  gtk_button_clicked(GTK_BUTTON(message_bar_button(bar)));
  RunPendingEvents();
  // Back to Ask, the permission before the block, with its data.
  EXPECT_EQ(ReadFile(SiteFile("listed.example")),
            SiteFileBytes("listed.example", Site().Limit(0.0)));
  EXPECT_EQ(ReadFile(StorageOf("listed.example") + "/settings.sol"), data);
  EXPECT_NE(file, Bytes());
}

// What is typed is made the name that pages of the site reach the player
// with: trimmed, an address reduced to its host, ASCII letters lowered;
// anything else stays as typed.
TEST_F(AddSiteDialogTest, TypedNamesAreStoredAsTheSiteTheyName) {
  const struct {
    std::string typed;
    std::string stored;
  } cases[] = {
      {"Example.COM", "example.com"},
      {" \t spaced.example  \n", "spaced.example"},
      {"\xC2\xA0nbsp.example\xE2\x80\x83", "nbsp.example"},  // no-break and em space
      {"https://www.Example.net/", "www.example.net"},
      {"HTTP://user:secret@Shop.example:8080/a/b?q=1#top", "shop.example"},
      {"svn+ssh://git.example", "git.example"},
      {"https://host.example:443", "host.example"},
      {"ftp://[2001:DB8::1]:21/pub", "[2001:db8::1]"},
      {"B\xC3\x9C"
       "CHER.Example",
       "b\xC3\xBC"
       "cher.example"},  // lowered as a host name: Ü becomes ü
      {"\xE6\x97\xA5\xE6\x9C\xAC.example", "\xE6\x97\xA5\xE6\x9C\xAC.example"},
      // The longest name a folder takes with "#", in labels host names allow.
      {Repeated(std::string(63, 'A') + ".", 3) + std::string(62, 'A'),
       Repeated(std::string(63, 'a') + ".", 3) + std::string(62, 'a')},
      {"localhost:3000", "localhost"},  // the port goes without a scheme too
      {"under_score.example", "under_score.example"},
      {"http://192.0.2.7:8080/", "192.0.2.7"},
  };
  std::vector<std::string> registered;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 40));
    EXPECT_EQ(site_domain_refusal(c.typed.c_str()), 0);
    FillNewSite(kCameraAndMic, kBlock, c.typed);
    ASSERT_EQ(EntryText(), c.typed);
    ClickAdd();
    EXPECT_FALSE(Visible("new_site_dialog"));
    registered.push_back(c.stored);
    EXPECT_EQ(Domains(), registered);
    EXPECT_EQ(ReadFile(SiteFile(c.stored)), SiteFileBytes(c.stored, Site().Camera(kBlock)));
    EXPECT_EQ(TextColumn("site_privacy_list", kPermissionDomain).back(), c.stored);
  }
  EXPECT_EQ(ReadFile(MasterFile()), MasterFileBytes(Master().Sites(registered)));
}

// A name the player registered is taken as listed, whatever host name
// rules say of it: typed as listed, it selects its row and gets the
// permission.
TEST_F(AddSiteDialogTest, NamesThePlayerRegisteredAreNeverChecked) {
  const std::string kOdd = "*.Odd..Example";
  AddSite(kOdd);
  EXPECT_NE(site_domain_refusal(kOdd.c_str()), 0);
  FillNewSite(kCameraAndMic, kBlock, "  " + kOdd + " ");
  ClickAdd();
  EXPECT_FALSE(Visible("new_site_dialog"));
  EXPECT_EQ(Domains(), std::vector<std::string>{kOdd});
  EXPECT_EQ(ReadFile(SiteFile(kOdd)), SiteFileBytes(kOdd, Site().Camera(kBlock)));
}

// The same site typed another way is the site listed: it gets the chosen
// permission, is not listed twice, and its row is the one selected, in
// view, with the focus in the list.
TEST_F(AddSiteDialogTest, ANameListedAlreadySelectsItsRow) {
  std::vector<std::string> sites;
  for (int i = 0; i < 60; ++i) sites.push_back("site-" + std::to_string(100 + i) + ".example");
  for (const std::string& site : sites) AddSite(site);
  const struct {
    const Kind* kind;
    std::string typed;
    int state;
    size_t row;
  } cases[] = {
      {&kStorage, "SITE-155.example", kBlock, 55},
      {&kCameraAndMic, " site-157.EXAMPLE ", kAllow, 57},
      {&kPeerAssisted, "https://site-102.example:8443/index.html", kBlock, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const FileVersion master = VersionOf(MasterFile());
    FillNewSite(*c.kind, c.state, c.typed);
    ClickAdd();
    EXPECT_FALSE(Visible("new_site_dialog"));
    EXPECT_EQ(VersionOf(MasterFile()), master);
    EXPECT_EQ(Domains(), sites);
    const std::string& site = sites[c.row];
    EXPECT_EQ(ReadFile(SiteFile(site)), SiteFileBytes(site, AfterChange(*c.kind, c.state)));

    GtkTreeView* view = GTK_TREE_VIEW(Widget(c.kind->tree_view));
    GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
    EXPECT_EQ(gtk_tree_selection_count_selected_rows(selection), 1);
    GtkTreePath* cursor = nullptr;
    gtk_tree_view_get_cursor(view, &cursor, nullptr);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(gtk_tree_path_get_indices(cursor)[0], static_cast<int>(c.row));
    EXPECT_TRUE(gtk_tree_selection_path_is_selected(selection, cursor));
    gtk_tree_path_free(cursor);
    RunPendingEvents();
    GtkTreePath* first = nullptr;
    GtkTreePath* last = nullptr;
    ASSERT_TRUE(gtk_tree_view_get_visible_range(view, &first, &last));
    EXPECT_LE(gtk_tree_path_get_indices(first)[0], static_cast<int>(c.row));
    EXPECT_GE(gtk_tree_path_get_indices(last)[0], static_cast<int>(c.row));
    gtk_tree_path_free(first);
    gtk_tree_path_free(last);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(Widget(c.kind->dialog))), GTK_WIDGET(view));
    gtk_widget_hide(Widget(c.kind->dialog));
  }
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
      {"\t", 95000},        // trimmed as white space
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
      {"___Master_Domain", 95003},
      {" spaced  name ", 97400},
      {"inner\xC2\xA0nbsp.example", 97400},
      {"https://two words.example/", 97400},
      {std::string(255, 'a'), 97401},
      {Repeated("\xE6\x97\xA5", 85), 97401},  // 85 characters, 255 bytes
      {"https://" + std::string(300, 'h') + "/", 97401},
      {std::string(5000, 'h'), 97401},
      {"file:///tmp/x", 97604},
      {"*.example.com", 97600},
      {".com", 97601},
      {"a..b.com", 97601},
      {"example.com.", 97601},
      {std::string(64, 'l') + ".example", 97602},
      {"example.com:http", 97603},
      {"x\\y:*?\"<>|.example", 97600},
      {"a!b.example", 97603},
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
      ExpectRefused(c.text, c.reason_id);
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

// A name the store cannot register for another cause (here a file stands
// where its folder goes) keeps the dialog open with the general reason;
// the reason line is the entry's description for a screen reader, and
// keeps its room: the dialog's size is the same with any reason or none.
TEST_F(AddSiteDialogTest, TheReasonLineDescribesTheEntryAndKeepsTheDialogsSize) {
  WriteFile(SiteDirectory("taken.example"), "not a folder");
  FillNewSite(kStorage, kBlock, "");
  GtkWidget* dialog = Widget("new_site_dialog");
  GtkRequisition empty;
  gtk_widget_size_request(dialog, &empty);
  const struct {
    std::string text;
    int32_t reason_id;
  } cases[] = {
      {"taken.example", 95004},       {"a b", 97400},    {"/", 95002},
      {std::string(300, 'x'), 97401}, {"tab\tx", 95001}, {"..", 95003},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason_id);
    TypeDomain(c.text);
    testing::internal::CaptureStderr();
    ClickAdd();
    testing::internal::GetCapturedStderr();
    ExpectRefused(c.text, c.reason_id);
    GtkRequisition shown;
    gtk_widget_size_request(dialog, &shown);
    EXPECT_EQ(shown.width, empty.width);
    EXPECT_EQ(shown.height, empty.height);
    TypeDomain(c.text + "y");
    EXPECT_EQ(Reason(), "");
    GtkRequisition hidden;
    gtk_widget_size_request(dialog, &hidden);
    EXPECT_EQ(hidden.width, empty.width);
    EXPECT_EQ(hidden.height, empty.height);
  }
  EXPECT_EQ(Domains(), std::vector<std::string>{});

  AtkObject* entry = gtk_widget_get_accessible(Widget("new_site_entry"));
  AtkObject* reason = gtk_widget_get_accessible(Widget("new_site_reason_label"));
  AtkRelationSet* relations = atk_object_ref_relation_set(entry);
  AtkRelation* described_by =
      atk_relation_set_get_relation_by_type(relations, ATK_RELATION_DESCRIBED_BY);
  ASSERT_NE(described_by, nullptr);
  GPtrArray* targets = atk_relation_get_target(described_by);
  bool found = false;
  for (guint i = 0; i < targets->len; ++i) found = found || g_ptr_array_index(targets, i) == reason;
  EXPECT_TRUE(found);
  g_object_unref(relations);
}

}  // namespace
