// Opening the player's web pages, driven through the real buttons: through
// the browser the desktop names, else through xdg-open, else by showing the
// address for the user to copy.
#include "app/web_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/app/panel_test_support.h"
#include "tests/app/run_this_test_again.h"
#include "tests/editors/stand_in_user_folders.h"
#include "tests/support/deaf_bus.h"
#include "tests/support/temp_dir.h"

using test_support::Bytes;
using test_support::PathExists;

namespace {

class WebPageTest : public test_support::EmptyStorePanelTest {};

// The visible message, or null.
GtkMessageDialog* FindMessage() {
  const std::vector<GtkMessageDialog*> messages = test_support::VisibleMessages();
  return messages.empty() ? nullptr : messages.back();
}

bool LogHasALine() {
  if (!PathExists(test_support::StandInBrowserLog())) return false;
  const Bytes log = test_support::ReadFile(test_support::StandInBrowserLog());
  return !log.empty() && log.back() == '\n';
}

TEST_F(WebPageTest, CheckNowOpensTheUpdatePageInTheBrowser) {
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

// The line of the message showing `text` (an entry that cannot be
// edited), or null.
GtkEntry* LineShowing(GtkMessageDialog* message, const std::string& text) {
  GList* children =
      gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(message)));
  GtkEntry* found = nullptr;
  for (GList* it = children; it != nullptr; it = it->next) {
    if (GTK_IS_ENTRY(it->data) && text == gtk_entry_get_text(GTK_ENTRY(it->data))) {
      found = GTK_ENTRY(it->data);
    }
  }
  g_list_free(children);
  return found;
}

// With no handler registered for web addresses (a minimal or another
// desktop), the pages open through xdg-open, given the address as its one
// argument; when xdg-open is missing or fails, a message shows the address
// for the user to copy. Runs in a child process whose toolkit has never
// seen a browser, with a stand-in xdg-open on PATH.
TEST_F(WebPageTest, WithoutARegisteredBrowserPagesOpenThroughXdgOpenOrShowTheAddress) {
  if (!test_support::NoBrowser()) {
    const test_support::ChildOutcome outcome = test_support::RunThisTestAgain(
        [] { return setenv(test_support::kNoBrowserVariable, "1", 1) == 0; });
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
      {"a link, no xdg-open", "privacy_linkbutton", empty_path, 0, kPrivacyPage, false, true},
  };
  const std::string saved_path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  const std::string title = "Unable to Open Web Page";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(log.c_str());
    test_support::WriteFile(tools.Path("status"), std::to_string(c.status) + "\n");
    setenv("PATH", c.path.c_str(), 1);
    // A link opened by an earlier case looks visited; none has been here.
    if (GTK_IS_LINK_BUTTON(Widget(c.button_id))) {
      gtk_link_button_set_visited(GTK_LINK_BUTTON(Widget(c.button_id)), FALSE);
    }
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
    // One line that never wraps inside a word, selectable as an entry's
    // text is.
    GtkEntry* address = LineShowing(message, c.address);
    ASSERT_NE(address, nullptr) << "the message does not show the address";
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(address)));
    gint kind = -1;
    g_object_get(message, "message-type", &kind, nullptr);
    EXPECT_EQ(kind, GTK_MESSAGE_ERROR);
    gchar* text = nullptr;
    gchar* detail = nullptr;
    g_object_get(message, "text", &text, "secondary-text", &detail, nullptr);
    EXPECT_STREQ(text, "No web browser could be opened.");
    EXPECT_STREQ(detail, "To open the page, copy this address into your web browser.");
    g_free(text);
    g_free(detail);
    EXPECT_EQ(title, atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(message))));
    // Nothing was opened: a link does not look visited.
    if (GTK_IS_LINK_BUTTON(Widget(c.button_id))) {
      EXPECT_FALSE(gtk_link_button_get_visited(GTK_LINK_BUTTON(Widget(c.button_id))));
    }
    EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(message)));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(message)), GTK_WINDOW(context_->main_dialog));
    gtk_dialog_response(GTK_DIALOG(message), GTK_RESPONSE_CLOSE);
    test_support::RunPendingEvents();
    EXPECT_EQ(FindMessage(), nullptr) << "Close does not close the message";
  }
  if (!HasFailure()) std::fprintf(stderr, "%s\n", kNoBrowserScenarioRan);
}

constexpr char kDeafBusVariable[] = "ZINTAR_TEST_DEAF_BUS";
constexpr char kDeafBusScenarioRan[] = "the scenario with a deaf bus ran to its end";

// A session bus that accepts and never answers holds no opening up: the
// click returns, the window goes on, and the page opens through xdg-open
// once the bus has had its moment. Runs in a child process whose toolkit
// has never reached a bus, with a stand-in xdg-open first on PATH; a
// child that hangs is ended by its alarm.
TEST_F(WebPageTest, ABusThatNeverAnswersHoldsNoOpeningUp) {
  if (getenv(kDeafBusVariable) == nullptr) {
    test_support::TempDir folder;
    const std::string path = folder.Path("deaf-bus");
    const int listener = test_support::ListenWithoutAnswering(path);
    ASSERT_GE(listener, 0);
    const std::string log = folder.Path("xdg-open.log");
    test_support::WriteFile(folder.Path("xdg-open"),
                            "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log + "'\n");
    chmod(folder.Path("xdg-open").c_str(), 0755);
    chmod(folder.path().c_str(), 0755);
    const test_support::ChildOutcome outcome = test_support::RunThisTestAgain([&] {
      const char* old_path = getenv("PATH");
      return setenv(kDeafBusVariable, "1", 1) == 0 &&
             setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1) == 0 &&
             setenv("PATH", (folder.path() + ":" + (old_path != nullptr ? old_path : "")).c_str(),
                    1) == 0;
    });
    close(listener);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.error_text;
    EXPECT_NE(outcome.error_text.find(kDeafBusScenarioRan), std::string::npos)
        << outcome.error_text;
    ASSERT_TRUE(PathExists(log)) << "xdg-open was not run";
    const Bytes written = test_support::ReadFile(log);
    EXPECT_EQ(std::string(written.begin(), written.end()),
              "https://www.velmora.com/go/zintar-player-updates\n");
    return;
  }
  // Stuck for good somewhere: the child ends, and the parent sees it.
  alarm(60);
  gtk_button_clicked(GTK_BUTTON(Widget("check_now_button")));
  // The window goes on meanwhile: its main loop runs what is due.
  bool ran = false;
  g_idle_add(
      [](gpointer data) {
        *static_cast<bool*>(data) = true;
        return FALSE;
      },
      &ran);
  test_support::RunPendingEvents();
  if (!ran) std::fprintf(stderr, "the main loop did not run after the click\n");
  // The opening goes on in the background and ends with xdg-open.
  const char* const path = getenv("PATH");
  const std::string log =
      std::string(path, strchr(path, ':') != nullptr ? strchr(path, ':') - path : strlen(path)) +
      "/xdg-open.log";
  for (int wait = 0; wait < 1000 && !PathExists(log); ++wait) {
    test_support::RunPendingEvents();
    g_usleep(10 * 1000);
  }
  // Whatever waited for xdg-open's end has ended too.
  for (int wait = 0; wait < 50; ++wait) {
    test_support::RunPendingEvents();
    g_usleep(10 * 1000);
  }
  alarm(0);
  if (ran && PathExists(log) && FindMessage() == nullptr) {
    std::fprintf(stderr, "%s\n", kDeafBusScenarioRan);
  }
}

}  // namespace
