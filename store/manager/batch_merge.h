// A site's file that another writer replaced since the panel read it,
// caught up with on a batch's worker thread: read through its open folder,
// parsed, the batch's items stored over what it holds, and imaged. The
// work sees only the bytes, the descriptor and the items: the result is
// handed back whole, and the thread that owns the settings puts the
// merged map in its cache.
//
// What a worker cannot settle alone (a file gone or caught mid-rewrite,
// damaged, unreadable, not read now) is left to the single change's way,
// which waits for the player, sets damaged files aside and says why.
#ifndef ZINTAR_STORE_MANAGER_BATCH_MERGE_H_
#define ZINTAR_STORE_MANAGER_BATCH_MERGE_H_

#include <memory>
#include <vector>

#include "store/core/setting_data_item.h"
#include "store/core/simple_string.h"
#include "store/file/settings_file_input.h"
#include "store/file/settings_reader.h"

namespace SASM {

struct MergedFile {
  // The file's settings with the items stored over them.
  std::unique_ptr<SettingsMap> settings;
  std::unique_ptr<unsigned char[]> image;
  unsigned long length = 0;
  // Of the file read: the replacement swaps in only over that one.
  FileIdentity identity;
};

// Reads the settings file in the open site `folder` of `domain` (named in
// messages as `path`) and merges `items` into it, as a single change of
// those items merges with a file another writer changed. False when the
// file was not read and parsed whole; `merged` is then untouched.
bool MergeReplacedFile(int folder, const SimpleString& domain, const char* path,
                       const std::vector<SettingDataItem>& items, MergedFile* merged);

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_BATCH_MERGE_H_
