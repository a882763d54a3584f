// What the user hears of a change that did not reach the disk, and of a
// removal that left data behind: one message each, and the page showing
// what the store holds. The failures are met as root can meet them: a
// site's settings folder, or the local storage root, replaced by a link,
// which the store neither writes nor removes through, and a file size
// limit, under which every write fails.
#include <pwd.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/refresh.h"
#include "tests/app/run_this_test_again.h"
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
  const std::vector<std::string> before =
      ShownTexts("site_privacy_list", "site_privacy_cam_and_mic_column");
  ReplaceWithLink(SiteDirectory("a.example"));
  const Bytes stored = ReadFile(SiteDirectory("a.example") + ".real/settings.sol");

  SelectRows("site_privacy_treeview", {0});
  ChooseInCell("site_privacy_permission_settings_combo", 0, 2);  // Allow
  EXPECT_EQ(TakeMessageTitles(), Titles{Text(96000)});
  EXPECT_EQ(ShownTexts("site_privacy_list", "site_privacy_cam_and_mic_column"), before);
  EXPECT_EQ(ReadFile(SiteDirectory("a.example") + ".real/settings.sol"), stored);
  RestoreFromLink(SiteDirectory("a.example"));

  // A write that succeeds says nothing.
  SelectRows("site_privacy_treeview", {0});
  ChooseInCell("site_privacy_permission_settings_combo", 0, 2);
  EXPECT_EQ(TakeMessageTitles(), Titles{});
  EXPECT_NE(ReadFile(SiteFile("a.example")), stored);
  EXPECT_NE(ShownTexts("site_privacy_list", "site_privacy_cam_and_mic_column"), before);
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

// What a message window shows and tells a screen reader.
struct Shown {
  std::string title;
  GtkMessageType kind;
  std::string text;    // the primary text
  std::string detail;  // the secondary text
  std::string name;    // the window's accessible name
  bool operator==(const Shown& other) const {
    return title == other.title && kind == other.kind && text == other.text &&
           detail == other.detail && name == other.name;
  }
};

void PrintTo(const Shown& shown, std::ostream* out) {
  *out << "{" << shown.title << " | kind " << shown.kind << " | " << shown.text << " | "
       << shown.detail << " | name " << shown.name << "}";
}

std::string StringProperty(gpointer object, const char* name) {
  gchar* value = nullptr;
  g_object_get(object, name, &value, nullptr);
  const std::string text = value != nullptr ? value : "";
  g_free(value);
  return text;
}

// The visible messages as shown; the messages are closed.
std::vector<Shown> TakeMessages() {
  std::vector<Shown> shown;
  for (GtkMessageDialog* message : VisibleMessages()) {
    gint kind = -1;
    g_object_get(message, "message-type", &kind, nullptr);
    const char* title = gtk_window_get_title(GTK_WINDOW(message));
    const char* name = atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(message)));
    shown.push_back({title != nullptr ? title : "", static_cast<GtkMessageType>(kind),
                     StringProperty(message, "text"), StringProperty(message, "secondary-text"),
                     name != nullptr ? name : ""});
    gtk_widget_destroy(GTK_WIDGET(message));
  }
  return shown;
}

constexpr char kUnprivilegedScenarioRan[] = "the unprivileged scenario ran to its end";

// Marks the child process that runs the test again.
constexpr char kRunAgainVariable[] = "ZINTAR_STORE_FEEDBACK_RUN_AGAIN";

// Root ignores permission bits: as root, the test runs again in a child
// process that has become user nobody, on a store of its own. Any other
// user runs it again as itself, so that what the scenario leaves in the
// store stays out of the tests after it. True when that was done and the
// test body must not run here.
bool RanAsNobody() {
  if (getenv(kRunAgainVariable) != nullptr) return false;
  uid_t user = geteuid();
  if (user == 0) {
    const struct passwd* nobody = getpwnam("nobody");
    EXPECT_NE(nobody, nullptr);
    if (nobody == nullptr) return true;
    user = nobody->pw_uid;
  }
  const ChildOutcome outcome = RunThisTestAgain([user] {
    return setenv(kRunAgainVariable, "1", 1) == 0 && (user == geteuid() || BecomeUser(user));
  });
  EXPECT_EQ(outcome.exit_code, 0) << outcome.error_text;
  EXPECT_NE(outcome.error_text.find(kUnprivilegedScenarioRan), std::string::npos)
      << outcome.error_text;
  return true;
}

// Each message says what happened, where and why, in the alert layout: the
// site a removal was for, the folder that stayed and the system's reason;
// the settings folder a save could not write; delete all's own message.
// The system's reasons are those of the C locale the tests run in.
TEST_F(StoreFeedbackTest, EveryMessageNamesWhatFailedWhereAndWhy) {
  if (RanAsNobody()) return;
  const std::string site = "a.example";
  // The site's own storage folder, which nobody may change: it can
  // neither be moved out of the store nor emptied.
  const std::string locked = StorageOf(site);
  const std::string root = PanelLocalStorageRoot();
  // A folder whose entries nobody may remove.
  const auto lock = [&] {
    MakeDirs(locked);
    WriteFile(locked + "/held.bin", "held");
    chmod(locked.c_str(), 0555);
  };
  const auto unlock = [&] { chmod(locked.c_str(), 0755); };
  const auto remove_site = [this] {
    SelectRows("site_storage_treeview", {0});
    gtk_button_clicked(GTK_BUTTON(Widget("remove_site_storage_setting_button")));
    RunPendingEvents();
  };
  const auto block_site = [this] {
    SelectRows("site_storage_treeview", {0});
    ChooseInCell("cellrenderer_storage_permission_settings_combo", 0, 0);
  };
  const auto block_all = [this] {
    AnswerDialog("deny_all_storage_prompt_dialog", GTK_RESPONSE_OK);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Widget("storage_block_radiobutton")), TRUE);
    RunPendingEvents();
  };
  const auto allow_camera = [this] {
    ShowPage(kCameraAndMicPage);
    refresh_page(context_, kCameraAndMicPage);
    gtk_button_clicked(GTK_BUTTON(Widget("site_privacy_button")));
    RunPendingEvents();
    SelectRows("site_privacy_treeview", {0});
    const WritesFail limit;
    ChooseInCell("site_privacy_permission_settings_combo", 0, 2);
  };
  const auto remove_with_writes_failing = [&] {
    const WritesFail limit;
    remove_site();
  };
  const auto allow_camera_as_is = [this] {
    ShowPage(kCameraAndMicPage);
    refresh_page(context_, kCameraAndMicPage);
    gtk_button_clicked(GTK_BUTTON(Widget("site_privacy_button")));
    RunPendingEvents();
    SelectRows("site_privacy_treeview", {0});
    ChooseInCell("site_privacy_permission_settings_combo", 0, 2);
  };
  const auto link_site_file = [&] { ReplaceWithLink(SiteFile(site)); };
  const auto unlink_site_file = [&] { RestoreFromLink(SiteFile(site)); };
  const auto link_system = [&] { ReplaceWithLink(SystemDirectory()); };
  const auto unlink_system = [&] { RestoreFromLink(SystemDirectory()); };
  const auto link_root = [&] { ReplaceWithLink(root); };
  const auto unlink_root = [&] { RestoreFromLink(root); };
  const auto nothing = [] {};
  const std::string not_deleted = "Unable to delete the data of a.example.";
  const std::string delete_title = Text(11500);
  const std::string save_title = Text(96000);
  const struct {
    const char* what;
    std::function<void()> before, act, after;
    Shown expected;
  } cases[] = {
      {"Remove, a folder nobody can empty",
       lock,
       remove_site,
       unlock,
       {delete_title, GTK_MESSAGE_ERROR, not_deleted,
        "The folder “" + locked + "” could not be emptied: Permission denied.", delete_title}},
      {"Block, a folder nobody can empty",
       lock,
       block_site,
       unlock,
       {delete_title, GTK_MESSAGE_ERROR, not_deleted,
        "The folder “" + locked + "” could not be emptied: Permission denied.", delete_title}},
      {"Remove, the local storage root a link",
       link_root,
       remove_site,
       unlink_root,
       {delete_title, GTK_MESSAGE_ERROR, not_deleted,
        "The folder “" + root + "” is a link, so nothing was written or deleted through it.",
        delete_title}},
      {"Remove, the registry not written",
       nothing,
       remove_with_writes_failing,
       nothing,
       {delete_title, GTK_MESSAGE_ERROR, not_deleted,
        "The settings folder “" + SystemDirectory() + "” could not be written to: File too large.",
        delete_title}},
      {"a change not saved",
       nothing,
       allow_camera,
       nothing,
       {save_title, GTK_MESSAGE_ERROR, "Zintar Player was unable to save your change.",
        "The settings folder “" + SiteDirectory(site) +
            "” could not be written to: File too large. The settings shown are those stored on "
            "disk.",
        save_title}},
      {"blocking all storage, the root a link",
       link_root,
       block_all,
       unlink_root,
       {delete_title, GTK_MESSAGE_ERROR, "Zintar Player was unable to delete all local storage.",
        "The folder “" + root + "” is a link, so nothing was written or deleted through it.",
        delete_title}},
      {"a change not saved, the settings file a link",
       link_site_file,
       allow_camera_as_is,
       unlink_site_file,
       {save_title, GTK_MESSAGE_ERROR, "Zintar Player was unable to save your change.",
        "The settings file “" + SiteFile(site) + "” is a link, so nothing was written to it.",
        save_title}},
      {"a change not saved, the system folder a link",
       link_system,
       allow_camera_as_is,
       unlink_system,
       {save_title, GTK_MESSAGE_ERROR, "Zintar Player was unable to save your change.",
        "The folder “" + SystemDirectory() +
            "” is a link, so nothing was written or deleted through it.",
        save_title}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearSites();
    AddSite(site, true);
    ShowPage(kStoragePage);
    refresh_page(context_, kStoragePage);
    gtk_button_clicked(GTK_BUTTON(Widget("site_storage_button")));
    RunPendingEvents();
    c.before();
    c.act();
    c.after();
    EXPECT_EQ(TakeMessages(), std::vector<Shown>{c.expected});
    for (const char* dialog : {"storage_by_site_dialog", "cam_and_mic_by_site_dialog"}) {
      gtk_widget_hide(Widget(dialog));
    }
  }
  if (!HasFailure()) std::fprintf(stderr, "%s\n", kUnprivilegedScenarioRan);
}

// The warning before all local storage is blocked and deleted is announced
// as an alert, as the message windows are.
TEST_F(StoreFeedbackTest, TheBlockAllStorageWarningIsAnAlert) {
  AnswerDialog("deny_all_storage_prompt_dialog", GTK_RESPONSE_CANCEL);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Widget("storage_block_radiobutton")), TRUE);
  RunPendingEvents();
  ASSERT_TRUE(DialogAnswered());
  EXPECT_EQ(
      atk_object_get_role(gtk_widget_get_accessible(Widget("deny_all_storage_prompt_dialog"))),
      ATK_ROLE_ALERT);
}

// Last in this file: after it, the next test's set-up finds the master
// file's bytes other than a first run's.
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
