// LinuxFileManager: the FileManager over the POSIX file interfaces.
//
// The class has no state. The three strings it hands out are created on
// first use and kept until the process ends.
//
// Symbolic links are never followed when sizing or removing: a link counts
// only its own size and is removed as a link, so a link placed inside the
// store can neither make a removal delete files outside it nor make a size
// loop. Sizing reads each folder through a descriptor of its own, relative
// to its parent, down to a fixed depth, and walks what lies deeper by path
// with fts(3). Removal works relative to descriptors throughout (see
// RemoveTreeAt in link_safety.h), so that not even a folder swapped for a
// link during the walk leads it outside the tree. Either way the number of
// descriptors held stays bounded, so a deep tree is sized and removed whole.
#ifndef ZINTAR_PLATFORM_LINUX_FILE_MANAGER_H_
#define ZINTAR_PLATFORM_LINUX_FILE_MANAGER_H_

#include <cstdint>

#include "platform/file_manager.h"
#include "platform/link_safety.h"

namespace SASM {

class LinuxFileManager : public FileManager {
 public:
  bool RemoveFileAtPath(const SimpleString& path) override;
  uint64_t SizeOfFileAtPath(const SimpleString& path) const override;
  bool CreateDirectoryAtPath(const SimpleString& base_path,
                             const SimpleString& relative_path) override;
  const SimpleString& GetPathSeparator() const override;
  const SimpleString& GetAssetCacheDirectory() const override;
  // Empty only when no home directory can be determined; start-up checks
  // that first (see home_directory.h), so the store never sees it empty.
  const SimpleString& GetUserSettingsBaseDirectory() const override;
  SortableStringVector* CreateNewListOfDirectoryContents(
      const SimpleString& directory_path) const override;

  // Depth-first removal behind RemoveFileAtPath: the last component of
  // `path` is removed relative to its parent folder (a link there as a
  // link), by RemoveTreeAt. Removes everything that can be removed even
  // when an entry fails; false when anything is left, a folder that cannot
  // be read included. A path that is not there, or runs through a file,
  // counts as removed. The first failure is kept in `*failure` when given,
  // its path absolute (the folder that could not be emptied).
  bool RemoveFilesRecursively(const SimpleString& path, RemovalFailure* failure = nullptr);
};

// The order of directory listings: negative when `a` sorts first, 0 when
// the two compare equal, positive when `b` sorts first. Names that both
// begin with a digit compare by their leading numbers only; otherwise the
// first differing bytes decide, case-blind, with digits after every other
// byte. Names that compare equal ("007" and "7", "abc" and "ABD") come out
// of a listing in no particular order.
int NaturalOrderCompare(const char* a, const char* b);

}  // namespace SASM

#endif  // ZINTAR_PLATFORM_LINUX_FILE_MANAGER_H_
