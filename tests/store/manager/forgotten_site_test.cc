// A site the panel removed is forgotten: reading it writes nothing back,
// and once the player registers it again, it is read from the player's
// file, however the panel comes to see it listed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/store/manager/temp_store.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

TEST(ForgottenSiteTest, ASiteRegisteredAgainByThePlayerIsReadFromItsFile) {
  const struct {
    const char* what;
    std::function<void(SettingsManager&)> see;
    bool registry_seen;
  } cases[] = {
      {"the master read again", [](SettingsManager& m) { m.ReloadMasterIfChanged(); }, true},
      {"the next write of the master",
       [](SettingsManager& m) {
         const auto always = Boolean("defaultalways", true);
         ASSERT_TRUE(m.SetSetting(&always, "defaultalways", Master()));
       },
       true},
      {"the site read at once", [](SettingsManager&) {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempStore store;
    WriteStoreWithSites(store, {"a.test", "b.test"});
    SettingsManager& manager = store.manager();
    ASSERT_NE(manager.GetSetting("klimit", "a.test"), nullptr);
    ASSERT_TRUE(manager.RemoveDomainInformation("a.test", true, true));
    EXPECT_EQ(manager.GetSetting("klimit", "a.test"), nullptr);
    EXPECT_FALSE(PathExists(store.SiteDirectory("a.test")));

    SiteFileValues values;
    values.klimit = 5.0;
    MakeDirs(store.SiteDirectory("a.test"));
    WriteFile(store.SiteFile("a.test"), SiteFileBytes("a.test", values));
    WriteFile(store.MasterFile(), FirstRunMasterFile({"b.test", "a.test"}));
    c.see(manager);

    if (c.registry_seen) {
      EXPECT_EQ(DomainNames(manager), (std::vector<std::string>{"b.test", "a.test"}));
    }
    const SASM::SettingDataItem* limit = manager.GetSetting("klimit", "a.test");
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->mData.number, 5.0);
    // A change of it starts from the player's file.
    const auto allow = Boolean("allow", true);
    ASSERT_TRUE(manager.SetSetting(&allow, "allow", "a.test"));
    store.Close();
    EXPECT_EQ(store.manager().GetSetting("klimit", "a.test")->mData.number, 5.0);
    EXPECT_TRUE(store.manager().GetSetting("allow", "a.test")->mData.boolean);
  }
}

}  // namespace
