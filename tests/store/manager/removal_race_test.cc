// Removals racing a process that swaps folders inside a site's local
// storage for links to an outside folder and back: whatever the timing, no
// removal ever reaches through a link, so every outside file survives byte
// for byte.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/store/manager/temp_store.h"
#include "tests/support/child_process.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

constexpr int kRounds = 120;
// Folders swapped at once, each with its own link.
constexpr int kSwapped = 4;
constexpr int kOutsideFiles = 8;

std::string OutsideBytes(int file) { return "outside file " + std::to_string(file) + "\n"; }

// A site's local storage and an outside folder, remade for every round, and
// the process that swaps the two while a removal runs.
class SwapRace {
 public:
  explicit SwapRace(const TempStore& store)
      : mOutside(store.dir().Path("outside")),
        mStash(store.dir().Path("stash")),
        mSite(store.SharedObjects() + "/root/a.test") {}

  void Prepare() const {
    MakeDirs(mOutside + "/inner");
    for (int file = 0; file < kOutsideFiles; ++file) {
      WriteFile(OutsideFile(file), OutsideBytes(file));
    }
    MakeDirs(mStash);
    for (int folder = 0; folder < kSwapped; ++folder) {
      MakeDirs(Swapped(folder) + "/deeper");
      for (int file = 0; file < 4; ++file) {
        WriteFile(Swapped(folder) + "/data" + std::to_string(file) + ".sol", "x");
        WriteFile(Swapped(folder) + "/deeper/data" + std::to_string(file) + ".sol", "x");
      }
      symlink((folder % 2 == 0 ? mOutside : mOutside + "/inner").c_str(), Link(folder).c_str());
    }
  }

  // Starts exchanging each swapped folder with its link, over and over,
  // and returns once the first exchanges are made.
  void Start() {
    int ready[2];
    if (pipe(ready) != 0) return;
    mSwapper = fork();
    if (mSwapper == 0) {
      close(ready[0]);
      for (bool told = false;; told = true) {
        for (int folder = 0; folder < kSwapped; ++folder) {
          renameat2(AT_FDCWD, Swapped(folder).c_str(), AT_FDCWD, Link(folder).c_str(),
                    RENAME_EXCHANGE);
        }
        if (!told && write(ready[1], "x", 1) != 1) _exit(1);
      }
    }
    close(ready[1]);
    char byte;
    if (mSwapper > 0 && read(ready[0], &byte, 1) != 1) Stop();
    close(ready[0]);
  }

  void Stop() {
    if (mSwapper <= 0) return;
    kill(mSwapper, SIGKILL);
    waitpid(mSwapper, nullptr, 0);
    mSwapper = -1;
  }

  // The outside files that are gone or changed; everything of the round
  // is removed, the outside folder included, for the next one.
  int LostAndCleanUp() const {
    int lost = 0;
    for (int file = 0; file < kOutsideFiles; ++file) {
      const std::string bytes = OutsideBytes(file);
      struct stat status;
      if (lstat(OutsideFile(file).c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
          ReadFile(OutsideFile(file)) != Bytes(bytes.begin(), bytes.end())) {
        ++lost;
      }
    }
    RemovePath(mSite);
    RemovePath(mStash);
    RemovePath(mOutside);
    return lost;
  }

  bool Running() const { return mSwapper > 0; }

 private:
  std::string OutsideFile(int file) const {
    return mOutside + (file % 2 == 0 ? "/" : "/inner/") + "f" + std::to_string(file);
  }
  std::string Swapped(int folder) const { return mSite + "/d" + std::to_string(folder); }
  std::string Link(int folder) const { return mStash + "/l" + std::to_string(folder); }

  const std::string mOutside;
  const std::string mStash;
  const std::string mSite;
  pid_t mSwapper = -1;
};

// Runs `removal` against a swapping process for kRounds rounds in a child
// of its own; `before` readies the store for each round. The child's
// status is 0 when no outside file was lost, and its last line says how
// many were.
ChildOutcome RaceRemoval(TempStore& store, const std::function<bool(SettingsManager&)>& before,
                         const std::function<void(SettingsManager&)>& removal) {
  return RunInChild([&] {
    // The root is found when the store opens.
    MakeDirs(store.SharedObjects() + "/root");
    SettingsManager& manager = store.manager();
    SwapRace race(store);
    int lost_files = 0;
    int lost_rounds = 0;
    for (int round = 0; round < kRounds; ++round) {
      race.Prepare();
      if (!before(manager)) return 2;
      race.Start();
      if (!race.Running()) return 3;
      removal(manager);
      race.Stop();
      const int lost = race.LostAndCleanUp();
      lost_files += lost;
      lost_rounds += lost > 0 ? 1 : 0;
    }
    fprintf(stderr, "\nlost %d outside files in %d of %d rounds\n", lost_files, lost_rounds,
            kRounds);
    return lost_files == 0 ? 0 : 1;
  });
}

std::string LastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return text;
  return text.substr(text.rfind('\n', end) + 1);
}

bool Register(SettingsManager& manager) { return manager.AddDomainWithDefaultSettings("a.test"); }

TEST(RemovalRaceTest, NoRemovalReachesThroughAFolderSwappedForALink) {
  struct Case {
    const char* description;
    std::function<bool(SettingsManager&)> before;
    std::function<void(SettingsManager&)> removal;
  };
  const Case cases[] = {
      {"delete all", Register,
       [](SettingsManager& manager) { manager.RemoveAllSettingsAndOrLocalStorage(true, true); }},
      {"removing the site", Register,
       [](SettingsManager& manager) { manager.RemoveDomainInformation("a.test", true, true); }},
      // Blocking a site's storage removes its local storage and nothing
      // else.
      {"blocking the site's storage", Register,
       [](SettingsManager& manager) { manager.RemoveDomainInformation("a.test", false, true); }},
  };
  for (const Case& race : cases) {
    SCOPED_TRACE(race.description);
    TempStore store;
    const ChildOutcome outcome = RaceRemoval(store, race.before, race.removal);
    EXPECT_EQ(0, outcome.exit_code) << LastLine(outcome.error_text);
  }
}

}  // namespace
