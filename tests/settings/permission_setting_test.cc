/*
 * Sets values through SettingBase and PermissionSetting, then reads them back through other
 * objects and from the file on disk. The objects address a value by domain and key in one shared
 * manager, so what one object sets another sees. The tests share that store as well and keep their
 * values apart by using different domains. The disk checks parse the site's file anew, so they see
 * what was saved and not what the manager holds in memory.
 */
#include "settings/permission_setting.h"

#include <gtest/gtest.h>

#include <memory>

#include "store/core/setting_data_item.h"
#include "store/file/settings_reader.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"
#include "tests/settings/store_home.h"
#include "tests/support/temp_dir.h"

using SASM::SimpleString;
using State = PermissionSetting::_SettingsPermissionState;

namespace {

// The settings of a file on disk, read with the store's reader.
std::unique_ptr<SASM::SettingsMap> ReadSettingsFile(const std::string& path) {
  const test_support::Bytes bytes = test_support::ReadFile(path);
  SMImplementation::SettingsReader reader(bytes.data(), bytes.size());
  // The reader passes the name out through this pointer and the caller has to delete it. It starts
  // as null so that the delete below does nothing when no name was set.
  SimpleString* name = nullptr;
  std::unique_ptr<SASM::SettingsMap> settings(reader.GetNewSettingsData(&name));
  delete name;
  return settings;
}

}  // namespace

// The static pointer is checked only after an object exists, so the test also holds when an
// earlier test has already created the manager.
TEST(SettingBaseTest, FirstObjectCreatesTheOneManager) {
  SettingBase first(SASM::keys::kDisallowPeerUplink, SASM::SettingsManager::MasterDomain());
  SASM::SettingsManager* manager = SettingBase::mSettingsManager;
  ASSERT_NE(manager, nullptr);
  PermissionSetting second(SASM::keys::kAlways, SASM::keys::kAllow, "one.example");
  EXPECT_EQ(SettingBase::mSettingsManager, manager);
  EXPECT_TRUE(test_support::PathExists(test_support::MasterSettingsFile()));
}

// The default of -1.0 matters beyond this class: a storage limit of -1.0 means blocked, so a site
// without a limit reads as blocked.
TEST(SettingBaseTest, MissingValuesReadAsDefaults) {
  SettingBase limit(SASM::keys::kLimit, "missing.example");
  EXPECT_EQ(limit.getDoubleValue(), -1.0);
  EXPECT_FALSE(limit.getBoolValue("nothing"));
  EXPECT_EQ(limit.getVectorValue(), nullptr);
}

// A foreign or damaged file may hold a key under another type.
TEST(SettingBaseTest, ValuesOfAnotherTypeReadSafely) {
  // An array key is given a number here. Reading it as an array must yield null, because taking
  // the number's bits for a pointer would crash.
  SettingBase paths(SASM::keys::kTrustedPaths, "odd-types.example");
  paths.setDoubleValue(12345.0);
  EXPECT_EQ(paths.getVectorValue(), nullptr);
  SettingBase flag(SASM::keys::kAlways, "odd-types.example");
  flag.setDoubleValue(0.0);
  EXPECT_FALSE(flag.getBoolValue(SASM::keys::kAlways));
}

TEST(SettingBaseTest, ArrayChangedInPlaceReachesTheDisk) {
  const char* domain = "paths.example";
  SettingBase paths(SASM::keys::kTrustedPaths, domain);
  SASM::SDIVector initial;
  const bool yes = true;
  const SASM::SettingDataItem first("/home/ann/a", SASM::kSettingsDataTypeBoolean, &yes);
  initial.addElement(&first);
  paths.setVectorValue(&initial);

  // This is the store's own array and not a copy, so adding to it changes the stored value at
  // once. Only the second setVectorValue brings the change to disk, and it must cope with being
  // handed the array it already holds.
  SASM::SDIVector* stored = paths.getVectorValue();
  ASSERT_NE(stored, nullptr);
  ASSERT_NE(stored, &initial);
  const SASM::SettingDataItem second("/home/ann/b", SASM::kSettingsDataTypeBoolean, &yes);
  stored->addElement(&second);
  paths.setVectorValue(stored);

  auto on_disk = ReadSettingsFile(test_support::SiteSettingsFile(domain));
  ASSERT_NE(on_disk, nullptr);
  auto it = on_disk->find("trustedPaths");
  ASSERT_NE(it, on_disk->end());
  ASSERT_EQ(it->mValue.mData.array->mCount, 2u);
  EXPECT_STREQ(it->mValue.mData.array->itemAt(1)->mName.mString, "/home/ann/b");
}

// The "always" key decides first: without it, or with it false, the state is ask whatever "allow"
// says. With it true, "allow" picks between allow and block, and a missing "allow" counts as
// false.
TEST(PermissionSettingTest, ReadsTheTwoBooleansAsOneState) {
  const struct {
    const char* domain;
    int always;  // -1: key absent
    int allow;
    State state;
  } cases[] = {
      {"absent.example", -1, -1, PermissionSetting::kSettingsPermissionAsk},
      {"allow-only.example", 0, 1, PermissionSetting::kSettingsPermissionAsk},
      {"always-only.example", 1, -1, PermissionSetting::kSettingsPermissionBlock},
      {"block.example", 1, 0, PermissionSetting::kSettingsPermissionBlock},
      {"allow.example", 1, 1, PermissionSetting::kSettingsPermissionAllow},
  };
  for (const auto& c : cases) {
    // The object has no key of its own, so each call names one. A domain per row keeps the absent
    // keys really absent.
    SettingBase raw("", c.domain);
    if (c.always >= 0) raw.setBoolValue(c.always != 0, SASM::keys::kAlways);
    if (c.allow >= 0) raw.setBoolValue(c.allow != 0, SASM::keys::kAllow);
    EXPECT_EQ(PermissionSetting(SASM::keys::kAlways, SASM::keys::kAllow, c.domain).getState(),
              c.state)
        << c.domain;
  }
}

// There is no commit step here: setState alone must reach the manager and the file. The observer
// is built before the first write, so it passes only if getState looks the value up on each call.
// An unknown state is stored like a block, true and false, and therefore reads back as block.
TEST(PermissionSettingTest, WritesBothKeysToDiskAndIsSeenByOtherObjects) {
  const struct {
    int state;
    bool always;
    bool allow;
    State read_back;
  } cases[] = {
      {PermissionSetting::kSettingsPermissionAllow, true, true,
       PermissionSetting::kSettingsPermissionAllow},
      {PermissionSetting::kSettingsPermissionAsk, false, false,
       PermissionSetting::kSettingsPermissionAsk},
      {PermissionSetting::kSettingsPermissionBlock, true, false,
       PermissionSetting::kSettingsPermissionBlock},
      {PermissionSetting::kSettingsPermissionUnknown, true, false,
       PermissionSetting::kSettingsPermissionBlock},
  };
  const char* domain = "p2p.example";
  PermissionSetting writer(SASM::keys::kPeerAlways, SASM::keys::kPeerAllow, domain);
  PermissionSetting observer(SASM::keys::kPeerAlways, SASM::keys::kPeerAllow, domain);
  for (const auto& c : cases) {
    writer.setState(static_cast<State>(c.state));
    EXPECT_EQ(observer.getState(), c.read_back) << c.state;
    auto on_disk = ReadSettingsFile(test_support::SiteSettingsFile(domain));
    ASSERT_NE(on_disk, nullptr);
    EXPECT_EQ(on_disk->find("p2palways")->mValue.mData.boolean, c.always) << c.state;
    EXPECT_EQ(on_disk->find("p2pallow")->mValue.mData.boolean, c.allow) << c.state;
  }
}
