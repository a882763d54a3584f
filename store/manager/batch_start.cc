// The manager's face of the batches: starting a change, a removal or
// delete all over many sites, and stepping a batch to its end (see
// settings_batch.h); the steps themselves are in batch_steps.cc.
#include "store/manager/batch_steps.h"

#include <cerrno>
#include <chrono>
#include <utility>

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

}  // namespace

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
  // The maps made for the sites of this step become records again after it.
  const CacheScope scope(this);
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
