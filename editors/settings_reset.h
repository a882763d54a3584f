// A global choice that resets the sites' own settings, recorded so that it
// can be undone: the global value and each site's values from before it,
// kept in memory, and written back on request.
#ifndef ZINTAR_EDITORS_SETTINGS_RESET_H_
#define ZINTAR_EDITORS_SETTINGS_RESET_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/core/setting_data_item.h"
#include "store/core/simple_string.h"
#include "store/manager/global_change.h"
#include "store/manager/settings_batch.h"

namespace SASM {
class SettingsManager;
}  // namespace SASM

class SettingsReset {
 public:
  // Records, as the store holds them now, the master domain's `global_key`
  // and every registered site's `site_keys` (one permission: the limit, or
  // the "always" and "allow" pair).
  SettingsReset(SASM::SettingsManager* store, const char* global_key,
                std::vector<const char*> site_keys);

  // After the change: keeps only the sites whose values the change
  // altered, with what it wrote, and returns how many they are. A site
  // that lacked one of the keys before is left out: its value can be
  // changed back but the key not taken away.
  size_t KeepChangedSites();
  size_t ChangedSites() const { return mDomains.size(); }

  // The undo, in two parts, for a caller that runs the batch itself: the
  // global value written back (true when it reached the disk), and the
  // kept sites' changes back to their recorded values. A site whose values
  // were changed again since (or that was removed since, even if added
  // again) is left as it is now.
  bool UndoGlobal();
  std::vector<SASM::SiteChange> SiteChangesBack() const;
  // Both parts as one change, for CommitGlobalChange: recorded while it
  // is made, so that a run killed in the middle of the undo has it
  // finished at the next start.
  SASM::GlobalChange UndoChange() const;

 private:
  // Appends copies of the domain's items under the site keys to `items`;
  // false, with nothing appended, when one is missing.
  bool Read(const SASM::SimpleString& domain, std::vector<SASM::SettingDataItem>* items) const;

  SASM::SettingsManager* mStore;
  // The store's ForgetMark before the change: a site removed since (and
  // perhaps added again) is never written back.
  uint64_t mForgetMark = 0;
  std::string mGlobalKey;
  std::vector<const char*> mSiteKeys;
  // The same as the store's shared strings, made once rather than per site.
  std::vector<SASM::SimpleString> mSiteKeyNames;
  std::vector<SASM::SettingDataItem> mGlobalBefore;  // empty when it had none
  // The sites recorded (sharing the registry's names) and, one after
  // another in the order of mSiteKeys, their values before the change
  // and, once KeepChangedSites ran, after it: a few pointers' worth per
  // site, for a change of every site.
  std::vector<SASM::SimpleString> mDomains;
  std::vector<SASM::SettingDataItem> mBefore;
  std::vector<SASM::SettingDataItem> mAfter;
};

// True when the two items hold the same type and value.
bool SameSetting(const SASM::SettingDataItem& a, const SASM::SettingDataItem& b);

#endif  // ZINTAR_EDITORS_SETTINGS_RESET_H_
