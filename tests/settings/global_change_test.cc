// A global choice carried over to every site, killed in its middle, is
// finished at the next start: the master and every site agree again. The
// change runs in a child that is killed once 20-60% of its sites are
// done; the next start runs in another child, each with a settings
// manager of its own on the test's store.
#include "settings/global_change.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/setting_base.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"
#include "tests/store/manager/temp_store.h"
#include "tests/support/child_process.h"

using namespace test_support;

namespace {

// More sites than a batch holds in flight, so that a kill at 30% always
// leaves sites the change has not reached.
constexpr int kSites = 1600;

std::vector<std::string> SiteNames() {
  std::vector<std::string> names;
  for (int i = 0; i < kSites; ++i) names.push_back("site" + std::to_string(i) + ".test");
  return names;
}

// This process's settings manager, as a start makes it, on `store`.
class StartOn {
 public:
  explicit StartOn(const TempStore& store)
      : mFiles(store.Base(), store.AssetCache()), mManager(new SASM::SettingsManager(&mFiles)) {
    SettingBase::mSettingsManager = mManager;
  }

 private:
  TempFileManager mFiles;
  SASM::SettingsManager* mManager;  // kept to the end of the child
};

// The next start, in a child: the change a record left is finished as the
// panel's start finishes it, its batches run to their end. Exit 0 when it
// was finished and no storage was left to remove.
ChildOutcome StartAndFinish(const TempStore& store) {
  return RunInChild([&] {
    const StartOn start(store);
    bool storage_left = true;
    const bool finished = FinishInterruptedGlobalChange(
        [](SASM::SettingsBatch* batch, bool) { SettingBase::mSettingsManager->RunBatch(batch); },
        &storage_left);
    return finished && !storage_left ? 0 : 1;
  });
}

struct Case {
  const char* what;
  SASM::GlobalChange change;
  const char* site_key;  // one of the sites' keys, as the change stores it
};

bool Agrees(SASM::SettingsManager& manager, const std::string& site, const Case& c) {
  const SASM::SettingDataItem* item = manager.GetSetting(c.site_key, site.c_str());
  const SASM::SettingDataItem& wanted = c.change.site_items[0];
  if (item == nullptr || item->mType != wanted.mType) return false;
  return item->mType == SASM::kSettingsDataTypeNumber ? item->mData.number == wanted.mData.number
                                                      : item->mData.boolean == wanted.mData.boolean;
}

TEST(GlobalChangeTest, AChangeKilledInItsMiddleIsFinishedAtTheNextStart) {
  const bool yes = true;
  const bool no = false;
  const double block = -1.0;
  const std::vector<Case> cases = {
      {"camera and microphone Block",
       {SASM::SettingDataItem(SASM::keys::kDefaultAlways, SASM::kSettingsDataTypeBoolean, &yes),
        {SASM::SettingDataItem(SASM::keys::kAlways, SASM::kSettingsDataTypeBoolean, &yes),
         SASM::SettingDataItem(SASM::keys::kAllow, SASM::kSettingsDataTypeBoolean, &no)},
        false},
       SASM::keys::kAlways},
      {"storage Block",
       {SASM::SettingDataItem(SASM::keys::kDefaultLimit, SASM::kSettingsDataTypeNumber, &block),
        {SASM::SettingDataItem(SASM::keys::kLimit, SASM::kSettingsDataTypeNumber, &block)},
        true},
       SASM::keys::kLimit},
  };
  const std::vector<std::string> sites = SiteNames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStore store;
    WriteStoreWithSites(store, sites);
    for (const std::string& site : sites) {
      MakeDirs(store.SharedObjects() + "/AB7/" + site);
      WriteFile(store.SharedObjects() + "/AB7/" + site + "/data.sol", std::string("x"));
    }
    int progress[2];
    ASSERT_EQ(0, pipe(progress));
    const pid_t child = StartChild([&] {
      close(progress[0]);
      const StartOn start(store);
      CommitGlobalChange(c.change, [&](SASM::SettingsBatch* batch, bool deleting) {
        bool told = false;
        while (!SettingBase::mSettingsManager->StepBatch(batch, 0.001)) {
          // The site writes (not the storage removal) are where the kill
          // lands.
          if (!deleting && !told && batch->done() * 100 >= batch->total() * 30) {
            told = write(progress[1], "k", 1) == 1;
          }
        }
      });
      return 1;  // not killed: the test did not show what it should
    });
    close(progress[1]);
    char byte = 0;
    const bool reached = read(progress[0], &byte, 1) == 1;
    kill(child, SIGKILL);
    close(progress[0]);
    ASSERT_TRUE(reached);
    ASSERT_EQ(WaitForChild(child), -1) << "the change ended before the kill";
    ASSERT_TRUE(PathExists(store.SystemDirectory() + "/panel.change"));
    {
      // Half made: the master says Block while some sites do not.
      SASM::SettingsManager& half = store.manager();
      int agreeing = 0;
      for (const std::string& site : sites) agreeing += Agrees(half, site, c) ? 1 : 0;
      EXPECT_LT(agreeing, kSites);
      store.Close();
    }

    const ChildOutcome next_start = StartAndFinish(store);
    ASSERT_EQ(next_start.exit_code, 0) << next_start.error_text;
    EXPECT_FALSE(PathExists(store.SystemDirectory() + "/panel.change"));
    SASM::SettingsManager& manager = store.manager();
    const SASM::SettingDataItem* global =
        manager.GetSetting(c.change.global.mName, SASM::SettingsManager::MasterDomain());
    ASSERT_NE(global, nullptr);
    EXPECT_TRUE(global->mType == SASM::kSettingsDataTypeNumber
                    ? global->mData.number == c.change.global.mData.number
                    : global->mData.boolean == c.change.global.mData.boolean);
    int disagreeing = 0;
    for (const std::string& site : sites) {
      if (!Agrees(manager, site, c)) ++disagreeing;
      if (c.change.remove_storage && PathExists(store.SharedObjects() + "/AB7/" + site)) {
        ++disagreeing;
      }
    }
    EXPECT_EQ(disagreeing, 0);
    // A start without a record finishes nothing.
    const ChildOutcome later = RunInChild([&] {
      const StartOn start(store);
      bool storage_left = false;
      return FinishInterruptedGlobalChange([](SASM::SettingsBatch*, bool) {}, &storage_left) ? 1
                                                                                             : 0;
    });
    EXPECT_EQ(later.exit_code, 0) << later.error_text;
  }
}

// The record's new file of a run killed while it wrote the record is
// swept at the next start; one of a process still running stays.
TEST(GlobalChangeTest, AStartSweepsTheRecordsNewFileOfAnEndedRun) {
  TempStore store;
  store.manager();
  store.Close();
  const pid_t ended = StartChild([] { return 0; });
  ASSERT_EQ(WaitForChild(ended), 0);
  const std::string cut_off =
      store.SystemDirectory() + "/panel.change.new-" + std::to_string(ended);
  const std::string running =
      store.SystemDirectory() + "/panel.change.new-" + std::to_string(getpid());
  WriteFile(cut_off, "half a record");
  WriteFile(running, "a record being written");

  store.manager();
  EXPECT_FALSE(PathExists(cut_off));
  EXPECT_TRUE(PathExists(running));
}

// The undo of a global change is recorded as the change was: cut off
// before its writes, it is finished at the next start, each site named
// getting its own value back and the others left alone.
TEST(GlobalChangeTest, AnUndoCutOffIsFinishedAtTheNextStart) {
  TempStore store;
  WriteStoreWithSites(store, {"a.test", "b.test", "c.test"});
  {
    SASM::SettingsManager& manager = store.manager();
    const auto limit = Number("klimit", 50.0);
    for (const char* site : {"a.test", "b.test", "c.test"}) {
      ASSERT_TRUE(manager.SetSetting(&limit, limit.mName, site));
    }
    store.Close();
  }
  SASM::GlobalChange undo;
  undo.undo = true;
  undo.global = Number("defaultklimit", 10.0);
  undo.site_changes = {{"a.test", {Number("klimit", 1.0)}}, {"b.test", {Number("klimit", 2.0)}}};
  const ChildOutcome cut_off = RunInChild([&] {
    const StartOn start(store);
    // Killed right after the record: nothing of the undo written.
    return SettingBase::mSettingsManager->RecordGlobalChange(undo) ? 0 : 1;
  });
  ASSERT_EQ(cut_off.exit_code, 0) << cut_off.error_text;
  ASSERT_TRUE(PathExists(store.SystemDirectory() + "/panel.change"));

  const ChildOutcome next_start = StartAndFinish(store);
  ASSERT_EQ(next_start.exit_code, 0) << next_start.error_text;
  EXPECT_FALSE(PathExists(store.SystemDirectory() + "/panel.change"));
  SASM::SettingsManager& manager = store.manager();
  EXPECT_EQ(manager.GetSetting("defaultklimit", Master())->mData.number, 10.0);
  EXPECT_EQ(manager.GetSetting("klimit", "a.test")->mData.number, 1.0);
  EXPECT_EQ(manager.GetSetting("klimit", "b.test")->mData.number, 2.0);
  EXPECT_EQ(manager.GetSetting("klimit", "c.test")->mData.number, 50.0);
}

}  // namespace
