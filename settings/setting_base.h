// SettingBase: a view of one setting (a key) of one domain.
//
// Setting objects hold names only, never values: every read goes to the one
// shared settings manager, and every write is stored and written to the
// domain's settings file at once. The first setting object of the process
// creates that manager (which loads the master settings), so constructing
// one is how the program opens the store.
#ifndef ZINTAR_SETTINGS_SETTING_BASE_H_
#define ZINTAR_SETTINGS_SETTING_BASE_H_

#include "store/core/pointer_vector.h"
#include "store/core/simple_string.h"

namespace SASM {
class SettingsManager;
}  // namespace SASM

class SettingBase {
 public:
  SettingBase(SASM::SimpleString name, SASM::SimpleString domain);
  ~SettingBase() = default;

  // Booleans name their key, so that a permission can write its two keys.
  void setBoolValue(bool value, SASM::SimpleString const& key);
  // False when the store has no such setting.
  bool getBoolValue(SASM::SimpleString const& key);

  // True when the change is on disk.
  bool setDoubleValue(double value);
  // -1.0 when the store has no such setting.
  double getDoubleValue() const;

  // Stores a copy of `value`; `value` may be the store's own array obtained
  // from getVectorValue, which is then no longer valid.
  void setVectorValue(SASM::SDIVector* value);
  // The store's own array, not a copy, or null (also when the stored value
  // is not an array). Changes made in place reach the disk only through
  // setVectorValue.
  SASM::SDIVector* getVectorValue();

  SASM::SimpleString mName;
  SASM::SimpleString mDomain;

  // Created by the first setting object; kept until the process ends.
  static SASM::SettingsManager* mSettingsManager;
};

#endif  // ZINTAR_SETTINGS_SETTING_BASE_H_
