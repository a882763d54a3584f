/*
 * Checks how a storage permission turns into a numeric limit, when it is saved, and what saving
 * does to the site's local storage. A new state first waits in the StorageSetting and reaches the
 * store with commit. On a site, commit writes that site's limit; on the master domain it writes
 * the default and carries it to the registered sites. Blocking also deletes the local storage
 * concerned. Registrations and limits stay in the one store from test to test, so the tests use
 * site names of their own.
 */
#include "settings/storage_setting.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "store/core/setting_data_item.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"
#include "tests/settings/store_home.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

using SASM::SimpleString;
using State = PermissionSetting::_SettingsPermissionState;

namespace {

const SimpleString& Master() { return SASM::SettingsManager::MasterDomain(); }

// Constructing any setting object makes sure the manager exists, so the static pointer can be
// dereferenced. The manager outlives the temporary object.
SASM::SettingsManager& Manager() {
  SettingBase any("", Master());
  return *SettingBase::mSettingsManager;
}

// Reads through a new object, so it shows the stored limit and never a state that still waits in a
// StorageSetting.
double Limit(const char* domain) {
  return SettingBase(SASM::keys::kLimit, domain).getDoubleValue();
}

std::string LocalStorage(const std::string& domain) {
  return test_support::LocalStorageRoot() + "/" + domain;
}

// Registers the sites afresh, each with a file in its local storage.
void RegisterSitesWithStorage(const std::vector<std::string>& domains) {
  for (const std::string& domain : domains) {
    // A failed assertion leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(Manager().AddDomainWithDefaultSettings(domain.c_str()));
    test_support::MakeDirs(LocalStorage(domain) + "/sub");
    test_support::WriteFile(LocalStorage(domain) + "/sub/data.sol", "saved game");
  }
}

// The registry may be null, which counts as holding no sites.
bool IsRegistered(const std::string& domain) {
  const SASM::SDIVector* domains = Manager().GetDomains();
  for (uint32_t i = 0; domains != nullptr && i < domains->mCount; ++i) {
    if (domain == domains->itemAt(i)->mName.mString) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Positive limits and the special value -2 mean allow, other negative ones block, and zero asks.
// NaN is neither above nor below zero and reads as ask too.
TEST(StorageSettingTest, StoredLimitEncodesThePermission) {
  const struct {
    const char* domain;
    double limit;
    State state;
  } cases[] = {
      {"half.example", 0.5, PermissionSetting::kSettingsPermissionAllow},
      {"zero.example", 0.0, PermissionSetting::kSettingsPermissionAsk},
      {"unlimited.example", -2.0, PermissionSetting::kSettingsPermissionAllow},
      {"blocked.example", -1.0, PermissionSetting::kSettingsPermissionBlock},
      {"negative.example", -5.0, PermissionSetting::kSettingsPermissionBlock},
      {"nan.example", std::nan(""), PermissionSetting::kSettingsPermissionAsk},
  };
  for (const auto& c : cases) {
    SettingBase(SASM::keys::kLimit, c.domain).setDoubleValue(c.limit);
    EXPECT_EQ(StorageSetting(SASM::keys::kLimit, c.domain).getPermissionState(), c.state)
        << c.domain;
  }
  // Without a stored limit the value reads as -1.0, and so as block.
  EXPECT_EQ(StorageSetting(SASM::keys::kLimit, "no-limit.example").getPermissionState(),
            PermissionSetting::kSettingsPermissionBlock);
}

// The object answers with its waiting state while the store still holds 100, until commit writes
// -1 and resets the state to unknown. The 7 written through another object then shows whether a
// second commit would overwrite it.
TEST(StorageSettingTest, WaitingStateIsSeenBeforeCommitAndClearedByIt) {
  SettingBase(SASM::keys::kLimit, "waiting.example").setDoubleValue(100.0);
  StorageSetting storage(SASM::keys::kLimit, "waiting.example");
  storage.setPermissionState(PermissionSetting::kSettingsPermissionBlock);
  EXPECT_EQ(storage.getPermissionState(), PermissionSetting::kSettingsPermissionBlock);
  EXPECT_EQ(Limit("waiting.example"), 100.0);
  EXPECT_TRUE(storage.commit());
  EXPECT_EQ(Limit("waiting.example"), -1.0);
  EXPECT_EQ(storage.mPermissionState, PermissionSetting::kSettingsPermissionUnknown);
  // Nothing waits now: a second commit writes nothing.
  SettingBase(SASM::keys::kLimit, "waiting.example").setDoubleValue(7.0);
  EXPECT_TRUE(storage.commit());
  EXPECT_EQ(Limit("waiting.example"), 7.0);
}

// The rows run in this order because block removes the folder that the other two expect to find.
// The settings file must survive the block, since it holds the limit that enforces it.
TEST(StorageSettingTest, SiteCommitWritesTheLimitAndBlockDeletesOnlyItsStorage) {
  RegisterSitesWithStorage({"site-a.example", "site-b.example"});
  const struct {
    State state;
    double limit;
    bool storage_kept;
  } cases[] = {
      {PermissionSetting::kSettingsPermissionAllow, 100.0, true},
      {PermissionSetting::kSettingsPermissionAsk, 0.0, true},
      {PermissionSetting::kSettingsPermissionBlock, -1.0, false},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(
        StorageSetting(SASM::keys::kLimit, "site-a.example").setPermissionState(c.state).commit());
    EXPECT_EQ(Limit("site-a.example"), c.limit);
    EXPECT_EQ(test_support::PathExists(LocalStorage("site-a.example")), c.storage_kept);
  }
  EXPECT_TRUE(test_support::PathExists(test_support::SiteSettingsFile("site-a.example")));
  EXPECT_TRUE(test_support::PathExists(LocalStorage("site-b.example") + "/sub/data.sol"));
}

TEST(StorageSettingTest, MasterCommitSpreadsToEveryRegisteredSite) {
  const std::vector<std::string> sites = {"one.example", "two.example", "three.example"};
  RegisterSitesWithStorage(sites);
  // A limit chosen for one site must give way to the master's as well, so 5000 becomes 100 below.
  SettingBase(SASM::keys::kLimit, "two.example").setDoubleValue(5000.0);

  ASSERT_TRUE(StorageSetting(SASM::keys::kDefaultLimit, Master())
                  .setPermissionState(PermissionSetting::kSettingsPermissionAllow)
                  .commit());
  EXPECT_EQ(SettingBase(SASM::keys::kDefaultLimit, Master()).getDoubleValue(), 100.0);
  for (const std::string& site : sites) {
    EXPECT_EQ(Limit(site.c_str()), 100.0) << site;
    EXPECT_TRUE(test_support::PathExists(LocalStorage(site) + "/sub/data.sol")) << site;
  }

  ASSERT_TRUE(StorageSetting(SASM::keys::kDefaultLimit, Master())
                  .setPermissionState(PermissionSetting::kSettingsPermissionBlock)
                  .commit());
  EXPECT_EQ(SettingBase(SASM::keys::kDefaultLimit, Master()).getDoubleValue(), -1.0);
  for (const std::string& site : sites) {
    EXPECT_EQ(Limit(site.c_str()), -1.0) << site;
    EXPECT_FALSE(test_support::PathExists(LocalStorage(site))) << site;
    EXPECT_TRUE(test_support::PathExists(test_support::SiteSettingsFile(site))) << site;
    EXPECT_TRUE(IsRegistered(site)) << site;
  }
}

// GetDomains hands out the live registry, so the entry added here is what commit walks over.
// Treating it as a site would write a site limit into the master's settings.
TEST(StorageSettingTest, MasterCommitSkipsARegistryEntryNamedLikeTheMaster) {
  SASM::SDIVector* domains = Manager().GetDomains();
  ASSERT_NE(domains, nullptr);
  const bool yes = true;
  const SASM::SettingDataItem master_entry(Master(), SASM::kSettingsDataTypeBoolean, &yes);
  domains->addElement(&master_entry);
  EXPECT_TRUE(StorageSetting(SASM::keys::kDefaultLimit, Master())
                  .setPermissionState(PermissionSetting::kSettingsPermissionAsk)
                  .commit());
  EXPECT_EQ(SettingBase(SASM::keys::kDefaultLimit, Master()).getDoubleValue(), 0.0);
  // The master keeps its own key; no site "klimit" was written into it.
  EXPECT_EQ(SettingBase(SASM::keys::kLimit, Master()).getDoubleValue(), -1.0);
  // The added entry is the last one. It is taken out again because later tests use the same
  // registry.
  domains = Manager().GetDomains();
  domains->removeElementAtIndex(domains->mCount - 1);
}

// The unit follows from the byte count before rounding: 1048575 is one byte short of a megabyte,
// so it stays in kB and rounds up to 1024. Likewise 1536 bytes are 1.5 kB and show as 2 kB.
TEST(StorageSettingTest, UsedSpaceInEnglish) {
  const struct {
    off_t bytes;
    const char* text;
  } cases[] = {
      {0, "none"},          {1023, "1023 bytes"}, {1024, "1 kB"},          {1536, "2 kB"},
      {1048575, "1024 kB"}, {1048576, "1.00 MB"}, {1073741824, "1.00 GB"},
  };
  for (const auto& c : cases) {
    // A plain (sparse) file as the site's local storage has exactly the
    // size asked for; a directory would add its own size.
    const std::string domain = "used-" + std::to_string(c.bytes) + ".example";
    // For zero bytes no file is made, so this row covers a site without local storage.
    if (c.bytes > 0) {
      const int fd = open(LocalStorage(domain).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(ftruncate(fd, c.bytes), 0);
      close(fd);
    }
    StorageSetting storage(SASM::keys::kLimit, domain.c_str());
    EXPECT_EQ(storage.spaceUsed(), static_cast<double>(c.bytes));
    char buffer[80];
    storage.formatSpaceUsed(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.text) << c.bytes;
  }
  // The files made above lie in the local storage root, yet the master reports 0: it does not add
  // up the sites.
  EXPECT_EQ(StorageSetting(SASM::keys::kDefaultLimit, Master()).spaceUsed(), 0.0);

  // The text is cut to the buffer and always terminated.
  StorageSetting storage(SASM::keys::kLimit, "used-1023.example");
  // Five bytes hold four characters of "1023 bytes" and the terminator. The file comes from the
  // loop above.
  char small[5];
  storage.formatSpaceUsed(small, sizeof small);
  EXPECT_STREQ(small, "1023");
  StorageSetting nothing(SASM::keys::kLimit, "used-0.example");
  char tiny[3];
  nothing.formatSpaceUsed(tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "no");
}

// The limit applies in a child, so the test process can still write files. The child ignores
// commit's result; what counts is the data on disk, which the parent checks afterwards.
TEST(StorageSettingTest, BlockingKeepsTheDataWhenTheBlockCouldNotBeSaved) {
  RegisterSitesWithStorage({"full-disk.test"});
  // A full disk: no file may grow.
  const test_support::ChildOutcome outcome = test_support::RunUnderFileSizeLimit(0, [] {
    StorageSetting limit(SASM::keys::kLimit, "full-disk.test");
    limit.setPermissionState(PermissionSetting::kSettingsPermissionBlock).commit();
    return 0;
  });
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_TRUE(test_support::PathExists(LocalStorage("full-disk.test") + "/sub/data.sol"))
      << "the site's data went although its block was not saved";
}
