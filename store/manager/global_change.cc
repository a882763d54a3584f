// The record of a global change being made: a file of the panel's own in
// the system folder (never a settings file, which the player reads), in
// the settings file format, written through a synced new file renamed
// into place, so that a kill leaves the whole record or none.
//
// Its entries: kGlobalEntry, an array of the one master item;
// kSitesEntry, an array of the items every site stores; kStorageEntry, a
// boolean.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/link_safety.h"
#include "platform/new_files.h"
#include "store/file/settings_file_input.h"
#include "store/file/settings_reader.h"
#include "store/manager/settings_image.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"

namespace SASM {

namespace {

constexpr char kGlobalEntry[] = "global";
constexpr char kSitesEntry[] = "sites";
constexpr char kStorageEntry[] = "removeStorage";

bool WriteAllTo(int fd, const unsigned char* bytes, unsigned long length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    length -= static_cast<unsigned long>(written);
  }
  return true;
}

const SDIVector* ArrayIn(const SettingsMap& record, const char* key) {
  auto found = record.find(key);
  if (found == record.end() || found->mValue.mType != kSettingsDataTypeArray) return nullptr;
  return found->mValue.mData.array;
}

}  // namespace

bool SettingsManager::RecordGlobalChange(const GlobalChange& change) {
  SettingsMap record;
  SDIVector global;
  global.addElement(&change.global);
  SDIVector sites;
  for (const SettingDataItem& item : change.site_items) sites.addElement(&item);
  record.insert(kGlobalEntry, SettingDataItem(kGlobalEntry, kSettingsDataTypeArray, &global));
  record.insert(kSitesEntry, SettingDataItem(kSitesEntry, kSettingsDataTypeArray, &sites));
  record.insert(kStorageEntry,
                SettingDataItem(kStorageEntry, kSettingsDataTypeBoolean, &change.remove_storage));
  unsigned long length = 0;
  const std::unique_ptr<unsigned char[]> image =
      SettingsImage(MasterDomain(), true, record, &length);
  const SimpleString system = SystemDirectory();
  const Descriptor folder = OpenSystemFolderBelowBase();
  const std::string fresh =
      std::string(layout::kGlobalChangeFileName) + layout::kNewFileMark + std::to_string(getpid());
  bool recorded = false;
  if (image != nullptr && folder.valid()) {
    unlinkat(folder.get(), fresh.c_str(), 0);
    const Descriptor file(
        openat(folder.get(), fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    recorded =
        file.valid() && WriteAllTo(file.get(), image.get(), length) &&
        GiveToFolderOwner(file.get(), folder.get()) && fsync(file.get()) == 0 &&
        renameat(folder.get(), fresh.c_str(), folder.get(), layout::kGlobalChangeFileName) == 0;
    if (!recorded && file.valid()) unlinkat(folder.get(), fresh.c_str(), 0);
    if (recorded) fsync(folder.get());
  }
  if (!recorded) {
    fprintf(stderr, "SMSettingsManager: Unable to record the change being made in %s/%s: %s\n",
            system.mString, layout::kGlobalChangeFileName, strerror(errno));
  }
  return recorded;
}

void SettingsManager::ForgetGlobalChange() {
  const Descriptor folder = OpenSystemFolderBelowBase();
  if (!folder.valid()) return;
  if (unlinkat(folder.get(), layout::kGlobalChangeFileName, 0) == 0) fsync(folder.get());
}

bool SettingsManager::InterruptedGlobalChange(GlobalChange* change) {
  const SimpleString system = SystemDirectory();
  // A record while another panel holds the store is that panel's change
  // under way, not one a killed run left.
  if (!mPanelLock.TryAcquire(system.mString)) return false;
  mPanelLock.Release();
  const Descriptor folder = OpenSystemFolderBelowBase();
  if (!folder.valid()) return false;
  const std::string path = std::string(system.mString) + "/" + layout::kGlobalChangeFileName;
  const SettingsFileBytes file =
      ReadSettingsFileBytesAt(folder.get(), layout::kGlobalChangeFileName, path.c_str());
  if (file.result != FileReadResult::kRead) return false;
  SimpleString* name = nullptr;
  SMImplementation::SettingsReader reader(file.bytes.data(), file.bytes.size());
  const std::unique_ptr<SettingsMap> record(reader.GetNewSettingsData(&name));
  delete name;
  const SDIVector* global = record != nullptr ? ArrayIn(*record, kGlobalEntry) : nullptr;
  const SDIVector* sites = record != nullptr ? ArrayIn(*record, kSitesEntry) : nullptr;
  if (global == nullptr || global->mCount != 1 || sites == nullptr) {
    // Not a record this panel made: it cannot be finished, and it goes.
    fprintf(stderr, "SMSettingsManager: Unreadable record of an unfinished change: %s\n",
            path.c_str());
    ForgetGlobalChange();
    return false;
  }
  if (change == nullptr) return true;
  change->global = *global->itemAt(0);
  change->site_items.clear();
  for (uint32_t i = 0; i < sites->mCount; ++i) change->site_items.push_back(*sites->itemAt(i));
  auto storage = record->find(kStorageEntry);
  change->remove_storage = storage != record->end() &&
                           storage->mValue.mType == kSettingsDataTypeBoolean &&
                           storage->mValue.mData.boolean;
  return true;
}

}  // namespace SASM
