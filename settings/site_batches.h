// The changes of many sites that are no one setting's: sites removed with
// all they hold, everything deleted, and values put back by an undo. Each
// returns the batch, not yet run: the caller runs it (to its end with
// SettingsManager::RunBatch, or with its window alive) and reads from it
// what it did. A permission or a limit for many sites is its setting
// object's (PermissionSetting::startForSites, StorageSetting::startForSites
// and startStorageRemoval).
#ifndef ZINTAR_SETTINGS_SITE_BATCHES_H_
#define ZINTAR_SETTINGS_SITE_BATCHES_H_

#include <memory>
#include <vector>

#include "store/core/simple_string.h"
#include "store/manager/settings_batch.h"

// `sites` removed as RemoveDomainInformation removes one: local storage,
// settings folder and registry entry (the registry written once).
std::unique_ptr<SASM::SettingsBatch> StartSiteRemoval(std::vector<SASM::SimpleString> sites);

// Every site's settings and all local storage removed; the master kept.
std::unique_ptr<SASM::SettingsBatch> StartDeleteAll();

// Each site of `values` stores its items again (the values an undo
// recorded: StorageSetting::limitsOf, a global reset's sites).
std::unique_ptr<SASM::SettingsBatch> StartPutBack(std::vector<SASM::SiteChange> values);

#endif  // ZINTAR_SETTINGS_SITE_BATCHES_H_
