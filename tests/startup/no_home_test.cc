// Start-up with a home directory that is missing, odd or unusable: the
// program either finds the store below the one folder HOME names (resolved
// against the working directory) and reads and writes there, or stops with
// one clear line and status 1 before the store is opened, instead of
// building the store's paths under "/" or below another home. Each start
// runs in a child that has never touched the store, so the cached home
// directory is resolved there afresh.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/refresh.h"
#include "app/site_lists/model.h"
#include "platform/home_directory.h"
#include "startup/startup.h"
#include "tests/support/child_process.h"
#include "tests/support/master_bytes.h"
#include "tests/support/store_paths.h"
#include "tests/support/temp_dir.h"

using namespace test_support;

namespace {

// A user id without a password database entry.
constexpr uid_t kUserWithoutEntry = 54321;

const std::vector<std::string> kListedSites = {"a.example", "b.example"};

// Starts the panel as the program does; null when start-up stopped.
_GnomeVZCapplet* StartPanel(int* exit_status) {
  char program[] = "zintar-player-properties";
  char* arguments[] = {program, nullptr};
  char** argv = arguments;
  int argc = 1;
  // The child opens its own display connection: one inherited from the
  // parent would be shared with every other child.
  return start_panel(&argc, &argv, exit_status);
}

// The site column of the storage list, in its order, one word each.
std::string ListedSites(_GnomeVZCapplet* context) {
  SiteListModel* model =
      site_list_model_kept_on(gtk_builder_get_object(context->builder, "site_storage_list"));
  std::string sites;
  if (model == nullptr) return sites;
  for (int site : site_list_model_order(model)) {
    sites += std::string(site_list_model_name(model, site)) + " ";
  }
  return sites;
}

// A working directory with the store of two registered sites below "home"
// (and a site folder the registry does not list), a link "link" to "home",
// and a file "file".
class OddHomes {
 public:
  OddHomes() {
    const StorePaths store = StorePaths::OfHome(temp.Path("home"));
    MakeDirs(store.SystemDirectory());
    WriteFile(store.MasterFile(), FirstRunMasterFile(kListedSites));
    for (const std::string& site : kListedSites) {
      MakeDirs(store.SiteDirectory(site));
      WriteFile(store.SiteFile(site), NewSiteFile(site));
    }
    MakeDirs(store.SiteDirectory("unlisted.example"));
    WriteFile(store.SiteFile("unlisted.example"), NewSiteFile("unlisted.example"));
    EXPECT_EQ(0, symlink("home", temp.Path("link").c_str()));
    WriteFile(temp.Path("file"), "not a folder");
  }
  const std::string& Directory() const { return temp.path(); }
  StorePaths Store() const { return StorePaths::OfHome(temp.Path("home")); }

 private:
  TempDir temp;
};

}  // namespace

TEST(NoHomeTest, StartUpStopsWithOneLineAndStatusOne) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to take a user id without a passwd entry";
  const ChildOutcome outcome = RunInChild([] {
    // The display is opened as root, who may; start_panel's own
    // initialisation is then a no-op.
    if (!gtk_init_check(nullptr, nullptr)) return 103;
    if (!BecomeUser(kUserWithoutEntry)) return 100;
    unsetenv("HOME");
    int exit_status = -1;
    if (StartPanel(&exit_status) != nullptr) return 101;
    return exit_status;
  });
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.error_text,
            "zintar-player-properties: cannot determine the home directory of the current user\n");
}

// Each start is in a fresh working directory; a usable HOME, however it
// is spelled, opens the store below "home": the list shows its registered
// sites, and blocking every site's camera writes exactly their files.
TEST(NoHomeTest, HomeResolvesAgainstTheWorkingDirectoryOrStopsStartUp) {
  const struct {
    const char* home;
    std::string expected;  // standard error; "" for a start
    int status;
  } cases[] = {
      {"home", "", 0},
      {"./link/../home/", "", 0},
      {"link", "", 0},
      {"file", "zintar-player-properties: the home directory \"file\" from HOME is not a folder\n",
       1},
      {"missing/home",
       "zintar-player-properties: the home directory \"missing/home\" from HOME does not exist\n",
       1},
  };
  for (const auto& home_case : cases) {
    SCOPED_TRACE(home_case.home);
    const OddHomes homes;
    const StorePaths store = homes.Store();
    std::vector<Bytes> before;
    for (const std::string& site : kListedSites) before.push_back(ReadFile(store.SiteFile(site)));
    const Bytes unlisted_before = ReadFile(store.SiteFile("unlisted.example"));
    const Bytes master_before = ReadFile(store.MasterFile());

    const std::string directory = homes.Directory();
    const ChildOutcome outcome = RunInChild([&] {
      if (chdir(directory.c_str()) != 0) return 100;
      setenv("HOME", home_case.home, 1);
      // Never a store elsewhere: a start below another home would write
      // that home's master file.
      const std::string base = SASM::UserSettingsBaseDirectory().mString;
      if (!base.empty() && base.compare(0, directory.size(), directory) != 0) return 102;
      int exit_status = -1;
      _GnomeVZCapplet* context = StartPanel(&exit_status);
      if (context == nullptr) return exit_status;
      // The sites are read from the main loop once the window is shown.
      while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
      fprintf(stderr, "%s", ListedSites(context).c_str());
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(gtk_builder_get_object(
                                       context->builder, "site_privacy_always_deny_rbutton")),
                                   TRUE);
      return exit_status;
    });
    EXPECT_EQ(home_case.status, outcome.exit_code);
    if (home_case.status != 0) {
      EXPECT_EQ(home_case.expected, outcome.error_text);
      EXPECT_EQ(master_before, ReadFile(store.MasterFile()));
      EXPECT_FALSE(PathExists(directory + "/.kaldevon"));
    } else {
      EXPECT_EQ("a.example b.example ", outcome.error_text);
      for (size_t i = 0; i < kListedSites.size(); ++i) {
        EXPECT_NE(before[i], ReadFile(store.SiteFile(kListedSites[i]))) << kListedSites[i];
      }
    }
    EXPECT_EQ(unlisted_before, ReadFile(store.SiteFile("unlisted.example")));
  }
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Only the children start the toolkit.
  const char* display = getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') {
    fprintf(stderr, "No display: the test is skipped (run under xvfb-run -a).\n");
    return 0;
  }
  return RUN_ALL_TESTS();
}
