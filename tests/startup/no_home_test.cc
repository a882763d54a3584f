// Start-up without a home directory to find the store in: the program must
// stop with one clear line and status 1 instead of building the store's
// paths under "/". The check runs in a child that has never touched the
// store, so the cached base directories are computed there afresh.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "startup/startup.h"
#include "tests/support/child_process.h"

namespace {

// A user id without a password database entry.
constexpr uid_t kUserWithoutEntry = 54321;

}  // namespace

TEST(NoHomeTest, StartUpStopsWithOneLineAndStatusOne) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to take a user id without a passwd entry";
  const test_support::ChildOutcome outcome = test_support::RunInChild([] {
    if (!test_support::BecomeUser(kUserWithoutEntry)) return 100;
    unsetenv("HOME");
    char program[] = "zintar-player-properties";
    char* arguments[] = {program, nullptr};
    char** argv = arguments;
    int argc = 1;
    int exit_status = -1;
    // The toolkit is already up in the parent; start_panel's own
    // initialisation is then a no-op and needs no display access.
    if (start_panel(&argc, &argv, &exit_status) != nullptr) return 101;
    return exit_status;
  });
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.error_text,
            "zintar-player-properties: cannot determine the home directory of the current user\n");
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "No display: the test is skipped (run under xvfb-run -a).\n");
    return 0;
  }
  return RUN_ALL_TESTS();
}
