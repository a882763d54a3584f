// Each test runs its code in a child process: the children change the
// environment, the working directory or the user, and the cached home
// directory must start empty in each of them. Nothing in this program's own
// process may ask for a base directory, or the children would inherit the
// answer.
#include "platform/home_directory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/linux_file_manager.h"
#include "tests/support/child_process.h"
#include "tests/support/store_paths.h"
#include "tests/support/temp_dir.h"

using SASM::LinuxFileManager;
using namespace test_support;

namespace {

// This is the whole of the child's expected stderr, newline included, so a second message or a
// changed word fails the comparison.
const char kNoHomeMessage[] =
    "zintar-player-properties: cannot determine the home directory of the current user\n";
// Only useful while the user database has no entry for it: with one, the fallback from an unset
// HOME could find a folder. The test asserts this before it starts the child.
constexpr uid_t kUidWithoutEntry = 54321;

// Sets HOME to `home`, or removes it for null.
void SetHome(const char* home) {
  // Null and "" are different states of the environment, unset and set to nothing, and the table
  // below has a row for each.
  if (home == nullptr) {
    unsetenv("HOME");
  } else {
    setenv("HOME", home, 1);
  }
}

// With a null buffer realpath allocates its result, which is freed here; free accepts the null of
// a failed call. A path that cannot be resolved gives "".
std::string Resolved(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  const std::string text = resolved != nullptr ? resolved : "";
  free(resolved);
  return text;
}

// A working directory with a home folder "home" in it, a link "link" to it,
// a file "file" and a folder "locked" that only root can enter (its owner
// neither, so that the unprivileged user the test acts as is kept out,
// whoever builds).
class HomeFolders {
 public:
  HomeFolders() {
    MakeDirs(temp.Path("home"));
    EXPECT_EQ(0, symlink("home", temp.Path("link").c_str()));
    WriteFile(temp.Path("file"), "not a folder");
    MakeDirs(temp.Path("locked/home"));
    EXPECT_EQ(0, chmod(temp.Path("locked").c_str(), 0));
    // Others may pass through the working directory itself.
    EXPECT_EQ(0, chmod(temp.path().c_str(), 0755));
  }
  const std::string& Directory() const { return temp.path(); }
  std::string Home() const { return Resolved(temp.Path("home")); }

 private:
  TempDir temp;
};

TEST(HomeDirectoryTest, ResolvesHomeOnceToAnAbsoluteFolderOrSaysWhyNot) {
  const HomeFolders folders;
  const std::string dir = folders.Directory();
  const struct passwd* entry = getpwuid(getuid());
  ASSERT_NE(nullptr, entry);
  const std::string from_entry = Resolved(entry->pw_dir);
  // A builder's account may have no home folder of its own (a package
  // built as a distribution does): then HOME unset or empty says so.
  const std::string entry_problem = from_entry.empty()
                                        ? "the home directory \"" + std::string(entry->pw_dir) +
                                              "\" from the password database does not exist"
                                        : "";
  const std::string home = folders.Home();
  const std::string absolute_home = dir + "/home/";
  struct HomeCase {
    const char* name;
    const char* home;  // null: unset
    std::string expected_path;
    std::string expected_problem;
    bool as_nobody;  // as UnprivilegedId(), for whom permission bits hold
  };
  const HomeCase cases[] = {
      {"absolute", absolute_home.c_str(), home, "", false},
      {"relative", "home", home, "", false},
      {"dot and dot-dot, trailing slash", "./home/../link//", home, "", false},
      {"a link to the folder", "link", home, "", false},
      {"unset", nullptr, from_entry, entry_problem, false},
      {"empty", "", from_entry, entry_problem, false},
      {"a file", "file", "", "the home directory \"file\" from HOME is not a folder", false},
      {"below a file", "file/home", "",
       "the home directory \"file/home\" from HOME is not a folder", false},
      {"missing", "gone\nhome", "", "the home directory \"gone?home\" from HOME does not exist",
       false},
      {"not reachable", "locked/home", "",
       "the home directory \"locked/home\" from HOME cannot be reached: Permission denied", true},
  };
  for (const HomeCase& home_case : cases) {
    SCOPED_TRACE(home_case.name);
    const ChildOutcome outcome = RunInChild([&] {
      if (chdir(dir.c_str()) != 0) return 2;
      SetHome(home_case.home);
      if (home_case.as_nobody && !BecomeUnprivileged()) return 3;
      const SASM::HomeDirectoryResolution resolution = SASM::ResolveHomeDirectory();
      fprintf(stderr, "%s|%s", resolution.path.mString, resolution.problem.c_str());
      return 0;
    });
    EXPECT_EQ(0, outcome.exit_code);
    EXPECT_EQ(home_case.expected_path + "|" + home_case.expected_problem, outcome.error_text);
  }
}

TEST(HomeDirectoryTest, StartUpCheckFailsWithOneLineWithoutAnyHome) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(nullptr, getpwuid(kUidWithoutEntry)) << "uid " << kUidWithoutEntry << " has an entry";
  const ChildOutcome outcome = RunInChild([] {
    SetHome(nullptr);
    if (!BecomeUser(kUidWithoutEntry)) return 2;
    // Without a home the base directory is an empty string. It is asked for before the check, and
    // the check must still print its message, exactly once.
    if (SASM::UserSettingsBaseDirectory().mString[0] != '\0') return 3;
    return SASM::CheckUserHomeDirectory() ? 0 : 1;
  });
  EXPECT_EQ(1, outcome.exit_code);
  EXPECT_EQ(kNoHomeMessage, outcome.error_text);
}

TEST(HomeDirectoryTest, StartUpCheckNamesAnUnusableHome) {
  const HomeFolders folders;
  const std::string file = folders.Directory() + "/file";
  // Exit code 1 is the wanted one: the check fails and the base directory is empty. 0 means the
  // file was accepted as a home, 2 that a base directory was handed out in spite of the failure.
  const ChildOutcome outcome = RunInChild([&file] {
    SetHome(file.c_str());
    if (SASM::CheckUserHomeDirectory()) return 0;
    return SASM::UserSettingsBaseDirectory().mString[0] == '\0' ? 1 : 2;
  });
  EXPECT_EQ(1, outcome.exit_code);
  EXPECT_EQ(
      "zintar-player-properties: the home directory \"" + file + "\" from HOME is not a folder\n",
      outcome.error_text);
}

TEST(HomeDirectoryTest, BaseDirectoriesAreCachedOnFirstUse) {
  const HomeFolders folders;
  const std::string dir = folders.Directory();
  // Every step returns its own exit code, except that both chdir calls share 5, so a failing run
  // tells which promise was broken.
  const ChildOutcome outcome = RunInChild([&dir] {
    if (chdir(dir.c_str()) != 0) return 5;
    SetHome("home");
    if (!SASM::CheckUserHomeDirectory()) return 1;
    // The file manager is a temporary that is gone after this statement. The reference stays
    // usable only because the string does not belong to that object.
    const SASM::SimpleString& base = LinuxFileManager().GetUserSettingsBaseDirectory();
    // Neither another HOME nor another working directory moves the store.
    SetHome("link/..");
    // From here a relative "home" would mean /home, so a path resolved a second time would show in
    // the printed text.
    if (chdir("/") != 0) return 5;
    const LinuxFileManager other;
    // Addresses are compared, not text: a second copy with equal contents fails as well.
    if (&other.GetUserSettingsBaseDirectory() != &base) return 2;
    // The file manager hands out the very strings the start-up check saw.
    if (&SASM::UserSettingsBaseDirectory() != &base) return 3;
    if (&SASM::AssetCacheDirectory() != &other.GetAssetCacheDirectory()) return 4;
    // The last line is 0 because HOME named the temporary folder, not the one in the account's
    // entry.
    fprintf(stderr, "%s\n%s\n%d\n", base.mString, other.GetAssetCacheDirectory().mString,
            SASM::HomeIsTheAccounts());
    return 0;
  });
  EXPECT_EQ(0, outcome.exit_code);
  EXPECT_EQ(StorePaths::OfHome(folders.Home()).Base() + "\n" + folders.Home() +
                "/.velmora/Zintar_Player/AssetCache\n0\n",
            outcome.error_text);
}

TEST(HomeDirectoryTest, TheAccountsStoreHoweverHomeSpellsItsFolder) {
  const struct passwd* entry = getpwuid(getuid());
  ASSERT_NE(nullptr, entry);
  if (Resolved(entry->pw_dir).empty()) {
    GTEST_SKIP() << "the account's home folder " << entry->pw_dir << " does not exist";
  }
  const std::string spelled = std::string(entry->pw_dir) + "/./";
  const ChildOutcome outcome = RunInChild([&spelled] {
    SetHome(spelled.c_str());
    return SASM::HomeIsTheAccounts() ? 0 : 1;
  });
  EXPECT_EQ(0, outcome.exit_code) << outcome.error_text;
}

}  // namespace
