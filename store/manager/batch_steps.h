// The steps of a batch on the thread that started it, and what its workers
// run: a friend of the manager and of the batch, shared by the steps
// themselves (batch_steps.cc) and the functions that start and step
// batches (batch_start.cc).
#ifndef ZINTAR_STORE_MANAGER_BATCH_STEPS_H_
#define ZINTAR_STORE_MANAGER_BATCH_STEPS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "platform/link_safety.h"
#include "store/core/setting_data_item.h"
#include "store/core/simple_string.h"
#include "store/manager/settings_batch.h"

namespace SASM {

class SettingsManager;

// A friend of the manager: these steps use its private parts, and only
// ever on the thread that started the batch. What runs on the workers is
// handed only the job and open descriptors.
class BatchSteps {
 public:
  using Outcome = SettingsBatch::Outcome;
  static void Start(SettingsManager& store, SettingsBatch& batch, size_t threads);
  static void Prepare(SettingsManager& store, SettingsBatch& batch, size_t index);
  static void Apply(SettingsManager& store, SettingsBatch& batch, size_t index);
  static void Finish(SettingsManager& store, SettingsBatch& batch);
  // What the workers run.
  static Outcome Write(int system_folder, const SimpleString& system_path, bool sweep_all,
                       const SimpleString& domain, const std::vector<SettingDataItem>& items,
                       SettingsBatch::Job& job);
  static Outcome RemoveSite(int storage, int system, bool settings_too, const SimpleString& domain,
                            const int held[2], SettingsBatch::Job& job);
  static Outcome RemoveEntry(const std::vector<Descriptor>& folders, const SimpleString& name,
                             int system, int held_settings, SettingsBatch::Job& job);

 private:
  // The name of the folder of `domain`'s settings in the system folder.
  static std::string SiteFolderName(const SimpleString& domain);
  static void ApplyWrite(SettingsManager& store, SettingsBatch& batch, size_t index);
  static void ApplyRemoval(SettingsManager& store, SettingsBatch& batch, size_t index);
  static bool RemoveAsSingleChange(SettingsManager& store, BatchKind kind,
                                   const SimpleString& domain);
  // ForgetSite for each site of mToForget, in one pass over the registry;
  // they count as removed unless there is no registry.
  static void ForgetRemovedSites(SettingsManager& store, SettingsBatch& batch);
};

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_BATCH_STEPS_H_
