// Replacing a settings file in its folder so that no failure and no crash
// ever leaves it empty or half written.
#ifndef ZINTAR_STORE_MANAGER_REPLACE_FILE_H_
#define ZINTAR_STORE_MANAGER_REPLACE_FILE_H_

#include <cstddef>

#include "store/file/settings_file_input.h"

namespace SASM {

// How a replacement ended.
enum class Replacement {
  kReplaced,  // the new bytes are under the name
  kChanged,   // another writer replaced the file since `identity`: nothing
              // was written over it; merge with it and try again
  kFailed,    // not written; the old file stays as it was
};

// Writes `image` to the settings file in the open `folder` through a new
// file there, synced and renamed over it (nothing is written when the file
// of `identity` holds exactly `image` already: kReplaced); unless replaced, the old file
// stays as it was and the new one is gone. `identity` is the old file's as
// the caller last saw it (absent for none): the new file keeps its mode,
// and the rename takes place only while the name still holds that very
// file. It counts as replaced only when, afterwards, the name holds the
// new file and what came out is the file of `identity`; whatever another
// writer put under the name in between stays there (kChanged), and only
// the file merged with, or the new file, is removed. It receives the new
// file's identity. `sweep` also removes the
// folder's leftover new files of earlier runs: those older than a few
// minutes, or all of them with `sweep_all` (when this panel holds the lock
// that every panel's writes take, no other one can be in progress).
Replacement ReplaceSettingsFile(int folder, const unsigned char* image, size_t length,
                                FileIdentity* identity, bool sweep, bool sweep_all);

// Reads what ReplaceSettingsFile needs of the process once (the file
// creation mask, which can only be read by setting it): call it before
// files are replaced from more than one thread at a time. Both functions
// are safe to call from any thread after that.
void PrepareParallelReplacements();

// The moments of a replacement at which a test may act as another writer
// would: once the new file is written, before the name is checked; right
// before the new file is swapped in, right after, and right after another
// writer's file that came out was swapped back.
enum class ReplaceStep { kBeforeCheck, kBeforeSwap, kAfterSwap, kAfterSwapBack };
using ReplaceStepHook = void (*)(int folder, ReplaceStep step);
// For tests only: `hook` (null: none) is called at each step with the
// folder of the file being replaced.
void SetReplaceStepHookForTesting(ReplaceStepHook hook);

// Removes the leftover new files of `folder` as a sweep of
// ReplaceSettingsFile does.
void SweepLeftoverNewFiles(int folder, bool sweep_all);

// Removes the new files `<name><kNewFileMark><process id>` of `folder`
// (the way the record of a global change is written) whose process is no
// longer running: left by a run that was killed while it wrote one.
void SweepNewFilesOfEndedProcesses(int folder, const char* name);

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_REPLACE_FILE_H_
