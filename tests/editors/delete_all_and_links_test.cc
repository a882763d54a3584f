// Deleting all site data, driven through the real buttons; the
// confirmation is answered from the main loop and the store is checked on
// disk afterwards. The update page is tested with the other web pages
// (tests/app/web_page_test.cc).
#include "editors/delete_all_and_links.h"
#include "app/message_bar.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/refresh.h"
#include "editors/removal_undo.h"
#include "editors/stored_amount.h"
#include "settings/setting_base.h"
#include "store/manager/settings_manager.h"
#include "tests/app/panel_test_support.h"
#include "tests/app/run_this_test_again.h"
#include "tests/editors/modal_answer.h"
#include "tests/support/settings_file_encoder.h"
#include "tests/support/store_paths.h"
#include "tests/support/temp_dir.h"

using test_support::Bytes;
using test_support::ModalAnswer;
using test_support::PanelHome;
using test_support::PathExists;

namespace {

const char* const kSites[] = {"a.example", "b.example", "c.example"};

std::string SystemDirectory() {
  return test_support::StorePaths::OfHome(PanelHome()).SystemDirectory();
}
std::string SharedObjects() {
  return test_support::StorePaths::OfHome(PanelHome()).SharedObjects();
}
std::string AssetCache() { return PanelHome() + "/.velmora/Zintar_Player/AssetCache"; }
std::string SiteStorage(const char* site) {
  return test_support::PanelLocalStorageRoot() + "/" + site + "/data.sol";
}

bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

// The visible failure message, or null.
GtkMessageDialog* FindMessage() {
  const std::vector<GtkMessageDialog*> messages = test_support::VisibleMessages();
  return messages.empty() ? nullptr : messages.back();
}

class DeleteAllTest : public test_support::EmptyStorePanelTest {
 protected:
  void SetUp() override {
    EmptyStorePanelTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* site : kSites) {
      ASSERT_TRUE(context_->settings_manager->AddDomainWithDefaultSettings(site));
      test_support::MakeDirs(test_support::PanelLocalStorageRoot() + "/" + site);
      test_support::WriteFile(SiteStorage(site), "stored by the site");
    }
    test_support::MakeDirs(AssetCache());
    test_support::WriteFile(AssetCache() + "/asset.bin", "cached");
    // A global choice that must outlive the deletion.
    SettingBase("defaultalways", SASM::SettingsManager::MasterDomain())
        .setBoolValue(true, "defaultalways");
    refresh_page(context_, 0);
  }

  // Clicks `button_id` and answers the confirmation with `response`, with
  // the check box cleared first when `clear_box`. Returns whether the box
  // was active when the dialog came up.
  bool DeleteAll(const char* button_id, gint response, bool clear_box) {
    bool box_was_active = false;
    ModalAnswer answer(GTK_TYPE_DIALOG, response, [&](GtkDialog*) {
      box_was_active = Active("clear_site_data_checkbutton");
      if (clear_box)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Widget("clear_site_data_checkbutton")),
                                     FALSE);
      return true;
    });
    gtk_button_clicked(GTK_BUTTON(Widget(button_id)));
    EXPECT_TRUE(answer.answered()) << button_id << " asked nothing";
    EXPECT_FALSE(gtk_widget_get_visible(Widget("clear_site_data_dialog")));
    return box_was_active;
  }

  void ExpectSitesGone() {
    for (const char* site : kSites) {
      EXPECT_FALSE(PathExists(SystemDirectory() + "/#" + site)) << site;
      EXPECT_FALSE(PathExists(SiteStorage(site))) << site;
    }
    EXPECT_TRUE(TextColumn("site_storage_list", kStorageDomain).empty());
    EXPECT_EQ(context_->settings_manager->GetDomains()->mCount, 0u);
    const Bytes master = test_support::ReadFile(SystemDirectory() + "/settings.sol");
    EXPECT_TRUE(Contains(master, test_support::ArrayEntry("domains", {})));
    EXPECT_TRUE(Contains(master, test_support::BooleanEntry("defaultalways", 1)));
  }
};

// The box is active on every opening, whatever it was left at; and none of
// these answers deletes anything.
TEST_F(DeleteAllTest, NoConsentDeletesNothing) {
  const Bytes master = test_support::ReadFile(SystemDirectory() + "/settings.sol");
  const struct {
    const char* what;
    const char* button_id;
    gint response;
    bool clear_box;
  } cases[] = {
      {"box cleared, then cancelled", "clear_site_storage_button", 0, true},
      {"window closed", "clear_site_data_button", GTK_RESPONSE_DELETE_EVENT, false},
      {"box cleared, then OK", "clear_site_data_button", GTK_RESPONSE_OK, true},
      {"cancelled", "clear_site_storage_button", 0, false},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.what);
    EXPECT_TRUE(DeleteAll(test_case.button_id, test_case.response, test_case.clear_box));
    EXPECT_EQ(test_support::ReadFile(SystemDirectory() + "/settings.sol"), master);
    for (const char* site : kSites) {
      EXPECT_TRUE(PathExists(SystemDirectory() + "/#" + site + "/settings.sol")) << site;
      EXPECT_TRUE(PathExists(SiteStorage(site))) << site;
    }
    EXPECT_TRUE(PathExists(AssetCache() + "/asset.bin"));
    EXPECT_EQ(TextColumn("site_storage_list", kStorageDomain).size(), 3u);
    EXPECT_EQ(FindMessage(), nullptr);
  }
}

// Enter at once cancels, on every opening: Cancel is the default and has
// the focus, even after the last opening left it on "Delete Data". And
// "Delete Data" is sensitive only while the box is active.
TEST_F(DeleteAllTest, EnterCancelsAndDeleteDataNeedsTheBox) {
  const Bytes master = test_support::ReadFile(SystemDirectory() + "/settings.sol");
  GtkWidget* cancel = Widget("clear_site_data_button2");
  GtkWidget* delete_data = Widget("clear_site_data_button1");
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    GtkWidget* focus = nullptr;
    GtkWidget* default_widget = nullptr;
    std::vector<bool> delete_data_sensitive;
    ModalAnswer answer(
        GTK_TYPE_DIALOG, 0,
        [&](GtkDialog* dialog) {
          focus = gtk_window_get_focus(GTK_WINDOW(dialog));
          default_widget = gtk_window_get_default_widget(GTK_WINDOW(dialog));
          GtkToggleButton* box = GTK_TOGGLE_BUTTON(Widget("clear_site_data_checkbutton"));
          delete_data_sensitive.push_back(gtk_widget_get_sensitive(delete_data));
          gtk_toggle_button_set_active(box, FALSE);
          delete_data_sensitive.push_back(gtk_widget_get_sensitive(delete_data));
          gtk_toggle_button_set_active(box, TRUE);
          delete_data_sensitive.push_back(gtk_widget_get_sensitive(delete_data));
          // The first opening closes with the focus left on "Delete Data".
          if (opening == 0) gtk_widget_grab_focus(delete_data);
          return true;
        },
        opening == 0 ? GDK_Escape : GDK_Return);
    gtk_button_clicked(GTK_BUTTON(Widget("clear_site_storage_button")));
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(focus, cancel);
    EXPECT_EQ(default_widget, cancel);
    EXPECT_EQ(delete_data_sensitive, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(gtk_widget_get_visible(Widget("clear_site_data_dialog")));
    EXPECT_EQ(test_support::ReadFile(SystemDirectory() + "/settings.sol"), master);
    for (const char* site : kSites) EXPECT_TRUE(PathExists(SiteStorage(site))) << site;
    EXPECT_TRUE(PathExists(AssetCache() + "/asset.bin"));
  }
}

TEST_F(DeleteAllTest, OkDeletesEverySiteAndTheAssetCacheKeepingTheGlobalSettings) {
  EXPECT_TRUE(DeleteAll("clear_site_storage_button", GTK_RESPONSE_OK, false));
  ExpectSitesGone();
  // Nothing is left below the local storage folder, not even the root.
  EXPECT_FALSE(PathExists(test_support::PanelLocalStorageRoot()));
  EXPECT_TRUE(PathExists(SharedObjects()));
  EXPECT_FALSE(PathExists(AssetCache()));
  EXPECT_EQ(FindMessage(), nullptr);
}

// The data leaves the store at once and the main window's bar offers its
// undo, which stays over a page switch and puts back every site, its
// files, its storage and the asset cache.
TEST_F(DeleteAllTest, DeleteAllCanBeUndone) {
  std::vector<Bytes> before;
  for (const char* site : kSites) {
    before.push_back(test_support::ReadFile(SystemDirectory() + "/#" + site + "/settings.sol"));
    before.push_back(test_support::ReadFile(SiteStorage(site)));
  }
  before.push_back(test_support::ReadFile(AssetCache() + "/asset.bin"));
  // The question says how much local storage goes, once it is measured.
  std::string amount;
  {
    ModalAnswer answer(GTK_TYPE_DIALOG, GTK_RESPONSE_OK, [&](GtkDialog* dialog) {
      GtkWidget* label = storage_amount_label(GTK_WIDGET(dialog));
      if (label == nullptr || !gtk_widget_get_visible(label)) return false;
      amount = gtk_label_get_text(GTK_LABEL(label));
      return true;
    });
    gtk_button_clicked(GTK_BUTTON(Widget("clear_site_data_button")));
    EXPECT_TRUE(answer.answered());
  }
  EXPECT_NE(amount.find(" of local storage will be deleted."), std::string::npos) << amount;
  ExpectSitesGone();
  EXPECT_FALSE(PathExists(AssetCache()));
  GtkWidget* bar = removal_undo_bar(context_->main_dialog);
  ASSERT_NE(bar, nullptr);
  for (int page : {0, 3}) {
    gtk_notebook_set_current_page(GTK_NOTEBOOK(Widget("velmora_zintar_notebook")), page);
    test_support::RunPendingEvents();
  }
  EXPECT_TRUE(gtk_widget_get_visible(bar));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(message_bar_label(bar))), "All site data was deleted.");
  gtk_button_clicked(GTK_BUTTON(message_bar_button(bar)));
  test_support::RunPendingEvents();
  EXPECT_FALSE(gtk_widget_get_visible(bar));
  std::vector<Bytes> after;
  for (const char* site : kSites) {
    after.push_back(test_support::ReadFile(SystemDirectory() + "/#" + site + "/settings.sol"));
    after.push_back(test_support::ReadFile(SiteStorage(site)));
  }
  after.push_back(test_support::ReadFile(AssetCache() + "/asset.bin"));
  EXPECT_EQ(after, before);
  EXPECT_EQ(context_->settings_manager->SiteNames(),
            (std::vector<std::string>{kSites[0], kSites[1], kSites[2]}));
}

constexpr char kScenarioRan[] = "the unprivileged scenario ran to its end";

// Removals that fail as root's do not: as root, the scenario runs in a
// child process that has become user nobody, on a store of its own.
void RunThisTestAsNobody() {
  const struct passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const uid_t nobody_id = nobody->pw_uid;
  const test_support::ChildOutcome outcome =
      test_support::RunThisTestAgain([nobody_id] { return test_support::BecomeUser(nobody_id); });
  EXPECT_EQ(outcome.exit_code, 0) << outcome.error_text;
  EXPECT_NE(outcome.error_text.find(kScenarioRan), std::string::npos) << outcome.error_text;
}

TEST_F(DeleteAllTest, AssetCacheThatCannotGoIsReportedWithTheSitesGoneAllTheSame) {
  if (geteuid() == 0) {
    RunThisTestAsNobody();
    return;
  }
  // An asset cache without write permission can neither be moved out nor
  // emptied: it keeps its entry.
  const std::string locked = AssetCache();
  test_support::MakeDirs(locked);
  test_support::WriteFile(locked + "/held.bin", "held");
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  DeleteAll("clear_site_storage_button", GTK_RESPONSE_OK, false);
  chmod(locked.c_str(), 0755);

  ExpectSitesGone();
  EXPECT_TRUE(PathExists(locked + "/held.bin"));
  GtkMessageDialog* message = FindMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(message)), "Unable to Delete Files");
  gchar* text = nullptr;
  gchar* secondary = nullptr;
  g_object_get(message, "text", &text, "secondary-text", &secondary, nullptr);
  EXPECT_STREQ(text, "Zintar Player was unable to delete all local storage.");
  EXPECT_STREQ(secondary,
               "The files may be locked by another program. Close all browsers or restart your "
               "computer, then try again.");
  g_free(text);
  g_free(secondary);
  // It does not block the panel.
  EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(message)));
  gtk_widget_destroy(GTK_WIDGET(message));
  if (!HasFailure()) std::fprintf(stderr, "%s\n", kScenarioRan);
}

}  // namespace
