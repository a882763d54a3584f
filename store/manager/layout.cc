// The settings manager's paths: where each domain's settings live.
#include <cstring>

#include "platform/file_manager.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"

namespace SASM {

// Builds each settings path by joining components onto the base directory: the system directory,
// then for a site its own folder, then the file name. The path builders do not check the domain,
// so callers ask CanNameSiteFolder before a site name becomes part of a path.
const SimpleString& SettingsManager::MasterDomain() {
  // Never destroyed: setting objects may name it until the very end.
  static const SimpleString* master = new SimpleString(layout::kMasterDomainName);
  return *master;
}

bool SettingsManager::IsMasterDomain(const SimpleString& domain) {
  return strcmp(domain.mString, MasterDomain().mString) == 0;
}

bool SettingsManager::CanNameSiteFolder(const SimpleString& domain) {
  // Accepted whatever its text: the master's name never becomes a folder component.
  if (IsMasterDomain(domain)) return true;
  const char* text = domain.mString;
  // SizeOfLocalStorage joins the bare name without a prefix, so ".." would measure the parent
  // folder and an empty name the whole storage.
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

SimpleString SettingsManager::SettingsDirectory(const SimpleString& domain) const {
  if (IsMasterDomain(domain)) return SystemDirectory();
  // Prefix and domain form one component, so the parent is exactly SystemDirectory(), which
  // OpenFolderToRead compares against to use the descriptor it holds open.
  SimpleString component(layout::kSiteFolderPrefix);
  component.AppendString(domain.mString);
  return Join(SystemDirectory(), component.mString);
}

SimpleString SettingsManager::SettingsFilePath(const SimpleString& domain) const {
  return Join(SettingsDirectory(domain), layout::kSettingsFileName);
}

}  // namespace SASM
