// The folders of the store that removals work relative to: opened
// without following a link where the store does not trust the way, with
// the one-line reports removals give. Shared by the single removals and
// the batches.
#ifndef ZINTAR_STORE_MANAGER_STORE_FOLDERS_H_
#define ZINTAR_STORE_MANAGER_STORE_FOLDERS_H_

#include <string>

#include "platform/link_safety.h"
#include "store/core/simple_string.h"

namespace SASM {

// A folder of the store opened for a removal, or why it was not.
struct OpenedFolder {
  Descriptor folder;
  bool missing = false;  // not there, or a file in its place: nothing to remove
};

// RemoveTreeAt for the entry `name` of the open `parent`, the folder at
// `parent_path`; its first failure kept in `*failure` with an absolute
// path.
bool RemoveTreeIn(int parent, const SimpleString& parent_path, const char* name,
                  RemovalFailure* failure);

// `below`, a failure of RemoveTreeAt in the folder `parent_path`, kept in
// `*failure` with an absolute path.
void NoteFailureIn(const SimpleString& parent_path, const RemovalFailure& below,
                   RemovalFailure* failure);

// The folder `path`, the entry `name` of the open `parent`, opened for `use`
// without following a link there. A link is reported in one line with
// `link_line`; a failure other than a missing folder in the words of the
// tree removal ("open dir" when it was to be listed, "stat" otherwise).
// A failure is kept in `*failure`: a link as refused (error 0).
OpenedFolder OpenStoreFolder(int parent, const char* name, const SimpleString& path, FolderUse use,
                             const char* link_line, RemovalFailure* failure);

// Nothing is removed through a link at the top of local storage: what lies
// behind it is outside the store.
extern const char kStorageLinkLine[];
extern const char kSiteLinkLine[];
extern const char kStoreFolderLinkLine[];

// The system directory below the store's base `base`, opened for `use`
// without following a link below the base (see OpenFolderBelow). A link
// on the way is reported in one line and kept in `*failure` as refused,
// with its path; another failure as OpenTrustedFolder reports it, unless
// `quiet` (then only errno tells).
OpenedFolder OpenSystemFolder(const SimpleString& base, FolderUse use, RemovalFailure* failure,
                              bool quiet = false);

// A folder the store trusts the way to (its base, the system directory),
// opened only to work relative to it. Reported as the tree removal
// reports a path it cannot reach.
OpenedFolder OpenTrustedFolder(const SimpleString& path, FolderUse use, RemovalFailure* failure);

// Whether delete all keeps the system directory's entry `name`: the master
// file (written afresh afterwards), the master's set-aside copies (the
// user's only record of settings that were lost) and the panels' lock.
bool KeptByDeleteAll(const std::string& name);

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_STORE_FOLDERS_H_
