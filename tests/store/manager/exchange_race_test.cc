// The player replacing a settings file at the moments of the panel's
// replacement that no lock covers: right before the new file is swapped
// in, right after, and right after another writer's file was swapped back.
// Whenever it happens, the player's newest file stays under the name, the
// panel's change reaches it (merged with what the player wrote), and the
// write says so; nothing the player wrote last is removed.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "store/manager/replace_file.h"
#include "tests/store/manager/temp_store.h"

using SASM::ReplaceStep;
using SASM::SettingsManager;
using namespace test_support;

namespace {

// What the player writes at each step, taken once.
std::map<ReplaceStep, Bytes>& PlayerWrites() {
  static std::map<ReplaceStep, Bytes> writes;
  return writes;
}

// When set, the player replaces the file before every swap with these
// bytes, without end.
Bytes& EndlessWrites() {
  static Bytes bytes;
  return bytes;
}

// The player's way: a file of its own, renamed over the settings file.
void PlayerStep(int folder, ReplaceStep step) {
  Bytes bytes;
  auto found = PlayerWrites().find(step);
  if (found != PlayerWrites().end()) {
    bytes = found->second;
    PlayerWrites().erase(found);
  } else if (step == ReplaceStep::kBeforeSwap && !EndlessWrites().empty()) {
    bytes = EndlessWrites();
  } else {
    return;
  }
  const int fd = openat(folder, "player.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  ASSERT_EQ(0, renameat(folder, "player.tmp", folder, "settings.sol"));
}

class ExchangeRaceTest : public ::testing::Test {
 protected:
  void SetUp() override { SASM::SetReplaceStepHookForTesting(PlayerStep); }
  void TearDown() override {
    SASM::SetReplaceStepHookForTesting(nullptr);
    PlayerWrites().clear();
    EndlessWrites().clear();
  }
};

// The site's file as the player writes it: its limit as before, and a
// key of its own with `mark`.
Bytes PlayerSiteFile(double mark) {
  return SettingsFile("a.test/settings", {NumberEntry("klimit", 100.0), NumberEntry("player", mark),
                                          BooleanEntry("always", 0), BooleanEntry("allow", 0)});
}

// The master as the player writes it: the registry as it was, and a key
// of its own.
Bytes PlayerMasterFile(double mark) {
  MasterFileValues values;
  values.domains = {"a.test"};
  std::vector<Bytes> entries = MasterFileEntries(values);
  entries.push_back(NumberEntry("player", mark));
  return SettingsFile("settings", entries);
}

TEST_F(ExchangeRaceTest, ThePlayersNewestFileStaysAndThePanelsChangeReachesIt) {
  const struct {
    const char* what;
    // The player writes at each, in the order they come, marks 1, 2, ...
    std::vector<ReplaceStep> steps;
  } cases[] = {
      {"before the swap", {ReplaceStep::kBeforeSwap}},
      {"right after the swap", {ReplaceStep::kAfterSwap}},
      {"before the swap and again right after it",
       {ReplaceStep::kBeforeSwap, ReplaceStep::kAfterSwap}},
      {"before the swap and again right after the swap back",
       {ReplaceStep::kBeforeSwap, ReplaceStep::kAfterSwapBack}},
  };
  for (const bool master : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (master ? ", the master" : ", a site"));
      TempStore store;
      WriteStoreWithSites(store, {"a.test"});
      SettingsManager& manager = store.manager();
      ASSERT_NE(manager.GetSetting("klimit", "a.test"), nullptr);
      const std::string folder = master ? store.SystemDirectory() : store.SiteDirectory("a.test");
      const std::vector<std::string> entries_before = DirectoryEntries(folder);
      double mark = 0;
      for (ReplaceStep step : c.steps) {
        mark += 1;
        PlayerWrites()[step] = master ? PlayerMasterFile(mark) : PlayerSiteFile(mark);
      }

      const auto change = master ? Boolean("defaultalways", true) : Number("klimit", 7.0);
      EXPECT_TRUE(manager.SetSetting(&change, change.mName, master ? Master() : "a.test"));
      EXPECT_FALSE(manager.TakeWriteFailure());
      EXPECT_TRUE(PlayerWrites().empty()) << "a step the write never reached";

      // Read afresh: the player's last key and the panel's change.
      store.Close();
      SettingsManager& fresh = store.manager();
      const SASM::SimpleString& domain = master ? Master() : SASM::SimpleString("a.test");
      const SASM::SettingDataItem* player = fresh.GetSetting("player", domain);
      ASSERT_NE(player, nullptr);
      EXPECT_EQ(player->mData.number, mark);
      const SASM::SettingDataItem* changed = fresh.GetSetting(change.mName, domain);
      ASSERT_NE(changed, nullptr);
      if (master) {
        EXPECT_TRUE(changed->mData.boolean);
        EXPECT_EQ(DomainNames(fresh), std::vector<std::string>{"a.test"});
      } else {
        EXPECT_EQ(changed->mData.number, 7.0);
      }
      // What the player wrote before its last file may stay beside it as a
      // new file for a later sweep; nothing else does.
      size_t leftovers = 0;
      for (const std::string& name : DirectoryEntries(folder)) {
        if (name.rfind("settings.sol.new-", 0) == 0) ++leftovers;
      }
      EXPECT_LE(leftovers, c.steps.size() - 1);
    }
  }
}

// A player that replaces the file at every try wears the write out: it
// gives up, says so (not written, the other program busy), and the
// player's file stays as the player wrote it.
TEST_F(ExchangeRaceTest, AWriteThatTheRewritesWearOutIsToldAndLeavesThePlayersFile) {
  TempStore store;
  WriteStoreWithSites(store, {"a.test"});
  SettingsManager& manager = store.manager();
  ASSERT_NE(manager.GetSetting("klimit", "a.test"), nullptr);
  manager.SetRewriteLimit(0.0);
  EndlessWrites() = PlayerSiteFile(5.0);

  const auto change = Number("klimit", 7.0);
  EXPECT_FALSE(manager.SetSetting(&change, change.mName, "a.test"));
  SASM::StoreFailure failure;
  ASSERT_TRUE(manager.TakeWriteFailure(&failure));
  EXPECT_EQ(failure.error, EBUSY);
  EXPECT_EQ(failure.folder, store.SiteDirectory("a.test"));
  EXPECT_EQ(ReadFile(store.SiteFile("a.test")), PlayerSiteFile(5.0));
}

// The player's file that came in while the panel wrote its new one, seen
// by the panel's check and not yet at the swap: the panel's file is never
// swapped in over it, even for a moment, since a player reading the name
// then would rewrite the file from the panel's older merge.
TEST_F(ExchangeRaceTest, AFileThatCameInWhileTheNewOneWasWrittenIsNeverSwappedOut) {
  static bool written_before_check;
  static bool swapped_out;
  static bool watching;
  written_before_check = false;
  watching = false;
  swapped_out = false;
  TempStore store;
  WriteStoreWithSites(store, {"a.test"});
  SettingsManager& manager = store.manager();
  ASSERT_NE(manager.GetSetting("klimit", "a.test"), nullptr);
  SASM::SetReplaceStepHookForTesting([](int folder, ReplaceStep step) {
    const Bytes player = PlayerSiteFile(3.0);
    if (step == ReplaceStep::kBeforeCheck) {
      // The round after the player's write merges with its file, which
      // then comes out rightly.
      watching = !written_before_check;
      written_before_check = true;
      if (!watching) return;
      PlayerWrites()[step] = player;
      PlayerStep(folder, step);
    } else if (step == ReplaceStep::kAfterSwap && watching) {
      // What came out of the name is under the panel's new file's name.
      const std::string path = "/proc/self/fd/" + std::to_string(folder);
      for (const std::string& name : DirectoryEntries(path)) {
        if (name.rfind("settings.sol.new-", 0) == 0 && ReadFile(path + "/" + name) == player) {
          swapped_out = true;
        }
      }
    }
  });

  const auto change = Number("klimit", 7.0);
  EXPECT_TRUE(manager.SetSetting(&change, change.mName, "a.test"));
  EXPECT_TRUE(written_before_check);
  EXPECT_FALSE(swapped_out) << "the player's file was swapped out of its name";
  store.Close();
  SettingsManager& fresh = store.manager();
  const SASM::SettingDataItem* player = fresh.GetSetting("player", "a.test");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->mData.number, 3.0);
  EXPECT_EQ(fresh.GetSetting("klimit", "a.test")->mData.number, 7.0);
}

}  // namespace
