// Files and folders the panel makes inside the store.
#ifndef ZINTAR_PLATFORM_NEW_FILES_H_
#define ZINTAR_PLATFORM_NEW_FILES_H_

#include <string>

#include "platform/link_safety.h"

namespace SASM {

// Gives the open file or folder `fd`, just made inside the open folder
// `folder`, the owner and group of that folder, when they differ from the
// process's. Only root can (a panel run as root on a user's store, its
// HOME kept by sudo): a new file or folder that root kept would lock the
// user out of that site. For anyone else it is a no-op. False when the
// change was needed and failed.
bool GiveToFolderOwner(int fd, int folder);

// The deepest folder of `path` (itself or one above it) that exists now.
std::string DeepestExistingFolder(const char* path);

// Gives every folder below `existing` down to `path`, all just made, the
// owner and group of `existing`, as GiveToFolderOwner does; none is
// followed if it is a link.
void GiveNewFoldersToOwner(const char* existing, const char* path);

// Makes the folder `name` in the open `parent` with mode 0700 (less the
// creation mask), owned as `parent` is (see GiveToFolderOwner); says so
// on standard error when it cannot ("CreateDirectoryAtPath"). A
// MakeFolder for OpenFolderBelow.
bool MakeOwnedFolder(int parent, const char* name);

// Opens the regular file `name` in the folder `relative` below `base`
// (reached as OpenFolderBelow reaches it, `*walk` telling of a link met)
// for reading and writing, making it empty with mode 0600 when missing
// (owned as the folder is), never through a link. Invalid, errno set,
// when it cannot.
Descriptor OpenOrMakeFileIn(const char* base, const char* relative, const char* name,
                            FolderWalk* walk = nullptr);

}  // namespace SASM

#endif  // ZINTAR_PLATFORM_NEW_FILES_H_
