/*
 * Opens the folders that removals work in and turns what goes wrong into one line on stderr and an
 * entry in the caller's RemovalFailure. The three openers share one outcome: a valid folder,
 * `missing` set when there is nothing to remove, or neither when the open was refused or failed.
 * They differ in how far the path is trusted, from following a final link to refusing one. The
 * tree removal helpers add the parent's path to failures, which come back relative to it.
 */
#include "store/manager/store_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "store/manager/store_layout.h"

namespace SASM {

void NoteFailureIn(const SimpleString& parent_path, const RemovalFailure& below,
                   RemovalFailure* failure) {
  if (!below.failed) return;
  // An empty path means the parent folder itself failed. Otherwise "#a/x" below "/b/sys" is kept
  // as "/b/sys/#a/x".
  failure->Note(below.path.empty() ? std::string(parent_path.mString)
                                   : std::string(parent_path.mString) + "/" + below.path,
                below.error);
}

bool RemoveTreeIn(int parent, const SimpleString& parent_path, const char* name,
                  RemovalFailure* failure) {
  RemovalFailure below;
  if (RemoveTreeAt(parent, name, &below)) return true;
  NoteFailureIn(parent_path, below, failure);
  return false;
}

OpenedFolder OpenStoreFolder(int parent, const char* name, const SimpleString& path, FolderUse use,
                             const char* link_line, RemovalFailure* failure) {
  OpenedFolder opened;
  opened.folder = OpenFolderAt(parent, name, use);
  if (opened.folder.valid()) return opened;
  // Saved at once, since the calls below may overwrite errno.
  const int error = errno;
  struct stat status;
  // ENOTDIR can come from a link or from a plain file in the folder's place, so the entry itself
  // decides. A file falls through and counts as missing.
  if ((error == ELOOP || error == ENOTDIR) && EntryStatus(parent, name, &status) &&
      S_ISLNK(status.st_mode)) {
    fprintf(stderr, "%s: %s\n", link_line, path.mString);
    failure->NoteLink(path.mString);
    // `missing` stays false here, so a refused link is not taken for a folder that is absent.
    return opened;
  }
  opened.missing = error == ENOENT || error == ENOTDIR;
  if (!opened.missing) {
    errno = error;
    perror(use == FolderUse::kList ? "RemoveFilesRecursively: open dir"
                                   : "RemoveFilesRecursively: stat");
    failure->Note(path.mString, error);
  }
  return opened;
}

const char kStorageLinkLine[] =
    "SMSettingsManager: Local storage folder is a link, nothing removed through it";
const char kSiteLinkLine[] =
    "SMSettingsManager: Site settings folder is a link, nothing removed through it";
const char kStoreFolderLinkLine[] =
    "SMSettingsManager: Store folder is a link, nothing written or removed through it";

OpenedFolder OpenSystemFolder(const SimpleString& base, FolderUse use, RemovalFailure* failure,
                              bool quiet) {
  OpenedFolder opened;
  FolderWalk walk;
  opened.folder = OpenFolderBelow(base.mString, layout::kSystemDirectory, use, &walk);
  if (opened.folder.valid()) return opened;
  const int error = errno;
  if (!walk.link.empty()) {
    fprintf(stderr, "%s: %s\n", kStoreFolderLinkLine, walk.link.c_str());
    failure->NoteLink(walk.link);
    return opened;
  }
  opened.missing = error == ENOENT || error == ENOTDIR;
  if (!opened.missing && !quiet) {
    errno = error;
    perror(use == FolderUse::kList ? "RemoveFilesRecursively: open dir"
                                   : "RemoveFilesRecursively: stat");
    failure->Note(std::string(base.mString) + "/" + layout::kSystemDirectory, error);
  }
  // Set again after the reporting, because a quiet caller learns the reason from errno alone.
  errno = error;
  return opened;
}

OpenedFolder OpenTrustedFolder(const SimpleString& path, FolderUse use, RemovalFailure* failure) {
  OpenedFolder opened;
  opened.folder = OpenFolder(path.mString, LastLink::kFollow, use);
  if (opened.folder.valid()) return opened;
  const int error = errno;
  opened.missing = error == ENOENT || error == ENOTDIR;
  if (!opened.missing) {
    perror(use == FolderUse::kList ? "RemoveFilesRecursively: open dir"
                                   : "RemoveFilesRecursively: stat");
    failure->Note(path.mString, error);
  }
  return opened;
}

bool KeptByDeleteAll(const std::string& name) {
  // Matched as a prefix: "settings.sol.damaged-x" is kept, while "settings.sol.new-1-2" is not.
  const std::string aside = std::string(layout::kSettingsFileName) + layout::kAsideMark;
  return name == layout::kSettingsFileName || name == layout::kPanelLockFileName ||
         name.compare(0, aside.size(), aside) == 0;
}

}  // namespace SASM
