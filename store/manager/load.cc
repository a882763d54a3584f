// The settings manager's layout, settings cache, loading and registry.
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/file_manager.h"
#include "store/file/settings_reader.h"
#include "store/manager/settings_manager.h"

namespace SASM {

namespace {

// The directory named after the maker's web domain, then the constant tail;
// the player plug-in uses the same layout.
constexpr const char* kSystemDirectory = "velmora.com/support/zintarplayer/sys";
constexpr const char* kSharedObjectsDirectory = "#SharedObjects";
constexpr const char* kSettingsFileName = "settings.sol";
constexpr const char* kDomainsKey = "domains";
constexpr size_t kReadPiece = 65536;

void Report(const char* message) { fputs(message, stderr); }

}  // namespace

SettingsManager::SettingsManager(FileManager* file_manager)
    : mBaseDirectory(file_manager->GetUserSettingsBaseDirectory()), mFileManager(file_manager) {
  SimpleString storage = Join(mBaseDirectory, kSharedObjectsDirectory);
  std::unique_ptr<SortableStringVector> listing(
      mFileManager->CreateNewListOfDirectoryContents(storage));
  // Only the first entry in listing order is the root; the player keeps one.
  if (listing != nullptr && listing->mCount > 0) {
    storage = Join(storage, static_cast<const SimpleString*>(listing->mElements[0])->mString);
  }
  mLocalStorageDirectory = storage;
  LoadMasterSettingsFromDisk();
}

SettingsManager::~SettingsManager() {
  for (auto it = mDomainSettings.begin(); it != mDomainSettings.end(); ++it) delete it->mValue;
  for (SettingsMap* map : mRetiredSettings) delete map;
}

const SimpleString& SettingsManager::MasterDomain() {
  // Never destroyed: setting objects may name it until the very end.
  static const SimpleString* master = new SimpleString("___MASTER_DOMAIN");
  return *master;
}

bool SettingsManager::IsMasterDomain(const SimpleString& domain) {
  return strcmp(domain.mString, MasterDomain().mString) == 0;
}

bool SettingsManager::CanNameDirectory(const SimpleString& domain) {
  if (IsMasterDomain(domain)) return true;
  const char* text = domain.mString;
  return text[0] != '\0' && strchr(text, '/') == nullptr && strcmp(text, ".") != 0 &&
         strcmp(text, "..") != 0;
}

SimpleString SettingsManager::Join(const SimpleString& base, const char* component) const {
  SimpleString path(base);
  path.AppendString(mFileManager->GetPathSeparator().mString);
  path.AppendString(component);
  return path;
}

SimpleString SettingsManager::SystemDirectory() const {
  return Join(mBaseDirectory, kSystemDirectory);
}

SimpleString SettingsManager::SettingsDirectory(const SimpleString& domain) const {
  if (IsMasterDomain(domain)) return SystemDirectory();
  SimpleString component("#");
  component.AppendString(domain.mString);
  return Join(SystemDirectory(), component.mString);
}

SimpleString SettingsManager::SettingsFilePath(const SimpleString& domain) const {
  return Join(SettingsDirectory(domain), kSettingsFileName);
}

bool SettingsManager::LoadMasterSettingsFromDisk() {
  const SimpleString& master = MasterDomain();
  SimpleString* name = nullptr;
  SettingsMap* settings = GetNewSettingsDataFromFile(SettingsFilePath(master), &name);
  delete name;
  const bool first_run = settings == nullptr;
  if (first_run) settings = new SettingsMap;

  for (auto it = mDomainSettings.begin(); it != mDomainSettings.end(); ++it) {
    mRetiredSettings.push_back(it->mValue);
  }
  mDomainSettings.clear();
  mDomainSettings.insert(master, settings);

  // A missing or unreadable master file is replaced at once.
  if (first_run) SynchronizeSettingsForDomain(master);
  WriteOrUpdateDefaultMasterSettings();
  if (!HasSetting(kDomainsKey, master)) {
    SDIVector empty;
    const SettingDataItem domains(kDomainsKey, kSettingsDataTypeArray, &empty);
    SetSetting(&domains, kDomainsKey, master);
  }
  VerifyDomainsList();
  return true;
}

SettingsMap* SettingsManager::GetNewSettingsDataFromFile(const SimpleString& path,
                                                         SimpleString** name) {
  FILE* file = fopen(path.mString, "rb");
  if (file == nullptr) return nullptr;
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[kReadPiece]);
  size_t total = fread(bytes.get(), 1, kReadPiece, file);
  if (total == kReadPiece) {
    // The file may be longer: count the rest, then read it all in one go.
    for (size_t got; (got = fread(bytes.get(), 1, kReadPiece, file)) != 0;) total += got;
    bytes.reset(new unsigned char[total]);
    if (fseek(file, 0, SEEK_SET) != 0 || fread(bytes.get(), 1, total, file) != total) {
      Report("SMSettingsManager: Pathological error when reading master settings.sol file.\n");
      fclose(file);
      return nullptr;
    }
  }
  if (fclose(file) != 0) Report("SMSettingsManager: Unable to close master settings.sol file.\n");
  SMImplementation::SettingsReader reader(bytes.get(), total);
  return reader.GetNewSettingsData(name);
}

SettingsMap* SettingsManager::EnsureSettingsAreLoadedForDomain(const SimpleString& domain) {
  auto found = mDomainSettings.find(domain);
  if (found != mDomainSettings.end()) return found->mValue;
  SettingsMap* settings = nullptr;
  if (CanNameDirectory(domain)) {
    SimpleString* name = nullptr;
    settings = GetNewSettingsDataFromFile(SettingsFilePath(domain), &name);
    delete name;
  }
  if (settings != nullptr) {
    mDomainSettings.insert(domain, settings);
    return settings;
  }
  settings = new SettingsMap;
  mDomainSettings.insert(domain, settings);
  // Leaves an empty file behind (or replaces an unreadable one); the domain
  // does not join the registry.
  SynchronizeSettingsForDomain(domain);
  return settings;
}

bool SettingsManager::HasSetting(const SimpleString& key, const SimpleString& domain) {
  SettingsMap* settings = EnsureSettingsAreLoadedForDomain(domain);
  return settings->find(key) != settings->end();
}

SettingDataItem* SettingsManager::GetSetting(const SimpleString& key, const SimpleString& domain) {
  SettingsMap* settings = EnsureSettingsAreLoadedForDomain(domain);
  auto found = settings->find(key);
  return found != settings->end() ? &found->mValue : nullptr;
}

SDIVector* SettingsManager::GetDomains() {
  SettingDataItem* domains = GetSetting(kDomainsKey, MasterDomain());
  if (domains == nullptr) {
    LoadMasterSettingsFromDisk();
    domains = GetSetting(kDomainsKey, MasterDomain());
    if (domains == nullptr) return nullptr;
  }
  // A player's file may hold "domains" as another type; it is no registry.
  if (domains->mType != kSettingsDataTypeArray) return nullptr;
  return domains->mData.array;
}

void SettingsManager::VerifyDomainsList() {
  SDIVector* domains = GetDomains();
  if (domains == nullptr) return;
  for (uint32_t i = domains->mCount; i-- > 0;) {
    const SimpleString& site = static_cast<const SettingDataItem*>(domains->mElements[i])->mName;
    // A name that cannot be a directory has no settings file on disk.
    const bool has_file = CanNameDirectory(site) && !IsMasterDomain(site) &&
                          mFileManager->SizeOfFileAtPath(SettingsFilePath(site)) != 0;
    if (!has_file) domains->removeElementAtIndex(i);
  }
}

StringVector* SettingsManager::GetNewSettingKeys(const SimpleString& domain) {
  SettingsMap* settings = EnsureSettingsAreLoadedForDomain(domain);
  auto* keys = new StringVector;
  for (auto it = settings->begin(); it != settings->end(); ++it) keys->addElement(&it->mKey);
  return keys;
}

uint64_t SettingsManager::SizeOfLocalStorage(const SimpleString& domain) const {
  if (IsMasterDomain(domain) || !CanNameDirectory(domain)) return 0;
  return mFileManager->SizeOfFileAtPath(Join(mLocalStorageDirectory, domain.mString));
}

}  // namespace SASM
