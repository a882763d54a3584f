#include "store/manager/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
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

// The identity of what the settings file's name holds now, absent for
// nothing.
FileIdentity CurrentIdentity(int folder) {
  struct stat status;
  if (fstatat(folder, layout::kSettingsFileName, &status, 0) != 0) return FileIdentity();
  return IdentityOf(status);
}

// Puts the new file `fresh` under the settings file's name, only while the
// name holds the file of `expected`. A check right before a plain rename
// would leave a moment in which the player's new file could be replaced
// unseen; where the file system can swap two names at once, the new file
// is swapped in and the file that comes out is checked instead: when it
// is not the expected one, the two are swapped back. What is left under
// `fresh` is removed by the caller, unless `*kept` says it must stay.
Replacement RenameIntoPlace(int folder, const char* fresh, const FileIdentity& expected,
                            bool* kept) {
  const char* name = layout::kSettingsFileName;
  if (!expected.present) {
    // None expected: one that appeared meanwhile is never replaced.
    if (renameat2(folder, fresh, folder, name, RENAME_NOREPLACE) == 0)
      return Replacement::kReplaced;
    if (errno == EEXIST) return Replacement::kChanged;
    if (errno != EINVAL) return Replacement::kFailed;
  } else if (renameat2(folder, fresh, folder, name, RENAME_EXCHANGE) == 0) {
    struct stat out;
    if (fstatat(folder, fresh, &out, AT_SYMLINK_NOFOLLOW) == 0 &&
        IdentityOf(out).SameFileAs(expected)) {
      return Replacement::kReplaced;
    }
    // Another writer's file came out: it goes back under the name. Should
    // the name have changed again in between, that file is left where it
    // is rather than removed with the new one (a later sweep takes it).
    if (renameat2(folder, fresh, folder, name, RENAME_EXCHANGE) != 0) *kept = true;
    return Replacement::kChanged;
  } else if (errno == ENOENT) {
    return Replacement::kChanged;  // taken away meanwhile
  } else if (errno != EINVAL) {
    return Replacement::kFailed;
  }
  // No swapping here (NFS, some others): a check, then a plain rename.
  if (!CurrentIdentity(folder).SameFileAs(expected)) return Replacement::kChanged;
  return renameat(folder, fresh, folder, name) == 0 ? Replacement::kReplaced : Replacement::kFailed;
}

// True when the settings file in `folder` is the file of `identity` and
// holds exactly `image`: writing it again would change nothing but its
// time, and cost two flushes.
bool HoldsImage(int folder, const FileIdentity& identity, const unsigned char* image,
                size_t length) {
  if (!identity.present || identity.size != static_cast<int64_t>(length)) return false;
  const int fd =
      openat(folder, layout::kSettingsFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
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
  close(fd);
  return same && got == length && memcmp(bytes.data(), image, length) == 0;
}

}  // namespace

void PrepareParallelReplacements() { CreationMask(); }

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
    fd = openat(folder, fresh, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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
    result = RenameIntoPlace(folder, fresh, *identity, &kept);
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
