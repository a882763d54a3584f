// The settings manager's layout, settings cache and loading; the registry
// check is in registry_check.cc.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/file_manager.h"
#include "platform/link_safety.h"
#include "store/core/interned_names.h"
#include "store/file/settings_reader.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"

namespace SASM {

bool SettingsManager::sCheckSitesLater = false;

namespace {

// A file being rewritten by the player is read again this often, this long
// apart, before it counts as damaged or missing.
constexpr int kReadAttempts = 5;
constexpr long kReadPauseNanoseconds = 20 * 1000 * 1000;

void Pause() {
  const timespec pause = {0, kReadPauseNanoseconds};
  nanosleep(&pause, nullptr);
}

// Counts the loading writes, whose failures are not the user's changes.
// One that gave up on another panel leaves no trace on the lock: the
// change the loading was part of (or the next one) waits for the store
// anew rather than giving up at once.
class LoadingScope {
 public:
  LoadingScope(int* depth, PanelLock* lock)
      : mDepth(depth), mLock(lock), mGivenUpBefore(lock->GivenUp()) {
    ++*mDepth;
  }
  ~LoadingScope() {
    --*mDepth;
    if (!mGivenUpBefore) mLock->ForgetGivenUp();
  }

 private:
  int* mDepth;
  PanelLock* mLock;
  bool mGivenUpBefore;
};

}  // namespace

SettingsManager::SettingsManager(FileManager* file_manager)
    : mBaseDirectory(file_manager->GetUserSettingsBaseDirectory()), mFileManager(file_manager) {
  for (const char* key : keys::kKnownKeys) InternName(key);
  SimpleString storage = Join(mBaseDirectory, layout::kSharedObjectsDirectory);
  // Only the first entry in listing order is the root; the player keeps
  // one. A link is never the root, nor is anything listed through one.
  if (!IsLink(storage.mString)) {
    std::unique_ptr<SortableStringVector> listing(
        mFileManager->CreateNewListOfDirectoryContents(storage));
    for (uint32_t i = 0; listing != nullptr && i < listing->mCount; ++i) {
      SimpleString root = Join(storage, listing->stringAt(i)->mString);
      if (IsLink(root.mString)) continue;
      storage = root;
      break;
    }
  }
  mLocalStorageDirectory = storage;
  SweepMasterFolder();
  LoadMasterSettingsFromDisk();
}

SettingsManager::~SettingsManager() {
  DropSystemFolderForLoading();
  for (auto it = mDomainSettings.begin(); it != mDomainSettings.end(); ++it) delete it->mValue.map;
  for (SettingsMap* map : mRetiredSettings) delete map;
}

bool SettingsManager::LoadMasterSettingsFromDisk() {
  LoadingScope loading(&mLoading, &mPanelLock);
  const SimpleString& master = MasterDomain();
  const SimpleString path = SettingsFilePath(master);
  // The system directory is followed as its path leads, links and all.
  LoadedFile file;
  const Descriptor folder = OpenFolderToRead(SystemDirectory(), LastLink::kFollow, &file);
  // A missing master is only worth waiting for in a store that exists.
  if (folder.valid()) file = ReadSettingsFileIn(folder.get(), path, true);
  // The sites are loaded in the folder as its path leads now.
  DropSystemFolderForLoading();
  SettingsMap* settings = file.settings;
  const bool first_run = settings == nullptr;
  if (first_run) settings = new SettingsMap;
  // The defaults will be written over it: its bytes go aside first, and
  // an empty stand-in with its mode takes the name, for the write to
  // replace. A file that could not be set aside keeps no identity, so it
  // shows as changed to the writes, which refuse to replace it. A master not
  // read now keeps no identity either: the writes below read it again and
  // keep what it holds, or refuse to write.
  if (file.damaged) {
    // Never renamed in a folder reached through a link below the base.
    if (IsOwnFolder(folder.get(), layout::kSystemDirectory)) {
      SetAsideDamagedFile(folder.get(), path, &file.identity);
    } else {
      file.identity = FileIdentity();
    }
  }

  UnloadAll();
  CacheNewSettings(master, settings);
  FileStateOf(master).identity = file.identity;
  ForgetListEdits();

  // A missing or unreadable master file is replaced at once.
  if (first_run) SynchronizeSettingsForDomain(master);
  WriteOrUpdateDefaultMasterSettings();
  // "domains" of another type (another program's) is no registry: it is
  // replaced like a missing one.
  const SettingDataItem* registry = GetSetting(keys::kDomains, master);
  if (registry == nullptr || registry->mType != kSettingsDataTypeArray) {
    SDIVector empty;
    const SettingDataItem domains(keys::kDomains, kSettingsDataTypeArray, &empty);
    SetSetting(&domains, keys::kDomains, master);
  }
  // Checked now, or by the caller one entry at a time as the sites load
  // (CheckAndLoadListedSite).
  mSitesChecked = false;
  if (!sCheckSitesLater) VerifyDomainsList();
  return true;
}

SettingsMap* SettingsManager::GetNewSettingsDataFromFile(const SimpleString& path,
                                                         SimpleString** name) {
  return ReadSettingsFile(path, false, name).settings;
}

int SettingsManager::SystemFolderForLoading() {
  if (mSystemFolder < 0) {
    // Followed as its path leads, links and all, as every write follows it.
    Descriptor system =
        OpenFolder(SystemDirectory().mString, LastLink::kFollow, FolderUse::kAtCallsOnly);
    mSystemFolder = system.Release();
  }
  return mSystemFolder;
}

void SettingsManager::DropSystemFolderForLoading() {
  Descriptor(mSystemFolder).Reset();
  mSystemFolder = -1;
}

Descriptor SettingsManager::OpenFolderToRead(const SimpleString& folder_path, LastLink last_link,
                                             LoadedFile* loaded) {
  Descriptor folder;
  // A site's folder is one component in the system folder: opened there,
  // one name to look up instead of the whole path.
  const char* slash = strrchr(folder_path.mString, '/');
  const SimpleString system_path = SystemDirectory();
  const size_t parent_length =
      slash != nullptr ? static_cast<size_t>(slash - folder_path.mString) : 0;
  const int system = last_link == LastLink::kRefuse && slash != nullptr &&
                             parent_length == strlen(system_path.mString) &&
                             strncmp(folder_path.mString, system_path.mString, parent_length) == 0
                         ? SystemFolderForLoading()
                         : -1;
  if (system >= 0) folder = OpenFolderAt(system, slash + 1, FolderUse::kList);
  // Missing there: the folder held open may be one removed (and made
  // again) since; the path tells.
  if (system < 0 || (!folder.valid() && errno == ENOENT)) {
    if (system >= 0) DropSystemFolderForLoading();
    folder = OpenFolder(folder_path.mString, last_link);
  }
  if (folder.valid()) return folder;
  const int error = errno;
  // No folder, nor a file in it: missing.
  if (error == ENOENT || (error == ENOTDIR && last_link == LastLink::kFollow)) return folder;
  if (error == ELOOP || error == ENOTDIR) {
    // A site's folder that is a link (or no folder): whatever lies behind
    // it is no part of the store. The site has no settings there, so it
    // shows its defaults, and since nothing can be written there either,
    // nothing is tried.
    fprintf(stderr, "SMSettingsManager: Not a folder, settings not read: %s\n",
            folder_path.mString);
    loaded->settings = new SettingsMap;
    return folder;
  }
  loaded->not_now = true;
  fprintf(stderr, "SMSettingsManager: Unable to open %s: %s\n", folder_path.mString,
          strerror(error));
  return folder;
}

SettingsManager::LoadedFile SettingsManager::ReadSettingsFile(const SimpleString& path,
                                                              bool expected, SimpleString** name) {
  const std::string whole = path.mString;
  const size_t slash = whole.rfind('/');
  if (slash == std::string::npos) return ReadSettingsFileIn(AT_FDCWD, path, expected, name);
  const SimpleString folder_path(whole.substr(0, slash).c_str());
  const LastLink last_link = strcmp(folder_path.mString, SystemDirectory().mString) == 0
                                 ? LastLink::kFollow
                                 : LastLink::kRefuse;
  LoadedFile loaded;
  const Descriptor folder = OpenFolderToRead(folder_path, last_link, &loaded);
  if (!folder.valid()) return loaded;
  return ReadSettingsFileIn(folder.get(), path, expected, name);
}

SettingsManager::LoadedFile SettingsManager::ReadSettingsFileIn(int folder,
                                                                const SimpleString& path,
                                                                bool expected,
                                                                SimpleString** name) {
  const char* slash = strrchr(path.mString, '/');
  const char* file_name = folder == AT_FDCWD || slash == nullptr ? path.mString : slash + 1;
  LoadedFile loaded;
  for (int attempt = 1;; ++attempt) {
    const SettingsFileBytes file = ReadSettingsFileBytesAt(folder, file_name, path.mString);
    loaded.identity = file.identity;
    const bool last = attempt == kReadAttempts;
    if (file.result == FileReadResult::kMissing) {
      if (expected && !last) {
        Pause();
        continue;
      }
      return loaded;
    }
    if (file.result == FileReadResult::kUnreadable) {
      loaded.damaged = true;
      return loaded;
    }
    if (file.result == FileReadResult::kNotNow) {
      loaded.not_now = true;
      return loaded;
    }
    if (LooksCutShort(file.bytes) && !last) {
      Pause();
      continue;
    }
    SimpleString* read_name = nullptr;
    SMImplementation::SettingsReader reader(file.bytes.data(), file.bytes.size());
    loaded.settings = reader.GetNewSettingsData(&read_name);
    if (name != nullptr) {
      *name = read_name;
    } else {
      delete read_name;
    }
    loaded.damaged = loaded.settings == nullptr && !file.bytes.empty();
    return loaded;
  }
}

SettingsMap* SettingsManager::EnsureSettingsAreLoadedForDomain(const SimpleString& domain) {
  const CacheScope scope(this);
  SettingsMap* settings = LoadedSettings(domain);
  Pin(domain);
  return settings;
}

SettingsMap* SettingsManager::LoadWholeSettings(const SimpleString& domain) {
  if (CachedSettings* cached = LoadedEntry(domain)) {
    if (mForgottenSites == 0) return cached->map;
    FileState& state = cached->file;
    if (!state.forgotten || !CanNameSiteFolder(domain)) return cached->map;
    ReadForgottenSite(domain, &state);
    return WholeMap(domain, LoadedEntry(domain));
  }
  if (!CanNameSiteFolder(domain)) {
    auto* settings = new SettingsMap;
    CacheNewSettings(domain, settings);
    return settings;
  }
  LoadingScope loading(&mLoading, &mPanelLock);
  const SimpleString path = SettingsFilePath(domain);
  // The site's folder is opened once, never through a link, and the file
  // is read and set aside relative to it.
  LoadedFile file;
  const Descriptor folder = OpenFolderToRead(SettingsDirectory(domain), LastLink::kRefuse, &file);
  // When its folder is there, a missing file may be the player's rewrite.
  if (folder.valid()) file = ReadSettingsFileIn(folder.get(), path, true);
  FileStateOf(domain).identity = file.identity;
  if (file.settings != nullptr) {
    CacheNewSettings(domain, file.settings);
    return file.settings;
  }
  auto* settings = new SettingsMap;
  CacheNewSettings(domain, settings);
  // Not read now: the defaults in memory, nothing written over whatever is
  // there. A later write reads the file again.
  if (file.not_now) {
    FileStateOf(domain).identity = FileIdentity();
    FileStateOf(domain).unreadable = true;
    return settings;
  }
  if (file.damaged) {
    if (IsOwnFolder(folder.get(), StoreRelativeDirectory(domain))) {
      SetAsideDamagedFile(folder.get(), path, &FileStateOf(domain).identity);
    } else {
      FileStateOf(domain).identity = FileIdentity();
    }
  }
  // Leaves an empty file behind (or replaces an unreadable one); the domain
  // does not join the registry. The write may put a merged map in the
  // cache: the one there afterwards is the domain's.
  SynchronizeSettingsForDomain(domain);
  return LoadedSettings(domain);
}

bool SettingsManager::HasSetting(const SimpleString& key, const SimpleString& domain) {
  return PeekSetting(key, domain) != nullptr;
}

SettingDataItem* SettingsManager::GetSetting(const SimpleString& key, const SimpleString& domain) {
  SettingsMap* settings = EnsureSettingsAreLoadedForDomain(domain);
  auto found = settings->find(key);
  return found != settings->end() ? &found->mValue : nullptr;
}

const SettingDataItem* SettingsManager::PeekSetting(const SimpleString& key,
                                                    const SimpleString& domain) {
  // A record read as it is: no map made for a look.
  if (const CachedSettings* cached = LoadedEntry(domain)) {
    if (cached->map == nullptr && (mForgottenSites == 0 || !cached->file.forgotten)) {
      return RecordItem(cached->record, key);
    }
  }
  {
    const CacheScope scope(this);
    LoadedSettings(domain);
  }
  // The outermost scope has ended, or an outer one holds the map whole.
  CachedSettings& cached = *LoadedEntry(domain);
  if (cached.map == nullptr) return RecordItem(cached.record, key);
  auto found = cached.map->find(key);
  return found != cached.map->end() ? &found->mValue : nullptr;
}

SDIVector* SettingsManager::GetDomains() {
  SettingDataItem* domains = GetSetting(keys::kDomains, MasterDomain());
  if (domains == nullptr) {
    LoadMasterSettingsFromDisk();
    domains = GetSetting(keys::kDomains, MasterDomain());
    if (domains == nullptr) return nullptr;
  }
  // A player's file may hold "domains" as another type; it is no registry.
  if (domains->mType != kSettingsDataTypeArray) return nullptr;
  return domains->mData.array;
}

StringVector* SettingsManager::GetNewSettingKeys(const SimpleString& domain) {
  const CacheScope scope(this);
  SettingsMap* settings = LoadedSettings(domain);
  auto* keys = new StringVector;
  for (auto it = settings->begin(); it != settings->end(); ++it) keys->addElement(&it->mKey);
  return keys;
}

uint64_t SettingsManager::SizeOfLocalStorage(const SimpleString& domain) const {
  if (IsMasterDomain(domain) || !CanNameSiteFolder(domain)) return 0;
  return mFileManager->SizeOfFileAtPath(Join(mLocalStorageDirectory, domain.mString));
}

}  // namespace SASM
