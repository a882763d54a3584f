// StorageSetting: the local storage limit of one domain, seen as a
// permission.
//
// The store keeps one number per domain, in kilobytes: negative blocks
// local storage (except -2, unlimited, which allows it), zero asks, positive
// allows up to that many kilobytes. A new permission waits in the object
// until commit(), which on the master domain also carries the choice to
// every registered site and, for Block, deletes their local storage.
// siteLimit and globalLimit make the two in use, so that no caller spells
// a key.
//
// The same change for many sites at once is a batch of the store, which
// the caller runs (to its end, or with its window alive): the limits
// first (startForSites), then, for Block, the local storage of the sites
// whose limit was saved (startStorageRemoval), as a site's commit does.
#ifndef ZINTAR_SETTINGS_STORAGE_SETTING_H_
#define ZINTAR_SETTINGS_STORAGE_SETTING_H_

#include <functional>
#include <memory>
#include <vector>

#include "settings/global_change.h"
#include "settings/permission_setting.h"
#include "settings/setting_base.h"
#include "store/manager/settings_batch.h"

class StorageSetting : public SettingBase {
 public:
  using _SettingsPermissionState = PermissionSetting::_SettingsPermissionState;

  // `key` is "defaultklimit" on the master domain, "klimit" on a site.
  StorageSetting(char const* key, SASM::SimpleString domain);
  ~StorageSetting() = default;

  // A site's limit ("klimit"; a change of many sites names no domain) and
  // the global one ("defaultklimit" on the master domain).
  static StorageSetting siteLimit(SASM::SimpleString domain = "");
  static StorageSetting globalLimit();

  // Sets the waiting permission without touching the store.
  StorageSetting& setPermissionState(_SettingsPermissionState state);
  // The waiting permission, or the one the stored limit encodes (a missing
  // limit reads as -1.0, so as Block).
  _SettingsPermissionState getPermissionState();
  // Writes the waiting permission and clears it. False only when a deletion
  // of local storage that it asked for failed.
  bool commit();
  // How a commit on the master domain runs its batches of the sites: to
  // their end at once (commit() above), or as the caller likes, a panel
  // with its main loop going on (see settings/global_change.h, which also
  // says how a commit killed in its middle is finished at the next start).
  using BatchRunner = SiteBatchRunner;
  bool commit(const BatchRunner& run);
  // The limit stored for `state`: Block, Ask, and anything else as Allow.
  static double limitFor(_SettingsPermissionState state);

  // The limit commit() stores for the waiting permission, for every site
  // of `sites` (the object's own domain aside): the batch, not yet run. The
  // waiting permission is cleared; with none waiting the batch has no
  // sites. Nothing is removed: for Block, startStorageRemoval follows.
  std::unique_ptr<SASM::SettingsBatch> startForSites(std::vector<SASM::SimpleString> sites);
  // The local storage of `sites` removed, their settings kept, as a Block's
  // commit removes a site's: the batch, not yet run.
  static std::unique_ptr<SASM::SettingsBatch> startStorageRemoval(
      std::vector<SASM::SimpleString> sites);
  // The limits `sites` hold now (a site without one is left out), to be
  // put back with StartPutBack (settings/site_batches.h).
  static std::vector<SASM::SiteChange> limitsOf(const std::vector<SASM::SimpleString>& sites);

  // Bytes of local storage the domain uses; 0 for the master domain.
  double spaceUsed();
  // The used space as text in the user's language, at most `size` bytes
  // including the terminating NUL.
  void formatSpaceUsed(char* buffer, int size);
  // The same text for a byte count taken from spaceUsed() before, so that
  // a caller that needs both sizes the local storage only once.
  static void formatSpaceUsed(double used, char* buffer, int size);

  _SettingsPermissionState mPermissionState;
  bool mIsMasterDomain;

  // Texts of the string table in the language chosen when the first
  // storage setting was made; not copies.
  static const char* mNoneString;
  static const char* mBytesFormat;
  static const char* mKBFormat;
  static const char* mMBFormat;
  static const char* mGBFormat;

 private:
  static void LoadTexts();
};

#endif  // ZINTAR_SETTINGS_STORAGE_SETTING_H_
