// Removals held in the panel's holding folders: their undo, the asset
// cache's part of delete all, and what a start finishes of killed runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/file_manager.h"
#include "platform/link_safety.h"
#include "store/manager/held_removal.h"
#include "store/manager/registry_merge.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_folders.h"
#include "store/manager/store_layout.h"

namespace SASM {

HeldRemoval::HeldRemoval(std::shared_ptr<HoldingArea> area, Kind kind)
    : mArea(std::move(area)), mHeld(mArea->NewRemoval()), mKind(kind) {}

HeldRemoval::~HeldRemoval() {
  if (!mHeld.folder.valid()) return;
  const uint64_t number = mHeld.number;
  mHeld = HoldingArea::Removal();
  mArea->Discard(number);
}

HoldingArea& SettingsManager::Holding() {
  if (mHolding == nullptr) mHolding = std::make_shared<HoldingArea>(mBaseDirectory.mString);
  return *mHolding;
}

std::unique_ptr<HeldRemoval> SettingsManager::NewHeldRemoval(HeldRemoval::Kind kind) {
  Holding();
  return std::unique_ptr<HeldRemoval>(new HeldRemoval(mHolding, kind));
}

bool SettingsManager::DeletingHeldRemovals() { return mHolding != nullptr && mHolding->Busy(); }

void SettingsManager::WaitForHeldRemovals() {
  if (mHolding != nullptr) mHolding->WaitUntilIdle();
}

void SettingsManager::CloseHolding() {
  WaitForHeldRemovals();
  mHolding.reset();
}

bool SettingsManager::SwapOutSharedObjects(int base, HeldRemoval* held) {
  if (held == nullptr || !held->held()) return false;
  const int folder = held->mHeld.folder.get();
  if (mkdirat(folder, kHeldShared, 0700) != 0) return false;
  if (ExchangeEntriesAt(base, layout::kSharedObjectsDirectory, folder, kHeldShared) == 0) {
    held->mSharedSwapped = true;
    return true;
  }
  unlinkat(folder, kHeldShared, AT_REMOVEDIR);
  return false;
}

bool SettingsManager::HoldAssetCache(HeldRemoval* held) {
  const SimpleString& cache = mFileManager->GetAssetCacheDirectory();
  // A cache that is a link stays, and RemoveAssetCache tells it; one that
  // cannot be moved (missing, another file system) goes its way too.
  if (held != nullptr && held->held() && !IsLink(cache.mString) &&
      RenameWithoutReplacingAt(AT_FDCWD, cache.mString, held->mHeld.folder.get(), kHeldAssets) ==
          0) {
    held->mAssetsMoved = true;
    return true;
  }
  return RemoveAssetCache();
}

namespace {

// The entries `names` of `held_folder` put back into `folder` without
// replacing anything; the names that could not be.
std::vector<std::string> PutBackEntries(int held_folder, int folder,
                                        const std::vector<std::string>& names) {
  std::vector<std::string> left;
  for (const std::string& name : names) {
    if (folder < 0 ||
        RenameWithoutReplacingAt(held_folder, name.c_str(), folder, name.c_str()) != 0) {
      left.push_back(name);
    }
  }
  return left;
}

// The entries of the held "#SharedObjects" put back into the one in the
// store: each root whole when the store has none of its name, else each
// site's storage in it. The sites whose storage the store holds anew.
void PutBackSharedObjects(int held_shared, int shared, std::unordered_set<std::string>* kept) {
  std::vector<std::string> roots;
  if (!ListFolder(held_shared, &roots)) return;
  for (const std::string& root : roots) {
    if (RenameWithoutReplacingAt(held_shared, root.c_str(), shared, root.c_str()) == 0) continue;
    if (errno != EEXIST) continue;
    const Descriptor from = OpenFolderAt(held_shared, root.c_str(), FolderUse::kList);
    const Descriptor into = OpenFolderAt(shared, root.c_str(), FolderUse::kAtCallsOnly);
    std::vector<std::string> sites;
    if (!from.valid() || !into.valid() || !ListFolder(from.get(), &sites)) continue;
    for (const std::string& site : sites) {
      if (RenameWithoutReplacingAt(from.get(), site.c_str(), into.get(), site.c_str()) != 0) {
        kept->insert(site);
      }
    }
  }
}

}  // namespace

void SettingsManager::RestoreRegistry(const HeldRemoval& held,
                                      const std::vector<std::string>& sites) {
  if (sites.empty()) return;
  SDIVector* registry = GetDomains();
  if (registry == nullptr) return;
  std::unordered_set<std::string> listed;
  for (uint32_t i = 0; i < registry->mCount; ++i) listed.insert(registry->itemAt(i)->mName.mString);
  const std::unordered_set<std::string> back(sites.begin(), sites.end());
  // Each site after the nearest entry before it (as the registry stood
  // before the removal) that is listed now or put back before it.
  ListEdits edits;
  std::string anchor;
  const bool yes = true;
  for (const std::string& name : held.mRegistryBefore) {
    if (back.count(name) != 0 && listed.count(name) == 0) {
      edits.push_back(
          RestoreSiteEdit(SettingDataItem(name.c_str(), kSettingsDataTypeBoolean, &yes), anchor));
      listed.insert(name);
    }
    if (listed.count(name) != 0) anchor = name;
  }
  if (edits.empty()) return;
  SDIVector restored;
  ApplyListEdits(*registry, edits, Repeats::kListedOnce, &restored);
  mRegistryEdits.insert(mRegistryEdits.end(), edits.begin(), edits.end());
  const SettingDataItem item(keys::kDomains, kSettingsDataTypeArray, &restored);
  EnsureSettingsAreLoadedForDomain(MasterDomain())->insert(item.mName, item);
  WriteRegistry(RegistryRule::kMerge);
}

RemovalUndo SettingsManager::UndoRemoval(std::unique_ptr<HeldRemoval> held) {
  std::unique_ptr<RemovalUndoWork> work = StartUndo(std::move(held));
  if (work != nullptr) work->PutBack();
  return FinishUndo(std::move(work));
}

std::unique_ptr<RemovalUndoWork> SettingsManager::StartUndo(std::unique_ptr<HeldRemoval> held) {
  if (held == nullptr || !held->held()) return nullptr;
  std::unique_ptr<RemovalUndoWork> work(new RemovalUndoWork);
  RemovalFailure ignored;
  if (!held->mSettingsMoved.empty()) {
    work->mSystem =
        OpenFolder(SystemDirectory().mString, LastLink::kFollow, FolderUse::kAtCallsOnly);
  }
  if (!held->mStorageMoved.empty()) {
    OpenedFolder root = OpenStorageRoot(&ignored);
    if (!root.folder.valid() && root.missing) {
      // Gone meanwhile (another removal took all local storage): made
      // again, as the player would make it.
      mFileManager->CreateDirectoryAtPath(mLocalStorageDirectory, SimpleString("."));
      root = OpenStorageRoot(&ignored);
    }
    work->mRoot = std::move(root.folder);
  }
  if (held->mSharedSwapped) {
    work->mBase =
        std::move(OpenTrustedFolder(mBaseDirectory, FolderUse::kAtCallsOnly, &ignored).folder);
  }
  if (held->mAssetsMoved) work->mAssetCache = mFileManager->GetAssetCacheDirectory().mString;
  work->mHeld = std::move(held);
  return work;
}

void RemovalUndoWork::PutBack() {
  const HeldRemoval& held = *mHeld;
  // A site's settings folder first: where the player made it again, the
  // site stays as the player made it, its storage included. Storage the
  // player wrote anew meanwhile stays too.
  for (const std::string& name :
       PutBackEntries(held.mHeld.settings.get(), mSystem.get(), held.mSettingsMoved)) {
    if (name.compare(0, 1, layout::kSiteFolderPrefix) == 0) mKept.insert(name.substr(1));
  }
  std::vector<std::string> names;
  for (const std::string& name : held.mStorageMoved) {
    if (mKept.count(name) == 0) names.push_back(name);
  }
  for (const std::string& name : PutBackEntries(held.mHeld.storage.get(), mRoot.get(), names)) {
    mKeptStorage.insert(name);
  }
  const int folder = held.mHeld.folder.get();
  // No "#SharedObjects" now: the held one goes back whole.
  if (held.mSharedSwapped && mBase.valid() &&
      RenameWithoutReplacingAt(folder, kHeldShared, mBase.get(), layout::kSharedObjectsDirectory) !=
          0) {
    const Descriptor shared =
        OpenFolderAt(mBase.get(), layout::kSharedObjectsDirectory, FolderUse::kAtCallsOnly);
    const Descriptor held_shared = OpenFolderAt(folder, kHeldShared, FolderUse::kList);
    if (shared.valid() && held_shared.valid()) {
      PutBackSharedObjects(held_shared.get(), shared.get(), &mKeptStorage);
    }
  }
  // A cache the player built anew meanwhile stays.
  if (held.mAssetsMoved) {
    RenameWithoutReplacingAt(folder, kHeldAssets, AT_FDCWD, mAssetCache.c_str());
  }
}

RemovalUndo SettingsManager::FinishUndo(std::unique_ptr<RemovalUndoWork> work) {
  RemovalUndo result;
  if (work == nullptr) return result;
  const HeldRemoval& held = *work->mHeld;
  // What went of each site: its storage for a block, else its settings
  // folder (a site that had none went with its listing alone).
  const bool storage_only = held.kind() == HeldRemoval::Kind::kStorage;
  std::unordered_set<std::string> moved;
  if (storage_only) {
    moved.insert(held.mStorageMoved.begin(), held.mStorageMoved.end());
  } else {
    for (const std::string& name : held.mSettingsMoved) {
      if (name.compare(0, 1, layout::kSiteFolderPrefix) == 0) moved.insert(name.substr(1));
    }
  }
  const std::unordered_set<std::string>& kept = storage_only ? work->mKeptStorage : work->mKept;
  std::vector<std::string> back;
  for (const SimpleString& site : held.mSites) {
    if (storage_only && moved.count(site.mString) == 0) continue;
    if (kept.count(site.mString) != 0) {
      result.not_restored.push_back(site.mString);
      continue;
    }
    ++result.restored;
    back.push_back(site.mString);
    // Read from its file again on its next use.
    ForgetCachedSite(site);
  }
  if (!storage_only) RestoreRegistry(held, back);
  // What could not be put back is deleted with the holding folder.
  return result;
}

void SettingsManager::FinishKilledRemovals() {
  const std::vector<std::string> held = Holding().TakeOverLeftovers();
  if (held.empty()) return;
  // A site whose folder lies in a holding folder: its removal was
  // confirmed, and only its listing was left to go, in memory (where the
  // load may have dropped it already) and in the file. Unless the player
  // made it again since.
  const Descriptor system =
      OpenFolder(SystemDirectory().mString, LastLink::kFollow, FolderUse::kAtCallsOnly);
  bool forgot = false;
  for (const std::string& name : held) {
    const SimpleString site(name.c_str());
    struct stat status;
    if (!CanNameSiteFolder(site) || IsMasterDomain(site) ||
        (system.valid() &&
         EntryStatus(system.get(), (layout::kSiteFolderPrefix + name).c_str(), &status))) {
      continue;
    }
    forgot = ForgetSite(site) || forgot;
  }
  if (forgot) WriteRegistry(RegistryRule::kMerge);
}

}  // namespace SASM
