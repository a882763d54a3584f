/*
 * Builds a settings store under a temporary directory and reads back what a manager left there.
 * TempStore derives its paths from a "home" folder, points its file manager at them and opens the
 * settings manager on first use, so a test can prepare files beforehand or close and reload. The
 * free functions write a ready store, make setting values and list or remove files. Directory
 * listings are sorted, so tests can compare them with fixed lists.
 */
#include "tests/store/manager/temp_store.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace test_support {

namespace {

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) return names;
  while (const dirent* entry = readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(stream);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool RemovePath(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  if (!S_ISDIR(status.st_mode)) return unlink(path.c_str()) == 0;
  bool removed = true;
  // The recursive call stands before the &&, so one entry that cannot be removed does not keep the
  // others from being tried.
  for (const std::string& name : NamesIn(path)) removed = RemovePath(path + "/" + name) && removed;
  return rmdir(path.c_str()) == 0 && removed;
}

namespace {

// The nftw callback has no parameter for caller data, so Tree() passes its list and prefix length
// through these two globals, and two walks must not overlap.
std::vector<std::string>* g_tree = nullptr;
size_t g_prefix = 0;

int AddToTree(const char* path, const struct stat*, int, struct FTW*) {
  // With the root "/tmp/t" the prefix is 7: the root itself, 6 long, is skipped, and "/tmp/t/home"
  // is listed as "home".
  if (strlen(path) > g_prefix) g_tree->push_back(path + g_prefix);
  return 0;
}

}  // namespace

TempStore::TempStore()
    : mPaths(StorePaths::OfHome(mDir.Path("home"))),
      mFileManager(mPaths.Base(), mDir.Path("AssetCache")) {}

TempStore::~TempStore() = default;

SASM::SettingsManager& TempStore::manager() {
  // The manager keeps working through this file manager, which is declared before it in the class
  // and so is destroyed after it.
  if (mManager == nullptr) mManager = std::make_unique<SASM::SettingsManager>(&mFileManager);
  return *mManager;
}

std::vector<std::string> TempStore::Tree() const {
  std::vector<std::string> tree;
  g_tree = &tree;
  g_prefix = mDir.path().size() + 1;
  nftw(mDir.path().c_str(), AddToTree, 16, FTW_PHYS);
  g_tree = nullptr;
  std::sort(tree.begin(), tree.end());
  return tree;
}

void WriteStoreWithSites(const TempStore& store, const std::vector<std::string>& sites) {
  for (const std::string& site : sites) {
    MakeDirs(store.SiteDirectory(site));
    WriteFile(store.SiteFile(site), NewSiteFile(site));
  }
  MakeDirs(store.SystemDirectory());
  WriteFile(store.MasterFile(), FirstRunMasterFile(sites));
}

std::vector<std::string> DomainNames(SASM::SettingsManager& manager) {
  std::vector<std::string> names;
  const SASM::SDIVector* domains = manager.GetDomains();
  for (uint32_t i = 0; domains != nullptr && i < domains->mCount; ++i) {
    names.push_back(domains->itemAt(i)->mName.mString);
  }
  return names;
}

SASM::SettingDataItem Number(const char* name, double value) {
  // The constructor takes the value by address, so the type tag must match what the pointer refers
  // to: a double here, a bool or a SimpleString below.
  return SASM::SettingDataItem(name, SASM::kSettingsDataTypeNumber, &value);
}

SASM::SettingDataItem Boolean(const char* name, bool value) {
  return SASM::SettingDataItem(name, SASM::kSettingsDataTypeBoolean, &value);
}

SASM::SettingDataItem Text(const char* name, const std::string& value) {
  const SASM::SimpleString text(value.c_str());
  return SASM::SettingDataItem(name, SASM::kSettingsDataTypeString, &text);
}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
  return NamesIn(directory);
}

std::vector<std::string> SetAsideFiles(const std::string& folder) {
  std::vector<std::string> aside;
  for (const std::string& name : NamesIn(folder)) {
    // A match at position 0 makes this a prefix test: "settings.sol.damaged-1" counts, plain
    // "settings.sol" does not.
    if (name.rfind("settings.sol.damaged-", 0) == 0) aside.push_back(name);
  }
  return aside;
}

}  // namespace test_support
