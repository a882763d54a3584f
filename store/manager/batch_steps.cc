// The steps of a batch: the jobs made ready and their results applied on
// the thread that started the batch, and what the workers do for a write,
// a removal and a move into the holding folder (see batch_steps.h).
#include "store/manager/batch_steps.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "store/manager/batch_merge.h"
#include "store/manager/registry_merge.h"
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

std::string SiteFolderName(const SimpleString& domain) {
  return std::string(layout::kSiteFolderPrefix) + domain.mString;
}

// Takes the entry `name` of the open `from` out of the store: moved into
// the open holding folder `held` under the same name in one rename, or,
// where it cannot be moved (no holding folder, another file system, a
// name taken there), removed as it always was. True when it is gone.
bool MoveOrRemove(int from, const char* name, int held, bool* moved, RemovalFailure* failure) {
  if (held >= 0 && RenameWithoutReplacingAt(from, name, held, name) == 0) {
    *moved = true;
    return true;
  }
  return RemoveTreeAt(from, name, failure);
}

}  // namespace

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

BatchSteps::Outcome BatchSteps::RemoveSite(int storage, int system, bool settings_too,
                                           const SimpleString& domain, const int held[2],
                                           SettingsBatch::Job& job) {
  // The storage first: a site whose storage could not go keeps its
  // settings and its listing.
  if (storage >= 0 &&
      !MoveOrRemove(storage, domain.mString, held[1], &job.storage_moved, &job.removal)) {
    job.folder = 0;
    return Outcome::kFailed;
  }
  if (job.storage_moved) job.bytes = SizeOfTreeAt(held[1], domain.mString);
  if (settings_too && system >= 0 &&
      !MoveOrRemove(system, SiteFolderName(domain).c_str(), held[0], &job.settings_moved,
                    &job.removal)) {
    job.folder = 1;
    return Outcome::kFailed;
  }
  return Outcome::kDone;
}

BatchSteps::Outcome BatchSteps::RemoveEntry(const std::vector<Descriptor>& folders,
                                            const SimpleString& name, int system, int held_settings,
                                            SettingsBatch::Job& job) {
  // The system folder's entries are held; any other (local storage that
  // could not be swapped out whole) goes at once.
  const int held = job.folder == system ? held_settings : -1;
  return MoveOrRemove(folders[job.folder].get(), name.mString, held, &job.settings_moved,
                      &job.removal)
             ? Outcome::kDone
             : Outcome::kFailed;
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

bool BatchSteps::RemoveAsSingleChange(SettingsManager& store, BatchKind kind,
                                      const SimpleString& domain) {
  if (kind == BatchKind::kRemoveStorage) return store.DeleteDomainStorage(domain);
  return store.DeleteDomainStorage(domain) && store.DeleteDomainSettingsFile(domain, false) &&
         store.ForgetSite(domain);
}

void BatchSteps::ApplyRemoval(SettingsManager& store, SettingsBatch& batch, size_t index) {
  SettingsBatch::Job& job = batch.JobOf(index);
  const SimpleString& domain = batch.mNames[index];
  if (HeldRemoval* held = batch.mHeld.get()) {
    if (job.storage_moved) held->mStorageMoved.push_back(domain.mString);
    if (job.settings_moved) {
      held->mSettingsMoved.push_back(batch.mKind == BatchKind::kDeleteAll ? domain.mString
                                                                          : SiteFolderName(domain));
    }
    held->mBytes += job.bytes;
  }
  if (batch.mKind == BatchKind::kDeleteAll && job.folder == batch.mSystemFolder) {
    ++batch.mSystemJobsApplied;
  }
  bool removed = false;
  const Outcome outcome = job.outcome.load(std::memory_order_acquire);
  if (outcome == Outcome::kDone) {
    if (batch.mKind == BatchKind::kRemoveSites) {
      batch.mToForget.push_back(static_cast<uint32_t>(index));
      return;
    }
    removed = true;
  } else if (outcome == Outcome::kFailed) {
    RemovalFailure failure;
    NoteFailureIn(batch.mFolderPaths[job.folder], job.removal, &failure);
    // Delete all reports its first failure at the end, for no one site.
    if (batch.mKind == BatchKind::kDeleteAll) {
      if (!batch.mStartFailure.failed) batch.mStartFailure = failure;
    } else {
      store.NoteRemovalFailure(domain, failure);
    }
  } else {
    removed = RemoveAsSingleChange(store, batch.mKind, domain);
  }
  if (!removed) {
    batch.mAllSucceeded = false;
  } else if (batch.mKind != BatchKind::kDeleteAll) {
    batch.mSucceeded.push_back(static_cast<uint32_t>(index));
  }
}

void BatchSteps::ForgetRemovedSites(SettingsManager& store, SettingsBatch& batch) {
  if (batch.mToForget.empty()) return;
  SDIVector* registry = store.GetDomains();
  if (registry == nullptr) {
    batch.mAllSucceeded = false;
    return;
  }
  std::unordered_set<std::string_view> names;
  for (uint32_t index : batch.mToForget) {
    const SimpleString& domain = batch.mNames[index];
    names.insert(domain.mString);
    store.ForgetCachedSite(domain);
    store.mRegistryEdits.push_back(RemoveSiteEdit(domain.mString));
  }
  // Every entry of a domain listed twice goes: the user wants it gone.
  registry->removeElementsIf([&names](const void* entry) {
    return names.count(static_cast<const SettingDataItem*>(entry)->mName.mString) != 0;
  });
  batch.mSucceeded.insert(batch.mSucceeded.end(), batch.mToForget.begin(), batch.mToForget.end());
  // In the order given, with the sites removed one by one.
  std::sort(batch.mSucceeded.begin(), batch.mSucceeded.end());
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
