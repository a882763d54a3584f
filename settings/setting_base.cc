#include "settings/setting_base.h"

#include <cstring>

#include "platform/linux_file_manager.h"
#include "store/core/setting_data_item.h"
#include "store/manager/settings_manager.h"

SASM::SettingsManager* SettingBase::mSettingsManager = nullptr;

SettingBase::SettingBase(SASM::SimpleString name, SASM::SimpleString domain)
    : mName(name), mDomain(domain) {
  if (mSettingsManager == nullptr) {
    // Neither object is ever deleted: handlers keep pointers into the
    // manager's cache for the whole run.
    mSettingsManager = new SASM::SettingsManager(new SASM::LinuxFileManager);
  }
}

void SettingBase::setBoolValue(bool value, SASM::SimpleString const& key) {
  const SASM::SettingDataItem item(key, SASM::kSettingsDataTypeBoolean, &value);
  mSettingsManager->SetSetting(&item, key, mDomain);
}

bool SettingBase::getBoolValue(SASM::SimpleString const& key) {
  const SASM::SettingDataItem* item = mSettingsManager->PeekSetting(key, mDomain);
  if (item == nullptr) return false;
  // The first byte of the value, whatever its type: the player's files may
  // hold a key under another type, and a byte other than 0 or 1 must not
  // be loaded as a bool.
  unsigned char first_byte;
  memcpy(&first_byte, &item->mData, 1);
  return first_byte != 0;
}

bool SettingBase::setDoubleValue(double value) {
  const SASM::SettingDataItem item(mName, SASM::kSettingsDataTypeNumber, &value);
  return mSettingsManager->SetSetting(&item, mName, mDomain);
}

double SettingBase::getDoubleValue() const {
  const SASM::SettingDataItem* item = mSettingsManager->PeekSetting(mName, mDomain);
  return item != nullptr ? item->mData.number : -1.0;
}

void SettingBase::setVectorValue(SASM::SDIVector* value) {
  // The item copies `value` before the stored array is replaced, so the
  // store's own array may be handed back here.
  const SASM::SettingDataItem item(mName, SASM::kSettingsDataTypeArray, value);
  mSettingsManager->SetSetting(&item, mName, mDomain);
}

SASM::SDIVector* SettingBase::getVectorValue() {
  const SASM::SettingDataItem* item = mSettingsManager->GetSetting(mName, mDomain);
  // A value of another type (from a damaged or foreign file) holds no array
  // pointer; reading it as one would crash.
  if (item == nullptr || item->mType != SASM::kSettingsDataTypeArray) return nullptr;
  return item->mData.array;
}
