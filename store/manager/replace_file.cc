#include "store/manager/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/link_safety.h"
#include "platform/new_files.h"
#include "store/manager/store_layout.h"

namespace SASM {

namespace {

// How many fresh names a write tries before it gives up on creating its
// new file.
constexpr int kNewFileAttempts = 100;
// A new file this old is a leftover of a write that was cut off (a run
// that ended in the middle), never one in progress.
constexpr time_t kLeftoverAge = 5 * 60;

bool WriteAll(int fd, const unsigned char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// The process's file creation mask, read once; reading it means setting it.
mode_t CreationMask() {
  static const mode_t mask = [] {
    const mode_t current = umask(022);
    umask(current);
    return current;
  }();
  return mask;
}

// The name the new files of `folder` begin with.
const std::string& NewFilePrefix() {
  static const std::string prefix = std::string(layout::kSettingsFileName) + layout::kNewFileMark;
  return prefix;
}

// Called at the steps of a replacement, for tests; null in the program.
std::atomic<ReplaceStepHook> step_hook{nullptr};

void AtStep(int folder, ReplaceStep step) {
  if (const ReplaceStepHook hook = step_hook.load(std::memory_order_acquire)) hook(folder, step);
}

// True when the entry `name` of `folder` is the file `wanted` (device and
// inode).
bool Holds(int folder, const char* name, const FileIdentity& wanted) {
  struct stat status;
  if (!EntryStatus(folder, name, &status)) return false;
  return status.st_dev == wanted.device && status.st_ino == wanted.inode;
}

// True when the entry `name` of `folder` is still the file of `expected`,
// unchanged (for none expected: when nothing is there).
bool StillHolds(int folder, const char* name, const FileIdentity& expected) {
  struct stat status;
  FileIdentity now;
  if (EntryStatus(folder, name, &status)) now = IdentityOf(status);
  return now.SameFileAs(expected);
}

// Puts the new file `fresh` (the file `ours`) under the settings file's
// name, only while the name holds the file of `expected`, and replaced
// only when the name still holds the new file afterwards. A check right
// before a plain rename would leave a moment in which the player's new
// file could be replaced unseen; where the file system can swap two
// names at once, the new file is swapped in and the file that comes out
// is checked instead. What is left under `fresh` is removed by the
// caller, unless `*kept` says it must stay: that is only ever the file
// the write merged with, or the new file itself, never another writer's
// newest file.
Replacement RenameIntoPlace(int folder, const char* fresh, const FileIdentity& expected,
                            const FileIdentity& ours, bool* kept) {
  const char* name = layout::kSettingsFileName;
  // Swapped in over another writer's newer file, the new file is under
  // the name for a moment before it goes back out: a writer that reads the
  // name then and rewrites the file from what it read loses the file it
  // had written before. So the name is checked first, and such a file,
  // come in since the merge (while the new file was written and synced),
  // is merged with without ever being swapped out; the swap's own check
  // below is left only for the moment between this check and the swap.
  AtStep(folder, ReplaceStep::kBeforeCheck);
  if (expected.present && !StillHolds(folder, name, expected)) return Replacement::kChanged;
  AtStep(folder, ReplaceStep::kBeforeSwap);
  if (!expected.present) {
    // None expected: one that appeared meanwhile is never replaced.
    if (renameat2(folder, fresh, folder, name, RENAME_NOREPLACE) == 0) {
      AtStep(folder, ReplaceStep::kAfterSwap);
      return Holds(folder, name, ours) ? Replacement::kReplaced : Replacement::kChanged;
    }
    if (errno == EEXIST) return Replacement::kChanged;
    if (errno != EINVAL) return Replacement::kFailed;
  } else if (renameat2(folder, fresh, folder, name, RENAME_EXCHANGE) == 0) {
    AtStep(folder, ReplaceStep::kAfterSwap);
    if (StillHolds(folder, fresh, expected)) {
      // The file merged with came out, and goes. Should another writer
      // have replaced the new file in the moment since, its file stays
      // and the write merges with it.
      return Holds(folder, name, ours) ? Replacement::kReplaced : Replacement::kChanged;
    }
    // Another writer's file came out: it goes back under the name, and the
    // new file comes out again to be removed. Should the name have been
    // replaced once more in between, what comes out is that newer file:
    // it goes back under the name too, and the older one stays under the
    // temporary name (a later sweep takes it).
    for (int round = 0; round < 2; ++round) {
      if (renameat2(folder, fresh, folder, name, RENAME_EXCHANGE) != 0) {
        // The name taken away meanwhile: the file goes back unless
        // another took the name.
        if (errno == ENOENT) RenameWithoutReplacingAt(folder, fresh, folder, name);
        *kept = true;
        return Replacement::kChanged;
      }
      if (round == 0) AtStep(folder, ReplaceStep::kAfterSwapBack);
      if (Holds(folder, fresh, ours)) return Replacement::kChanged;
    }
    *kept = true;
    return Replacement::kChanged;
  } else if (errno == ENOENT) {
    return Replacement::kChanged;  // taken away meanwhile
  } else if (errno != EINVAL) {
    return Replacement::kFailed;
  }
  // No swapping here (NFS, some others): a check, then a plain rename.
  if (!StillHolds(folder, name, expected)) return Replacement::kChanged;
  if (renameat(folder, fresh, folder, name) != 0) return Replacement::kFailed;
  return Holds(folder, name, ours) ? Replacement::kReplaced : Replacement::kChanged;
}

// True when the settings file in `folder` is the file of `identity` and
// holds exactly `image`: writing it again would change nothing but its
// time, and cost two flushes.
bool HoldsImage(int folder, const FileIdentity& identity, const unsigned char* image,
                size_t length) {
  if (!identity.present || identity.size != static_cast<int64_t>(length)) return false;
  Descriptor file = OpenEntryAt(folder, layout::kSettingsFileName, O_RDONLY | O_NONBLOCK);
  if (!file.valid()) return false;
  const int fd = file.get();
  struct stat status;
  bool same =
      fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && IdentityOf(status).SameFileAs(identity);
  std::vector<unsigned char> bytes(same ? length + 1 : 0);
  size_t got = 0;
  while (same && got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return same && got == length && memcmp(bytes.data(), image, length) == 0;
}

}  // namespace

void PrepareParallelReplacements() { CreationMask(); }

void SetReplaceStepHookForTesting(ReplaceStepHook hook) {
  step_hook.store(hook, std::memory_order_release);
}

void SweepLeftoverNewFiles(int folder, bool sweep_all) {
  std::vector<std::string> names;
  ListFolder(folder, &names);
  const std::string& prefix = NewFilePrefix();
  const time_t now = time(nullptr);
  for (const std::string& name : names) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat status;
    if (!EntryStatus(folder, name.c_str(), &status) || !S_ISREG(status.st_mode)) continue;
    if (!sweep_all && now - status.st_mtime < kLeftoverAge) continue;
    unlinkat(folder, name.c_str(), 0);
  }
}

void SweepNewFilesOfEndedProcesses(int folder, const char* name) {
  std::vector<std::string> names;
  ListFolder(folder, &names);
  const std::string prefix = std::string(name) + layout::kNewFileMark;
  for (const std::string& entry : names) {
    if (entry.compare(0, prefix.size(), prefix) != 0) continue;
    const char* digits = entry.c_str() + prefix.size();
    char* end = nullptr;
    errno = 0;
    const long process = strtol(digits, &end, 10);
    if (end == digits || *end != '\0' || errno != 0 || process <= 0) continue;
    // Running (or another user's, which this one cannot tell): it stays.
    if (static_cast<pid_t>(process) == getpid() || kill(static_cast<pid_t>(process), 0) == 0 ||
        errno != ESRCH) {
      continue;
    }
    struct stat status;
    if (EntryStatus(folder, entry.c_str(), &status) && S_ISREG(status.st_mode)) {
      unlinkat(folder, entry.c_str(), 0);
    }
  }
}

// On kFailed errno is the one the failing step met, for the message the
// user sees.
Replacement ReplaceSettingsFile(int folder, const unsigned char* image, size_t length,
                                FileIdentity* identity, bool sweep, bool sweep_all) {
  if (sweep) SweepLeftoverNewFiles(folder, sweep_all);
  if (HoldsImage(folder, *identity, image, length)) return Replacement::kReplaced;
  // A name in the same folder, so that the rename stays on one file system;
  // O_EXCL makes sure nothing planted under that name is followed.
  // The process id is taken once: a forked child that inherits it only
  // meets names that already exist, which O_EXCL turns into another try.
  // Batches replace files from several threads at once.
  static const long process = static_cast<long>(getpid());
  static std::atomic<unsigned int> sequence{0};
  char fresh[64];
  const mode_t mode = identity->present ? identity->mode : 0666;
  int fd = -1;
  for (int attempt = 0; attempt < kNewFileAttempts && fd < 0; ++attempt) {
    snprintf(fresh, sizeof fresh, "%s%ld-%u", NewFilePrefix().c_str(), process,
             sequence.fetch_add(1));
    // A new file gets 0666 less the creation mask; a replaced one keeps
    // the old file's mode.
    fd = OpenEntryAt(folder, fresh, O_WRONLY | O_CREAT | O_EXCL, mode).Release();
    if (fd < 0 && errno != EEXIST) return Replacement::kFailed;
  }
  if (fd < 0) return Replacement::kFailed;
  // The errno of the first step that fails; the clean-up below may change
  // errno.
  int error = 0;
  const auto step = [&error](bool done) {
    if (!done && error == 0) error = errno;
    return done;
  };
  bool written = step(WriteAll(fd, image, length));
  // openat applied the creation mask to the old file's mode. Only when the
  // mask took bits away does the new file need them back; otherwise it has
  // the old mode already, and the extra call is saved on every write.
  if (written && identity->present && (mode & CreationMask()) != 0) {
    written = step(fchmod(fd, mode) == 0);
  }
  written = written && step(GiveToFolderOwner(fd, folder));
  // On disk before it takes the old file's place: after a power cut the
  // name holds either the old contents or the new, never an empty file.
  written = written && step(fsync(fd) == 0);
  struct stat status;
  written = written && step(fstat(fd, &status) == 0);
  const bool closed = step(close(fd) == 0);
  Replacement result = Replacement::kFailed;
  bool kept = false;
  if (written && closed) {
    result = RenameIntoPlace(folder, fresh, *identity, IdentityOf(status), &kept);
    if (result == Replacement::kFailed) step(false);
  }
  if (result == Replacement::kReplaced) {
    fsync(folder);
    *identity = IdentityOf(status);
  }
  // The new file when it was not renamed, or the old one swapped out.
  if (!kept) unlinkat(folder, fresh, 0);
  if (result == Replacement::kFailed) errno = error;
  return result;
}

}  // namespace SASM
