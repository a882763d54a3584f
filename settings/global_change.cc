#include "settings/global_change.h"

#include <memory>
#include <utility>
#include <vector>

#include "settings/setting_base.h"
#include "store/manager/settings_manager.h"

bool CommitGlobalChange(const SASM::GlobalChange& change, const SiteBatchRunner& run) {
  SettingBase any("", SASM::SettingsManager::MasterDomain());
  SASM::SettingsManager* store = SettingBase::mSettingsManager;
  // Every registered site (an entry named like the master domain is no
  // site) stores the same items. Without sites the change is the master's
  // one write, which is never left half made.
  std::vector<SASM::SimpleString> sites = store->SiteDomains();
  const bool recorded = (change.undo ? !change.site_changes.empty() : !sites.empty()) &&
                        store->RecordGlobalChange(change);
  if (change.has_global) {
    store->SetSetting(&change.global, change.global.mName, SASM::SettingsManager::MasterDomain());
  }
  std::unique_ptr<SASM::SettingsBatch> written;
  if (change.undo) {
    // Each site its own values back; only the sites named.
    std::vector<SASM::SiteChange> back;
    for (const auto& site : change.site_changes) back.push_back({site.first, site.second});
    written = store->StartBatch(std::move(back));
  } else {
    written = store->StartBatch(std::move(sites), change.site_items);
  }
  run(written.get(), false);
  bool removed = true;
  if (change.remove_storage) {
    // Only the sites whose change is stored: one whose change could not
    // be saved keeps its data, which it may go on using.
    const auto removal =
        store->StartRemovalBatch(written->succeeded(), SASM::BatchKind::kRemoveStorage);
    run(removal.get(), true);
    removed = removal->all_succeeded();
  }
  if (recorded) store->ForgetGlobalChange();
  return removed;
}

bool FinishInterruptedGlobalChange(const SiteBatchRunner& run, bool* storage_left) {
  SettingBase any("", SASM::SettingsManager::MasterDomain());
  SASM::GlobalChange change;
  if (!SettingBase::mSettingsManager->InterruptedGlobalChange(&change)) return false;
  *storage_left = !CommitGlobalChange(change, run);
  return true;
}
