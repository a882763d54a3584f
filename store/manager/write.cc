// The settings manager's writing half: storing settings, writing settings
// files, the default settings and the registration of sites.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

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

}  // namespace

bool SettingsManager::SetSetting(const SettingDataItem* item, const SimpleString& key,
                                 const SimpleString& domain) {
  SettingsMap* settings = EnsureSettingsAreLoadedForDomain(domain);
  settings->insert(key, *item);
  return SynchronizeSettingsForDomain(domain);
}

bool SettingsManager::ReplaceFileContents(const SimpleString& path, const unsigned char* image,
                                          unsigned long length) {
  // A name in the same directory, so that the rename stays on one file
  // system; O_EXCL makes sure nothing planted under that name is followed.
  static unsigned int sequence = 0;
  char suffix[48];
  SimpleString fresh;
  int fd = -1;
  for (int attempt = 0; attempt < kNewFileAttempts && fd < 0; ++attempt) {
    snprintf(suffix, sizeof suffix, ".new-%ld-%u", static_cast<long>(getpid()), sequence++);
    fresh = path;
    fresh.AppendString(suffix);
    // Mode 0666 less the file creation mask, as for any new file.
    fd = open(fresh.mString, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  const bool written = WriteAll(fd, image, length);
  const bool closed = close(fd) == 0;
  if (written && closed && rename(fresh.mString, path.mString) == 0) return true;
  unlink(fresh.mString);
  return false;
}

bool SettingsManager::SynchronizeSettingsForDomain(const SimpleString& domain) {
  if (!CanNameDirectory(domain)) return false;
  SMImplementation::SettingsWriter writer(this, domain);
  SimpleString name("settings");
  if (!IsMasterDomain(domain)) {
    name = domain;
    name.AppendString("/settings");
  }
  unsigned char* image = nullptr;
  unsigned long length = 0;
  writer.GetNewSettingsWithName(name, &image, length);
  if (image == nullptr) return false;
  std::unique_ptr<unsigned char[]> owned(image);

  const SimpleString directory = SettingsDirectory(domain);
  mFileManager->CreateDirectoryAtPath(directory, ".");
  return ReplaceFileContents(SettingsFilePath(domain), image, length);
}

bool SettingsManager::DeleteDomainSettingsFile(const SimpleString& domain,
                                               bool only_settings_file) {
  if (!CanNameDirectory(domain)) return false;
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
