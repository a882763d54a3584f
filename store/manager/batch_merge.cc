/*
 * Lays a batch of changed settings over what a domain's file holds now and builds the new image,
 * writing nothing to disk; `*merged` is filled only when each step has succeeded.
 */
#include "store/manager/batch_merge.h"

#include "store/manager/settings_image.h"
#include "store/manager/store_layout.h"

namespace SASM {

bool MergeReplacedFile(int folder, const SimpleString& domain, const char* path,
                       const std::vector<SettingDataItem>& items, MergedFile* merged) {
  const SettingsFileBytes file = ReadSettingsFileBytesAt(folder, layout::kSettingsFileName, path);
  if (file.result != FileReadResult::kRead || LooksCutShort(file.bytes)) return false;
  SimpleString* name = nullptr;
  SMImplementation::SettingsReader reader(file.bytes.data(), file.bytes.size());
  std::unique_ptr<SettingsMap> settings(reader.GetNewSettingsData(&name));
  // Freed before the null check because the reader may have set it even when it rejects the file;
  // on an early rejection it is still null.
  delete name;
  if (settings == nullptr) return false;
  // The changed keys over the file's, in the order the change stored them.
  for (const SettingDataItem& item : items) settings->insert(item.mName, item);
  unsigned long length = 0;
  std::unique_ptr<unsigned char[]> image = SettingsImage(domain, false, *settings, &length);
  if (image == nullptr) return false;
  merged->settings = std::move(settings);
  merged->image = std::move(image);
  merged->length = length;
  merged->identity = file.identity;
  return true;
}

}  // namespace SASM
