/*
 * Passes three kinds of many-site change to the shared settings manager and returns the batch it
 * makes. All go through Store, so they work before any other setting object exists.
 */
#include "settings/site_batches.h"

#include <utility>

#include "settings/setting_base.h"
#include "store/manager/settings_manager.h"

namespace {

// The one settings manager, made by the first setting object.
SASM::SettingsManager* Store() {
  // Made only for its constructor, which fills mSettingsManager when null.
  const SettingBase any("", SASM::SettingsManager::MasterDomain());
  return SettingBase::mSettingsManager;
}

}  // namespace

std::unique_ptr<SASM::SettingsBatch> StartSiteRemoval(std::vector<SASM::SimpleString> sites) {
  return Store()->StartRemovalBatch(std::move(sites), SASM::BatchKind::kRemoveSites);
}

std::unique_ptr<SASM::SettingsBatch> StartDeleteAll() { return Store()->StartDeleteAll(); }

std::unique_ptr<SASM::SettingsBatch> StartPutBack(std::vector<SASM::SiteChange> values) {
  return Store()->StartBatch(std::move(values));
}
