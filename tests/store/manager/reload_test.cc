// Catching up with the player's writes without writing: what the player
// put on disk shows through the manager, and no file is touched.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/store/manager/temp_store.h"
#include "tests/support/player_rewrite.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

// Every entry below the temporary directory: its bytes (a file's) and
// its identity, which a rewrite or a new file changes.
struct Entry {
  Bytes bytes;
  ino_t inode;
  off_t size;
  timespec modified;
  bool operator==(const Entry& other) const {
    return bytes == other.bytes && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

std::map<std::string, Entry> Snapshot(const TempStore& store) {
  std::map<std::string, Entry> entries;
  for (const std::string& name : store.Tree()) {
    const std::string path = store.dir().Path(name);
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) continue;
    Entry entry{{}, status.st_ino, status.st_size, status.st_mtim};
    if (S_ISREG(status.st_mode)) entry.bytes = ReadFile(path);
    entries[name] = entry;
  }
  return entries;
}

void PlayerWrites(const std::string& path, const Bytes& bytes) {
  PlayerRewrite player(path, bytes, std::chrono::milliseconds(0));
  ASSERT_TRUE(player.Finished());
}

bool BoolSetting(SettingsManager& manager, const char* key, const char* domain) {
  const SASM::SettingDataItem* item = manager.GetSetting(key, domain);
  return item != nullptr && item->mType == SASM::kSettingsDataTypeBoolean &&
         item->mData.boolean != 0;
}

class ReloadTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteStoreWithSites(store_, {"a.test", "b.test"});
    // Both sites cached, as after a refresh of the lists.
    ASSERT_FALSE(BoolSetting(manager(), "always", "a.test"));
    ASSERT_FALSE(BoolSetting(manager(), "always", "b.test"));
  }

  SettingsManager& manager() { return store_.manager(); }

  TempStore store_;
};

// The player registers a site and changes a global setting: after the
// reload the registry and the setting are the player's.
TEST_F(ReloadTest, TheMastersNewRegistryAndGlobalsShow) {
  MakeDirs(store_.SiteDirectory("new.test"));
  WriteFile(store_.SiteFile("new.test"), NewSiteFile("new.test"));
  MasterFileValues values;
  values.default_always = true;
  values.domains = {"a.test", "b.test", "new.test"};
  PlayerWrites(store_.MasterFile(), MasterFileBytes(values));
  const auto before = Snapshot(store_);

  EXPECT_TRUE(manager().ReloadMasterIfChanged());
  EXPECT_EQ(DomainNames(manager()), (std::vector<std::string>{"a.test", "b.test", "new.test"}));
  EXPECT_TRUE(BoolSetting(manager(), "defaultalways", Master().mString));
  EXPECT_FALSE(manager().ReloadMasterIfChanged());
  EXPECT_TRUE(Snapshot(store_) == before);
}

// The player changes one site's permission: only that site is read again.
TEST_F(ReloadTest, AChangedSiteIsReadAgain) {
  SiteFileValues values;
  values.always = true;
  values.allow = true;
  PlayerWrites(store_.SiteFile("b.test"), SiteFileBytes("b.test", values));
  const auto before = Snapshot(store_);

  const std::vector<std::string> sites = {"a.test", "b.test", "not-cached.test"};
  EXPECT_EQ(manager().ReloadChangedSites(sites), std::vector<std::string>{"b.test"});
  EXPECT_TRUE(BoolSetting(manager(), "always", "b.test"));
  EXPECT_TRUE(BoolSetting(manager(), "allow", "b.test"));
  EXPECT_FALSE(BoolSetting(manager(), "always", "a.test"));
  EXPECT_TRUE(manager().ReloadChangedSites(sites).empty());
  EXPECT_TRUE(Snapshot(store_) == before);
}

// The player lists a site before it writes the site's file: reading the
// new site writes no file for it, and the file shows once it is there.
TEST_F(ReloadTest, ASiteListedBeforeItsFileIsReadWithoutWriting) {
  MasterFileValues values;
  values.domains = {"a.test", "b.test", "late.test"};
  PlayerWrites(store_.MasterFile(), MasterFileBytes(values));
  const auto before = Snapshot(store_);

  EXPECT_TRUE(manager().ReloadMasterIfChanged());
  EXPECT_FALSE(BoolSetting(manager(), "always", "late.test"));
  EXPECT_TRUE(Snapshot(store_) == before);

  SiteFileValues allowed;
  allowed.always = true;
  MakeDirs(store_.SiteDirectory("late.test"));
  PlayerWrites(store_.SiteFile("late.test"), SiteFileBytes("late.test", allowed));
  EXPECT_EQ(manager().ReloadChangedSites(DomainNames(manager())),
            std::vector<std::string>{"late.test"});
  EXPECT_TRUE(BoolSetting(manager(), "always", "late.test"));
}

// What the panel cannot take over changes nothing in memory and nothing on
// disk: a missing, damaged or registry-less master, a missing or damaged
// site file, a site folder that is now a link to a valid file elsewhere.
TEST(ReloadFailureTest, WhatCannotBeReadChangesNothing) {
  const Bytes damaged = {0x00, 0xbf, 0x00, 0x00, 0x00, 0x10, 'n',
                         'o',  't',  ' ',  'a',  ' ',  's',  'o'};
  SiteFileValues allowed;
  allowed.always = true;
  allowed.allow = true;
  const TempDir outside_dir;
  const std::string& outside = outside_dir.path();
  WriteFile(outside + "/settings.sol", SiteFileBytes("a.test", allowed));
  const struct {
    const char* what;
    void (*change)(const TempStore& store, const Bytes& damaged, const std::string& outside);
  } cases[] = {
      {"master removed",
       [](const TempStore& store, const Bytes&, const std::string&) {
         ASSERT_EQ(0, unlink(store.MasterFile().c_str()));
       }},
      {"master damaged", [](const TempStore& store, const Bytes& bytes,
                            const std::string&) { PlayerWrites(store.MasterFile(), bytes); }},
      {"master without a registry",
       [](const TempStore& store, const Bytes&, const std::string&) {
         PlayerWrites(store.MasterFile(),
                      SettingsFile("settings", {BooleanEntry("defaultalways", 1)}));
       }},
      {"site removed",
       [](const TempStore& store, const Bytes&, const std::string&) {
         ASSERT_EQ(0, unlink(store.SiteFile("a.test").c_str()));
       }},
      {"site damaged", [](const TempStore& store, const Bytes& bytes,
                          const std::string&) { PlayerWrites(store.SiteFile("a.test"), bytes); }},
      {"site folder now a link",
       [](const TempStore& store, const Bytes&, const std::string& outside) {
         ASSERT_TRUE(RemovePath(store.SiteDirectory("a.test")));
         ASSERT_EQ(0, symlink(outside.c_str(), store.SiteDirectory("a.test").c_str()));
       }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    TempStore store;
    WriteStoreWithSites(store, {"a.test"});
    SettingsManager& manager = store.manager();
    ASSERT_FALSE(BoolSetting(manager, "always", "a.test"));
    test.change(store, damaged, outside);
    const auto before = Snapshot(store);
    const auto outside_before = ReadFile(outside + "/settings.sol");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager.ReloadMasterIfChanged());
    EXPECT_TRUE(manager.ReloadChangedSites({"a.test"}).empty());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(DomainNames(manager), std::vector<std::string>{"a.test"});
    EXPECT_FALSE(BoolSetting(manager, "defaultalways", Master().mString));
    EXPECT_FALSE(BoolSetting(manager, "always", "a.test"));
    EXPECT_TRUE(Snapshot(store) == before);
    EXPECT_EQ(ReadFile(outside + "/settings.sol"), outside_before);
  }
}

}  // namespace
