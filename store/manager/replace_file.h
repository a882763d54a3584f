// Replacing a settings file in its folder so that no failure and no crash
// ever leaves it empty or half written.
#ifndef ZINTAR_STORE_MANAGER_REPLACE_FILE_H_
#define ZINTAR_STORE_MANAGER_REPLACE_FILE_H_

#include <cstddef>

#include "store/file/settings_file_input.h"

namespace SASM {

// Writes `image` to the settings file in the open `folder` through a new
// file there, synced and renamed over it; on failure the old file stays as
// it was and the new one is gone. `identity` is the old file's, whose mode
// the new file keeps; it receives the new file's. `sweep` also removes the
// folder's leftover new files of earlier runs.
bool ReplaceSettingsFile(int folder, const unsigned char* image, size_t length,
                         FileIdentity* identity, bool sweep);

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_REPLACE_FILE_H_
