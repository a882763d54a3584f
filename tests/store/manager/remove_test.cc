// Removals: one site's storage, one site with its settings and registry
// entry, everything at once, the asset cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/store/manager/temp_store.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

// Two registered sites with local storage below the root "AB7", and a
// second entry "ZQ2" under "#SharedObjects".
class RemoveTest : public ::testing::Test {
 protected:
  // The folders are made before the first manager() call because the local storage root is found
  // when the store opens. Made later, "AB7" could go unnoticed and the storage removals below
  // would have nothing to act on.
  void SetUp() override {
    MakeDirs(Storage("a.test"));
    MakeDirs(Storage("b.test"));
    WriteFile(Storage("a.test") + "/data.sol", std::string("a"));
    MakeDirs(store.SharedObjects() + "/ZQ2/c.test");
    // The order of these two calls is the registry's order, a.test before b.test, which the
    // expected lists of names below rely on.
    ASSERT_TRUE(store.manager().AddDomainWithDefaultSettings("a.test"));
    ASSERT_TRUE(store.manager().AddDomainWithDefaultSettings("b.test"));
  }
  std::string Storage(const std::string& domain) const {
    return store.SharedObjects() + "/AB7/" + domain;
  }
  SettingsManager& manager() { return store.manager(); }

  // GoogleTest builds a new fixture for each test, so removals in one test leave the store of the
  // next untouched.
  TempStore store;
};

TEST_F(RemoveTest, RemovingASiteTakesItsDirectoriesAndRegistryEntryOnly) {
  ASSERT_TRUE(manager().RemoveDomainInformation("a.test", true, true));
  EXPECT_FALSE(PathExists(Storage("a.test")));
  EXPECT_FALSE(PathExists(store.SiteDirectory("a.test")));
  EXPECT_EQ(DirectoryEntries(store.SystemDirectory()),
            (std::vector<std::string>{"#b.test", kPanelLockFileName, "settings.sol"}));
  EXPECT_TRUE(PathExists(Storage("b.test")));
  // Compared byte for byte: after the removal the master is the same as if b.test alone had ever
  // been registered.
  EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile({"b.test"}));
}

TEST_F(RemoveTest, DiscardingStorageKeepsTheSettings) {
  // Taken before the removal, so that even a rewrite with different bytes would show. The flags
  // false, true ask for the storage to go and the settings to stay.
  const Bytes master = ReadFile(store.MasterFile());
  ASSERT_TRUE(manager().RemoveDomainInformation("a.test", false, true));
  EXPECT_FALSE(PathExists(Storage("a.test")));
  EXPECT_TRUE(PathExists(store.SiteFile("a.test")));
  EXPECT_EQ(ReadFile(store.MasterFile()), master);
  // A site without local storage has nothing to lose.
  EXPECT_TRUE(manager().RemoveDomainInformation("never.test", false, true));
}

// The user wants the site gone: every entry of a site listed twice goes.
TEST_F(RemoveTest, EveryEntryOfADomainListedTwiceGoes) {
  // Closing first lets the next manager() call open the store on the list written here, instead of
  // working from the one SetUp left in memory.
  store.Close();
  WriteFile(store.MasterFile(), FirstRunMasterFile({"a.test", "b.test", "a.test"}));
  ASSERT_TRUE(manager().RemoveDomainInformation("a.test", true, false));
  EXPECT_EQ(DomainNames(manager()), (std::vector<std::string>{"b.test"}));
  EXPECT_EQ(ReadFile(store.MasterFile()), ReloadedMasterFile({"b.test"}));
  // The last flag was false, so the storage outlives the registry entries.
  EXPECT_TRUE(PathExists(Storage("a.test")));
}

TEST_F(RemoveTest, RemovingTheMasterDomainRemovesOnlyItsFile) {
  // Both flags are true, yet for the master domain they reach neither the sites' files nor their
  // storage.
  ASSERT_TRUE(manager().RemoveDomainInformation(Master(), true, true));
  EXPECT_FALSE(PathExists(store.MasterFile()));
  EXPECT_TRUE(PathExists(store.SiteFile("a.test")));
  EXPECT_TRUE(PathExists(Storage("a.test")));
  // The registry in memory outlives its file: both sites are still listed.
  EXPECT_EQ(DomainNames(manager()), (std::vector<std::string>{"a.test", "b.test"}));
  EXPECT_EQ(manager().GetSetting("defaultklimit", Master())->mData.number, 100.0);
}

TEST_F(RemoveTest, RemovingEverythingKeepsTheGlobalSettings) {
  // Set to true so that a kept value can be told from a master rewritten with defaults.
  const auto always = Boolean("defaultalways", true);
  ASSERT_TRUE(manager().SetSetting(&always, "defaultalways", Master()));
  ASSERT_TRUE(manager().RemoveAllSettingsAndOrLocalStorage(true, true));

  MasterFileValues kept;
  kept.default_always = true;
  // `kept` names no domains, so the expected master has an empty registry beside the kept global.
  EXPECT_EQ(ReadFile(store.MasterFile()), MasterFileBytes(kept));
  // The panels' lock file stays: another panel may be holding it.
  EXPECT_EQ(DirectoryEntries(store.SystemDirectory()),
            (std::vector<std::string>{kPanelLockFileName, "settings.sol"}));
  EXPECT_TRUE(PathExists(store.SharedObjects()));
  // Both "AB7" and "ZQ2" go, though no registered site has storage under "ZQ2"; the parent folder
  // itself stays.
  EXPECT_TRUE(DirectoryEntries(store.SharedObjects()).empty());
  EXPECT_TRUE(DomainNames(manager()).empty());
}

TEST_F(RemoveTest, ARemovedSiteIsForgottenAndAddedAgainWithDefaults) {
  // Values set by hand, so that any left over in memory would make the new site file differ from
  // NewSiteFile.
  const auto limit = Number("klimit", 5.0);
  const auto always = Boolean("always", true);
  ASSERT_TRUE(manager().SetSetting(&limit, "klimit", "a.test"));
  ASSERT_TRUE(manager().SetSetting(&always, "always", "a.test"));
  ASSERT_TRUE(manager().RemoveDomainInformation("a.test", true, true));
  // Reading the removed site neither brings its values back nor a file.
  EXPECT_EQ(manager().GetSetting("klimit", "a.test"), nullptr);
  EXPECT_FALSE(PathExists(store.SiteDirectory("a.test")));
  ASSERT_TRUE(manager().AddDomainWithDefaultSettings("a.test"));
  EXPECT_EQ(ReadFile(store.SiteFile("a.test")), NewSiteFile("a.test"));
  // Adding appends: {a, b} became {b} on removal, and a.test comes back at the end, not in its old
  // place.
  EXPECT_EQ(DomainNames(manager()), (std::vector<std::string>{"b.test", "a.test"}));
}

TEST_F(RemoveTest, RemovingEverythingForgetsEverySite) {
  const auto limit = Number("klimit", 5.0);
  ASSERT_TRUE(manager().SetSetting(&limit, "klimit", "a.test"));
  ASSERT_TRUE(manager().RemoveAllSettingsAndOrLocalStorage(true, true));
  EXPECT_EQ(manager().GetSetting("klimit", "a.test"), nullptr);
  EXPECT_FALSE(PathExists(store.SiteDirectory("a.test")));
  ASSERT_TRUE(manager().AddDomainWithDefaultSettings("a.test"));
  EXPECT_EQ(ReadFile(store.SiteFile("a.test")), NewSiteFile("a.test"));
  // b.test was never removed by name, yet it must be gone from the registry too.
  EXPECT_EQ(DomainNames(manager()), std::vector<std::string>{"a.test"});
}

TEST_F(RemoveTest, AssetCacheGoesWithEverythingInIt) {
  // SetUp makes no asset cache, and removing one that isn't there still counts as success.
  EXPECT_TRUE(manager().RemoveAssetCache());
  MakeDirs(store.AssetCache() + "/part");
  WriteFile(store.AssetCache() + "/part/x", std::string("x"));
  EXPECT_TRUE(manager().RemoveAssetCache());
  EXPECT_FALSE(PathExists(store.AssetCache()));
}

}  // namespace
