// Two panels editing the trusted locations of one store at once, each in a
// forked child: every location either adds is on disk at the end, and none
// that either removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/manager/registry_merge.h"
#include "store/manager/settings_manager.h"
#include "tests/store/manager/temp_store.h"
#include "tests/support/two_panels.h"

using namespace test_support;

namespace {

std::string Location(const char* who, int i) { return std::string("/") + who + std::to_string(i); }

// The index of `path` in the manager's list; -1 when not listed.
int IndexOf(SASM::SettingsManager& manager, const std::string& path) {
  const SASM::SDIVector* paths = manager.GetSetting("trustedPaths", Master())->mData.array;
  for (uint32_t i = 0; i < paths->mCount; ++i) {
    if (path == paths->itemAt(i)->mName.mString) return static_cast<int>(i);
  }
  return -1;
}

TEST(TrustedRaceTest, TwoPanelsLoseNoLocationAndRestoreNoRemovedOne) {
  TempStore store;
  store.manager();
  store.Close();
  constexpr int kLocations = 100;
  RunTwoPanelsAtOnce([&store](const char* who) {
    TempFileManager files(store.Base(), store.AssetCache());
    SASM::SettingsManager manager(&files);
    for (int i = 0; i < kLocations; ++i) {
      const SASM::SDIVector* paths = manager.GetSetting("trustedPaths", Master())->mData.array;
      const auto entry = Boolean(Location(who, i).c_str(), true);
      if (!manager.EditTrustedPaths({SASM::AddEntryEdit(*paths, entry)})) return 1;
      if (!RemovedAgain(i)) continue;
      const int index = IndexOf(manager, Location(who, i));
      if (index < 0) return 2;
      paths = manager.GetSetting("trustedPaths", Master())->mData.array;
      if (!manager.EditTrustedPaths({SASM::RemoveEntryEdit(*paths, index)})) return 3;
    }
    return 0;
  });
  const SASM::SDIVector* paths = store.manager().GetSetting("trustedPaths", Master())->mData.array;
  std::vector<std::string> listed = SASM::NamesOf(*paths);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, KeptByTwoPanels(kLocations, Location));
}

}  // namespace
