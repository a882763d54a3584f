// The settings manager's paths: where each domain's settings live.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/file_manager.h"
#include "platform/link_safety.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"

namespace SASM {

const SimpleString& SettingsManager::MasterDomain() {
  // Never destroyed: setting objects may name it until the very end.
  static const SimpleString* master = new SimpleString(layout::kMasterDomainName);
  return *master;
}

bool SettingsManager::IsMasterDomain(const SimpleString& domain) {
  return strcmp(domain.mString, MasterDomain().mString) == 0;
}

// The master passes first because its settings lie in the system folder itself, so its name never
// becomes a path component. For a site, "." and ".." are refused although the settings folder has
// a prefix: SizeOfLocalStorage joins the bare name, and ".." would lead out of the storage root.
bool SettingsManager::CanNameSiteFolder(const SimpleString& domain) {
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
  return Join(mBaseDirectory, layout::kSystemDirectory);
}

// A site's folder must stay exactly one component below SystemDirectory(): OpenFolderToRead
// compares the parent path as text to open the site relative to the system folder it holds open.
SimpleString SettingsManager::SettingsDirectory(const SimpleString& domain) const {
  if (IsMasterDomain(domain)) return SystemDirectory();
  SimpleString component(layout::kSiteFolderPrefix);
  component.AppendString(domain.mString);
  return Join(SystemDirectory(), component.mString);
}

// Has to name the same folder as SettingsDirectory, only without the base, since IsOwnFolder is
// given this path to check a folder opened by the other.
std::string SettingsManager::StoreRelativeDirectory(const SimpleString& domain) const {
  std::string relative = layout::kSystemDirectory;
  if (!IsMasterDomain(domain))
    relative.append("/").append(layout::kSiteFolderPrefix).append(domain.mString);
  return relative;
}

Descriptor SettingsManager::OpenSystemFolderBelowBase(FolderUse use) const {
  return OpenFolderBelow(mBaseDirectory.mString, layout::kSystemDirectory, use);
}

// False also when the folder cannot be opened or its status read, so loading then leaves a damaged
// file unrenamed.
bool SettingsManager::IsOwnFolder(int folder, const std::string& relative) const {
  const Descriptor own =
      OpenFolderBelow(mBaseDirectory.mString, relative.c_str(), FolderUse::kAtCallsOnly);
  struct stat a, b;
  // An inode number is unique only within one file system, hence the device is compared too.
  return own.valid() && fstat(own.get(), &a) == 0 && fstat(folder, &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

SimpleString SettingsManager::SettingsFilePath(const SimpleString& domain) const {
  return Join(SettingsDirectory(domain), layout::kSettingsFileName);
}

}  // namespace SASM
