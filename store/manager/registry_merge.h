// The registry merge: what the master file's "domains" list becomes when
// the panel writes it after another writer (the player, a second panel)
// changed it on disk. A pure function of three lists, so that every
// interleaving can be tried without a disk.
#ifndef ZINTAR_STORE_MANAGER_REGISTRY_MERGE_H_
#define ZINTAR_STORE_MANAGER_REGISTRY_MERGE_H_

#include <string>
#include <vector>

#include "store/core/pointer_vector.h"

namespace SASM {

// The site names of a registry, in its order.
std::vector<std::string> NamesOf(const SDIVector& registry);

// Fills `merged` (empty beforehand) from:
//   `synced`  the names as last read from or written to the file,
//   `ours`    the registry in memory, with the panel's additions and
//             removals since then,
//   `theirs`  the registry on disk now.
// Every entry of `theirs` stays, in its order, except a site the panel
// removed since the sync (in `synced`, not in `ours`); then each entry of
// `ours` that the panel added since the sync (not in `synced`) and that is
// not there yet follows, in its order. So the player's registrations made
// meanwhile are kept and the panel's own changes applied on top. Entries
// are copied whole (name, type and value).
void MergeRegistry(const std::vector<std::string>& synced, const SDIVector& ours,
                   const SDIVector& theirs, SDIVector* merged);

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_REGISTRY_MERGE_H_
