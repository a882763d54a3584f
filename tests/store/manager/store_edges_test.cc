// The store at its edges: a panel run as root on a user's store, a site
// another writer removed meanwhile, a disk that takes nothing more.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/manager/settings_manager.h"
#include "tests/store/manager/temp_store.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

uid_t OwnerOf(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
}

bool Lists(SettingsManager& manager, const std::string& site) {
  for (const std::string& name : manager.SiteNames()) {
    if (name == site) return true;
  }
  return false;
}

TEST(StoreEdgesTest, WhatRootMakesInAUsersStoreBelongsToTheUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give files away";
  TempStore store;
  ASSERT_TRUE(store.manager().AddDomainWithDefaultSettings("old.test"));
  store.Close();
  const uid_t user = NobodyId();
  ASSERT_TRUE(GiveTreeTo(store.dir().path(), user));

  // Root, with the user's HOME, as sudo leaves it.
  SettingsManager& manager = store.manager();
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("new.test"));
  const auto limit = Number("defaultklimit", 10.0);
  ASSERT_TRUE(manager.SetSetting(&limit, "defaultklimit", Master()));
  for (const std::string& path :
       {store.SiteDirectory("new.test"), store.SiteFile("new.test"), store.SiteFile("old.test"),
        store.MasterFile(), store.SystemDirectory() + "/" + kPanelLockFileName}) {
    EXPECT_EQ(OwnerOf(path), user) << path;
  }
}

TEST(StoreEdgesTest, AChangeToASiteRemovedMeanwhileIsNotMadeAndSaysSo) {
  TempStore store;
  SettingsManager& manager = store.manager();
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("gone.test"));
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("kept.test"));
  {
    // Another writer removes the site, folder and registry entry.
    TempFileManager files(store.Base(), store.AssetCache());
    SettingsManager other(&files);
    ASSERT_TRUE(other.RemoveDomainInformation("gone.test", true, true));
  }
  const auto limit = Number("klimit", 10.0);
  EXPECT_FALSE(manager.SetSetting(&limit, "klimit", "gone.test"));
  EXPECT_TRUE(manager.TakeSiteGone());
  EXPECT_FALSE(manager.TakeWriteFailure()) << "reported as a failed save";
  EXPECT_FALSE(PathExists(store.SiteDirectory("gone.test"))) << "the site was made again";
  EXPECT_FALSE(Lists(manager, "gone.test"));
  EXPECT_TRUE(Lists(manager, "kept.test"));
  // The next change of another site is not reported so.
  ASSERT_TRUE(manager.SetSetting(&limit, "klimit", "kept.test"));
  EXPECT_FALSE(manager.TakeSiteGone());
}

TEST(StoreEdgesTest, AddingASiteOnAFullDiskLeavesNoFolderBehind) {
  TempStore store;
  store.manager();
  const ChildOutcome outcome = RunUnderFileSizeLimit(
      0, [&store] { return store.manager().AddDomainWithDefaultSettings("new.test") ? 1 : 0; });
  EXPECT_EQ(outcome.exit_code, 0) << "the add reported success";
  EXPECT_FALSE(PathExists(store.SiteDirectory("new.test")));
}

}  // namespace
