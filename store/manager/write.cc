// The settings manager's write path: storing settings and writing a
// domain's file as a short sequence of steps (open its folder, catch up
// with what another writer put on disk, serialise, replace the file, and
// after a failure go back to what the disk holds).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/file_manager.h"
#include "platform/link_safety.h"
#include "platform/new_files.h"
#include "store/file/settings_writer.h"
#include "store/manager/panel_lock.h"
#include "store/manager/registry_merge.h"
#include "store/manager/replace_file.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_image.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"

namespace SASM {

namespace {

// A write merges again with a file that another writer replaced under it
// for as long as that writer keeps at it, up to a limit: at least this
// many rounds, and for as long as the manager's rewrite limit. Each round
// syncs its new file to disk, which on a loaded machine can take longer
// than a player registering sites in quick succession takes to rewrite
// the master: a count of rounds alone runs out within a fraction of a
// second, while the player's burst ends within a few.
constexpr int kMinWriteRounds = 10;

const SettingDataItem* FindItem(const SettingsMap& settings, const char* key) {
  auto found = settings.find(key);
  return found != settings.end() ? &found->mValue : nullptr;
}

// Fills `merged` with the file's list `key` and `edits` made on it; false
// when the file holds no such list.
bool MergeList(const SettingsMap& fresh, const char* key, const ListEdits& edits, Repeats repeats,
               SDIVector* merged) {
  const SettingDataItem* theirs = FindItem(fresh, key);
  if (theirs == nullptr || theirs->mType != kSettingsDataTypeArray) return false;
  ApplyListEdits(*theirs->mData.array, edits, repeats, merged);
  return true;
}

}  // namespace

bool SettingsManager::SetSetting(const SettingDataItem* item, const SimpleString& key,
                                 const SimpleString& domain) {
  const CacheScope scope(this);
  SettingsMap* settings = LoadedSettings(domain);
  settings->insert(key, *item);
  const SimpleString* const keys[] = {&key};
  return WriteDomain(domain, {keys, 1});
}

bool SettingsManager::SetSettings(const SettingDataItem* const* items, uint32_t count,
                                  const SimpleString& domain) {
  const CacheScope scope(this);
  SettingsMap* settings = LoadedSettings(domain);
  std::vector<const SimpleString*> keys;
  for (uint32_t i = 0; i < count; ++i) {
    settings->insert(items[i]->mName, *items[i]);
    keys.push_back(&items[i]->mName);
  }
  return WriteDomain(domain, {keys.data(), count});
}

bool SettingsManager::SynchronizeSettingsForDomain(const SimpleString& domain) {
  return WriteDomain(domain, {nullptr, 0});
}

bool SettingsManager::WriteRegistry(RegistryRule rule) {
  const SimpleString key(keys::kDomains);
  const SimpleString* const keys[] = {&key};
  return WriteDomain(MasterDomain(), {keys, 1, rule == RegistryRule::kReplace});
}

bool SettingsManager::EditTrustedPaths(const ListEdits& edits) {
  const SimpleString& master = MasterDomain();
  const SettingDataItem* paths = GetSetting(keys::kTrustedPaths, master);
  if (paths == nullptr || paths->mType != kSettingsDataTypeArray) return false;
  SDIVector edited;
  ApplyListEdits(*paths->mData.array, edits, Repeats::kAsAdded, &edited);
  // Recorded before the write, which makes them again on the file's list
  // when another writer changed it.
  mTrustedEdits.insert(mTrustedEdits.end(), edits.begin(), edits.end());
  const SettingDataItem item(keys::kTrustedPaths, kSettingsDataTypeArray, &edited);
  return SetSetting(&item, item.mName, master);
}

bool SettingsManager::TakeWriteFailure(StoreFailure* failure) {
  const bool failed = mWriteFailed;
  if (failure != nullptr) *failure = failed ? mWriteFailure : StoreFailure();
  mWriteFailed = false;
  mWriteFailure = StoreFailure();
  return failed;
}

bool SettingsManager::TakeSiteGone() {
  const bool gone = mSiteGone;
  mSiteGone = false;
  return gone;
}

bool SettingsManager::WriteDomain(const SimpleString& domain, ChangedKeys changed) {
  const CacheScope scope(this);
  // Set by the step that fails, to the errno it met; a link refused, by
  // the step that met it.
  mWriteError = 0;
  mWriteLink.clear();
  mWriteLinkIsFile = false;
  const WriteOutcome outcome =
      CanNameSiteFolder(domain) ? WriteDomainFile(domain, changed) : WriteOutcome::kFailed;
  const bool written = outcome == WriteOutcome::kWritten;
  if (!written && mPanelLock.GivenUp() && mLoading == 0) mLockRefused = true;
  // Memory and the file agree now.
  if (written) Remembered(&FileStateOf(domain));
  // The edits pending are in the file now.
  if (written && IsMasterDomain(domain)) ForgetListEdits();
  if (outcome == WriteOutcome::kSiteGone) {
    // Removed by another writer: memory follows, the site is not made
    // again from what it held, and the registry is read as it now is.
    mSiteGone = mLoading == 0;
    ForgetCachedSite(domain);
    ReloadMasterIfChanged();
  } else if (!written && mLoading == 0) {
    if (!mWriteFailed) {
      mWriteFailure = {"", SettingsDirectory(domain).mString, mWriteError};
      mWriteFailure.link = mWriteLink;
      mWriteFailure.link_is_file = mWriteLinkIsFile;
    }
    mWriteFailed = true;
    RestoreFromDisk(domain);
  }
  return written;
}

SettingsManager::WriteOutcome SettingsManager::WriteDomainFile(const SimpleString& domain,
                                                               ChangedKeys changed) {
  // Loaded once, before anything is opened: no step below loads, so no
  // write starts inside this one.
  SettingsMap* settings = LoadedSettings(domain);
  FileState& state = FileStateOf(domain);
  bool created = false;
  Descriptor folder = OpenSettingsFolder(domain, false, &created);
  if (!folder.valid() && errno == ENOENT) {
    if (WasRemovedMeanwhile(domain)) return WriteOutcome::kSiteGone;
    folder = OpenSettingsFolder(domain, true, &created);
  }
  if (!folder.valid()) {
    mWriteError = errno;
    return WriteOutcome::kFailed;
  }
  // A settings file that is a link is shown as it reads, but nothing is
  // written through it, nor over it: refused at once.
  if (EntryIsLink(folder.get(), layout::kSettingsFileName)) {
    const SimpleString path = SettingsFilePath(domain);
    fprintf(stderr, "SMSettingsManager: Settings file is a link, not written: %s\n", path.mString);
    mWriteLink = path.mString;
    mWriteLinkIsFile = true;
    mWriteError = ELOOP;
    return WriteOutcome::kFailed;
  }
  const bool replaced = ReplaceWithMerges(domain, folder.get(), changed, settings, &state);
  // A folder made for this write goes again when the write failed (a full
  // disk, say), so that no empty site folder is left behind.
  if (!replaced && created) RemoveMadeFolder(domain);
  return replaced ? WriteOutcome::kWritten : WriteOutcome::kFailed;
}

bool SettingsManager::WasRemovedMeanwhile(const SimpleString& domain) {
  // Listed in memory, its file seen in this run, and now neither folder
  // nor entry in the registry on disk: another writer removed the site.
  // A folder deleted by hand while the site stays registered is made
  // again, as is the folder of a site being added.
  if (IsMasterDomain(domain) || !FileStateOf(domain).identity.present) return false;
  const auto listed = [this, &domain] {
    for (const std::string& site : SiteNames()) {
      if (site == domain.mString) return true;
    }
    return false;
  };
  if (!listed()) return false;
  ReloadMasterIfChanged();
  return !listed();
}

bool SettingsManager::ReplaceWithMerges(const SimpleString& domain, int folder, ChangedKeys changed,
                                        SettingsMap* settings, FileState* file_state) {
  // Two panels never interleave their read-merge-write. The player takes
  // no lock: the replacement checks again, at the rename itself, that the
  // file is the one merged with, and when it is not, the write merges
  // with the newer one and tries again.
  const PanelLockScope lock(&mPanelLock, SystemDirectory().mString);
  if (!lock.granted()) {
    // Another panel kept it past the wait: the change is given up.
    mWriteError = EWOULDBLOCK;
    return false;
  }
  FileState& state = *file_state;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(mRewriteLimitSeconds);
  for (int round = 0; round < kMinWriteRounds || std::chrono::steady_clock::now() < deadline;
       ++round) {
    errno = 0;
    if (!CatchUpWithDisk(domain, folder, changed, &settings)) {
      mWriteError = errno;
      return false;
    }
    unsigned long length = 0;
    const std::unique_ptr<unsigned char[]> image =
        SettingsImage(domain, IsMasterDomain(domain), *settings, &length);
    if (image == nullptr) return false;
    const Replacement result = ReplaceSettingsFile(folder, image.get(), length, &state.identity,
                                                   !state.swept, mPanelLock.Held());
    if (result == Replacement::kFailed) mWriteError = errno;
    state.swept = true;
    if (result != Replacement::kChanged) return result == Replacement::kReplaced;
  }
  // Rewritten under the write again and again: given up, and said so.
  fprintf(stderr,
          "SMSettingsManager: Settings file replaced by another program at every try, not "
          "written: %s\n",
          SettingsFilePath(domain).mString);
  mWriteError = EBUSY;
  return false;
}

void SettingsManager::SweepMasterFolder() {
  const SimpleString system = SystemDirectory();
  // When no other panel holds the lock, no other write can be in progress:
  // every new file there is a leftover of a run that was killed, whatever
  // its age.
  if (!mPanelLock.TryAcquire(system.mString)) return;
  const Descriptor folder =
      OpenFolderBelow(mBaseDirectory.mString, layout::kSystemDirectory, FolderUse::kList);
  if (folder.valid()) {
    SweepLeftoverNewFiles(folder.get(), mPanelLock.Held());
    // The record of a global change is written through a new file of its
    // own, named by its process: one whose process has ended was cut off.
    SweepNewFilesOfEndedProcesses(folder.get(), layout::kGlobalChangeFileName);
    FileStateOf(MasterDomain()).swept = true;
  }
  mPanelLock.Release();
}

Descriptor SettingsManager::OpenSettingsFolder(const SimpleString& domain, bool may_create,
                                               bool* created) {
  // Below the store's base no link is followed: a folder there that is a
  // link is not written, made or removed through.
  const std::string relative = StoreRelativeDirectory(domain);
  FolderWalk walk;
  Descriptor folder =
      OpenFolderBelow(mBaseDirectory.mString, relative.c_str(), FolderUse::kList, &walk);
  if (!folder.valid() && errno == ENOENT && may_create) {
    // The base and the folders above it are made as their path leads, and
    // given to the owner of the folder above (root on a user's store).
    const std::string existing = DeepestExistingFolder(mBaseDirectory.mString);
    if (existing != mBaseDirectory.mString) {
      mFileManager->CreateDirectoryAtPath(mBaseDirectory, ".");
      GiveNewFoldersToOwner(existing.c_str(), mBaseDirectory.mString);
    }
    folder = OpenFolderBelow(mBaseDirectory.mString, relative.c_str(), FolderUse::kList, &walk,
                             MakeOwnedFolder);
    *created = folder.valid() && walk.made;
  }
  if (!folder.valid() && !walk.link.empty()) {
    fprintf(stderr, "SMSettingsManager: Folder is a link, settings not written: %s\n",
            walk.link.c_str());
    mWriteLink = walk.link;
    errno = ELOOP;
  } else if (!folder.valid() && (errno == ELOOP || errno == ENOTDIR)) {
    const int error = errno;
    fprintf(stderr, "SMSettingsManager: Not a folder, settings not written: %s\n",
            SettingsDirectory(domain).mString);
    errno = error;
  }
  return folder;
}

void SettingsManager::RemoveMadeFolder(const SimpleString& domain) {
  const std::string relative = StoreRelativeDirectory(domain);
  const size_t slash = relative.rfind('/');
  if (slash == std::string::npos) return;
  const Descriptor parent = OpenFolderBelow(
      mBaseDirectory.mString, relative.substr(0, slash).c_str(), FolderUse::kAtCallsOnly);
  if (parent.valid()) unlinkat(parent.get(), relative.c_str() + slash + 1, AT_REMOVEDIR);
}

bool SettingsManager::CatchUpWithDisk(const SimpleString& domain, int folder, ChangedKeys changed,
                                      SettingsMap** settings) {
  FileState& state = FileStateOf(domain);
  // The one status call of a write: has anybody replaced the file since
  // it was read or written? The identity has one blind spot: a rewrite in
  // place that keeps the size, within one tick of the file system's
  // clock, looks like no change. The player replaces its files through a
  // new one (a new inode), which never hides this way.
  struct stat status;
  FileIdentity on_disk;
  if (fstatat(folder, layout::kSettingsFileName, &status, 0) == 0) on_disk = IdentityOf(status);
  if (!on_disk.SameFileAs(state.identity)) {
    // Gone since it was seen: the player may be rewriting it.
    const bool vanished = !on_disk.present && state.identity.present;
    const SimpleString path = SettingsFilePath(domain);
    LoadedFile fresh = ReadSettingsFileIn(folder, path, vanished);
    // Not read now (out of descriptors, say): what it holds is unknown, so
    // nothing may be written over it, and it is no damage to set aside.
    if (fresh.not_now) return false;
    on_disk = fresh.identity;
    if (fresh.settings != nullptr) {
      *settings = MergeFreshSettings(domain, changed, **settings, fresh.settings);
    } else if (fresh.damaged) {
      // Nothing is written over a file that could not be kept.
      // Set aside, as at load: the empty stand-in under the name gives
      // the new file the damaged one's mode.
      if (!SetAsideDamagedFile(folder, path, &on_disk)) return false;
    }
  }
  state.identity = on_disk;
  return true;
}

SettingsMap* SettingsManager::MergeFreshSettings(const SimpleString& domain, ChangedKeys changed,
                                                 const SettingsMap& current, SettingsMap* fresh) {
  bool registry_changed = changed.keys == nullptr;
  for (uint32_t i = 0; i < changed.count; ++i) {
    if (strcmp(changed.keys[i]->mString, keys::kDomains) == 0) registry_changed = true;
  }
  // The file's lists, with the panel's edits made again on them, are
  // taken before the changed keys replace them below. A list the file
  // lacks (or holds as another type) is the one in memory.
  SDIVector registry, trusted;
  const bool master = IsMasterDomain(domain);
  const bool registry_merged =
      master && !changed.registry_as_is && (registry_changed || !mRegistryEdits.empty()) &&
      MergeList(*fresh, keys::kDomains, mRegistryEdits, Repeats::kListedOnce, &registry);
  const bool trusted_merged =
      master && !mTrustedEdits.empty() &&
      MergeList(*fresh, keys::kTrustedPaths, mTrustedEdits, Repeats::kAsAdded, &trusted);
  if (changed.keys != nullptr) {
    for (uint32_t i = 0; i < changed.count; ++i) {
      const SimpleString& key = *changed.keys[i];
      if (const SettingDataItem* item = FindItem(current, key.mString)) fresh->insert(key, *item);
    }
  } else {
    // Inserted oldest first, so that the keys of one bucket keep among
    // themselves the order they have in memory, newest first.
    std::vector<const SettingsMap::Node*> missing;
    for (auto it = current.begin(); it != current.end(); ++it) {
      if (fresh->find(it->mKey) == fresh->end()) missing.push_back(&*it);
    }
    for (auto node = missing.rbegin(); node != missing.rend(); ++node) {
      fresh->insert((*node)->mKey, (*node)->mValue);
    }
  }
  if (registry_merged) {
    const SettingDataItem item(keys::kDomains, kSettingsDataTypeArray, &registry);
    fresh->insert(item.mName, item);
  }
  if (trusted_merged) {
    const SettingDataItem item(keys::kTrustedPaths, kSettingsDataTypeArray, &trusted);
    fresh->insert(item.mName, item);
  }
  ReplaceCachedSettings(domain, fresh);
  return fresh;
}

void SettingsManager::RestoreFromDisk(const SimpleString& domain) {
  if (!CanNameSiteFolder(domain)) return;
  LoadedFile stored = ReadSettingsFile(SettingsFilePath(domain), false);
  // Unreadable too: memory keeps the change, the one copy of it left.
  if (stored.settings == nullptr) return;
  ReplaceCachedSettings(domain, stored.settings);
  FileStateOf(domain).identity = stored.identity;
  Remembered(&FileStateOf(domain));
  if (IsMasterDomain(domain)) ForgetListEdits();
}

void SettingsManager::ForgetListEdits() {
  mRegistryEdits.clear();
  mTrustedEdits.clear();
}

}  // namespace SASM
