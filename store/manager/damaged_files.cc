// Setting damaged or unreadable settings files aside, so that a file the
// panel cannot read is never written over and lost.
//
// A file set aside is renamed within its folder to
// <name><kAsideMark><UTC stamp>, and a second one in the same second to
// <stamp>-1, -2, ... Everything happens relative to the folder's open
// descriptor: a folder swapped for a link meanwhile leads nowhere else.
// An empty file with the damaged one's mode takes its place, for the
// write that follows to replace; each file set aside is recorded for the
// window to tell.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/link_safety.h"
#include "platform/new_files.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"

namespace SASM {

namespace {

// Each folder keeps the oldest set-aside file (the first record of what
// was lost) and the newest few, the one just made always among them.
constexpr size_t kKeptNewest = 3;
// At most this many are set aside in one second: counters 0 (no suffix)
// to kMostPerSecond - 1.
constexpr unsigned long kMostPerSecond = 20;
// "YYYYMMDDTHHMMSSZ".
constexpr size_t kStampLength = 16;

// One set-aside file's name, taken apart.
struct AsideName {
  std::string name;
  std::string stamp;          // fixed width: text order is time order
  unsigned long counter = 0;  // 0 for the first of its second

  bool operator<(const AsideName& other) const {
    if (stamp != other.stamp) return stamp < other.stamp;
    return counter < other.counter;
  }
};

bool IsStamp(const std::string& text) {
  if (text.size() != kStampLength || text[8] != 'T' || text[15] != 'Z') return false;
  for (size_t i = 0; i < kStampLength; ++i) {
    if (i != 8 && i != 15 && (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

// False for a name this code does not make: such a file is left alone.
bool ParseAsideName(const std::string& name, const std::string& prefix, AsideName* parsed) {
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = name.substr(prefix.size());
  parsed->name = name;
  parsed->stamp = rest.substr(0, kStampLength);
  if (!IsStamp(parsed->stamp)) return false;
  if (rest.size() == kStampLength) {
    parsed->counter = 0;
    return true;
  }
  const std::string digits = rest.substr(kStampLength + 1);
  if (rest[kStampLength] != '-' || digits.empty() || digits.size() > 9 || digits[0] == '0') {
    return false;
  }
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  parsed->counter = std::stoul(digits);
  return true;
}

// The set-aside files of `folder` for files named by `prefix`, oldest
// first: by stamp, then by counter as a number.
std::vector<AsideName> AsideNamesIn(int folder, const std::string& prefix) {
  std::vector<std::string> listed;
  ListFolder(folder, &listed);
  std::vector<AsideName> names;
  for (const std::string& name : listed) {
    AsideName parsed;
    if (ParseAsideName(name, prefix, &parsed)) names.push_back(parsed);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string AsideNameFor(const std::string& prefix, const std::string& stamp,
                         unsigned long counter) {
  std::string name = prefix + stamp;
  if (counter > 0) name += "-" + std::to_string(counter);
  return name;
}

// An empty file under `name` in `folder` with `mode`, owned as the folder
// is: what stands in for a damaged file set aside, so that its
// replacement keeps the damaged file's mode. Its identity, or none when it
// could not be made.
FileIdentity MakeStandIn(int folder, const char* name, mode_t mode) {
  // O_EXCL: never over another writer's new file, nor through a link.
  const Descriptor file(openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  struct stat status;
  if (!file.valid() || fchmod(file.get(), mode) != 0 || !GiveToFolderOwner(file.get(), folder) ||
      fstat(file.get(), &status) != 0) {
    if (file.valid()) unlinkat(folder, name, 0);
    return FileIdentity();
  }
  return IdentityOf(status);
}

}  // namespace

bool SettingsManager::SetAsideDamagedFile(int folder, const SimpleString& path,
                                          FileIdentity* left) {
  if (left != nullptr) *left = FileIdentity();
  const std::string original = path.mString;
  const size_t slash = original.rfind('/');
  const std::string folder_path = original.substr(0, slash);
  const std::string file_name = original.substr(slash + 1);
  const std::string prefix = file_name + layout::kAsideMark;

  // The replacement keeps the damaged file's permissions, with the
  // owner's reading and writing added: a file its owner cannot read is
  // what made it unreadable.
  struct stat damaged;
  const bool regular = EntryStatus(folder, file_name.c_str(), &damaged) && S_ISREG(damaged.st_mode);

  char stamp[32];
  const time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  // Never a counter freed in this second by the pruning: the one after the
  // highest there, so that the counters keep the order they were made in.
  unsigned long counter = 0;
  for (const AsideName& present : AsideNamesIn(folder, prefix)) {
    if (present.stamp == stamp) counter = std::max(counter, present.counter + 1);
  }
  std::string made;
  int result = -1;
  errno = EEXIST;
  for (; counter < kMostPerSecond; ++counter) {
    // Never over one another writer set aside meanwhile.
    made = AsideNameFor(prefix, stamp, counter);
    result = RenameWithoutReplacingAt(folder, file_name.c_str(), folder, made.c_str());
    if (result == 0 || errno != EEXIST) break;
  }
  if (result != 0) {
    if (errno == ENOENT) return true;  // gone meanwhile: nothing to keep
    fprintf(stderr, "SMSettingsManager: Unable to set aside the unreadable file %s: %s\n",
            original.c_str(), strerror(errno));
    return false;
  }
  const std::string aside = folder_path + "/" + made;
  fprintf(stderr, "SMSettingsManager: Unreadable settings file kept as %s\n", aside.c_str());
  mSetAsideFiles.push_back({original, aside});
  if (regular && left != nullptr) {
    *left = MakeStandIn(folder, file_name.c_str(), (damaged.st_mode & 0666) | S_IRUSR | S_IWUSR);
  }

  // The one just made stays, even when its date sorts before the others'
  // (a clock that was set back).
  std::vector<AsideName> others = AsideNamesIn(folder, prefix);
  others.erase(std::remove_if(others.begin(), others.end(),
                              [&made](const AsideName& other) { return other.name == made; }),
               others.end());
  const size_t kept_others = kKeptNewest - 1;
  for (size_t i = 1; i + kept_others < others.size(); ++i) {
    unlinkat(folder, others[i].name.c_str(), 0);
  }
  return true;
}

std::vector<SetAsideFile> SettingsManager::TakeSetAsideFiles() {
  std::vector<SetAsideFile> files;
  files.swap(mSetAsideFiles);
  return files;
}

}  // namespace SASM
