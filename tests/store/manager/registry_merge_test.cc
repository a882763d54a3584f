// The list merges over lists alone: every interleaving of the panel's
// edits and another writer's changes since the last sync, without a disk.
#include "store/manager/registry_merge.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "store/core/setting_data_item.h"

namespace {

using Names = std::vector<std::string>;
using SASM::ListEdit;
using SASM::ListEdits;

// A list of boolean entries named as given, as the panel makes them.
void Fill(const Names& names, SASM::SDIVector* list) {
  const bool listed = true;
  for (const std::string& name : names) {
    const SASM::SettingDataItem entry(name.c_str(), SASM::kSettingsDataTypeBoolean, &listed);
    list->addElement(&entry);
  }
}

SASM::SettingDataItem Entry(const std::string& name) {
  const bool listed = true;
  return SASM::SettingDataItem(name.c_str(), SASM::kSettingsDataTypeBoolean, &listed);
}

Names Merged(const Names& theirs, const ListEdits& edits, SASM::Repeats repeats) {
  SASM::SDIVector on_disk, merged;
  Fill(theirs, &on_disk);
  SASM::ApplyListEdits(on_disk, edits, repeats, &merged);
  return SASM::NamesOf(merged);
}

// --- The registry: "+d" the panel added site d, "-d" it removed d, "~d"
// it dropped d at load (no settings file). ---

struct RegistryCase {
  const char* what;
  Names edits;   // the panel's, in order, since the last sync
  Names theirs;  // on disk now
  Names merged;
};

ListEdits RegistryEdits(const Names& steps) {
  ListEdits edits;
  for (const std::string& step : steps) {
    const std::string site = step.substr(1);
    if (step[0] == '+') {
      edits.push_back(SASM::AddSiteEdit(Entry(site)));
    } else if (step[0] == '-') {
      edits.push_back(SASM::RemoveSiteEdit(site));
    } else {
      edits.push_back(SASM::DroppedSiteEdit(site));
    }
  }
  return edits;
}

void PrintTo(const RegistryCase& c, std::ostream* out) { *out << c.what; }

class RegistryMergeTest : public ::testing::TestWithParam<RegistryCase> {};

TEST_P(RegistryMergeTest, KeepsTheOtherWritersSitesAndAppliesThePanels) {
  const RegistryCase& c = GetParam();
  EXPECT_EQ(Merged(c.theirs, RegistryEdits(c.edits), SASM::Repeats::kListedOnce), c.merged)
      << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Interleavings, RegistryMergeTest,
    ::testing::Values(
        RegistryCase{"nothing changed", {}, {"a", "b"}, {"a", "b"}},
        RegistryCase{"the player registered c", {}, {"a", "c"}, {"a", "c"}},
        RegistryCase{"the panel added d", {"+d"}, {"a"}, {"a", "d"}},
        RegistryCase{"both added, theirs first", {"+d"}, {"a", "c"}, {"a", "c", "d"}},
        RegistryCase{"the panel removed b", {"-b"}, {"a", "b", "c"}, {"a", "c"}},
        RegistryCase{"the player removed a", {}, {"b"}, {"b"}},
        RegistryCase{
            "both added d: listed once, where the player put it", {"+d"}, {"d", "a"}, {"d", "a"}},
        RegistryCase{"the player's order stands", {}, {"b", "a"}, {"b", "a"}},
        RegistryCase{"the panel removed every site", {"-a", "-b"}, {"a", "b"}, {}},
        RegistryCase{"a first sync against an empty file", {"+a"}, {}, {"a"}},
        RegistryCase{"both removed b", {"-b"}, {"a"}, {"a"}},
        // x had no file at load and was dropped; the player then removed it
        // too, and the user added it: the user's addition stands.
        RegistryCase{
            "dropped at load, removed by the player, added", {"~x", "+x"}, {"a"}, {"a", "x"}},
        RegistryCase{"dropped at load and added again: at the end",
                     {"~x", "+x"},
                     {"x", "a", "c"},
                     {"a", "c", "x"}},
        RegistryCase{"dropped at load, the player wrote meanwhile: kept",
                     {"~x"},
                     {"x", "a", "p"},
                     {"x", "a", "p"}},
        RegistryCase{"removed then added again: at the end", {"-b", "+b"}, {"a", "b"}, {"a", "b"}},
        RegistryCase{"listed twice, removed: every entry goes", {"-x"}, {"x", "a", "x"}, {"a"}},
        RegistryCase{"listed twice, added: listed once", {"+x"}, {"x", "a", "x"}, {"x", "a"}},
        RegistryCase{"an entry named like the master stays in the file",
                     {"+b"},
                     {"___MASTER_DOMAIN", "a"},
                     {"___MASTER_DOMAIN", "a", "b"}}));

TEST(RegistryMergeEntriesTest, CopiesTheEntriesWholeNotJustTheirNames) {
  // The player may list a site with another type of value; it is kept as
  // it is, also when the panel adds the same site.
  SASM::SDIVector theirs, merged;
  const double number = 2.0;
  const SASM::SettingDataItem numbered("b.test", SASM::kSettingsDataTypeNumber, &number);
  theirs.addElement(&numbered);
  SASM::ApplyListEdits(theirs, RegistryEdits({"+a.test", "+b.test"}), SASM::Repeats::kListedOnce,
                       &merged);
  ASSERT_EQ(merged.mCount, 2u);
  EXPECT_EQ(merged.itemAt(0)->mType, SASM::kSettingsDataTypeNumber);
  EXPECT_EQ(merged.itemAt(0)->mData.number, 2.0);
  EXPECT_EQ(merged.itemAt(1)->mType, SASM::kSettingsDataTypeBoolean);
}

// --- The trusted locations: the panel's edits, made on its own list as it
// goes: "+P" adds P, "-i" removes the entry at i, "i=P" renames it to P. ---

struct TrustedCase {
  const char* what;
  Names ours;    // the panel's list before its edits (as last synced)
  Names steps;   // the panel's edits, in order
  Names theirs;  // on disk at the write
  Names merged;
};

// The edits of `steps`, each recorded against the panel's list as the
// earlier ones left it; `ours` ends as the panel shows it.
ListEdits TrustedEdits(const Names& steps, SASM::SDIVector* ours) {
  ListEdits edits;
  for (const std::string& step : steps) {
    const size_t equals = step.find('=');
    if (step[0] == '+') {
      edits.push_back(SASM::AddEntryEdit(*ours, Entry(step.substr(1))));
    } else if (step[0] == '-') {
      edits.push_back(SASM::RemoveEntryEdit(*ours, std::stoul(step.substr(1))));
    } else {
      edits.push_back(SASM::RenameEntryEdit(*ours, std::stoul(step.substr(0, equals)),
                                            Entry(step.substr(equals + 1))));
    }
    SASM::SDIVector edited;
    SASM::ApplyListEdits(*ours, {edits.back()}, SASM::Repeats::kAsAdded, &edited);
    while (ours->mCount > 0) ours->removeElementAtIndex(ours->mCount - 1);
    for (uint32_t i = 0; i < edited.mCount; ++i) ours->addElement(edited.itemAt(i));
  }
  return edits;
}

void PrintTo(const TrustedCase& c, std::ostream* out) { *out << c.what; }

class TrustedMergeTest : public ::testing::TestWithParam<TrustedCase> {};

TEST_P(TrustedMergeTest, MakesThePanelsEditsOnTheListOnDisk) {
  const TrustedCase& c = GetParam();
  SASM::SDIVector ours;
  Fill(c.ours, &ours);
  const ListEdits edits = TrustedEdits(c.steps, &ours);
  EXPECT_EQ(Merged(c.theirs, edits, SASM::Repeats::kAsAdded), c.merged) << c.what;
  // Against the list it was made on, the same edits give what the panel
  // shows.
  EXPECT_EQ(Merged(c.ours, edits, SASM::Repeats::kAsAdded), SASM::NamesOf(ours)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Interleavings, TrustedMergeTest,
    ::testing::Values(
        TrustedCase{"player adds, panel adds",
                    {"/t1"},
                    {"+/panel"},
                    {"/t1", "/player"},
                    {"/t1", "/player", "/panel"}},
        TrustedCase{"player adds, panel removes", {"/t1"}, {"-0"}, {"/t1", "/player"}, {"/player"}},
        TrustedCase{
            "player removes, panel renames another", {"/t1", "/t2"}, {"1=/new"}, {"/t2"}, {"/new"}},
        TrustedCase{"a rename keeps the entry's place",
                    {"/a", "/b", "/c"},
                    {"1=/new"},
                    {"/a", "/b", "/c", "/p"},
                    {"/a", "/new", "/c", "/p"}},
        TrustedCase{"rename of an entry the player removed: added at the end",
                    {"/t1", "/t2"},
                    {"0=/new"},
                    {"/t2"},
                    {"/t2", "/new"}},
        TrustedCase{"both remove the same", {"/a", "/b"}, {"-1"}, {"/a"}, {"/a"}},
        TrustedCase{"both add the same: listed once", {"/a"}, {"+/x"}, {"/a", "/x"}, {"/a", "/x"}},
        TrustedCase{"the panel adds a path listed already", {"/a"}, {"+/a"}, {"/a"}, {"/a", "/a"}},
        TrustedCase{"one of two equal entries removed",
                    {"/f", "/g", "/f"},
                    {"-0"},
                    {"/f", "/g", "/f", "/p"},
                    {"/g", "/f", "/p"}},
        TrustedCase{"the second of two removed, the player removed the other",
                    {"/f", "/f"},
                    {"-1"},
                    {"/f"},
                    {}},
        TrustedCase{"several removed, highest first",
                    {"/0", "/1", "/2", "/3"},
                    {"-3", "-1"},
                    {"/0", "/1", "/2", "/3", "/p"},
                    {"/0", "/2", "/p"}},
        TrustedCase{
            "added, then renamed", {"/a"}, {"+/b", "1=/c"}, {"/p", "/a"}, {"/p", "/a", "/c"}},
        TrustedCase{"nothing from the panel", {"/a"}, {}, {"/b"}, {"/b"}}));

}  // namespace
