// The steps of a batch: the jobs made ready and their results applied on
// the thread that started the batch, and what the workers do for a write
// (see batch_steps.h; the removals are in batch_removal_steps.cc).
#include "store/manager/batch_steps.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "store/manager/batch_merge.h"
#include "store/manager/replace_file.h"
#include "store/manager/settings_image.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_folders.h"
#include "store/manager/store_layout.h"

namespace SASM {

namespace {

// Jobs made ready but not yet applied, at most: this bounds the images
// held in memory at any time.
constexpr size_t kInFlight = 1024;
// How often a worker merges again with a file replaced under its write
// before it leaves the site to the single change's way.
constexpr int kWorkerMergeAttempts = 3;

}  // namespace

std::string BatchSteps::SiteFolderName(const SimpleString& domain) {
  return std::string(layout::kSiteFolderPrefix) + domain.mString;
}

void BatchSteps::Start(SettingsManager& store, SettingsBatch& batch, size_t threads) {
  if (!store.mPanelLock.Acquire(store.SystemDirectory().mString)) {
    // Another panel kept the store past the wait: the batch does nothing,
    // and StepBatch ends it at once.
    store.mLockRefused = true;
    batch.mLockRefused = true;
    return;
  }
  batch.mLock = &store.mPanelLock;
  batch.mLockHeld = true;
  const bool sweep_all = store.mPanelLock.Held();
  batch.mSlots =
      std::vector<SettingsBatch::Job>(std::max<size_t>(1, std::min(kInFlight, batch.total())));
  const std::vector<SimpleString>* names = &batch.mNames;
  const int system = batch.mSystemFolder >= 0 ? batch.mFolders[batch.mSystemFolder].get() : -1;
  const int storage = batch.mStorageFolder >= 0 ? batch.mFolders[batch.mStorageFolder].get() : -1;
  // The holding folders the removal's trees move into: settings, storage.
  const bool holding = batch.mHeld != nullptr && batch.mHeld->held();
  const std::array<int, 2> held = {holding ? batch.mHeld->mHeld.settings.get() : -1,
                                   holding ? batch.mHeld->mHeld.storage.get() : -1};
  switch (batch.mKind) {
    case BatchKind::kWrite: {
      PrepareParallelReplacements();
      const SettingsBatch* changes = &batch;
      const SimpleString* system_path =
          batch.mSystemFolder >= 0 ? &batch.mFolderPaths[batch.mSystemFolder] : nullptr;
      batch.StartWorkers(threads,
                         [system, system_path, sweep_all, names, changes](SettingsBatch::Job& job) {
                           if (system_path == nullptr) return Outcome::kAsSingleChange;
                           return Write(system, *system_path, sweep_all, (*names)[job.index],
                                        changes->ItemsOf(job.index), job);
                         });
      break;
    }
    case BatchKind::kRemoveStorage:
    case BatchKind::kRemoveSites: {
      const bool settings_too = batch.mKind == BatchKind::kRemoveSites;
      batch.StartWorkers(
          threads, [storage, system, settings_too, names, held](SettingsBatch::Job& job) {
            return RemoveSite(storage, system, settings_too, (*names)[job.index], held.data(), job);
          });
      break;
    }
    case BatchKind::kDeleteAll: {
      const std::vector<Descriptor>* folders = &batch.mFolders;
      const int system_index = batch.mSystemFolder;
      batch.StartWorkers(threads, [folders, names, system_index, held](SettingsBatch::Job& job) {
        return RemoveEntry(*folders, (*names)[job.index], system_index, held[0], job);
      });
      break;
    }
  }
}

BatchSteps::Outcome BatchSteps::Write(int system_folder, const SimpleString& system_path,
                                      bool sweep_all, const SimpleString& domain,
                                      const std::vector<SettingDataItem>& items,
                                      SettingsBatch::Job& job) {
  const std::string folder_name = SiteFolderName(domain);
  // Listed only when its leftover new files are to be swept.
  const Descriptor folder = OpenFolderAt(system_folder, folder_name.c_str(),
                                         job.sweep ? FolderUse::kList : FolderUse::kAtCallsOnly);
  // Missing, a link, no folder, or not opened now: the single write knows
  // what each means and what to say.
  if (!folder.valid()) return Outcome::kAsSingleChange;
  struct stat status;
  FileIdentity on_disk;
  if (EntryStatus(folder.get(), layout::kSettingsFileName, &status)) {
    // A settings file that is a link is refused by the single write, with
    // its own message; its identity is never the one read through it.
    if (S_ISLNK(status.st_mode)) return Outcome::kAsSingleChange;
    on_disk = IdentityOf(status);
  }
  // Another writer's file is merged with first, as the single write
  // merges; here, for the cache once the file is written.
  bool replaced_meanwhile = !on_disk.SameFileAs(job.identity);
  for (int merges = 0;;) {
    if (replaced_meanwhile) {
      if (merges++ == kWorkerMergeAttempts) return Outcome::kAsSingleChange;
      const std::string path =
          std::string(system_path.mString) + "/" + folder_name + "/" + layout::kSettingsFileName;
      MergedFile merged;
      if (!MergeReplacedFile(folder.get(), domain, path.c_str(), items, &merged)) {
        return Outcome::kAsSingleChange;
      }
      job.image = std::move(merged.image);
      job.length = merged.length;
      job.identity = merged.identity;
      job.merged = std::move(merged.settings);
    }
    switch (ReplaceSettingsFile(folder.get(), job.image.get(), job.length, &job.identity, job.sweep,
                                sweep_all)) {
      case Replacement::kReplaced:
        return Outcome::kDone;
      case Replacement::kChanged:
        replaced_meanwhile = true;
        break;
      case Replacement::kFailed:
        job.error = errno;
        return Outcome::kFailed;
    }
  }
}

void BatchSteps::Prepare(SettingsManager& store, SettingsBatch& batch, size_t index) {
  // The slot's last job was applied before this one was made ready.
  SettingsBatch::Job& job = batch.JobOf(index);
  job.index = index;
  job.image.reset();
  job.length = 0;
  job.identity = FileIdentity();
  job.merged.reset();
  job.sweep = false;
  job.folder = batch.mKind == BatchKind::kDeleteAll ? batch.mEntryFolders[index] : -1;
  job.removal = RemovalFailure();
  job.error = 0;
  job.storage_moved = false;
  job.settings_moved = false;
  job.bytes = 0;
  job.outcome.store(Outcome::kPending);
  const SimpleString& domain = batch.mNames[index];
  if (batch.mKind != BatchKind::kWrite) {
    // A removal that cannot work relative to the store's folders goes the
    // way of a single removal.
    const bool as_single_change = batch.mKind != BatchKind::kDeleteAll &&
                                  (!SettingsManager::CanNameSiteFolder(domain) ||
                                   (batch.mStorageFolder < 0 && !batch.mNoStorage) ||
                                   (batch.mKind == BatchKind::kRemoveSites &&
                                    batch.mSystemFolder < 0 && !batch.mNoSystemFolder));
    if (as_single_change) {
      job.outcome.store(Outcome::kAsSingleChange);
    } else {
      batch.Queue(index);
    }
    return;
  }
  // In memory first, as SetSettings does.
  SettingsMap* settings = store.LoadedSettings(domain);
  for (const SettingDataItem& item : batch.ItemsOf(index)) settings->insert(item.mName, item);
  if (batch.mSystemFolder < 0 || !SettingsManager::CanNameSiteFolder(domain) ||
      SettingsManager::IsMasterDomain(domain)) {
    job.outcome.store(Outcome::kAsSingleChange);
    return;
  }
  const SettingsManager::FileState& state = store.FileStateOf(domain);
  job.identity = state.identity;
  job.sweep = !state.swept;
  job.image = SettingsImage(domain, false, *settings, &job.length);
  // The image is all the job needs: the site is a record again at once,
  // not only at the end of the step.
  store.SettleAsRecord(domain);
  if (job.image == nullptr) {
    job.outcome.store(Outcome::kFailed);
    return;
  }
  batch.Queue(index);
}

void BatchSteps::Apply(SettingsManager& store, SettingsBatch& batch, size_t index) {
  if (batch.mKind == BatchKind::kWrite) {
    ApplyWrite(store, batch, index);
  } else {
    ApplyRemoval(store, batch, index);
  }
}

void BatchSteps::ApplyWrite(SettingsManager& store, SettingsBatch& batch, size_t index) {
  SettingsBatch::Job& job = batch.JobOf(index);
  const SimpleString& domain = batch.mNames[index];
  bool written = false;
  // Applied only once the job has an outcome (see StepBatch).
  const Outcome outcome = job.outcome.load(std::memory_order_acquire);
  if (outcome == Outcome::kDone) {
    // Merged with another writer's file: what memory holds now.
    if (job.merged != nullptr) {
      store.ReplaceCachedSettings(domain, job.merged.release());
      store.SettleAsRecord(domain);
    }
    SettingsManager::FileState& state = store.FileStateOf(domain);
    state.identity = job.identity;
    state.swept = true;
    store.Remembered(&state);
    written = true;
  } else if (outcome == Outcome::kFailed) {
    // As a single write's failure: recorded, and memory goes back to what
    // the file holds.
    if (!store.mWriteFailed) {
      store.mWriteFailure = {"", store.SettingsDirectory(domain).mString, job.error};
    }
    store.mWriteFailed = true;
    store.RestoreFromDisk(domain);
  } else {
    std::vector<const SimpleString*> keys;
    for (const SettingDataItem& item : batch.ItemsOf(index)) keys.push_back(&item.mName);
    written = store.WriteDomain(domain, {keys.data(), static_cast<uint32_t>(keys.size())});
  }
  if (written) {
    batch.mSucceeded.push_back(static_cast<uint32_t>(index));
  } else {
    batch.mAllSucceeded = false;
  }
  job.merged.reset();
  if (!batch.mItems.empty()) std::vector<SettingDataItem>().swap(batch.mItems[index]);
}

void BatchSteps::Finish(SettingsManager& store, SettingsBatch& batch) {
  batch.StopWorkers();
  if (batch.mKind == BatchKind::kRemoveSites) ForgetRemovedSites(store, batch);
  if (batch.mKind == BatchKind::kRemoveSites && !batch.mSucceeded.empty() &&
      !store.WriteRegistry(SettingsManager::RegistryRule::kMerge)) {
    // The sites' files went, but they stay listed: their removal did not
    // finish, for the reason the write gave.
    if (!store.mRemovalFailed) {
      store.mRemovalFailed = true;
      store.mRemovalFailure = {batch.mNames[batch.mSucceeded.front()].mString,
                               store.SystemDirectory().mString, store.mWriteError, true};
    }
    batch.mSucceeded.clear();
    batch.mAllSucceeded = false;
  }
  if (batch.mKind == BatchKind::kDeleteAll) {
    // The folders whose entries the jobs removed go themselves now.
    const SimpleString shared_path =
        store.Join(store.mBaseDirectory, layout::kSharedObjectsDirectory);
    for (const std::string& name : batch.mEmptiedFolders) {
      if (batch.mStorageFolder < 0) break;
      if (!RemoveTreeIn(batch.mFolders[batch.mStorageFolder].get(), shared_path, name.c_str(),
                        &batch.mStartFailure)) {
        batch.mAllSucceeded = false;
      }
    }
    store.ForgetAllSites();
    // Replaced, not merged: a registration of the player's met meanwhile
    // would be kept by a merge, and delete all leaves none.
    if (!store.WriteRegistry(SettingsManager::RegistryRule::kReplace)) batch.mAllSucceeded = false;
    if (batch.mStartFailure.failed) batch.mAllSucceeded = false;
    store.NoteRemovalFailure("", batch.mStartFailure);
  }
  if (batch.mHeld != nullptr && batch.mKind != BatchKind::kDeleteAll) {
    batch.mHeld->mSites = batch.succeeded();
  }
  batch.mFolders.clear();
  batch.mLockHeld = false;
  store.mPanelLock.Release();
  batch.mFinished = true;
}

}  // namespace SASM
