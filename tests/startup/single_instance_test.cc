// One panel per store, on a session bus of the test's own
// (dbus-run-session): this process is the first panel, and later starts
// are the real program, started as children on the same home.
#include "startup/single_instance.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/site_loading.h"
#include "startup/startup.h"
#include "tests/app/panel_test_support.h"
#include "tests/support/deaf_bus.h"
#include "tests/support/temp_dir.h"

using test_support::PanelTest;
using test_support::RunPendingEvents;

namespace {

constexpr char kNamePrefix[] = "com.velmora.ZintarPlayerProperties";

class SingleInstanceTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    if (IsSkipped()) return;
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || address[0] == '\0') {
      GTEST_SKIP() << "no session bus of the test's own: run under dbus-run-session";
    }
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus_, nullptr);
  }

  void TearDown() override {
    for (GPid child : children_) {
      if (waitpid(child, nullptr, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
      }
    }
    give_up_single_instance();
    if (bus_ != nullptr) g_object_unref(bus_);
    PanelTest::TearDown();
  }

  // The first panel, as the program starts it: one per store.
  bool StartFirst() {
    std::vector<char*> argv = {const_cast<char*>("zintar-player-properties"), nullptr};
    int argc = 1;
    char** argv_pointer = argv.data();
    context_ = start_panel(&argc, &argv_pointer, &exit_status_, PanelInstances::kOnePerStore);
    RunPendingEvents();
    return context_ != nullptr;
  }

  // A later start of the program on the same home, with `arguments`.
  GPid StartProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv = {const_cast<char*>(ZINTAR_PROGRAM)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    GPid child = 0;
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                       &child, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return 0;
    }
    children_.push_back(child);
    return child;
  }

  // Runs this panel's main loop until `child` ends or `deadline` passes;
  // its exit status, -1 while it still runs.
  static int RunUntilExit(GPid child, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      RunPendingEvents();
      g_usleep(2000);
    }
    return -1;
  }

  // The panel names on the bus now.
  std::vector<std::string> PanelNames() {
    std::vector<std::string> names;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
        nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr) return names;
    GVariantIter* iter = nullptr;
    const gchar* name = nullptr;
    g_variant_get(reply, "(as)", &iter);
    while (g_variant_iter_next(iter, "&s", &name)) {
      if (g_str_has_prefix(name, kNamePrefix)) names.push_back(name);
    }
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return names;
  }

  GDBusConnection* bus_ = nullptr;
  std::vector<GPid> children_;
};

constexpr auto kLong = std::chrono::seconds(30);

TEST_F(SingleInstanceTest, ALaterStartShowsItsPageInTheOpenPanel) {
  ASSERT_TRUE(StartFirst());
  ASSERT_EQ(PanelNames().size(), 1u);
  const struct {
    std::vector<std::string> arguments;
    int page;
  } cases[] = {
      {{"--show-page=privacy"}, 1},
      // No page asked for: the panel stays where the user is.
      {{}, 1},
      {{"-p", "advanced"}, 3},
      {{"-p", "storage"}, 0},
      {{"-p", "no-such-page"}, 0},
  };
  for (const auto& c : cases) {
    const std::string said = c.arguments.empty() ? "no option" : c.arguments.back();
    EXPECT_EQ(RunUntilExit(StartProgram(c.arguments), kLong), 0) << said;
    RunPendingEvents();
    EXPECT_EQ(CurrentPage(), c.page) << said;
  }
}

// A page asked for in the middle of a change (a batch being written, a
// modal dialog's handler) is shown once the change is over.
TEST_F(SingleInstanceTest, APageAskedForDuringAChangeIsShownAfterIt) {
  ASSERT_TRUE(StartFirst());
  GtkWidget* modal = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const struct {
    const char* what;
    std::function<void(bool)> busy;
  } cases[] = {
      {"a batch", [this](bool on) { context_->batch_running = on; }},
      {"a modal dialog", [modal](bool on) { on ? gtk_grab_add(modal) : gtk_grab_remove(modal); }},
  };
  int page = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = CurrentPage();
    c.busy(true);
    const char* name = page == 1 ? "privacy" : "playback";
    EXPECT_EQ(RunUntilExit(StartProgram({"-p", name}), kLong), 0);
    RunPendingEvents();
    EXPECT_EQ(CurrentPage(), before) << "switched in the middle of the change";
    c.busy(false);
    const auto end = std::chrono::steady_clock::now() + kLong;
    while (CurrentPage() != page && std::chrono::steady_clock::now() < end) {
      RunPendingEvents();
      g_usleep(5000);
    }
    EXPECT_EQ(CurrentPage(), page);
    page = 2;
  }
  gtk_widget_destroy(modal);
}

// The claim is taken before the store is loaded: a start meanwhile waits
// for the window however long the loading takes, and never opens one of
// its own.
TEST_F(SingleInstanceTest, AStartWhileThePanelLoadsWaitsForItsWindow) {
  ASSERT_FALSE(hand_over_to_running_panel(nullptr));
  const GPid second = StartProgram({"-p", "playback"});
  EXPECT_EQ(RunUntilExit(second, std::chrono::seconds(1)), -1) << "the second start did not wait";
  EXPECT_EQ(PanelNames().size(), 1u);
  // The rest of this panel's start: its window answers the waiting start.
  ASSERT_TRUE(Start());
  EXPECT_EQ(RunUntilExit(second, kLong), 0);
  RunPendingEvents();
  EXPECT_EQ(CurrentPage(), 2);
}

// With the window shown and the sites still being read, a later start
// hands over to it too: its page shows, the reading goes on.
TEST_F(SingleInstanceTest, AStartWhileTheSitesAreReadHandsOverToTheWindow) {
  std::vector<char*> argv = {const_cast<char*>("zintar-player-properties"), nullptr};
  int argc = 1;
  char** argv_pointer = argv.data();
  context_ = start_panel(&argc, &argv_pointer, &exit_status_, PanelInstances::kOnePerStore);
  ASSERT_NE(context_, nullptr);
  limit_site_loading(context_, 0);
  RunPendingEvents();
  ASSERT_TRUE(sites_loading(context_));
  EXPECT_EQ(RunUntilExit(StartProgram({"-p", "privacy"}), kLong), 0);
  RunPendingEvents();
  EXPECT_EQ(CurrentPage(), 1);
  EXPECT_EQ(PanelNames().size(), 1u);
  EXPECT_TRUE(sites_loading(context_));
  limit_site_loading(context_, -1);
  RunPendingEvents();
  EXPECT_FALSE(sites_loading(context_));
}

// A panel that gives up its claim (its window gone, work going on) lets a
// new start open a window at once; a start that was waiting is told to
// open its own.
TEST_F(SingleInstanceTest, AClaimGivenUpLetsTheNextStartOpenItsOwn) {
  ASSERT_TRUE(StartFirst());
  gtk_widget_destroy(context_->main_dialog);
  context_->main_dialog = nullptr;
  EXPECT_TRUE(PanelNames().empty()) << "the closed window kept the claim";

  ASSERT_FALSE(hand_over_to_running_panel(nullptr));
  const GPid waiting = StartProgram({});
  EXPECT_EQ(RunUntilExit(waiting, std::chrono::seconds(1)), -1);
  give_up_single_instance();
  // The waiting start now holds the store's name, as a panel of its own.
  bool claimed = false;
  const auto end = std::chrono::steady_clock::now() + kLong;
  while (!claimed && std::chrono::steady_clock::now() < end) {
    RunPendingEvents();
    claimed = PanelNames().size() == 1;
    if (!claimed) g_usleep(10000);
  }
  EXPECT_TRUE(claimed);
  EXPECT_EQ(waitpid(waiting, nullptr, WNOHANG), 0) << "the waiting start ended";
}

// Close during a batch, or with held data still being deleted, hides the
// window while the process goes on: the claim goes with the window.
TEST_F(SingleInstanceTest, AHiddenWindowGivesUpTheClaim) {
  ASSERT_TRUE(StartFirst());
  EXPECT_EQ(PanelNames().size(), 1u);
  gtk_widget_hide(context_->main_dialog);
  EXPECT_TRUE(PanelNames().empty()) << "the hidden window kept the claim";
}

// A socket that accepts and never answers: reaching the bus gives up, and
// this panel runs on its own.
TEST_F(SingleInstanceTest, ABusThatNeverAnswersIsGivenUp) {
  test_support::TempDir folder;
  const std::string path = folder.Path("deaf-bus");
  const int listener = test_support::ListenWithoutAnswering(path);
  ASSERT_GE(listener, 0);
  const std::string saved = getenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(hand_over_to_running_panel("privacy"));
  const std::string said = testing::internal::GetCapturedStderr();
  setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  close(listener);
  EXPECT_NE(said.find("session bus"), std::string::npos) << said;
  EXPECT_TRUE(PanelNames().empty());
}

}  // namespace
