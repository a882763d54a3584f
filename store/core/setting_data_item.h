// SettingDataItem: one named, typed setting value.
//
// An item owns everything it holds: its name, and for strings and arrays the
// heap value in `mData`. Copying an item copies the whole value, element by
// element for arrays. A name that is interned (a settings map's keys are)
// is shared rather than copied: every item of that name, in every domain,
// points at the one interned copy.
#ifndef ZINTAR_STORE_CORE_SETTING_DATA_ITEM_H_
#define ZINTAR_STORE_CORE_SETTING_DATA_ITEM_H_

#include <cstdint>

#include "store/core/simple_string.h"

namespace SASM {

class SDIVector;

// The numbers are the type byte of the settings file. The fixed 32-bit
// underlying type lets an item carry a number outside the four kinds (read
// from a foreign file, for example); such an item holds no value.
enum _SettingsDataType : int32_t {
  kSettingsDataTypeNumber = 0,
  kSettingsDataTypeBoolean = 1,
  kSettingsDataTypeString = 2,
  kSettingsDataTypeArray = 3,
};

class SettingDataItem {
 public:
  // Name "", the number 0.0.
  SettingDataItem();
  // `data` points at a double, a bool, a SimpleString or an SDIVector
  // according to `type`, and stays the caller's; the item stores a copy.
  // For any other type `data` is ignored.
  SettingDataItem(const SimpleString& name, _SettingsDataType type, const void* data);
  SettingDataItem(const SettingDataItem& other);
  SettingDataItem& operator=(const SettingDataItem& other);
  ~SettingDataItem();

  // Fills `mData` from `data` as the constructor does, without changing
  // `mType` and without releasing anything: only for an item whose storage
  // owns nothing yet.
  void SetData(_SettingsDataType type, const void* data);

  SimpleString mName;
  _SettingsDataType mType;
  union Data {
    double number;
    bool boolean;
    SimpleString* string;
    SDIVector* array;
  } mData;

 private:
  // Releases the string or array of `mData` according to `mType`.
  void ReleaseData();
};

}  // namespace SASM

#endif  // ZINTAR_STORE_CORE_SETTING_DATA_ITEM_H_
