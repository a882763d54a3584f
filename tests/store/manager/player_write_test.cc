// The player writes the store while the panel runs: a file it is
// rewriting is waited for, and the panel's next writes keep what the
// player wrote.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/store/manager/temp_store.h"
#include "tests/support/player_rewrite.h"
#include "tests/support/wait.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

// How long the player's file is missing or incomplete.
constexpr std::chrono::milliseconds kPlayersGap(30);

// The player rewrites the master while the panel starts: it removes the
// file, or has written only part of it, and completes it a moment later.
TEST(PlayerWriteTest, ARewriteInProgressIsWaitedFor) {
  const Bytes master = FirstRunMasterFile({"a.test"});
  const struct {
    const char* what;
    Bytes first;  // what the file holds meanwhile, unless `remove`
    bool remove;
  } cases[] = {
      {"removed", {}, true},
      {"created empty", {}, false},
      {"half written", Bytes(master.begin(), master.begin() + master.size() / 2), false},
  };
  for (const auto& race : cases) {
    SCOPED_TRACE(race.what);
    TempStore store;
    WriteStoreWithSites(store, {"a.test"});
    if (race.remove) {
      ASSERT_EQ(0, unlink(store.MasterFile().c_str()));
    } else {
      WriteFile(store.MasterFile(), race.first);
    }
    PlayerRewrite player(store.MasterFile(), master, kPlayersGap);
    testing::internal::CaptureStderr();
    SettingsManager& manager = store.manager();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(player.Finished());
    EXPECT_EQ(DomainNames(manager), std::vector<std::string>{"a.test"});
    EXPECT_TRUE(SetAsideFiles(store.SystemDirectory()).empty());
  }
}

// The same for a site's file, missing from its folder for a moment: met
// on the site's first access, or by a write of the loaded site, which then
// applies its change to the player's new file.
TEST(PlayerWriteTest, ASiteFileBeingRewrittenIsWaitedFor) {
  for (bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "a write of the loaded site" : "the first access");
    TempStore store;
    WriteStoreWithSites(store, {"a.test"});
    const Bytes site = NewSiteFile("a.test", 5.0);
    SettingsManager& manager = store.manager();
    if (loaded) {
      ASSERT_NE(manager.GetSetting("klimit", "a.test"), nullptr);
    }
    ASSERT_EQ(0, unlink(store.SiteFile("a.test").c_str()));
    PlayerRewrite player(store.SiteFile("a.test"), site, kPlayersGap);
    if (loaded) {
      const auto always = Boolean("always", true);
      EXPECT_TRUE(manager.SetSetting(&always, "always", "a.test"));
    } else {
      const SASM::SettingDataItem* limit = manager.GetSetting("klimit", "a.test");
      ASSERT_NE(limit, nullptr);
      EXPECT_EQ(limit->mData.number, 5.0);
    }
    ASSERT_TRUE(player.Finished());
    if (loaded) {
      store.Close();
      EXPECT_EQ(store.manager().GetSetting("klimit", "a.test")->mData.number, 5.0);
      EXPECT_TRUE(store.manager().GetSetting("always", "a.test")->mData.boolean);
    } else {
      EXPECT_EQ(ReadFile(store.SiteFile("a.test")), site);
    }
  }
}

// The player changes files while the panel is open; the panel's next write
// keeps the player's changes.
TEST(PlayerWriteTest, ThePlayersChangesSurviveThePanelsWrites) {
  TempStore store;
  WriteStoreWithSites(store, {"a.test", "b.test"});
  SettingsManager& manager = store.manager();
  ASSERT_NE(manager.GetSetting("klimit", "b.test"), nullptr);

  // The player allows the camera for b.test and registers c.test, once
  // the file clock has moved: the rewrite in place, of the same size, must
  // show in the file times.
  ASSERT_TRUE(WaitForFileClockToPass(store.SiteFile("b.test")));
  ASSERT_TRUE(WaitForFileClockToPass(store.MasterFile()));
  const Bytes b_allowed =
      SettingsFile("b.test/settings", {BooleanEntry("p2pallow", 0), BooleanEntry("always", 1),
                                       BooleanEntry("p2palways", 0), NumberEntry("klimit", 100.0),
                                       BooleanEntry("allow", 1)});
  WriteFile(store.SiteFile("b.test"), b_allowed);
  MakeDirs(store.SiteDirectory("c.test"));
  WriteFile(store.SiteFile("c.test"), NewSiteFile("c.test"));
  WriteFile(store.MasterFile(), ReloadedMasterFile({"a.test", "b.test", "c.test"}));

  // The user picks another storage limit for every site, then removes a.
  const auto limit = Number("defaultklimit", 10.0);
  ASSERT_TRUE(manager.SetSetting(&limit, "defaultklimit", Master()));
  const auto site_limit = Number("klimit", 10.0);
  ASSERT_TRUE(manager.SetSetting(&site_limit, "klimit", "b.test"));
  ASSERT_TRUE(manager.RemoveDomainInformation("a.test", true, true));

  // Read back, "always" and "p2pallow" (one bucket) swap places.
  EXPECT_EQ(
      ReadFile(store.SiteFile("b.test")),
      SettingsFile("b.test/settings", {BooleanEntry("always", 1), BooleanEntry("p2pallow", 0),
                                       BooleanEntry("p2palways", 0), NumberEntry("klimit", 10.0),
                                       BooleanEntry("allow", 1)}));
  EXPECT_EQ(DomainNames(manager), (std::vector<std::string>{"b.test", "c.test"}));
  store.Close();
  EXPECT_EQ(DomainNames(store.manager()), (std::vector<std::string>{"b.test", "c.test"}));
  EXPECT_EQ(store.manager().GetSetting("defaultklimit", Master())->mData.number, 10.0);
}

// The same when the panel's next write of the master is one of the
// registry itself: the player's list is merged, not replaced by the panel's.
TEST(PlayerWriteTest, ThePlayersRegistrationSurvivesTheNextRegistryWrite) {
  const struct {
    const char* what;
    bool add;
    std::vector<std::string> registry;
  } cases[] = {
      {"the user adds d.test", true, {"a.test", "b.test", "c.test", "d.test"}},
      {"the user removes a.test", false, {"b.test", "c.test"}},
  };
  for (const auto& change : cases) {
    SCOPED_TRACE(change.what);
    TempStore store;
    WriteStoreWithSites(store, {"a.test", "b.test"});
    SettingsManager& manager = store.manager();
    // The player registers c.test once the file clock has moved (see
    // above for why).
    ASSERT_TRUE(WaitForFileClockToPass(store.MasterFile()));
    MakeDirs(store.SiteDirectory("c.test"));
    WriteFile(store.SiteFile("c.test"), NewSiteFile("c.test"));
    WriteFile(store.MasterFile(), ReloadedMasterFile({"a.test", "b.test", "c.test"}));

    if (change.add) {
      ASSERT_TRUE(manager.AddDomainWithDefaultSettings("d.test"));
    } else {
      ASSERT_TRUE(manager.RemoveDomainInformation("a.test", true, true));
    }
    EXPECT_EQ(DomainNames(manager), change.registry);
    store.Close();
    EXPECT_EQ(DomainNames(store.manager()), change.registry);
  }
}

// A removed site that the player writes again and the user then adds: the
// defaults go into the player's file in the order they are filled in, the
// bytes those of a site registered with the player's limit.
TEST(PlayerWriteTest, DefaultsFilledIntoThePlayersFileKeepTheirOrder) {
  TempStore store;
  SettingsManager& manager = store.manager();
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
  ASSERT_TRUE(manager.RemoveDomainInformation("a.test", true, true));
  MakeDirs(store.SiteDirectory("a.test"));
  WriteFile(store.SiteFile("a.test"),
            SettingsFile("a.test/settings", {NumberEntry("klimit", 5.0)}));
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
  EXPECT_EQ(ReadFile(store.SiteFile("a.test")), NewSiteFile("a.test", 5.0));
}

}  // namespace
