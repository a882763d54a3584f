// The merges of the master file's two lists the panel edits, the registry
// ("domains") and the trusted locations ("trustedPaths"), with what another
// writer (the player, a second panel) put on disk meanwhile.
//
// The panel records each of its edits (an add, a rename, a removal) as it
// makes it; when it writes the file, the edits are made again, in order, on
// the list as the file holds it at that moment. So every entry another
// writer added stays, every entry it removed stays gone, and each of the
// panel's own edits lands on top. Edits are kept, not derived from the
// difference between what was read and what memory holds: a name that left
// memory and came back (dropped at load, then added by the user) is then
// still the user's addition.
//
// Pure functions of lists, so that every interleaving can be tried without
// a disk.
#ifndef ZINTAR_STORE_MANAGER_REGISTRY_MERGE_H_
#define ZINTAR_STORE_MANAGER_REGISTRY_MERGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "store/core/pointer_vector.h"
#include "store/core/setting_data_item.h"

namespace SASM {

// One edit of a list of named entries, as the panel made it on its own
// list. `occurrence` counts the entries of the same name before the one
// meant (0: the first of that name), which tells apart the copies of an
// entry listed twice.
struct ListEdit {
  // kDropped: the registry's site left the panel's list without the user
  // asking (it had no settings file at load). It stays in the file's list,
  // where another writer may just have put it, but an add after it is a
  // new registration, at the end.
  // kRestore: a removed site put back by an undo, after the entry `name`
  // (first when empty; last when no entry of that name is listed), unless
  // it is listed already.
  enum class Kind { kAdd, kRename, kRemove, kDropped, kRestore };
  Kind kind = Kind::kAdd;
  // kRename, kRemove: the entry edited, by name and occurrence.
  std::string name;
  uint32_t occurrence = 0;
  // kAdd, kRename: the entry put in, copied whole, and how many entries of
  // its name the panel's list held just before.
  SettingDataItem entry;
  uint32_t entry_occurrence = 0;
};
using ListEdits = std::vector<ListEdit>;

// The edits that make `list` what the panel wants, recorded against the
// list as it is before each edit. `index` is below `list.mCount`.
ListEdit AddEntryEdit(const SDIVector& list, const SettingDataItem& entry);
ListEdit RenameEntryEdit(const SDIVector& list, uint32_t index, const SettingDataItem& entry);
ListEdit RemoveEntryEdit(const SDIVector& list, uint32_t index);

// How a list holds repeated names.
enum class Repeats {
  // The registry: a site is listed once. An add of a listed site leaves
  // its first entry, where it is, and drops the others; a removal removes
  // every entry of the site.
  kListedOnce,
  // The trusted locations: a path may be listed twice on purpose. An add
  // appends, unless the list holds more entries of the name than the
  // panel's did (the other writer added the same meanwhile); a removal or
  // rename takes the entry of the same occurrence, or the last of its name
  // when the other writer removed some; a rename of an entry no longer
  // listed adds the new entry instead, at the end.
  kAsAdded,
};

// Fills `merged` (empty beforehand) with `theirs`, the list on disk now,
// with `edits` made on it in order. Entries are copied whole (name, type
// and value).
void ApplyListEdits(const SDIVector& theirs, const ListEdits& edits, Repeats repeats,
                    SDIVector* merged);

// The site names of a registry, in its order.
std::vector<std::string> NamesOf(const SDIVector& registry);

// The registry edits: a site added (listed once, at the end when new), a
// site removed (every entry of it) and a site dropped at load.
ListEdit AddSiteEdit(const SettingDataItem& entry);
ListEdit RemoveSiteEdit(const std::string& name);
ListEdit DroppedSiteEdit(const std::string& name);
ListEdit RestoreSiteEdit(const SettingDataItem& entry, const std::string& after);

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_REGISTRY_MERGE_H_
