// Links at the top of local storage and in the system directory, and
// removals that cannot be finished: nothing outside the store is touched,
// and a removal that leaves something behind says so.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/store/manager/temp_store.h"
#include "tests/support/child_process.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

// Links at the top of local storage: nothing is removed through them.
TEST(LinkAndRemovalTest, NothingIsRemovedThroughALinkAtTheTopOfLocalStorage) {
  // "#SharedObjects" itself a link.
  {
    TempStore store;
    // A folder in the place where a removal through the link would look, so that following the
    // link would delete something the last check can see.
    MakeDirs(store.dir().Path("outside/root/a.test"));
    // Only the parent is made: symlink creates no missing folders and fails if the name is already
    // taken.
    MakeDirs(store.Base());
    ASSERT_EQ(0, symlink(store.dir().Path("outside").c_str(), store.SharedObjects().c_str()));
    SettingsManager& manager = store.manager();
    ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
    testing::internal::CaptureStderr();
    // With false, true only local storage is to go, so the failure must come from the link and not
    // from the settings.
    EXPECT_FALSE(manager.RemoveDomainInformation("a.test", false, true));
    EXPECT_FALSE(manager.RemoveAllSettingsAndOrLocalStorage(false, true));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(PathExists(store.dir().Path("outside/root/a.test")));
  }
  // The first entry a link: the next real folder is the root.
  {
    TempStore store;
    MakeDirs(store.dir().Path("outside/a.test"));
    MakeDirs(store.SharedObjects() + "/real/a.test");
    // "link" sorts before "real", so taking the first entry without looking at its type would make
    // the outside folder the root.
    ASSERT_EQ(
        0, symlink(store.dir().Path("outside").c_str(), (store.SharedObjects() + "/link").c_str()));
    SettingsManager& manager = store.manager();
    EXPECT_EQ(std::string(manager.mLocalStorageDirectory.mString), store.SharedObjects() + "/real");
    ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
    EXPECT_TRUE(manager.RemoveDomainInformation("a.test", true, true));
    EXPECT_FALSE(PathExists(store.SharedObjects() + "/real/a.test"));
    EXPECT_TRUE(manager.RemoveAllSettingsAndOrLocalStorage(true, true));
    // The link itself goes with the rest of the entries; its target, checked next, stays.
    EXPECT_TRUE(DirectoryEntries(store.SharedObjects()).empty());
    EXPECT_TRUE(PathExists(store.dir().Path("outside/a.test")));
  }
  // A file as the first entry: per-site removals find nothing below it.
  {
    TempStore store;
    MakeDirs(store.SharedObjects());
    WriteFile(store.SharedObjects() + "/.keep", std::string());
    SettingsManager& manager = store.manager();
    ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
    testing::internal::CaptureStderr();
    // Having nothing to remove counts as success, without a message, and the site still leaves the
    // registry.
    EXPECT_TRUE(manager.RemoveDomainInformation("a.test", true, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(DomainNames(manager).empty());
  }
}

TEST(LinkAndRemovalTest, ASiteSettingsFolderThatIsALinkIsNotWrittenThrough) {
  TempStore store;
  // The manager starts first because its first run creates the system directory, where the link is
  // then placed.
  SettingsManager& manager = store.manager();
  MakeDirs(store.dir().Path("outside"));
  ASSERT_EQ(0, symlink(store.dir().Path("outside").c_str(), store.SiteDirectory("a.test").c_str()));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(manager.AddDomainWithDefaultSettings("a.test"));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(DirectoryEntries(store.dir().Path("outside")).empty());
  // The refused add must leave no trace on either side: no file behind the link and no entry in
  // the registry.
  EXPECT_TRUE(DomainNames(manager).empty());
}

TEST(LinkAndRemovalTest, ARemovalThatLeavesAnUnreadableFolderFails) {
  TempStore store;
  MakeDirs(store.SharedObjects() + "/root/a.test/closed");
  WriteFile(store.SharedObjects() + "/root/a.test/closed/data.sol", std::string("x"));
  ASSERT_TRUE(store.manager().AddDomainWithDefaultSettings("a.test"));
  ASSERT_TRUE(GiveTreeTo(store.dir().path(), UnprivilegedId()));
  ASSERT_EQ(0, chmod((store.SharedObjects() + "/root/a.test/closed").c_str(), 0));
  SettingsManager& manager = store.manager();
  const ChildOutcome outcome = RunInChild([&manager] {
    if (!BecomeUnprivileged()) return 2;
    if (manager.RemoveDomainInformation("a.test", true, true)) return 1;
    if (manager.RemoveAllSettingsAndOrLocalStorage(true, true)) return 3;
    return 0;
  });
  EXPECT_EQ(outcome.exit_code, 0);
  // Open again, for a builder who is not root to see into it.
  ASSERT_EQ(0, chmod((store.SharedObjects() + "/root/a.test/closed").c_str(), 0700));
  EXPECT_TRUE(PathExists(store.SharedObjects() + "/root/a.test/closed/data.sol"));
}

// "#SharedObjects" itself cannot be listed: nothing below it is removed,
// and delete all must say so.
TEST(LinkAndRemovalTest, RemovingAllLocalStorageFailsWhenItCannotBeListed) {
  for (mode_t mode : {0000, 0300}) {
    SCOPED_TRACE(mode);
    TempStore store;
    MakeDirs(store.SharedObjects() + "/root/a.test");
    WriteFile(store.SharedObjects() + "/root/a.test/data.sol", std::string("x"));
    SettingsManager& manager = store.manager();
    ASSERT_TRUE(GiveTreeTo(store.dir().path(), UnprivilegedId()));
    ASSERT_EQ(0, chmod(store.SharedObjects().c_str(), mode));
    const ChildOutcome outcome = RunInChild([&manager] {
      if (!BecomeUnprivileged()) return 2;
      return manager.RemoveAllSettingsAndOrLocalStorage(false, true) ? 1 : 0;
    });
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.error_text, "RemoveFilesRecursively: open dir: Permission denied\n");
    ASSERT_EQ(0, chmod(store.SharedObjects().c_str(), 0700));
    EXPECT_TRUE(PathExists(store.SharedObjects() + "/root/a.test/data.sol"));
  }
}

}  // namespace
