// The store at its edges: a panel run as root on a user's store, a site
// another writer removed meanwhile, a disk that takes nothing more.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/startup_error.h"
#include "store/manager/settings_manager.h"
#include "tests/store/manager/temp_store.h"
#include "tests/support/child_process.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

// Uses lstat, so a link reports its own owner and not its target's. A path that is missing gives
// the -1 cast to uid_t, which matches no real user, so a comparison with the expected owner fails
// for it too.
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
  // The whole tree, with the files root made for old.test, changes hands here while the process
  // stays root. Whatever is made from here on would be root's by default.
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
  // Opened before the other writer acts, so this manager still holds gone.test in memory when the
  // folder and the entry on disk are already gone.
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
  // A site that is gone is told apart from a save that failed: only the first of the two reports
  // may be set.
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
  // Opened before the limit applies, so that only the add itself runs into it.
  store.manager();
  // With a limit of 0 a folder can still be made, but no file can take a byte. The child returns 1
  // when the add succeeds, so the expected 0 means it was refused.
  const ChildOutcome outcome = RunUnderFileSizeLimit(
      0, [&store] { return store.manager().AddDomainWithDefaultSettings("new.test") ? 1 : 0; });
  EXPECT_EQ(outcome.exit_code, 0) << "the add reported success";
  EXPECT_FALSE(PathExists(store.SiteDirectory("new.test")));
}

// The process's address space now, in bytes.
rlim_t AddressSpaceInUse() {
  // The first field of statm is the total size in pages: 5000 pages of 4096 bytes give 20,480,000.
  // If it cannot be read, pages stays 0 and so does the result.
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

TEST(StoreEdgesTest, AStoreTooLargeForMemoryEndsWithOneLineAndStatusOne) {
#ifdef ZINTAR_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#endif
#ifdef ZINTAR_THREAD_SANITIZER
  GTEST_SKIP() << "the thread sanitizer's allocator ends the process instead of failing";
#endif
  TempStore store;
  store.manager();
  // Dropped so that the child constructs a new manager, which has to load the large master written
  // below.
  store.Close();
  // A registry of some 60 MB: more than the 32 MB the child may still take.
  std::vector<Bytes> sites;
  // 900 names of a little over 65,000 bytes make about 58.5 MB; the number in front keeps each
  // name distinct.
  for (int i = 0; i < 900; ++i) {
    sites.push_back(BooleanElement(std::to_string(i) + std::string(65000, 'x'), 1));
  }
  WriteFile(store.MasterFile(), SettingsFile("settings", {ArrayEntry("domains", sites)}));
  sites.clear();
  const Bytes master = ReadFile(store.MasterFile());

  const ChildOutcome outcome = RunInChild([&store] {
    // Has to come before the limit, so that it is in place when the first allocation fails.
    SASM::EndOnOutOfMemory();
    // Measured inside the child, so what it inherited from the parent is already counted and
    // 33,554,432 bytes are left on top.
    const rlim_t limit = AddressSpaceInUse() + (rlim_t{32} << 20);
    const rlimit space = {limit, limit};
    // Status 2 keeps a limit that was not set apart from the expected 1, and a load that fits in
    // memory ends with 0.
    if (setrlimit(RLIMIT_AS, &space) != 0) return 2;
    store.manager();
    return 0;
  });
  EXPECT_EQ(outcome.exit_code, 1) << outcome.error_text;
  EXPECT_EQ(outcome.error_text, "zintar-player-properties: out of memory\n");
  EXPECT_EQ(ReadFile(store.MasterFile()), master);
}

}  // namespace
