// Writes that fail, and what a write leaves: a failed write keeps the
// settings on disk and in memory as they were; a replaced file keeps its
// mode; leftovers of earlier runs go.
#include <sys/stat.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/store/manager/temp_store.h"
#include "tests/support/child_process.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

TEST(WriteFailureTest, DeleteAllKeepsTheMasterWhenItsRewriteFails) {
  TempStore store;
  const auto limit = Number("defaultklimit", 1000.0);
  ASSERT_TRUE(store.manager().SetSetting(&limit, "defaultklimit", Master()));
  ASSERT_TRUE(store.manager().AddDomainWithDefaultSettings("a.test"));
  const Bytes master = ReadFile(store.MasterFile());

  SettingsManager& manager = store.manager();
  const ChildOutcome outcome = RunUnderFileSizeLimit(
      10, [&manager] { return manager.RemoveAllSettingsAndOrLocalStorage(true, true) ? 1 : 0; });
  EXPECT_EQ(outcome.exit_code, 0) << "a failed rewrite reported success";
  // The site went, the global settings stayed.
  EXPECT_EQ(ReadFile(store.MasterFile()), master);
  EXPECT_EQ(DirectoryEntries(store.SystemDirectory()), std::vector<std::string>{"settings.sol"});
}

TEST(WriteFailureTest, AFailedWriteLeavesMemoryAsTheStoreHoldsIt) {
  TempStore store;
  SettingsManager& manager = store.manager();
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
  EXPECT_FALSE(manager.TakeWriteFailure());
  const ChildOutcome outcome = RunUnderFileSizeLimit(10, [&manager] {
    const auto limit = Number("klimit", 7.0);
    if (manager.SetSetting(&limit, "klimit", "a.test")) return 1;
    if (!manager.TakeWriteFailure() || manager.TakeWriteFailure()) return 3;
    // The value on disk, not the one that could not be written.
    return manager.GetSetting("klimit", "a.test")->mData.number == 100.0 ? 0 : 4;
  });
  EXPECT_EQ(outcome.exit_code, 0);
}

TEST(WriteFailureTest, AReplacedFileKeepsItsMode) {
  TempStore store;
  SettingsManager& manager = store.manager();
  ASSERT_EQ(0, chmod(store.MasterFile().c_str(), 0600));
  const auto limit = Number("defaultklimit", 1.0);
  ASSERT_TRUE(manager.SetSetting(&limit, "defaultklimit", Master()));
  struct stat status;
  ASSERT_EQ(0, stat(store.MasterFile().c_str(), &status));
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST(WriteFailureTest, OldLeftoverNewFilesGoWithTheNextWrite) {
  TempStore store;
  store.manager();
  const std::string old_leftover = store.MasterFile() + ".new-1-1";
  const std::string recent = store.MasterFile() + ".new-2-1";
  WriteFile(old_leftover, std::string("x"));
  WriteFile(recent, std::string("x"));
  const timeval ten_minutes_ago[2] = {{time(nullptr) - 600, 0}, {time(nullptr) - 600, 0}};
  ASSERT_EQ(0, utimes(old_leftover.c_str(), ten_minutes_ago));
  store.Close();
  store.manager();
  EXPECT_FALSE(PathExists(old_leftover));
  EXPECT_TRUE(PathExists(recent));
}

}  // namespace
