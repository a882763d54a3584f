// Each test runs its code in a child process: the children change the
// environment or the user, and the cached base directories must start
// empty in each of them. Nothing in this program's own process may ask
// for a base directory, or the children would inherit the answer.
#include "platform/home_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/linux_file_manager.h"
#include "tests/support/child_process.h"
#include "tests/support/store_paths.h"

using SASM::LinuxFileManager;
using namespace test_support;

namespace {

const std::string kSettingsBase = std::string("~/") + kStoreBaseBelowHome;
const char kNoHomeMessage[] =
    "zintar-player-properties: cannot determine the home directory of the current user\n";
constexpr uid_t kUidWithoutEntry = 54321;

// Sets HOME to `home`, or removes it for null.
void SetHome(const char* home) {
  if (home == nullptr) {
    unsetenv("HOME");
  } else {
    setenv("HOME", home, 1);
  }
}

TEST(HomeDirectoryTest, FallsBackToThePasswordEntryWithoutAUsableHome) {
  const struct passwd* entry = getpwuid(getuid());
  ASSERT_NE(nullptr, entry);
  const std::string from_entry = StorePaths::OfHome(entry->pw_dir).Base();
  struct HomeCase {
    const char* home;
    std::string expected;
  };
  const HomeCase cases[] = {
      {"/home/ann", StorePaths::OfHome("/home/ann").Base()},
      {nullptr, from_entry},
      {"", from_entry},
      {"relative/home", from_entry},
  };
  for (const HomeCase& home_case : cases) {
    SCOPED_TRACE(home_case.home == nullptr ? "HOME unset" : home_case.home);
    const ChildOutcome outcome = RunInChild([&home_case] {
      SetHome(home_case.home);
      fputs(SASM::ExpandHomeDirectoryPath(kSettingsBase.c_str()).mString, stderr);
      return 0;
    });
    EXPECT_EQ(0, outcome.exit_code);
    EXPECT_EQ(home_case.expected, outcome.error_text);
  }
}

TEST(HomeDirectoryTest, StartUpCheckFailsWithOneLineWithoutAnyHome) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(nullptr, getpwuid(kUidWithoutEntry)) << "uid " << kUidWithoutEntry << " has an entry";
  const ChildOutcome outcome = RunInChild([] {
    SetHome(nullptr);
    if (!BecomeUser(kUidWithoutEntry)) return 2;
    if (SASM::ExpandHomeDirectoryPath(kSettingsBase.c_str()).mString[0] != '\0') return 3;
    return SASM::CheckUserHomeDirectory() ? 0 : 1;
  });
  EXPECT_EQ(1, outcome.exit_code);
  EXPECT_EQ(kNoHomeMessage, outcome.error_text);
}

TEST(HomeDirectoryTest, BaseDirectoriesAreCachedOnFirstUse) {
  const ChildOutcome outcome = RunInChild([] {
    SetHome("/home/ann");
    if (!SASM::CheckUserHomeDirectory()) return 1;
    const SASM::SimpleString& base = LinuxFileManager().GetUserSettingsBaseDirectory();
    SetHome("/home/bob");
    const LinuxFileManager other;
    if (&other.GetUserSettingsBaseDirectory() != &base) return 2;
    // The file manager hands out the very strings the start-up check saw.
    if (&SASM::UserSettingsBaseDirectory() != &base) return 3;
    if (&SASM::AssetCacheDirectory() != &other.GetAssetCacheDirectory()) return 4;
    fprintf(stderr, "%s\n%s\n", base.mString, other.GetAssetCacheDirectory().mString);
    return 0;
  });
  EXPECT_EQ(0, outcome.exit_code);
  EXPECT_EQ(StorePaths::OfHome("/home/ann").Base() +
                "\n"
                "/home/ann/.velmora/Zintar_Player/AssetCache\n",
            outcome.error_text);
}

}  // namespace
