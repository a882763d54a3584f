// Deleting all site data, and the update page, driven through the real
// buttons; the confirmation is answered from the main loop and the store is
// checked on disk afterwards.
#include "editors/delete_all_and_links.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/refresh.h"
#include "settings/setting_base.h"
#include "store/manager/settings_manager.h"
#include "tests/app/panel_test_support.h"
#include "tests/editors/modal_answer.h"
#include "tests/editors/stand_in_user_folders.h"
#include "tests/platform/child_process.h"
#include "tests/support/settings_file_encoder.h"
#include "tests/support/temp_dir.h"

using test_support::Bytes;
using test_support::ModalAnswer;
using test_support::PanelHome;
using test_support::PathExists;

namespace {

const char* const kSites[] = {"a.example", "b.example", "c.example"};

std::string SystemDirectory() {
  return PanelHome() + "/.kaldevon/Zintar_Player/velmora.com/support/zintarplayer/sys";
}
std::string SharedObjects() { return PanelHome() + "/.kaldevon/Zintar_Player/#SharedObjects"; }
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
    EXPECT_TRUE(TextColumn("site_storage_list", 0).empty());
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
    EXPECT_EQ(TextColumn("site_storage_list", 0).size(), 3u);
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

constexpr char kScenarioRan[] = "the unprivileged scenario ran to its end";

// Runs the current test again in a fresh process, which `prepare` (run in
// the child just before the program starts) may give another user or
// environment. The child reads nothing below the build or source tree, so
// that a user without access to them (a tree under /root) can run it: the
// program is started through /proc/self/exe, and the display's cookie and
// the leak checker's suppressions, read at exit, are copied where anyone
// can read them.
test_support::ChildOutcome RunThisTestAgain(const std::function<bool()>& prepare) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  test_support::TempDir readable;
  chmod(readable.path().c_str(), 0755);
  const auto copy_for_anyone = [&](const std::string& from, const char* name) {
    const std::string to = readable.Path(name);
    test_support::WriteFile(to, test_support::ReadFile(from));
    chmod(to.c_str(), 0644);
    return to;
  };
  std::string cookie;
  if (const char* authority = getenv("XAUTHORITY")) cookie = copy_for_anyone(authority, "cookie");
  std::string leak_options;
  if (const char* options = getenv("LSAN_OPTIONS")) {
    leak_options = options;
    const std::string key = "suppressions=";
    const size_t at = leak_options.find(key);
    if (at != std::string::npos) {
      const size_t from = at + key.size();
      const size_t to = leak_options.find_first_of(": ", from);
      const size_t length = (to == std::string::npos ? leak_options.size() : to) - from;
      leak_options.replace(from, length,
                           copy_for_anyone(leak_options.substr(from, length), "suppressions"));
    }
  }
  return test_support::RunInChild([&] {
    if (!cookie.empty()) setenv("XAUTHORITY", cookie.c_str(), 1);
    if (!leak_options.empty()) setenv("LSAN_OPTIONS", leak_options.c_str(), 1);
    if (!prepare()) return 100;
    execl("/proc/self/exe", "trusted_locations_and_delete_all_test", filter.c_str(),
          static_cast<char*>(nullptr));
    perror("execl");
    return 101;
  });
}

// Removals that fail as root's do not: as root, the scenario runs in a
// child process that has become user nobody, on a store of its own.
void RunThisTestAsNobody() {
  const struct passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const uid_t nobody_id = nobody->pw_uid;
  const test_support::ChildOutcome outcome =
      RunThisTestAgain([nobody_id] { return test_support::BecomeUser(nobody_id); });
  EXPECT_EQ(outcome.exit_code, 0) << outcome.error_text;
  EXPECT_NE(outcome.error_text.find(kScenarioRan), std::string::npos) << outcome.error_text;
}

TEST_F(DeleteAllTest, AssetCacheThatCannotGoIsReportedWithTheSitesGoneAllTheSame) {
  if (geteuid() == 0) {
    RunThisTestAsNobody();
    return;
  }
  // A folder without write permission keeps its entry, and with it the
  // asset cache.
  const std::string locked = AssetCache() + "/locked";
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
  g_object_get(message, "text", &text, nullptr);
  EXPECT_STREQ(text,
               "Zintar Player was unable to delete all local storage. The files may be locked by "
               "another program. Close all browsers or restart your computer, and try again.");
  g_free(text);
  // It does not block the panel.
  EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(message)));
  gtk_widget_destroy(GTK_WIDGET(message));
  if (!HasFailure()) std::fprintf(stderr, "%s\n", kScenarioRan);
}

bool LogHasALine() {
  if (!PathExists(test_support::StandInBrowserLog())) return false;
  const Bytes log = test_support::ReadFile(test_support::StandInBrowserLog());
  return !log.empty() && log.back() == '\n';
}

TEST_F(DeleteAllTest, CheckNowOpensTheUpdatePageInTheBrowser) {
  std::remove(test_support::StandInBrowserLog().c_str());
  gtk_button_clicked(GTK_BUTTON(Widget("check_now_button")));
  // The browser is started in the background; give it a few seconds to
  // write its whole line.
  for (int wait = 0; wait < 500 && !LogHasALine(); ++wait) {
    test_support::RunPendingEvents();
    g_usleep(10 * 1000);
  }
  ASSERT_TRUE(PathExists(test_support::StandInBrowserLog())) << "no browser was started";
  const Bytes log = test_support::ReadFile(test_support::StandInBrowserLog());
  EXPECT_EQ(std::string(log.begin(), log.end()),
            "https://www.velmora.com/go/zintar-player-updates\n");
}

constexpr char kNoBrowserScenarioRan[] = "the scenario without a browser ran to its end";

// The visible message whose window title is `title`, or null.
GtkMessageDialog* FindMessageTitled(const std::string& title) {
  GtkMessageDialog* message = FindMessage();
  return message != nullptr && title == gtk_window_get_title(GTK_WINDOW(message)) ? message
                                                                                  : nullptr;
}

// A label of the message showing `text`, or null.
GtkLabel* LabelShowing(GtkMessageDialog* message, const std::string& text) {
  GList* labels =
      gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(message)));
  GtkLabel* found = nullptr;
  for (GList* it = labels; it != nullptr; it = it->next) {
    if (GTK_IS_LABEL(it->data) && text == gtk_label_get_text(GTK_LABEL(it->data))) {
      found = GTK_LABEL(it->data);
    }
  }
  g_list_free(labels);
  return found;
}

// With no handler registered for web addresses (a minimal or another
// desktop), the pages open through xdg-open, given the address as its one
// argument; when xdg-open is missing or fails, a message shows the address
// for the user to copy. Runs in a child process whose toolkit has never
// seen a browser, with a stand-in xdg-open on PATH.
TEST_F(DeleteAllTest, WithoutARegisteredBrowserPagesOpenThroughXdgOpenOrShowTheAddress) {
  if (!test_support::NoBrowser()) {
    const test_support::ChildOutcome outcome =
        RunThisTestAgain([] { return setenv(test_support::kNoBrowserVariable, "1", 1) == 0; });
    EXPECT_EQ(outcome.exit_code, 0) << outcome.error_text;
    EXPECT_NE(outcome.error_text.find(kNoBrowserScenarioRan), std::string::npos)
        << outcome.error_text;
    return;
  }
  test_support::TempDir tools;
  const std::string log = tools.Path("xdg-open.log");
  // Writes its arguments, one a line after their count, and ends with the
  // status in the file "status" beside it; shell built-ins only, as PATH
  // holds nothing else.
  test_support::WriteFile(tools.Path("xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" +
                                                      log + "'\nread status < '" +
                                                      tools.Path("status") +
                                                      "'\nexit \"$status\"\n");
  chmod(tools.Path("xdg-open").c_str(), 0755);
  const std::string tools_path = tools.path();
  const std::string empty_path = tools.Path("empty");
  test_support::MakeDirs(empty_path);
  const char* const kUpdatePage = "https://www.velmora.com/go/zintar-player-updates";
  const char* const kPrivacyPage =
      "http://www.velmora.com/go/learn_zp_settings_privacy_controls_en";

  const struct {
    const char* what;
    const char* button_id;
    const std::string& path;  // PATH while the button is clicked
    int status;               // xdg-open's exit status
    const char* address;
    bool xdg_open_runs;
    bool address_shown;
  } cases[] = {
      {"Check Now, xdg-open works", "check_now_button", tools_path, 0, kUpdatePage, true, false},
      {"a link, xdg-open works", "privacy_linkbutton", tools_path, 0, kPrivacyPage, true, false},
      {"Check Now, xdg-open fails", "check_now_button", tools_path, 3, kUpdatePage, true, true},
      {"a link, xdg-open fails", "privacy_linkbutton", tools_path, 4, kPrivacyPage, true, true},
      {"no xdg-open", "check_now_button", empty_path, 0, kUpdatePage, false, true},
  };
  const std::string saved_path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  const std::string title = "Unable to Open Web Page";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(log.c_str());
    test_support::WriteFile(tools.Path("status"), std::to_string(c.status) + "\n");
    setenv("PATH", c.path.c_str(), 1);
    gtk_button_clicked(GTK_BUTTON(Widget(c.button_id)));
    setenv("PATH", saved_path.c_str(), 1);
    // xdg-open runs in the background; its end is seen from the main loop.
    GtkMessageDialog* message = nullptr;
    for (int wait = 0; wait < 1000; ++wait) {
      test_support::RunPendingEvents();
      message = FindMessageTitled(title);
      // Where no message is due, a moment after xdg-open ran is enough to
      // see one that should not be there.
      if (c.address_shown ? message != nullptr : PathExists(log) && wait >= 30) break;
      g_usleep(10 * 1000);
    }
    if (c.xdg_open_runs) {
      ASSERT_TRUE(PathExists(log)) << "xdg-open was not run";
      const Bytes written = test_support::ReadFile(log);
      EXPECT_EQ(std::string(written.begin(), written.end()), std::string("1\n") + c.address + "\n");
    } else {
      EXPECT_FALSE(PathExists(log));
    }
    if (!c.address_shown) {
      EXPECT_EQ(message, nullptr);
      continue;
    }
    ASSERT_NE(message, nullptr) << "no message with the address";
    GtkLabel* address = LabelShowing(message, c.address);
    ASSERT_NE(address, nullptr) << "the message does not show the address";
    EXPECT_TRUE(gtk_label_get_selectable(address));
    EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(message)));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(message)), GTK_WINDOW(context_->main_dialog));
    gtk_dialog_response(GTK_DIALOG(message), GTK_RESPONSE_CLOSE);
    test_support::RunPendingEvents();
    EXPECT_EQ(FindMessage(), nullptr) << "Close does not close the message";
  }
  if (!HasFailure()) std::fprintf(stderr, "%s\n", kNoBrowserScenarioRan);
}

}  // namespace
