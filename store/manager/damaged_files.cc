// Setting damaged or unreadable settings files aside, so that a file the
// panel cannot read is never written over and lost.
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/link_safety.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"

namespace SASM {

namespace {

// How many set-aside files each folder keeps, the newest.
constexpr size_t kKeptAside = 3;

// The names in `folder` that begin with `prefix`, sorted as text. The
// stamp in them makes that oldest first from one second to the next; within
// one second the counter after the stamp sorts as text too ("-10" before
// "-2"), so among more than ten set aside in the same second the order is
// not the order they were made in.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> listed;
  ListFolder(folder.c_str(), &listed);
  std::vector<std::string> names;
  for (std::string& name : listed) {
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool SettingsManager::SetAsideDamagedFile(const SimpleString& path) {
  const std::string original = path.mString;
  const size_t slash = original.rfind('/');
  const std::string folder = original.substr(0, slash);
  const std::string file_name = original.substr(slash + 1);

  char stamp[32];
  const time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = original + layout::kAsideMark + stamp;
  std::string aside = base;
  int result = -1;
  for (int attempt = 1; attempt <= 20; ++attempt) {
    // Never over an earlier one set aside in the same second.
    result = RenameWithoutReplacing(original.c_str(), aside.c_str());
    if (result == 0 || errno != EEXIST) break;
    aside = base + "-" + std::to_string(attempt);
  }
  if (result != 0) {
    if (errno == ENOENT) return true;  // gone meanwhile: nothing to keep
    fprintf(stderr, "SMSettingsManager: Unable to set aside the unreadable file %s: %s\n",
            original.c_str(), strerror(errno));
    return false;
  }
  fprintf(stderr, "SMSettingsManager: Unreadable settings file kept as %s\n", aside.c_str());

  // The one just made stays, even when its date sorts before the others'
  // (a clock that was set back).
  const std::string made = aside.substr(slash + 1);
  std::vector<std::string> others = NamesStartingWith(folder, file_name + layout::kAsideMark);
  others.erase(std::remove(others.begin(), others.end(), made), others.end());
  for (size_t i = 0; i + kKeptAside < others.size() + 1; ++i) {
    unlink((folder + "/" + others[i]).c_str());
  }
  return true;
}

}  // namespace SASM
