// FileManager: everything the settings store needs from the file system
// besides reading and writing settings files themselves.
//
// Paths are SimpleStrings holding absolute paths as bytes, built by joining
// components with GetPathSeparator().
#ifndef ZINTAR_PLATFORM_FILE_MANAGER_H_
#define ZINTAR_PLATFORM_FILE_MANAGER_H_

#include <cstdint>

#include "store/core/pointer_vector.h"
#include "store/core/simple_string.h"

namespace SASM {

class FileManager {
 public:
  virtual ~FileManager() {}

  // Removes a file, or a directory with everything below it. True when
  // nothing is left to remove; a missing path counts as removed. A symbolic
  // link is removed as a link: nothing outside the named tree is touched.
  virtual bool RemoveFileAtPath(const SimpleString& path) = 0;
  // Bytes of a file, or of a whole directory tree including the
  // directories' own sizes; 0 when the path's status cannot be read. A
  // symbolic link counts its own size only.
  virtual uint64_t SizeOfFileAtPath(const SimpleString& path) const = 0;
  // Creates every missing directory of base + separator + relative, the
  // last component included. True when the whole path exists afterwards.
  virtual bool CreateDirectoryAtPath(const SimpleString& base_path,
                                     const SimpleString& relative_path) = 0;
  // The returned strings live until the process ends.
  virtual const SimpleString& GetPathSeparator() const = 0;
  virtual const SimpleString& GetAssetCacheDirectory() const = 0;
  virtual const SimpleString& GetUserSettingsBaseDirectory() const = 0;
  // The entry names of a directory, "." and ".." left out, in natural
  // order; an empty list (never null) when it cannot be opened. The caller
  // deletes the list.
  virtual SortableStringVector* CreateNewListOfDirectoryContents(
      const SimpleString& directory_path) const = 0;
};

}  // namespace SASM

#endif  // ZINTAR_PLATFORM_FILE_MANAGER_H_
