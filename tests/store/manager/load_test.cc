// Loading: the first run, the local storage root, bad master and site files,
// the registry check at load, crafted domain names, long files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/store/manager/temp_store.h"
#include "tests/support/diagnostic_lines.h"

using SASM::SettingsManager;
using SASM::SimpleString;
using namespace test_support;

namespace {

TEST(LoadTest, FirstRunCreatesOnlyTheMasterFile) {
  TempStore store;
  const mode_t old_mask = umask(027);
  testing::internal::CaptureStderr();
  SettingsManager& manager = store.manager();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  umask(old_mask);

  EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile());
  // Every folder from the home directory down to the master file, the
  // panels' lock file beside it, and nothing else.
  std::vector<std::string> expected;
  const std::string system =
      "home/" + std::string(kStoreBaseBelowHome) + "/" + kSystemDirectoryBelowBase + "/";
  const std::string master = system + "settings.sol";
  for (size_t slash = master.find('/'); slash != std::string::npos;
       slash = master.find('/', slash + 1)) {
    expected.push_back(master.substr(0, slash));
  }
  expected.push_back(system + kPanelLockFileName);
  expected.push_back(master);
  EXPECT_EQ(store.Tree(), expected);
  struct stat status;
  ASSERT_EQ(stat(store.MasterFile().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_STREQ(manager.mLocalStorageDirectory.mString, store.SharedObjects().c_str());
  EXPECT_TRUE(DomainNames(manager).empty());
}

TEST(LoadTest, LocalStorageRootIsTheFirstListedEntry) {
  TempStore store;
  // Natural order is blind to case: "ab7" comes before "Bc1" and "ZQ2".
  MakeDirs(store.SharedObjects() + "/ZQ2");
  MakeDirs(store.SharedObjects() + "/Bc1");
  MakeDirs(store.SharedObjects() + "/ab7/site.test");
  WriteFile(store.SharedObjects() + "/ab7/site.test/data.sol", std::string(10, 'd'));
  SettingsManager& manager = store.manager();
  EXPECT_STREQ(manager.mLocalStorageDirectory.mString, (store.SharedObjects() + "/ab7").c_str());

  struct stat directory;
  ASSERT_EQ(stat((store.SharedObjects() + "/ab7/site.test").c_str(), &directory), 0);
  EXPECT_EQ(manager.SizeOfLocalStorage("site.test"), static_cast<uint64_t>(directory.st_size) + 10);
  EXPECT_EQ(manager.SizeOfLocalStorage("other.test"), 0u);
  EXPECT_EQ(manager.SizeOfLocalStorage(SettingsManager::MasterDomain()), 0u);
}

struct BadFile {
  const char* what;
  Bytes bytes;
  const char* diagnostics;
};

std::vector<BadFile> BadFiles(const std::string& name) {
  const Bytes valid = SettingsFile(name, {BooleanEntry("defaultalways", 1)});
  Bytes wrong_code = valid;
  wrong_code[1] = 0x4A;  // record code 1
  Bytes wrong_magic = valid;
  wrong_magic[2] = 'X';
  return {
      {"empty", {}, kReadU16PastEnd},
      {"truncated", Bytes(valid.begin(), valid.end() - 1), ""},
      {"record code", wrong_code, ""},
      {"magic", wrong_magic, ""},
      {"version", SettingsFile(name, {BooleanEntry("defaultalways", 1)}, 5), ""},
      {"garbage", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, ""},
  };
}

// A bad file that is not empty goes aside, whole, before the defaults are
// written in its place; the diagnostics end with one line naming it.
void ExpectSetAside(const BadFile& bad, const std::string& folder, const std::string& diagnostics) {
  const std::vector<std::string> aside = SetAsideFiles(folder);
  if (bad.bytes.empty()) {
    EXPECT_EQ(diagnostics, bad.diagnostics);
    EXPECT_TRUE(aside.empty());
    return;
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(diagnostics, bad.diagnostics + KeptAsideLine(folder + "/" + aside[0]));
  EXPECT_EQ(ReadFile(folder + "/" + aside[0]), bad.bytes);
}

TEST(LoadTest, BadMasterFileIsKeptAsideAndReplacedAsOnAFirstRun) {
  for (const BadFile& bad : BadFiles("settings")) {
    SCOPED_TRACE(bad.what);
    TempStore store;
    MakeDirs(store.SystemDirectory());
    WriteFile(store.MasterFile(), bad.bytes);
    testing::internal::CaptureStderr();
    store.manager();
    ExpectSetAside(bad, store.SystemDirectory(), testing::internal::GetCapturedStderr());
    EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile());
  }
}

TEST(LoadTest, BadSiteFileIsKeptAsideAndGivesEmptySettings) {
  for (const BadFile& bad : BadFiles("bad.test/settings")) {
    SCOPED_TRACE(bad.what);
    TempStore store;
    store.manager();
    MakeDirs(store.SiteDirectory("bad.test"));
    WriteFile(store.SiteFile("bad.test"), bad.bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.manager().GetSetting("defaultalways", "bad.test"), nullptr);
    ExpectSetAside(bad, store.SiteDirectory("bad.test"), testing::internal::GetCapturedStderr());
    EXPECT_EQ(ReadFile(store.SiteFile("bad.test")), SettingsFile("bad.test/settings", {}));
  }
}

TEST(LoadTest, UnseenDomainGetsAnEmptyFileButNoRegistryEntry) {
  TempStore store;
  EXPECT_EQ(store.manager().GetSetting("klimit", "new.test"), nullptr);
  EXPECT_EQ(ReadFile(store.SiteFile("new.test")), SettingsFile("new.test/settings", {}));
  EXPECT_TRUE(DomainNames(store.manager()).empty());
}

TEST(LoadTest, SitesWithoutASettingsFileLeaveTheRegistryAtLoad) {
  // Checked whole at construction, or one entry at a time as the panel
  // reads the sites after its window is shown.
  for (const bool later : {false, true}) {
    SCOPED_TRACE(later ? "entry by entry" : "at construction");
    TempStore store;
    MakeDirs(store.SiteDirectory("kept.test"));
    MakeDirs(store.SiteDirectory("empty.test"));
    MakeDirs(store.SiteDirectory("last.test"));
    WriteFile(store.SiteFile("kept.test"), NewSiteFile("kept.test"));
    WriteFile(store.SiteFile("empty.test"), std::string());
    WriteFile(store.SiteFile("last.test"), NewSiteFile("last.test"));
    const std::vector<std::string> listed = {"gone.test", "kept.test", "empty.test", "last.test"};
    WriteFile(store.MasterFile(), FirstRunMasterFile(listed));

    SettingsManager::CheckSitesLater(later);
    SettingsManager& manager = store.manager();
    SettingsManager::CheckSitesLater(false);
    const std::vector<std::string> kept = {"kept.test", "last.test"};
    if (later) {
      EXPECT_EQ(DomainNames(manager), listed);
      // Each step drops an entry or reads its site; then the entries
      // before the position are done.
      uint32_t position = 0;
      std::vector<uint32_t> positions;
      while (manager.CheckAndLoadListedSite(&position)) positions.push_back(position);
      EXPECT_EQ(positions, (std::vector<uint32_t>{0, 1, 1, 2}));
      EXPECT_FALSE(manager.CheckAndLoadListedSite(&position));
      EXPECT_EQ(position, 2u);
      EXPECT_TRUE(manager.IsLoaded("last.test"));
    }
    EXPECT_EQ(DomainNames(manager), kept);
    // The load writes the master file before the check; the shortened list
    // reaches the disk with the next write.
    EXPECT_EQ(ReadFile(store.MasterFile()), ReloadedMasterFile(listed));
    ASSERT_TRUE(manager.SynchronizeSettingsForDomain(SettingsManager::MasterDomain()));
    EXPECT_EQ(ReadFile(store.MasterFile()), ReloadedMasterFile(kept));
  }
}

// Names that would lead out of the system directory or the local storage
// root, straight or through a crafted registry.
TEST(LoadTest, CraftedDomainsNeverMakeAPathOutsideTheStore) {
  TempStore store;
  const std::vector<std::string> crafted = {"..", ".", "../../../../escape", "/tmp", "a/b"};
  std::vector<std::string> listed = crafted;
  listed.push_back("ok.test");
  MakeDirs(store.SiteDirectory("ok.test"));
  WriteFile(store.SiteFile("ok.test"), NewSiteFile("ok.test"));
  MakeDirs(store.SharedObjects() + "/root");
  WriteFile(store.MasterFile(), FirstRunMasterFile(listed));

  SettingsManager& manager = store.manager();
  EXPECT_EQ(DomainNames(manager), std::vector<std::string>{"ok.test"});
  const std::vector<std::string> tree = store.Tree();
  std::vector<std::string> names = crafted;
  names.push_back("");
  const SASM::SettingDataItem limit = Number("klimit", 1.0);
  for (const std::string& name : names) {
    const SimpleString domain(name.c_str());
    EXPECT_EQ(manager.GetSetting("klimit", domain), nullptr) << name;
    EXPECT_FALSE(manager.SetSetting(&limit, "klimit", domain)) << name;
    EXPECT_FALSE(manager.AddDomainWithDefaultSettings(domain)) << name;
    EXPECT_FALSE(manager.DeleteDomainStorage(domain)) << name;
    EXPECT_FALSE(manager.DeleteDomainSettingsFile(domain, false)) << name;
    EXPECT_FALSE(manager.RemoveDomainInformation(domain, true, true)) << name;
    EXPECT_EQ(manager.SizeOfLocalStorage(domain), 0u) << name;
  }
  EXPECT_EQ(store.Tree(), tree);
  EXPECT_EQ(DomainNames(manager), std::vector<std::string>{"ok.test"});
}

// Files of 64 KiB and more are read whole, in as many reads as they take,
// strings near the longest a p-string can hold included.
TEST(LoadTest, LongSettingsFileIsReadWhole) {
  for (size_t size : {65536u, 70000u}) {
    TempStore store;
    store.manager();
    // Two long strings (a p-string holds at most 65535 bytes) and 77 bytes
    // of header, preamble and entries around them.
    const std::string first((size - 77) / 2, 'f');
    const std::string second(size - 77 - first.size(), 's');
    const Bytes file = SettingsFile(
        "big.test/settings",
        {StringEntry("big1", first), StringEntry("big2", second), NumberEntry("klimit", 7.0)});
    ASSERT_EQ(file.size(), size);
    MakeDirs(store.SiteDirectory("big.test"));
    WriteFile(store.SiteFile("big.test"), file);
    const SASM::SettingDataItem* limit = store.manager().GetSetting("klimit", "big.test");
    ASSERT_NE(limit, nullptr) << size;
    EXPECT_EQ(limit->mData.number, 7.0);
    EXPECT_EQ(strlen(store.manager().GetSetting("big2", "big.test")->mData.string->mString),
              second.size());
  }
}

}  // namespace
