// A site folder that cannot be read (no permission) is still the site's:
// its registry entry stays, in memory and through the master's writes, it
// is told apart as unreadable, and a change that cannot reach it says so,
// naming its folder. Permissions are met as an unprivileged user (root
// ignores them): the store is given to that user and the child acts as it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/manager/settings_batch.h"
#include "tests/store/manager/temp_store.h"
#include "tests/support/child_process.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

const std::vector<std::string> kSites = {"a.test", "b.test", "c.test", "d.test"};

TEST(UnreadableSiteTest, KeepsItsEntryAndAChangeNamesItsFolder) {
  TempStore store;
  WriteStoreWithSites(store, kSites);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_TRUE(GiveTreeTo(store.dir().Path(""), NobodyId()));
  }
  const std::string closed = store.SiteDirectory("b.test");
  const std::string also_closed = store.SiteDirectory("d.test");
  const ChildOutcome outcome = RunInChild([&] {
    if (root && !BecomeUser(NobodyId())) return 10;
    if (chmod(closed.c_str(), 0) != 0 || chmod(also_closed.c_str(), 0) != 0) return 11;
    SettingsManager& manager = store.manager();
    if (DomainNames(manager) != kSites) return 1;
    if (manager.SiteCouldNotBeRead("a.test") || !manager.SiteCouldNotBeRead("b.test")) return 2;
    // A global change: the master and then every site.
    const auto always = Boolean("defaultalways", true);
    if (!manager.SetSetting(&always, "defaultalways", Master())) return 3;
    const auto batch = manager.StartBatch(manager.SiteDomains(),
                                          {Boolean("always", true), Boolean("allow", false)});
    if (manager.RunBatch(batch.get())) return 4;
    SASM::StoreFailure failure;
    if (!manager.TakeWriteFailure(&failure)) return 5;
    if (failure.folder != closed || failure.error != EACCES) return 6;
    if (batch->succeeded().size() != kSites.size() - 2) return 7;
    if (DomainNames(manager) != kSites) return 8;
    return 0;
  });
  ASSERT_EQ(outcome.exit_code, 0) << outcome.error_text;
  chmod(closed.c_str(), 0755);
  chmod(also_closed.c_str(), 0755);
  // The master on disk lists every site still, and the sites reached
  // hold the change.
  store.Close();
  SettingsManager& manager = store.manager();
  EXPECT_EQ(DomainNames(manager), kSites);
  EXPECT_FALSE(manager.SiteCouldNotBeRead("b.test"));
  for (const std::string& site : kSites) {
    const bool reached = site != "b.test" && site != "d.test";
    EXPECT_EQ(manager.GetSetting("always", site.c_str())->mData.boolean, reached) << site;
  }
}

}  // namespace
