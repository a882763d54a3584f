// Links inside the store: a settings file that is a link shows its values
// and refuses every change at once; a folder of the store below its base
// that is a link (the system directory's components, "#SharedObjects",
// the asset cache) is never written, made or removed through,
// whatever the panel does, and the panel hears which folder it is.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "store/manager/replace_file.h"
#include "store/manager/settings_batch.h"
#include "tests/store/manager/temp_store.h"

using SASM::SettingsManager;
using SASM::StoreFailure;
using namespace test_support;

namespace {

// Every entry below `root` (not followed where it is a link), with its
// bytes, a link's target or its mode for a folder.
void Snapshot(const std::string& root, const std::string& below,
              std::map<std::string, std::string>* entries) {
  for (const std::string& name : DirectoryEntries(root + below)) {
    const std::string relative = below + "/" + name;
    const std::string path = root + relative;
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) continue;
    if (S_ISLNK(status.st_mode)) {
      char target[4096];
      const ssize_t length = readlink(path.c_str(), target, sizeof target);
      (*entries)[relative] = "link " + std::string(target, length > 0 ? length : 0);
    } else if (S_ISDIR(status.st_mode)) {
      (*entries)[relative] = "folder " + std::to_string(status.st_mode & 07777);
      Snapshot(root, relative, entries);
    } else {
      const Bytes bytes = ReadFile(path);
      (*entries)[relative] = std::string(bytes.begin(), bytes.end());
    }
  }
}

std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  Snapshot(root, "", &entries);
  return entries;
}

// Moves `path` to `outside` and puts a link to it in its place.
void ReplaceWithLinkTo(const std::string& path, const std::string& outside) {
  ASSERT_EQ(0, rename(path.c_str(), outside.c_str())) << path;
  ASSERT_EQ(0, symlink(outside.c_str(), path.c_str())) << path;
}

int replacement_steps = 0;
void CountStep(int, SASM::ReplaceStep) { ++replacement_steps; }

TEST(StoreLinkTest, ASettingsFileThatIsALinkIsShownAndNeverWritten) {
  for (const bool master : {false, true}) {
    SCOPED_TRACE(master ? "the master" : "a site");
    TempStore store;
    WriteStoreWithSites(store, {"a.test"});
    const std::string outside = store.dir().Path("outside.sol");
    const std::string file = master ? store.MasterFile() : store.SiteFile("a.test");
    MasterFileValues master_values;
    master_values.default_klimit = 5.0;
    master_values.domains = {"a.test"};
    SiteFileValues site_values;
    site_values.klimit = 999.0;
    WriteFile(file, master ? MasterFileBytes(master_values) : SiteFileBytes("a.test", site_values));
    ReplaceWithLinkTo(file, outside);
    const Bytes outside_bytes = ReadFile(outside);
    const std::string folder = master ? store.SystemDirectory() : store.SiteDirectory("a.test");

    testing::internal::CaptureStderr();
    SettingsManager& manager = store.manager();
    const char* key = master ? "defaultklimit" : "klimit";
    const SASM::SimpleString domain = master ? Master() : SASM::SimpleString("a.test");
    ASSERT_NE(manager.GetSetting(key, domain), nullptr);
    EXPECT_EQ(manager.GetSetting(key, domain)->mData.number, master ? 5.0 : 999.0);
    testing::internal::GetCapturedStderr();
    const std::vector<std::string> entries = DirectoryEntries(folder);

    // Refused at once: not one step of a replacement, one line.
    replacement_steps = 0;
    SASM::SetReplaceStepHookForTesting(CountStep);
    const auto change = Number(key, 1.0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager.SetSetting(&change, key, domain));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SMSettingsManager: Settings file is a link, not written: " + file + "\n");
    SASM::SetReplaceStepHookForTesting(nullptr);
    EXPECT_EQ(replacement_steps, 0);
    StoreFailure failure;
    ASSERT_TRUE(manager.TakeWriteFailure(&failure));
    EXPECT_EQ(failure.link, file);
    EXPECT_TRUE(failure.link_is_file);

    // The values shown are still the file's.
    EXPECT_EQ(manager.GetSetting(key, domain)->mData.number, master ? 5.0 : 999.0);
    EXPECT_EQ(ReadFile(outside), outside_bytes);
    EXPECT_EQ(DirectoryEntries(folder), entries);
    struct stat status;
    ASSERT_EQ(0, lstat(file.c_str(), &status));
    EXPECT_TRUE(S_ISLNK(status.st_mode));
  }
}

// Everything the panel writes, makes or removes in the store.
void EveryChange(SettingsManager& manager) {
  const auto limit = Number("klimit", 7.0);
  manager.SetSetting(&limit, "klimit", "a.test");
  const auto always = Boolean("defaultalways", true);
  manager.SetSetting(&always, "defaultalways", Master());
  manager.AddDomainWithDefaultSettings("new.test");
  manager.RunBatch(manager.StartBatch(manager.SiteDomains(), {Number("klimit", 3.0)}).get());
  manager.RemoveDomainInformation("b.test", true, true);
  manager.RunBatch(manager.StartRemovalBatch({"a.test"}, SASM::BatchKind::kRemoveStorage).get());
  manager.RunBatch(manager.StartDeleteAll().get());
  manager.RemoveAllSettingsAndOrLocalStorage(true, true);
  manager.RemoveAssetCache();
}

TEST(StoreLinkTest, NothingIsWrittenMadeOrRemovedThroughALinkedFolderOfTheStore) {
  const std::string system = "velmora.com/support/zintarplayer/sys";
  const struct {
    const char* what;
    // The folder made a link, relative to the store's base (empty: the
    // asset cache).
    std::string folder;
    bool empty_outside;  // the tree behind the link holds nothing
  } cases[] = {
      {"the maker's folder", "velmora.com", false},
      {"the maker's folder, nothing behind it", "velmora.com", true},
      {"support", "velmora.com/support", false},
      {"zintarplayer", "velmora.com/support/zintarplayer", false},
      {"the system folder", system, false},
      {"the system folder, nothing behind it", system, true},
      {"local storage", "#SharedObjects", false},
      {"the asset cache", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempStore store;
    WriteStoreWithSites(store, {"a.test", "b.test"});
    for (const char* site : {"a.test", "b.test"}) {
      MakeDirs(store.SharedObjects() + "/AB7/" + site + "/movie");
      WriteFile(store.SharedObjects() + "/AB7/" + site + "/movie/data.sol", std::string("x"));
    }
    MakeDirs(store.AssetCache() + "/component");
    WriteFile(store.AssetCache() + "/component/code.bin", std::string("code"));
    const std::string link = c.folder.empty() ? store.AssetCache() : store.Base() + "/" + c.folder;
    const std::string outside = store.dir().Path("outside");
    if (c.empty_outside) {
      RemovePath(link);
      MakeDirs(outside);
      ASSERT_EQ(0, symlink(outside.c_str(), link.c_str()));
    } else {
      ReplaceWithLinkTo(link, outside);
    }
    const std::map<std::string, std::string> before = Snapshot(outside);

    testing::internal::CaptureStderr();
    SettingsManager& manager = store.manager();
    // The panel hears of the link the first change met.
    const auto limit = Number("klimit", 9.0);
    manager.SetSetting(&limit, "klimit", "a.test");
    StoreFailure write_failure;
    const bool write_failed = manager.TakeWriteFailure(&write_failure);
    manager.RemoveAllSettingsAndOrLocalStorage(true, true);
    manager.RemoveAssetCache();
    StoreFailure removal_failure;
    const bool removal_failed = manager.TakeRemovalFailure(&removal_failure);
    EveryChange(manager);
    store.Close();
    store.manager();
    EveryChange(store.manager());
    const std::string lines = testing::internal::GetCapturedStderr();

    EXPECT_EQ(Snapshot(outside), before);
    struct stat status;
    ASSERT_EQ(0, lstat(link.c_str(), &status));
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    const bool system_link = system.compare(0, c.folder.size(), c.folder) == 0 && !c.folder.empty();
    if (system_link) {
      ASSERT_TRUE(write_failed);
      EXPECT_EQ(write_failure.link, link);
      EXPECT_FALSE(write_failure.link_is_file);
    } else {
      EXPECT_FALSE(write_failed);
    }
    ASSERT_TRUE(removal_failed);
    EXPECT_EQ(removal_failure.link, link);
    EXPECT_NE(lines.find(link), std::string::npos);
  }
}

}  // namespace
