// The panel's edits of the registry and of the trusted locations through
// the store, with the player rewriting the master and the sites' files
// between the panel's steps: each edit lands on what the file holds then.
#include <cstdio>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "store/manager/registry_merge.h"
#include "tests/store/manager/temp_store.h"
#include "tests/support/player_rewrite.h"

using SASM::SettingsManager;
using namespace test_support;
using Names = std::vector<std::string>;

namespace {

constexpr char kMasterName[] = "___MASTER_DOMAIN";

// The player replaces a file as it does: a new file renamed over the old.
void PlayerWrites(const std::string& path, const Bytes& bytes) {
  WriteFile(path + ".player", bytes);
  ASSERT_EQ(0, rename((path + ".player").c_str(), path.c_str()));
}

// The list `key` of the settings file at `path`, by name.
Names ListInFile(SettingsManager& manager, const std::string& path, const char* key) {
  SASM::SimpleString* name = nullptr;
  std::unique_ptr<SASM::SettingsMap> settings(
      manager.GetNewSettingsDataFromFile(path.c_str(), &name));
  delete name;
  if (settings == nullptr) return {"(unreadable)"};
  auto list = settings->find(key);
  if (list == settings->end() || list->mValue.mType != SASM::kSettingsDataTypeArray) return {};
  return SASM::NamesOf(*list->mValue.mData.array);
}

bool FileHasKey(SettingsManager& manager, const std::string& path, const char* key) {
  SASM::SimpleString* name = nullptr;
  std::unique_ptr<SASM::SettingsMap> settings(
      manager.GetNewSettingsDataFromFile(path.c_str(), &name));
  delete name;
  return settings != nullptr && settings->find(key) != settings->end();
}

std::vector<std::string> Words(const std::string& step) {
  std::istringstream in(step);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// One step of an interleaving:
//   "files S..."   the player writes a site file for each S
//   "master S..."  the player rewrites the master with the registry S...
//   "load"         the panel starts
//   "add S", "remove S"  the user adds or removes site S
//   "deny camera"  the user blocks the camera for every site
void RunStep(TempStore& store, const std::string& step) {
  std::vector<std::string> words = Words(step);
  const std::string op = words.front();
  words.erase(words.begin());
  if (op == "files") {
    for (const std::string& site : words) {
      MakeDirs(store.SiteDirectory(site));
      PlayerWrites(store.SiteFile(site), NewSiteFile(site));
    }
  } else if (op == "master") {
    MakeDirs(store.SystemDirectory());
    PlayerWrites(store.MasterFile(), FirstRunMasterFile(words));
  } else if (op == "load") {
    store.manager();
  } else if (op == "add") {
    EXPECT_TRUE(store.manager().AddDomainWithDefaultSettings(words[0].c_str())) << step;
  } else if (op == "remove") {
    EXPECT_TRUE(store.manager().RemoveDomainInformation(words[0].c_str(), true, true)) << step;
  } else if (op == "deny") {
    // As the camera page's "always deny" walks the sites.
    const auto always = Boolean("always", true);
    const auto allow = Boolean("allow", false);
    const SASM::SettingDataItem* const items[] = {&always, &allow};
    for (const std::string& site : store.manager().SiteNames()) {
      EXPECT_TRUE(store.manager().SetSettings(items, 2, site.c_str())) << site;
    }
  } else {
    ADD_FAILURE() << "no such step: " << step;
  }
}

struct Interleaving {
  const char* what;
  Names steps;
  Names registry_on_disk;
  Names sites;  // as the panel walks them
};

void PrintTo(const Interleaving& c, std::ostream* out) { *out << c.what; }

class RegistryInterleavingTest : public ::testing::TestWithParam<Interleaving> {};

TEST_P(RegistryInterleavingTest, TheFileListsWhatBothWritersDid) {
  const Interleaving& c = GetParam();
  TempStore store;
  testing::internal::CaptureStderr();
  for (const std::string& step : c.steps) RunStep(store, step);
  testing::internal::GetCapturedStderr();
  SettingsManager& manager = store.manager();
  EXPECT_EQ(ListInFile(manager, store.MasterFile(), "domains"), c.registry_on_disk) << c.what;
  EXPECT_EQ(manager.SiteNames(), c.sites) << c.what;
  // No site's keys ever reach the global settings.
  EXPECT_FALSE(FileHasKey(manager, store.MasterFile(), "always")) << c.what;
  EXPECT_FALSE(FileHasKey(manager, store.MasterFile(), "klimit")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RegistryInterleavingTest,
    ::testing::Values(
        Interleaving{"dropped at load, removed by the player, added by the user",
                     {"files a", "master a x", "load", "master a", "add x"},
                     {"a", "x"},
                     {"a", "x"}},
        Interleaving{"dropped at load, added again after a player's write: at the end",
                     {"files a p", "master x a", "load", "master x a p", "add x"},
                     {"a", "p", "x"},
                     {"a", "p", "x"}},
        Interleaving{"listed twice by the player, removed: every entry goes",
                     {"files a p x", "master x a x", "load", "master x a x p", "remove x"},
                     {"a", "p"},
                     {"a", "p"}},
        Interleaving{"listed twice by the player, added: listed once",
                     {"files a p x", "master x a x", "load", "master x a x p", "add x"},
                     {"x", "a", "p"},
                     {"x", "a", "p"}},
        Interleaving{"listed twice, added with no other write: listed once",
                     {"files a x", "master x a x", "load", "add x"},
                     {"x", "a"},
                     {"x", "a"}},
        Interleaving{"an entry named like the master, met in a merge, is no site",
                     {"files a b", "master a", "load", std::string("master a ") + kMasterName,
                      "add b", "deny camera"},
                     {"a", kMasterName, "b"},
                     {"a", "b"}},
        Interleaving{"an entry named like the master at load stays in the file",
                     {"files a", std::string("master ") + kMasterName + " a", "load", "add b",
                      "deny camera"},
                     {kMasterName, "a", "b"},
                     {"a", "b"}}));

// A site the player wrote afresh gets its defaults, never the panel's
// older copy of it, when the user adds it.
TEST(SiteDefaultsTest, AnAddFillsInDefaultsNotTheCachedCopy) {
  TempStore store;
  WriteStoreWithSites(store, {});
  MakeDirs(store.SiteDirectory("a.test"));
  SiteFileValues seen;
  seen.p2p_always = true;
  seen.p2p_allow = true;
  PlayerWrites(store.SiteFile("a.test"), SiteFileBytes("a.test", seen));
  SettingsManager& manager = store.manager();
  ASSERT_NE(manager.GetSetting("p2palways", "a.test"), nullptr);
  // Without the peer-assisted keys now.
  PlayerWrites(store.SiteFile("a.test"),
               SettingsFile("a.test/settings", {NumberEntry("klimit", 5.0)}));
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("a.test"));
  EXPECT_EQ(ReadFile(store.SiteFile("a.test")), NewSiteFile("a.test", 5.0));
}

// The player adds a location between the panel's read and its write; the
// panel's add keeps it, byte for byte where the file holds the list.
TEST(TrustedPathsThroughTheStoreTest, ThePlayersLocationSurvivesThePanelsAdd) {
  TempStore store;
  store.manager();
  store.Close();
  std::vector<Bytes> entries = MasterFileEntries({});
  entries[9] = ArrayEntry("trustedPaths", {BooleanElement("/t1", 1)});
  WriteFile(store.MasterFile(), SettingsFile("settings", entries));
  SettingsManager& manager = store.manager();
  const Bytes read = ReadFile(store.MasterFile());

  entries[9] = ArrayEntry("trustedPaths", {BooleanElement("/t1", 1), BooleanElement("/player", 1)});
  PlayerRewrite player(store.MasterFile(), SettingsFile("settings", entries),
                       std::chrono::milliseconds(0));
  ASSERT_TRUE(player.Finished());
  const SASM::SDIVector* paths = manager.GetSetting("trustedPaths", Master())->mData.array;
  ASSERT_TRUE(manager.EditTrustedPaths({SASM::AddEntryEdit(*paths, Boolean("/panel", true))}));

  // The panel's write puts the keys of each shared bucket newest first,
  // as every rewrite of a file it read does.
  entries[9] = ArrayEntry("trustedPaths", {BooleanElement("/t1", 1), BooleanElement("/player", 1),
                                           BooleanElement("/panel", 1)});
  std::swap(entries[0], entries[1]);
  std::swap(entries[3], entries[4]);
  std::swap(entries[8], entries[9]);
  EXPECT_NE(ReadFile(store.MasterFile()), read);
  EXPECT_EQ(ReadFile(store.MasterFile()), SettingsFile("settings", entries));
}

}  // namespace
