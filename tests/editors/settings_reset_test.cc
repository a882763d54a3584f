// The record of a global reset, without the window: its undo writes back
// only the sites whose values are still what the reset wrote, and never a
// site that was removed after it, even when added again since.
#include "editors/settings_reset.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "store/manager/settings_batch.h"
#include "tests/store/manager/temp_store.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

std::vector<std::string> SitesOf(const std::vector<SASM::SiteChange>& changes) {
  std::vector<std::string> sites;
  for (const SASM::SiteChange& change : changes) sites.push_back(change.domain);
  return sites;
}

TEST(SettingsResetTest, TheUndoLeavesEverySiteRemovedSinceTheChange) {
  const struct {
    const char* what;
    std::function<void(TempStore&)> after_removal;
  } cases[] = {
      {"removed", [](TempStore&) {}},
      {"removed and added again",
       [](TempStore& store) {
         ASSERT_TRUE(store.manager().AddDomainWithDefaultSettings("b.test"));
       }},
      {"removed and registered again by the player",
       [](TempStore& store) {
         MakeDirs(store.SiteDirectory("b.test"));
         WriteFile(store.SiteFile("b.test"), NewSiteFile("b.test", 0.0));
         MasterFileValues values;
         values.default_klimit = 0.0;
         values.domains = {"a.test", "b.test"};
         WriteFile(store.MasterFile(), MasterFileBytes(values));
         store.manager().ReloadMasterIfChanged();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempStore store;
    WriteStoreWithSites(store, {"a.test", "b.test"});
    SettingsManager& manager = store.manager();
    SettingsReset reset(&manager, "defaultklimit", {"klimit"});
    // The global change: the default, and every site's own limit.
    const auto none = Number("defaultklimit", 0.0);
    ASSERT_TRUE(manager.SetSetting(&none, "defaultklimit", Master()));
    ASSERT_TRUE(
        manager.RunBatch(manager.StartBatch(manager.SiteDomains(), {Number("klimit", 0.0)}).get()));
    ASSERT_EQ(reset.KeepChangedSites(), 2u);

    ASSERT_TRUE(manager.RemoveDomainInformation("b.test", true, true));
    c.after_removal(store);
    // The site, if listed again, holds what the reset wrote.
    EXPECT_EQ(SitesOf(reset.SiteChangesBack()), std::vector<std::string>{"a.test"});
  }
}

}  // namespace
