// The registry merge over lists alone: every interleaving of the panel's
// and the player's changes since the last sync, without a disk.
#include "store/manager/registry_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/core/setting_data_item.h"

namespace {

using Names = std::vector<std::string>;

// A registry of boolean entries named by the site, as the panel makes them.
void Fill(const Names& names, SASM::SDIVector* registry) {
  const bool listed = true;
  for (const std::string& name : names) {
    const SASM::SettingDataItem entry(name.c_str(), SASM::kSettingsDataTypeBoolean, &listed);
    registry->addElement(&entry);
  }
}

struct MergeCase {
  const char* what;
  Names synced;  // as last read from or written to the file
  Names ours;    // in memory
  Names theirs;  // on disk now
  Names merged;
};

class RegistryMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(RegistryMergeTest, KeepsTheOtherWritersSitesAndAppliesThePanels) {
  const MergeCase& c = GetParam();
  SASM::SDIVector ours, theirs, merged;
  Fill(c.ours, &ours);
  Fill(c.theirs, &theirs);
  SASM::MergeRegistry(c.synced, ours, theirs, &merged);
  EXPECT_EQ(SASM::NamesOf(merged), c.merged) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Interleavings, RegistryMergeTest,
    ::testing::Values(
        MergeCase{"nothing changed", {"a", "b"}, {"a", "b"}, {"a", "b"}, {"a", "b"}},
        MergeCase{"the player registered c", {"a"}, {"a"}, {"a", "c"}, {"a", "c"}},
        MergeCase{"the panel added d", {"a"}, {"a", "d"}, {"a"}, {"a", "d"}},
        MergeCase{"both added, theirs first", {"a"}, {"a", "d"}, {"a", "c"}, {"a", "c", "d"}},
        MergeCase{"the panel removed b", {"a", "b"}, {"a"}, {"a", "b", "c"}, {"a", "c"}},
        MergeCase{"the player removed a", {"a", "b"}, {"a", "b"}, {"b"}, {"b"}},
        MergeCase{"both added d: listed once, where the player put it",
                  {"a"},
                  {"a", "d"},
                  {"d", "a"},
                  {"d", "a"}},
        MergeCase{"the player's order stands", {"a", "b"}, {"a", "b"}, {"b", "a"}, {"b", "a"}},
        MergeCase{"the panel removed every site", {"a", "b"}, {}, {"a", "b"}, {}},
        MergeCase{"a first sync against an empty file", {}, {"a"}, {}, {"a"}}));

TEST(RegistryMergeEntriesTest, CopiesTheEntriesWholeNotJustTheirNames) {
  // The player may list a site with another type of value; it is kept as
  // it is.
  SASM::SDIVector ours, theirs, merged;
  const double number = 2.0;
  const SASM::SettingDataItem numbered("b.test", SASM::kSettingsDataTypeNumber, &number);
  theirs.addElement(&numbered);
  Fill({"a.test"}, &ours);
  SASM::MergeRegistry({}, ours, theirs, &merged);
  ASSERT_EQ(merged.mCount, 2u);
  EXPECT_EQ(merged.itemAt(0)->mType, SASM::kSettingsDataTypeNumber);
  EXPECT_EQ(merged.itemAt(0)->mData.number, 2.0);
  EXPECT_EQ(merged.itemAt(1)->mType, SASM::kSettingsDataTypeBoolean);
}

}  // namespace
