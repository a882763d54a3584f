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
  EXPECT_EQ(DirectoryEntries(store.SystemDirectory()),
            (std::vector<std::string>{kPanelLockFileName, "settings.sol"}));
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

TEST(WriteFailureTest, LeftoverNewFilesOfAKilledRunGoAtTheNextStartOrWrite) {
  TempStore store;
  ASSERT_TRUE(store.manager().AddDomainWithDefaultSettings("site.test"));
  // Made just now, as by a run killed in the middle of its writes: their
  // age says nothing when no other panel holds the lock.
  const std::string master_leftover = store.MasterFile() + ".new-1-1";
  const std::string site_leftover = store.SiteFile("site.test") + ".new-1-2";
  WriteFile(master_leftover, std::string("x"));
  WriteFile(site_leftover, std::string("x"));
  store.Close();
  SettingsManager& manager = store.manager();
  EXPECT_FALSE(PathExists(master_leftover));
  // A site's folder is swept with its next write.
  EXPECT_TRUE(PathExists(site_leftover));
  const auto limit = Number("klimit", 1.0);
  ASSERT_TRUE(manager.SetSetting(&limit, "klimit", "site.test"));
  EXPECT_FALSE(PathExists(site_leftover));
}

}  // namespace
