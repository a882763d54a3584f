// Changes of many sites at once: the jobs' work on the worker threads, and
// the steps that make the jobs ready and apply their results on the thread
// that started the batch (see settings_batch.h).
#include "store/manager/settings_batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <unordered_map>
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

// Writes are bound by the disk's flushes, which the file system folds
// together when many are under way at once: many threads, each mostly
// waiting. A removal holds up to a few dozen folders open, so fewer of
// them run at once, well within the process's descriptors.
constexpr size_t kWriteThreads = 64;
constexpr size_t kRemovalThreads = 16;
// Jobs made ready but not yet applied, at most: this bounds the images
// held in memory at any time.
constexpr size_t kInFlight = 1024;
// How often a worker merges again with a file replaced under its write
// before it leaves the site to the single change's way.
constexpr int kWorkerMergeAttempts = 3;

std::string SiteFolderName(const SimpleString& domain) {
  return std::string(layout::kSiteFolderPrefix) + domain.mString;
}

std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

WorkerStart gStartWorker = StartThread;

// The tests' hold on the workers (SettingsBatch::HoldWorkers).
std::mutex g_hold_mutex;
std::condition_variable g_hold_changed;
bool g_workers_held = false;

void WaitWhileWorkersHeld() {
  std::unique_lock<std::mutex> lock(g_hold_mutex);
  g_hold_changed.wait(lock, [] { return !g_workers_held; });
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

// --- The batch's own bookkeeping ---

SettingsBatch::~SettingsBatch() {
  StopWorkers();
  if (mLockHeld) mLock->Release();
}

std::unique_ptr<HeldRemoval> SettingsBatch::TakeHeld() {
  if (!mFinished || mHeld == nullptr || !mHeld->held()) return nullptr;
  if (!mHeld->moved_any() && mHeld->kind() != HeldRemoval::Kind::kEverything) {
    return nullptr;
  }
  return std::move(mHeld);
}

std::vector<SimpleString> SettingsBatch::succeeded() const {
  std::vector<SimpleString> names;
  names.reserve(mSucceeded.size());
  for (uint32_t index : mSucceeded) names.push_back(mNames[index]);
  return names;
}

void SetWorkerStartForTesting(WorkerStart start) {
  gStartWorker = start != nullptr ? start : StartThread;
}

void SettingsBatch::HoldWorkers(bool held) {
  {
    const std::lock_guard<std::mutex> lock(g_hold_mutex);
    g_workers_held = held;
  }
  g_hold_changed.notify_all();
}

void SettingsBatch::DropRepeatedSites() {
  // The first listing of each name, found while the names stay in place.
  std::unordered_map<std::string_view, size_t> first;
  std::vector<size_t> repeats;
  first.reserve(mNames.size());
  for (size_t i = 0; i < mNames.size(); ++i) {
    if (!first.emplace(mNames[i].mString, i).second) repeats.push_back(i);
  }
  if (repeats.empty()) return;
  std::vector<bool> repeated(mNames.size(), false);
  for (size_t i : repeats) {
    repeated[i] = true;
    // Its items follow the first listing's, as a second change of the
    // same site would.
    if (mItems.empty()) continue;
    std::vector<SettingDataItem>& kept = mItems[first.at(mNames[i].mString)];
    kept.insert(kept.end(), mItems[i].begin(), mItems[i].end());
  }
  first.clear();
  size_t kept = 0;
  for (size_t i = 0; i < mNames.size(); ++i) {
    if (repeated[i]) continue;
    if (kept != i) {
      mNames[kept] = mNames[i];
      if (!mItems.empty()) mItems[kept] = std::move(mItems[i]);
    }
    ++kept;
  }
  mNames.resize(kept);
  if (!mItems.empty()) mItems.resize(kept);
}

void SettingsBatch::StartWorkers(size_t threads, Work work) {
  mJobWork = work;
  threads = std::min(threads, mNames.size());
  mWorkers.reserve(threads);
  for (size_t i = 0; i < threads; ++i) {
    // Under a low process limit a thread may not start: the batch goes on
    // with the workers it has, or with none (see Queue).
    try {
      mWorkers.push_back(gStartWorker([this, work] {
        for (;;) {
          size_t index = 0;
          {
            std::unique_lock<std::mutex> lock(mMutex);
            mWork.wait(lock, [this] { return mStopping || mQueueHead < mQueue.size(); });
            if (mStopping) return;
            index = mQueue[mQueueHead++];
          }
          WaitWhileWorkersHeld();
          Job& job = JobOf(index);
          const Outcome outcome = work(job);
          job.image.reset();
          {
            const std::lock_guard<std::mutex> lock(mMutex);
            job.outcome.store(outcome, std::memory_order_release);
          }
          mDone.notify_all();
        }
      }));
    } catch (const std::system_error& error) {
      fprintf(stderr, "SMSettingsManager: A worker thread could not start: %s\n", error.what());
      break;
    }
  }
}

void SettingsBatch::Queue(size_t index) {
  if (mWorkers.empty()) {
    // No worker could start. A write or a site's removal goes the single
    // change's way; an entry of delete all, which has no such way, is
    // removed here by the step a worker would have run.
    Job& job = JobOf(index);
    const Outcome outcome =
        mKind == BatchKind::kDeleteAll ? mJobWork(job) : Outcome::kAsSingleChange;
    job.image.reset();
    job.outcome.store(outcome, std::memory_order_release);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    // Taken up to the end: the queue starts over rather than growing with
    // the sites.
    if (mQueueHead == mQueue.size()) {
      mQueue.clear();
      mQueueHead = 0;
    }
    mQueue.push_back(index);
  }
  mWork.notify_one();
}

void SettingsBatch::WaitFor(size_t index, double seconds) {
  std::unique_lock<std::mutex> lock(mMutex);
  mDone.wait_for(lock, std::chrono::duration<double>(seconds), [this, index] {
    return JobOf(index).outcome.load(std::memory_order_acquire) != Outcome::kPending;
  });
}

void SettingsBatch::StopWorkers() {
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    mStopping = true;
  }
  mWork.notify_all();
  for (std::thread& worker : mWorkers) worker.join();
  mWorkers.clear();
}

int SettingsBatch::AddFolder(Descriptor folder, const SimpleString& path) {
  mFolders.push_back(std::move(folder));
  mFolderPaths.push_back(path);
  return static_cast<int>(mFolders.size()) - 1;
}

// --- The steps on the thread that started the batch ---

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
  static void ApplyWrite(SettingsManager& store, SettingsBatch& batch, size_t index);
  static void ApplyRemoval(SettingsManager& store, SettingsBatch& batch, size_t index);
  static bool RemoveAsSingleChange(SettingsManager& store, BatchKind kind,
                                   const SimpleString& domain);
  // ForgetSite for each site of mToForget, in one pass over the registry;
  // they count as removed unless there is no registry.
  static void ForgetRemovedSites(SettingsManager& store, SettingsBatch& batch);
};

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
  SettingsMap* settings = store.EnsureSettingsAreLoadedForDomain(domain);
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
    if (job.merged != nullptr) store.ReplaceCachedSettings(domain, job.merged.release());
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

// --- The manager's face of the batches ---

std::unique_ptr<SettingsBatch> SettingsManager::StartBatch(std::vector<SiteChange> changes) {
  std::unique_ptr<SettingsBatch> batch(new SettingsBatch(BatchKind::kWrite));
  batch->mNames.reserve(changes.size());
  batch->mItems.reserve(changes.size());
  for (SiteChange& change : changes) {
    batch->mNames.push_back(SimpleString::SharedOrCopy(change.domain.c_str()));
    batch->mItems.push_back(std::move(change.items));
  }
  return StartWrites(std::move(batch));
}

std::unique_ptr<SettingsBatch> SettingsManager::StartBatch(std::vector<SimpleString> sites,
                                                           std::vector<SettingDataItem> items) {
  std::unique_ptr<SettingsBatch> batch(new SettingsBatch(BatchKind::kWrite));
  batch->mNames = std::move(sites);
  batch->mSharedItems = std::move(items);
  return StartWrites(std::move(batch));
}

std::unique_ptr<SettingsBatch> SettingsManager::StartWrites(std::unique_ptr<SettingsBatch> batch) {
  // A site listed twice is written once: its change made once, its bytes
  // those a single listing gives.
  batch->DropRepeatedSites();
  const SimpleString system = SystemDirectory();
  // Reached without following a link below the base; else every site
  // goes the single write's way, which says why it is refused.
  Descriptor folder =
      OpenFolderBelow(mBaseDirectory.mString, layout::kSystemDirectory, FolderUse::kAtCallsOnly);
  if (folder.valid()) batch->mSystemFolder = batch->AddFolder(std::move(folder), system);
  BatchSteps::Start(*this, *batch, kWriteThreads);
  return batch;
}

std::unique_ptr<SettingsBatch> SettingsManager::StartRemovalBatch(std::vector<SimpleString> sites,
                                                                  BatchKind kind) {
  std::unique_ptr<SettingsBatch> batch(new SettingsBatch(kind));
  batch->mNames = std::move(sites);
  batch->mHeld = NewHeldRemoval(kind == BatchKind::kRemoveSites ? HeldRemoval::Kind::kSites
                                                                : HeldRemoval::Kind::kStorage);
  if (kind == BatchKind::kRemoveSites) {
    if (const SDIVector* registry = GetDomains())
      batch->mHeld->mRegistryBefore = NamesOf(*registry);
  }
  // Opened as the single removals open them, once: local storage and the
  // system folder, each kept with its path (the failures name them so),
  // also when it could not be opened. A folder that cannot be opened leaves each site to a
  // single removal, which reports it; a missing one has nothing to remove.
  RemovalFailure ignored;
  OpenedFolder root = OpenStorageRoot(&ignored);
  batch->mNoStorage = !root.folder.valid() && root.missing;
  const bool storage_open = root.folder.valid();
  const int storage = batch->AddFolder(std::move(root.folder), mLocalStorageDirectory);
  if (storage_open) batch->mStorageFolder = storage;
  const SimpleString system_path = SystemDirectory();
  OpenedFolder system;
  if (kind == BatchKind::kRemoveSites) {
    system = OpenSystemFolder(mBaseDirectory, FolderUse::kAtCallsOnly, &ignored, /*quiet=*/true);
    batch->mNoSystemFolder = !system.folder.valid() && system.missing;
  }
  const bool system_open = system.folder.valid();
  const int system_slot = batch->AddFolder(std::move(system.folder), system_path);
  if (system_open) batch->mSystemFolder = system_slot;
  BatchSteps::Start(*this, *batch, kRemovalThreads);
  return batch;
}

std::unique_ptr<SettingsBatch> SettingsManager::StartDeleteAll() {
  std::unique_ptr<SettingsBatch> batch(new SettingsBatch(BatchKind::kDeleteAll));
  batch->mHeld = NewHeldRemoval(HeldRemoval::Kind::kEverything);
  batch->mHeld->mSites = SiteDomains();
  if (const SDIVector* registry = GetDomains()) batch->mHeld->mRegistryBefore = NamesOf(*registry);
  std::vector<std::pair<int, std::string>> entries;
  // Everything in the system folder but what KeptByDeleteAll keeps. The
  // master file is replaced at the end with the global settings and an
  // empty registry: if that write fails, the old master stays. A system
  // folder that cannot be listed leaves nothing to remove here; the
  // master's write then says what is wrong.
  const SimpleString system_path = SystemDirectory();
  // A link on the way is refused, and told.
  OpenedFolder system =
      OpenSystemFolder(mBaseDirectory, FolderUse::kList, &batch->mStartFailure, /*quiet=*/true);
  std::vector<std::string> names;
  if (system.folder.valid() && ListFolder(system.folder.get(), &names)) {
    const int folder = batch->AddFolder(std::move(system.folder), system_path);
    batch->mSystemFolder = folder;
    for (std::string& name : names) {
      if (!KeptByDeleteAll(name)) entries.emplace_back(folder, std::move(name));
    }
  }
  batch->mSystemJobs = entries.size();
  // Every entry below "#SharedObjects", not only the root in use, through
  // the one descriptor checked to be no link. A folder there (the root of
  // every site's storage) is emptied entry by entry, so that the work
  // spreads over the workers, and goes itself at the end.
  const OpenedFolder base =
      OpenTrustedFolder(mBaseDirectory, FolderUse::kAtCallsOnly, &batch->mStartFailure);
  const SimpleString shared_path = Join(mBaseDirectory, layout::kSharedObjectsDirectory);
  OpenedFolder shared;
  if (base.folder.valid()) {
    shared = OpenStoreFolder(base.folder.get(), layout::kSharedObjectsDirectory, shared_path,
                             FolderUse::kList, kStorageLinkLine, &batch->mStartFailure);
  }
  names.clear();
  // All local storage leaves in one step: "#SharedObjects" traded for an
  // empty folder of the holding folder's.
  if (shared.folder.valid() && SwapOutSharedObjects(base.folder.get(), batch->mHeld.get())) {
    shared = OpenedFolder();
  }
  if (shared.folder.valid() && !ListFolder(shared.folder.get(), &names)) {
    batch->mStartFailure.Note(shared_path.mString, errno);
    perror("RemoveFilesRecursively: open dir");
  }
  if (shared.folder.valid()) {
    const int shared_index = batch->AddFolder(std::move(shared.folder), shared_path);
    batch->mStorageFolder = shared_index;
    for (std::string& name : names) {
      Descriptor inner =
          OpenFolderAt(batch->mFolders[shared_index].get(), name.c_str(), FolderUse::kList);
      std::vector<std::string> inner_names;
      if (!inner.valid() || !ListFolder(inner.get(), &inner_names)) {
        // A file, a link, or a folder that cannot be listed: the tree
        // removal takes it as it is, and says what it could not do.
        entries.emplace_back(shared_index, std::move(name));
        continue;
      }
      SimpleString inner_path(shared_path);
      inner_path.AppendString("/");
      inner_path.AppendString(name.c_str());
      const int folder = batch->AddFolder(std::move(inner), inner_path);
      for (std::string& inner_name : inner_names) entries.emplace_back(folder, inner_name);
      batch->mEmptiedFolders.push_back(std::move(name));
    }
  }
  batch->mNames.reserve(entries.size());
  batch->mEntryFolders.reserve(entries.size());
  for (std::pair<int, std::string>& entry : entries) {
    batch->mEntryFolders.push_back(entry.first);
    batch->mNames.push_back(SimpleString(entry.second.c_str()));
  }
  BatchSteps::Start(*this, *batch, kRemovalThreads);
  return batch;
}

bool SettingsManager::StepBatch(SettingsBatch* batch, double seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(seconds));
  const size_t total = batch->total();
  if (batch->mLockRefused && !batch->mFinished) {
    // Nothing was changed, in memory or on disk.
    batch->mAllSucceeded = total == 0;
    batch->mFinished = true;
  }
  while (!batch->mFinished) {
    bool moved = false;
    // Results first, in order: each frees its room for one more job.
    while (batch->mApplied < batch->mPrepared &&
           batch->JobOf(batch->mApplied).outcome.load(std::memory_order_acquire) !=
               SettingsBatch::Outcome::kPending) {
      BatchSteps::Apply(*this, *batch, batch->mApplied++);
      moved = true;
      if (Clock::now() >= deadline) return false;
    }
    while (batch->mPrepared < total && batch->mPrepared - batch->mApplied < batch->mSlots.size()) {
      BatchSteps::Prepare(*this, *batch, batch->mPrepared++);
      moved = true;
      if (Clock::now() >= deadline) return false;
    }
    if (batch->mApplied == total) {
      BatchSteps::Finish(*this, *batch);
      break;
    }
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    if (!moved) batch->WaitFor(batch->mApplied, left);
  }
  return true;
}

bool SettingsManager::RunBatch(SettingsBatch* batch) {
  while (!StepBatch(batch, 1.0)) {
  }
  return batch->all_succeeded();
}

}  // namespace SASM
