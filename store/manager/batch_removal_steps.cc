// The removal steps of a batch: what the workers do for a removal and a
// move into the holding folder, and their results applied on the thread
// that started the batch (see batch_steps.h).
#include "store/manager/batch_steps.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "store/manager/registry_merge.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_folders.h"

namespace SASM {

namespace {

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

}  // namespace SASM
