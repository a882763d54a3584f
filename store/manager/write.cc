// The settings manager's writing half: storing settings, writing settings
// files, the default settings and the registration of sites.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/file_manager.h"
#include "store/file/settings_writer.h"
#include "store/manager/settings_manager.h"

namespace SASM {

namespace {

constexpr const char* kDomainsKey = "domains";
constexpr const char* kDefaultLimitKey = "defaultklimit";
constexpr const char* kDefaultAlwaysKey = "defaultalways";
constexpr double kFallbackLimit = 100.0;
constexpr bool kFallbackAlways = false;
// How many fresh names a write tries before it gives up on creating its
// new file.
constexpr int kNewFileAttempts = 100;
constexpr const char* kSettingsFileName = "settings.sol";
constexpr const char* kNewFilePrefix = "settings.sol.new-";
// A new file this old is a leftover of a write that was cut off (a run
// that ended in the middle), never one in progress.
constexpr time_t kLeftoverAge = 5 * 60;

SettingDataItem Boolean(const char* name, bool value) {
  return SettingDataItem(name, kSettingsDataTypeBoolean, &value);
}

SettingDataItem Number(const char* name, double value) {
  return SettingDataItem(name, kSettingsDataTypeNumber, &value);
}

SettingDataItem EmptyArray(const char* name) {
  const SDIVector empty;
  return SettingDataItem(name, kSettingsDataTypeArray, &empty);
}

// The master defaults, in the order they are filled in; that order decides
// where each key lands within its bucket of the master file. Built on first
// use, so that no other static initialiser can see it empty.
const std::array<SettingDataItem, 10>& MasterDefaults() {
  static const std::array<SettingDataItem, 10> table = {
      Boolean("defaultalways", false),
      Boolean("crossdomainAlways", true),
      Boolean("crossdomainAllow", false),
      EmptyArray("trustedPaths"),
      Number("defaultklimit", 100.0),
      Boolean("allowThirdPartyLSOAccess", true),
      Number("secureCrossDomainCacheSize", -1.0),
      Boolean("disallowP2PUplink", false),
      Boolean("autoUpdateDisabled", false),
      Number("autoUpdateInterval", 14.0),
  };
  return table;
}

// A master value of the expected type, else the fallback. The player could
// have stored either key with another type; its bytes then mean nothing.
double NumberOrFallback(const SettingDataItem* item, double fallback) {
  if (item == nullptr || item->mType != kSettingsDataTypeNumber) return fallback;
  return item->mData.number;
}

bool BooleanOrFallback(const SettingDataItem* item, bool fallback) {
  if (item == nullptr || item->mType != kSettingsDataTypeBoolean) return fallback;
  unsigned char byte;
  memcpy(&byte, &item->mData.boolean, 1);
  return byte != 0;
}

bool WriteAll(int fd, const unsigned char* bytes, unsigned long length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    bytes += written;
    length -= static_cast<unsigned long>(written);
  }
  return true;
}

// The process's file creation mask, read once; reading it means setting it.
mode_t CreationMask() {
  static const mode_t mask = [] {
    const mode_t current = umask(022);
    umask(current);
    return current;
  }();
  return mask;
}

// Removes the folder's new files that an earlier write left behind.
void SweepLeftoverNewFiles(int folder) {
  const int listing_fd = dup(folder);
  if (listing_fd < 0) return;
  DIR* listing = fdopendir(listing_fd);
  if (listing == nullptr) {
    close(listing_fd);
    return;
  }
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(listing)) {
    if (strncmp(entry->d_name, kNewFilePrefix, strlen(kNewFilePrefix)) != 0) continue;
    struct stat status;
    if (fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(status.st_mode) || now - status.st_mtime < kLeftoverAge) continue;
    unlinkat(folder, entry->d_name, 0);
  }
  closedir(listing);
}

const SettingDataItem* FindItem(const SettingsMap* settings, const char* key) {
  auto found = settings->find(key);
  return found != settings->end() ? &found->mValue : nullptr;
}

using NameSet = std::unordered_set<std::string>;

bool Holds(const NameSet& names, const std::string& name) { return names.count(name) != 0; }

}  // namespace

bool SettingsManager::SetSetting(const SettingDataItem* item, const SimpleString& key,
                                 const SimpleString& domain) {
  SettingsMap* settings = EnsureSettingsAreLoadedForDomain(domain);
  settings->insert(key, *item);
  const SimpleString* const keys[] = {&key};
  return WriteDomain(domain, {keys, 1});
}

bool SettingsManager::SetSettings(const SettingDataItem* const* items, uint32_t count,
                                  const SimpleString& domain) {
  SettingsMap* settings = EnsureSettingsAreLoadedForDomain(domain);
  std::vector<const SimpleString*> keys;
  for (uint32_t i = 0; i < count; ++i) {
    settings->insert(items[i]->mName, *items[i]);
    keys.push_back(&items[i]->mName);
  }
  return WriteDomain(domain, {keys.data(), count});
}

bool SettingsManager::TakeWriteFailure() {
  const bool failed = mWriteFailed;
  mWriteFailed = false;
  return failed;
}

bool SettingsManager::ReplaceFileContents(int folder, const unsigned char* image,
                                          unsigned long length, FileIdentity* identity,
                                          bool sweep) {
  if (sweep) SweepLeftoverNewFiles(folder);
  // A name in the same folder, so that the rename stays on one file system;
  // O_EXCL makes sure nothing planted under that name is followed.
  // The process id is taken once: a forked child that inherits it only
  // meets names that already exist, which O_EXCL turns into another try.
  static const long process = static_cast<long>(getpid());
  static unsigned int sequence = 0;
  char fresh[64];
  const mode_t mode = identity->present ? identity->mode : 0666;
  int fd = -1;
  for (int attempt = 0; attempt < kNewFileAttempts && fd < 0; ++attempt) {
    snprintf(fresh, sizeof fresh, "%s%ld-%u", kNewFilePrefix, process, sequence++);
    // A new file gets 0666 less the creation mask; a replaced one keeps
    // the old file's mode.
    fd = openat(folder, fresh, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool written = WriteAll(fd, image, length);
  if (written && identity->present && (mode & CreationMask()) != 0) {
    written = fchmod(fd, mode) == 0;
  }
  // On disk before it takes the old file's place: after a power cut the
  // name holds either the old contents or the new, never an empty file.
  written = written && fsync(fd) == 0;
  struct stat status;
  written = written && fstat(fd, &status) == 0;
  const bool closed = close(fd) == 0;
  if (written && closed && renameat(folder, fresh, folder, kSettingsFileName) == 0) {
    fsync(folder);
    *identity = IdentityOf(status);
    return true;
  }
  unlinkat(folder, fresh, 0);
  return false;
}

bool SettingsManager::SynchronizeSettingsForDomain(const SimpleString& domain) {
  return WriteDomain(domain, {nullptr, 0});
}

bool SettingsManager::WriteDomain(const SimpleString& domain, ChangedKeys changed) {
  const bool written = [&] {
    if (!CanNameSiteFolder(domain)) return false;
    const SimpleString directory = SettingsDirectory(domain);
    const SimpleString path = SettingsFilePath(domain);
    // A site's settings folder that is a link is not written through.
    const int flags =
        O_RDONLY | O_DIRECTORY | O_CLOEXEC | (IsMasterDomain(domain) ? 0 : O_NOFOLLOW);
    int folder = open(directory.mString, flags);
    if (folder < 0 && errno == ENOENT) {
      mFileManager->CreateDirectoryAtPath(directory, ".");
      folder = open(directory.mString, flags);
    }
    if (folder < 0) {
      if (errno == ELOOP || errno == ENOTDIR) {
        fprintf(stderr, "SMSettingsManager: Not a folder, settings not written: %s\n",
                directory.mString);
      }
      return false;
    }
    FileState& state = FileStateOf(domain);
    // The one status call of a write: has anybody replaced the file since
    // it was read or written?
    struct stat status;
    FileIdentity on_disk;
    if (fstatat(folder, kSettingsFileName, &status, 0) == 0) on_disk = IdentityOf(status);
    if (!on_disk.SameFileAs(state.identity)) {
      // Gone since it was seen: the player may be rewriting it.
      const bool vanished = !on_disk.present && state.identity.present;
      LoadedFile fresh = ReadSettingsFile(path, vanished);
      on_disk = fresh.identity;
      if (fresh.settings != nullptr) {
        MergeFreshSettings(domain, changed, fresh.settings);
      } else if (fresh.damaged) {
        // Nothing is written over a file that could not be kept.
        if (!SetAsideDamagedFile(path)) {
          close(folder);
          return false;
        }
        // Set aside, as at load: nothing is under the name now, and the
        // new file is made as a new one, not with the mode of the damaged
        // one (which may be why it could not be read).
        on_disk = FileIdentity();
      }
    }
    state.identity = on_disk;

    SMImplementation::SettingsWriter writer(this, domain);
    SimpleString name("settings");
    if (!IsMasterDomain(domain)) {
      name = domain;
      name.AppendString("/settings");
    }
    unsigned char* image = nullptr;
    unsigned long length = 0;
    writer.GetNewSettingsWithName(name, &image, length);
    bool replaced = false;
    if (image != nullptr) {
      std::unique_ptr<unsigned char[]> owned(image);
      replaced = ReplaceFileContents(folder, image, length, &state.identity, !state.swept);
      state.swept = true;
    }
    close(folder);
    return replaced;
  }();
  if (written && IsMasterDomain(domain)) mSyncedRegistry = SiteNames();
  if (!written && mLoading == 0) {
    mWriteFailed = true;
    // Memory goes back to what the store holds, when the file can be read.
    if (CanNameSiteFolder(domain)) {
      const SimpleString path = SettingsFilePath(domain);
      LoadedFile stored = ReadSettingsFile(path, false);
      if (stored.settings != nullptr) {
        ReplaceCachedSettings(domain, stored.settings);
        FileStateOf(domain).identity = stored.identity;
        if (IsMasterDomain(domain)) mSyncedRegistry = SiteNames();
      }
    }
  }
  return written;
}

void SettingsManager::MergeFreshSettings(const SimpleString& domain, ChangedKeys changed,
                                         SettingsMap* fresh) {
  const SettingsMap* current = EnsureSettingsAreLoadedForDomain(domain);
  bool registry_changed = changed.keys == nullptr;
  for (uint32_t i = 0; i < changed.count; ++i) {
    if (strcmp(changed.keys[i]->mString, kDomainsKey) == 0) registry_changed = true;
  }
  // The registry: sites the player registered meanwhile stay; those the
  // panel added or removed since the last write are added or removed. The
  // player's list is taken before the changed keys replace it below.
  SDIVector merged;
  bool registry_merged = false;
  if (IsMasterDomain(domain) && registry_changed) {
    const std::vector<std::string> our_names = NamesOf(FindItem(current, kDomainsKey));
    const NameSet ours(our_names.begin(), our_names.end());
    const NameSet synced(mSyncedRegistry.begin(), mSyncedRegistry.end());
    const SettingDataItem* theirs_item = FindItem(fresh, kDomainsKey);
    if (theirs_item != nullptr && theirs_item->mType == kSettingsDataTypeArray) {
      registry_merged = true;
      const SDIVector* theirs = theirs_item->mData.array;
      NameSet kept;
      for (uint32_t i = 0; i < theirs->mCount; ++i) {
        const auto* site = static_cast<const SettingDataItem*>(theirs->mElements[i]);
        const std::string site_name = site->mName.mString;
        if (Holds(synced, site_name) && !Holds(ours, site_name)) continue;
        merged.addElement(site);
        kept.insert(site_name);
      }
      const SettingDataItem* our_item = FindItem(current, kDomainsKey);
      if (our_item != nullptr && our_item->mType == kSettingsDataTypeArray) {
        const SDIVector* our_sites = our_item->mData.array;
        for (uint32_t i = 0; i < our_sites->mCount; ++i) {
          const auto* site = static_cast<const SettingDataItem*>(our_sites->mElements[i]);
          const std::string site_name = site->mName.mString;
          // Added by the panel since the last write, and not there yet.
          if (!Holds(kept, site_name) && !Holds(synced, site_name)) {
            merged.addElement(site);
            kept.insert(site_name);
          }
        }
      }
    }
  }
  if (changed.keys != nullptr) {
    for (uint32_t i = 0; i < changed.count; ++i) {
      const SimpleString& key = *changed.keys[i];
      if (const SettingDataItem* item = FindItem(current, key.mString)) fresh->insert(key, *item);
    }
  } else {
    // Inserted oldest first, so that the keys of one bucket keep among
    // themselves the order they have in memory, newest first.
    std::vector<const SettingsMap::Node*> missing;
    for (auto it = current->begin(); it != current->end(); ++it) {
      if (fresh->find(it->mKey) == fresh->end()) missing.push_back(&*it);
    }
    for (auto node = missing.rbegin(); node != missing.rend(); ++node) {
      fresh->insert((*node)->mKey, (*node)->mValue);
    }
  }
  if (registry_merged) {
    const SettingDataItem registry(kDomainsKey, kSettingsDataTypeArray, &merged);
    fresh->insert(kDomainsKey, registry);
  }
  ReplaceCachedSettings(domain, fresh);
}

bool SettingsManager::DeleteDomainSettingsFile(const SimpleString& domain,
                                               bool only_settings_file) {
  if (!CanNameSiteFolder(domain)) return false;
  const SimpleString path = IsMasterDomain(domain) || only_settings_file
                                ? SettingsFilePath(domain)
                                : SettingsDirectory(domain);
  return mFileManager->RemoveFileAtPath(path);
}

bool SettingsManager::WriteOrUpdateDefaultMasterSettings() {
  const SimpleString& master = MasterDomain();
  SettingsMap* settings = EnsureSettingsAreLoadedForDomain(master);
  for (const SettingDataItem& item : MasterDefaults()) {
    if (!HasSetting(item.mName, master)) settings->insert(item.mName, item);
  }
  return SynchronizeSettingsForDomain(master);
}

bool SettingsManager::WriteOrUpdateSettingsForDomain(const SimpleString& domain) {
  SettingsMap* settings = EnsureSettingsAreLoadedForDomain(domain);
  const SimpleString& master = MasterDomain();
  const double limit = NumberOrFallback(GetSetting(kDefaultLimitKey, master), kFallbackLimit);
  const bool always = BooleanOrFallback(GetSetting(kDefaultAlwaysKey, master), kFallbackAlways);
  // Formed on each call: two of them follow the master's current values.
  const SettingDataItem site_defaults[] = {
      Boolean("allow", false),    Boolean("always", always),   Number("klimit", limit),
      Boolean("p2pallow", false), Boolean("p2palways", false),
  };
  for (const SettingDataItem& item : site_defaults) {
    if (!HasSetting(item.mName, domain)) settings->insert(item.mName, item);
  }
  return SynchronizeSettingsForDomain(domain);
}

bool SettingsManager::AddDomainWithDefaultSettings(const SimpleString& domain) {
  SDIVector* domains = GetDomains();
  if (domains == nullptr) return false;
  for (uint32_t i = 0; i < domains->mCount; ++i) {
    const auto* site = static_cast<const SettingDataItem*>(domains->mElements[i]);
    if (strcmp(site->mName.mString, domain.mString) == 0) return true;
  }
  if (!WriteOrUpdateSettingsForDomain(domain)) return false;
  const bool listed = true;
  const SettingDataItem entry(domain, kSettingsDataTypeBoolean, &listed);
  domains->addElement(&entry);
  const SettingDataItem registry(kDomainsKey, kSettingsDataTypeArray, domains);
  return SetSetting(&registry, kDomainsKey, MasterDomain());
}

}  // namespace SASM
