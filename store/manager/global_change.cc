// The record of a global change being made: a file of the panel's own in
// the system folder (never a settings file, which the player reads), in
// the settings file format, written through a synced new file renamed
// into place, so that a kill leaves the whole record or none.
//
// Its entries: kGlobalEntry, an array of the one master item (empty for
// an undo that writes none); kSitesEntry, an array of the items every
// site stores; kStorageEntry, a boolean. An undo has two more:
// kUndoSitesEntry, booleans named by the sites it writes, and
// kUndoItemsEntry, their items one site after another, as many for each
// (the format holds no arrays within arrays).
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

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
constexpr char kUndoSitesEntry[] = "undoSites";
constexpr char kUndoItemsEntry[] = "undoItems";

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
  if (change.has_global) global.addElement(&change.global);
  SDIVector sites;
  for (const SettingDataItem& item : change.site_items) sites.addElement(&item);
  record.insert(kGlobalEntry, SettingDataItem(kGlobalEntry, kSettingsDataTypeArray, &global));
  record.insert(kSitesEntry, SettingDataItem(kSitesEntry, kSettingsDataTypeArray, &sites));
  record.insert(kStorageEntry,
                SettingDataItem(kStorageEntry, kSettingsDataTypeBoolean, &change.remove_storage));
  // An undo whose sites hold unlike numbers of items is not recorded.
  bool recordable = true;
  if (change.undo) {
    SDIVector undo_sites, undo_items;
    const size_t each = change.site_changes.empty() ? 0 : change.site_changes[0].second.size();
    const bool listed = true;
    for (const auto& site : change.site_changes) {
      recordable = recordable && site.second.size() == each;
      const SettingDataItem entry(site.first.c_str(), kSettingsDataTypeBoolean, &listed);
      undo_sites.addElement(&entry);
      for (const SettingDataItem& item : site.second) undo_items.addElement(&item);
    }
    record.insert(kUndoSitesEntry,
                  SettingDataItem(kUndoSitesEntry, kSettingsDataTypeArray, &undo_sites));
    record.insert(kUndoItemsEntry,
                  SettingDataItem(kUndoItemsEntry, kSettingsDataTypeArray, &undo_items));
  }
  unsigned long length = 0;
  const std::unique_ptr<unsigned char[]> image =
      SettingsImage(MasterDomain(), true, record, &length);
  const SimpleString system = SystemDirectory();
  const Descriptor folder = OpenSystemFolderBelowBase();
  const std::string fresh =
      std::string(layout::kGlobalChangeFileName) + layout::kNewFileMark + std::to_string(getpid());
  bool recorded = false;
  if (recordable && image != nullptr && folder.valid()) {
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
  const SDIVector* undo_sites = record != nullptr ? ArrayIn(*record, kUndoSitesEntry) : nullptr;
  const SDIVector* undo_items = record != nullptr ? ArrayIn(*record, kUndoItemsEntry) : nullptr;
  const bool undo = undo_sites != nullptr && undo_items != nullptr;
  const bool readable =
      global != nullptr && sites != nullptr &&
      (global->mCount == 1 || (undo && global->mCount == 0)) &&
      (!undo || (undo_sites->mCount == 0 ? undo_items->mCount == 0
                                         : undo_items->mCount % undo_sites->mCount == 0));
  if (!readable) {
    // Not a record this panel made: it cannot be finished, and it goes.
    fprintf(stderr, "SMSettingsManager: Unreadable record of an unfinished change: %s\n",
            path.c_str());
    ForgetGlobalChange();
    return false;
  }
  if (change == nullptr) return true;
  change->has_global = global->mCount == 1;
  if (change->has_global) change->global = *global->itemAt(0);
  change->undo = undo;
  change->site_changes.clear();
  const uint32_t each =
      undo && undo_sites->mCount > 0 ? undo_items->mCount / undo_sites->mCount : 0;
  for (uint32_t i = 0; undo && i < undo_sites->mCount; ++i) {
    std::vector<SettingDataItem> items;
    for (uint32_t j = 0; j < each; ++j) items.push_back(*undo_items->itemAt(i * each + j));
    change->site_changes.emplace_back(undo_sites->itemAt(i)->mName.mString, std::move(items));
  }
  change->site_items.clear();
  for (uint32_t i = 0; i < sites->mCount; ++i) change->site_items.push_back(*sites->itemAt(i));
  auto storage = record->find(kStorageEntry);
  change->remove_storage = storage != record->end() &&
                           storage->mValue.mType == kSettingsDataTypeBoolean &&
                           storage->mValue.mData.boolean;
  return true;
}

}  // namespace SASM
