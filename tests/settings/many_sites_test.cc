// A permission or a limit for many sites at once leaves each site's file
// with the bytes the single setting object's change leaves, for every kind
// and state, and a Block removes the same local storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "settings/permission_setting.h"
#include "settings/storage_setting.h"
#include "store/manager/settings_batch.h"
#include "store/manager/settings_manager.h"
#include "tests/settings/store_home.h"
#include "tests/support/temp_dir.h"

using SASM::SimpleString;
using State = PermissionSetting::_SettingsPermissionState;

namespace {

enum class Kind { kCameraAndMic, kPeerAssisted, kStorage };

// The manager is reached through a static member of SettingBase, so a setting object for the
// master domain is built first and the pointer is read while that object is still alive.
SASM::SettingsManager& Manager() {
  SettingBase any("", SASM::SettingsManager::MasterDomain());
  return *SettingBase::mSettingsManager;
}

std::string LocalStorage(const std::string& domain) {
  return test_support::LocalStorageRoot() + "/" + domain;
}

// Gives the site a settings entry and one stored file, so that a later removal has something to
// delete. A failing ASSERT_TRUE returns from this helper only: the failure is recorded, no storage
// is made, and the calling loop goes on.
void RegisterWithStorage(const std::string& domain) {
  ASSERT_TRUE(Manager().AddDomainWithDefaultSettings(domain.c_str()));
  test_support::MakeDirs(LocalStorage(domain));
  test_support::WriteFile(LocalStorage(domain) + "/data.sol", "saved game");
}

// The change as one site's setting object makes it.
void ChangeOne(Kind kind, const char* domain, State state) {
  switch (kind) {
    case Kind::kCameraAndMic:
      PermissionSetting::cameraAndMic(domain).setState(state);
      break;
    case Kind::kPeerAssisted:
      PermissionSetting::peerAssisted(domain).setState(state);
      break;
    // Storage differs from the other two kinds: setPermissionState is followed by a separate
    // commit, where they make the change with one setState call.
    case Kind::kStorage:
      StorageSetting::siteLimit(domain).setPermissionState(state).commit();
      break;
  }
}

// The same change as the editors start it for many sites.
void ChangeMany(Kind kind, const char* domain, State state) {
  std::unique_ptr<SASM::SettingsBatch> batch;
  switch (kind) {
    case Kind::kCameraAndMic:
      batch = PermissionSetting::cameraAndMic().startForSites({domain}, state);
      break;
    case Kind::kPeerAssisted:
      batch = PermissionSetting::peerAssisted().startForSites({domain}, state);
      break;
    case Kind::kStorage:
      batch = StorageSetting::siteLimit().setPermissionState(state).startForSites({domain});
      break;
  }
  Manager().RunBatch(batch.get());
  // ChangeOne has no counterpart to this step: for many sites, the removal of local storage is a
  // second batch. It takes its sites from succeeded(), so it can only be built after the first
  // batch has run.
  if (kind == Kind::kStorage && state == PermissionSetting::kSettingsPermissionBlock) {
    const auto removal = StorageSetting::startStorageRemoval(batch->succeeded());
    EXPECT_TRUE(Manager().RunBatch(removal.get()));
  }
}

}  // namespace

TEST(ManySitesTest, EachSiteGetsTheBytesItsSettingObjectWrites) {
  const struct {
    Kind kind;
    State state;
  } cases[] = {
      {Kind::kCameraAndMic, PermissionSetting::kSettingsPermissionBlock},
      {Kind::kCameraAndMic, PermissionSetting::kSettingsPermissionAsk},
      {Kind::kCameraAndMic, PermissionSetting::kSettingsPermissionAllow},
      {Kind::kPeerAssisted, PermissionSetting::kSettingsPermissionBlock},
      {Kind::kPeerAssisted, PermissionSetting::kSettingsPermissionAsk},
      {Kind::kPeerAssisted, PermissionSetting::kSettingsPermissionAllow},
      {Kind::kStorage, PermissionSetting::kSettingsPermissionBlock},
      {Kind::kStorage, PermissionSetting::kSettingsPermissionAsk},
      {Kind::kStorage, PermissionSetting::kSettingsPermissionAllow},
      // Nothing waiting: neither writes.
      {Kind::kStorage, PermissionSetting::kSettingsPermissionUnknown},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    // Names of one length, so that the files differ in the name only.
    const std::string one = "case" + std::to_string(i) + "-alone.example";
    // "alone" and "batch" both have five letters, so case 0 compares two names of 19 characters.
    // The index gives each case two names of its own, so no case starts from a file that an
    // earlier one changed.
    const std::string many = "case" + std::to_string(i) + "-batch.example";
    RegisterWithStorage(one);
    RegisterWithStorage(many);
    ChangeOne(cases[i].kind, one.c_str(), cases[i].state);
    ChangeMany(cases[i].kind, many.c_str(), cases[i].state);

    test_support::Bytes expected = test_support::ReadFile(test_support::SiteSettingsFile(one));
    // The expected bytes are the single site's file with its name overwritten in place by the
    // other. Only the first occurrence is replaced, so the comparison relies on the file holding
    // the name once. The assertion has to come before the copy, which would otherwise write past
    // the end of the buffer.
    const auto at = std::search(expected.begin(), expected.end(), one.begin(), one.end());
    ASSERT_NE(at, expected.end()) << one;
    std::copy(many.begin(), many.end(), at);
    EXPECT_EQ(test_support::ReadFile(test_support::SiteSettingsFile(many)), expected) << many;
    // The two sites are compared with each other, not with a fixed answer for each state: whatever
    // the single setting object does to the storage folder is the reference.
    EXPECT_EQ(test_support::PathExists(LocalStorage(many)),
              test_support::PathExists(LocalStorage(one)))
        << many;
  }
}
