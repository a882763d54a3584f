// What delete all leaves in the system directory: the master file, written
// afresh, the master's set-aside copies (the user's only record of settings
// that were lost) and the lock the panels take in turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/store/manager/temp_store.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

TEST(DeleteAllKeepsTest, TheMastersSetAsideCopiesAndThePanelLockStay) {
  TempStore store;
  SettingsManager& manager = store.manager();
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
  const std::string system = store.SystemDirectory();
  const std::vector<std::string> aside = {"settings.sol.damaged-19970101T000000Z",
                                          "settings.sol.damaged-20240101T000000Z-1"};
  for (const std::string& name : aside) WriteFile(system + "/" + name, "lost " + name);
  WriteFile(store.paths().PanelLock(), std::string());
  // Set aside in a site's folder, it goes with the site.
  WriteFile(store.SiteDirectory("a.test") + "/settings.sol.damaged-19970101T000000Z", "x");
  WriteFile(system + "/other.sol", "x");

  ASSERT_TRUE(manager.RemoveAllSettingsAndOrLocalStorage(true, true));
  EXPECT_EQ(DirectoryEntries(system),
            (std::vector<std::string>{kPanelLockFileName, "settings.sol", aside[0], aside[1]}));
  for (const std::string& name : aside) {
    const std::string bytes = "lost " + name;
    if (!PathExists(system + "/" + name)) continue;
    EXPECT_EQ(ReadFile(system + "/" + name), Bytes(bytes.begin(), bytes.end())) << name;
  }
  EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile({}));
}

}  // namespace
