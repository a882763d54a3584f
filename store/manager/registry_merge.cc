#include "store/manager/registry_merge.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace SASM {

namespace {

// The list being merged: pointers to the entries of `theirs` and of the
// edits, which both outlive it; copied once into the result.
using Entries = std::vector<const SettingDataItem*>;

bool Named(const SettingDataItem* entry, const std::string& name) {
  return name == entry->mName.mString;
}

uint32_t CountNamed(const Entries& entries, const std::string& name) {
  return static_cast<uint32_t>(std::count_if(
      entries.begin(), entries.end(), [&](const SettingDataItem* e) { return Named(e, name); }));
}

// The entry of `name` with `occurrence` entries of that name before it, or
// else the last of that name; end() when there is none.
Entries::iterator Find(Entries* entries, const std::string& name, uint32_t occurrence) {
  auto last = entries->end();
  for (auto it = entries->begin(); it != entries->end(); ++it) {
    if (!Named(*it, name)) continue;
    if (occurrence-- == 0) return it;
    last = it;
  }
  return last;
}

void RemoveNamed(Entries* entries, const std::string& name, Entries::iterator keep) {
  const SettingDataItem* kept = keep != entries->end() ? *keep : nullptr;
  entries->erase(
      std::remove_if(entries->begin(), entries->end(),
                     [&](const SettingDataItem* e) { return e != kept && Named(e, name); }),
      entries->end());
}

// A site listed once: its first entry stays where it is, or the entry is
// appended.
void AddOnce(const SettingDataItem* entry, Entries* entries) {
  const std::string name = entry->mName.mString;
  auto first = Find(entries, name, 0);
  if (first == entries->end()) {
    entries->push_back(entry);
  } else {
    RemoveNamed(entries, name, first);
  }
}

void ApplyListedOnce(const ListEdit& edit, Entries* entries, std::set<std::string>* dropped) {
  switch (edit.kind) {
    case ListEdit::Kind::kAdd:
      // Added again after the drop: appended anew, not kept in the place
      // the file's entry still has.
      if (dropped->erase(edit.entry.mName.mString) != 0) {
        RemoveNamed(entries, edit.entry.mName.mString, entries->end());
      }
      AddOnce(&edit.entry, entries);
      break;
    case ListEdit::Kind::kDropped:
      dropped->insert(edit.name);
      break;
    case ListEdit::Kind::kRename:
      // Not made on the registry; taken as the old site's removal and the
      // new one's addition.
      RemoveNamed(entries, edit.name, entries->end());
      AddOnce(&edit.entry, entries);
      break;
    case ListEdit::Kind::kRemove:
      RemoveNamed(entries, edit.name, entries->end());
      break;
    case ListEdit::Kind::kRestore:
      break;  // in runs, by RestoreRun
  }
}

// A run of restores (the sites of one removal put back) in one pass: each
// follows its anchor, which may be a site restored before it in the run.
void RestoreRun(const ListEdit* first, const ListEdit* last, Entries* entries) {
  std::unordered_set<std::string_view> listed;
  for (const SettingDataItem* entry : *entries) listed.insert(entry->mName.mString);
  std::unordered_map<std::string_view, std::vector<const ListEdit*>> after;
  for (const ListEdit* edit = first; edit != last; ++edit) {
    if (listed.count(edit->entry.mName.mString) == 0) after[edit->name].push_back(edit);
  }
  if (after.empty()) return;
  Entries result;
  result.reserve(entries->size() + static_cast<size_t>(last - first));
  // Depth first, without recursion: an entry, then what follows it.
  std::vector<const SettingDataItem*> pending;
  auto emit = [&](const SettingDataItem* start) {
    pending.push_back(start);
    while (!pending.empty()) {
      const SettingDataItem* entry = pending.back();
      pending.pop_back();
      if (entry != nullptr) result.push_back(entry);
      auto found = after.find(entry != nullptr ? std::string_view(entry->mName.mString) : "");
      if (found == after.end()) continue;
      const std::vector<const ListEdit*> followers = std::move(found->second);
      after.erase(found);
      for (auto it = followers.rbegin(); it != followers.rend(); ++it) {
        if (listed.insert((*it)->entry.mName.mString).second) pending.push_back(&(*it)->entry);
      }
    }
  };
  emit(nullptr);
  for (const SettingDataItem* entry : *entries) emit(entry);
  // Anchors no longer listed: at the end, in the run's order.
  for (const ListEdit* edit = first; edit != last; ++edit) {
    if (after.count(edit->name) == 0) continue;
    for (const ListEdit* follower : after[edit->name]) {
      if (listed.insert(follower->entry.mName.mString).second) emit(&follower->entry);
    }
    after.erase(edit->name);
  }
  *entries = std::move(result);
}

void ApplyAsAdded(const ListEdit& edit, Entries* entries) {
  const std::string added = edit.entry.mName.mString;
  auto add = [&] {
    // More of the name than the panel saw: the other writer added it too.
    if (CountNamed(*entries, added) <= edit.entry_occurrence) entries->push_back(&edit.entry);
  };
  switch (edit.kind) {
    case ListEdit::Kind::kAdd:
      add();
      break;
    case ListEdit::Kind::kRename: {
      auto at = Find(entries, edit.name, edit.occurrence);
      if (at != entries->end()) {
        *at = &edit.entry;
      } else {
        add();
      }
      break;
    }
    case ListEdit::Kind::kRemove: {
      auto at = Find(entries, edit.name, edit.occurrence);
      if (at != entries->end()) entries->erase(at);
      break;
    }
    case ListEdit::Kind::kDropped:
    case ListEdit::Kind::kRestore:
      break;
  }
}

uint32_t OccurrenceAt(const SDIVector& list, uint32_t index) {
  uint32_t occurrence = 0;
  const char* name = list.itemAt(index)->mName.mString;
  for (uint32_t i = 0; i < index; ++i) {
    if (strcmp(list.itemAt(i)->mName.mString, name) == 0) ++occurrence;
  }
  return occurrence;
}

uint32_t CountIn(const SDIVector& list, const char* name) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < list.mCount; ++i) {
    if (strcmp(list.itemAt(i)->mName.mString, name) == 0) ++count;
  }
  return count;
}

}  // namespace

ListEdit AddEntryEdit(const SDIVector& list, const SettingDataItem& entry) {
  ListEdit edit;
  edit.kind = ListEdit::Kind::kAdd;
  edit.entry = entry;
  edit.entry_occurrence = CountIn(list, entry.mName.mString);
  return edit;
}

ListEdit RenameEntryEdit(const SDIVector& list, uint32_t index, const SettingDataItem& entry) {
  ListEdit edit = AddEntryEdit(list, entry);
  edit.kind = ListEdit::Kind::kRename;
  edit.name = list.itemAt(index)->mName.mString;
  edit.occurrence = OccurrenceAt(list, index);
  // The entry renamed is no longer there to count once it is renamed.
  if (edit.name == entry.mName.mString) --edit.entry_occurrence;
  return edit;
}

ListEdit RemoveEntryEdit(const SDIVector& list, uint32_t index) {
  ListEdit edit;
  edit.kind = ListEdit::Kind::kRemove;
  edit.name = list.itemAt(index)->mName.mString;
  edit.occurrence = OccurrenceAt(list, index);
  return edit;
}

ListEdit AddSiteEdit(const SettingDataItem& entry) {
  ListEdit edit;
  edit.kind = ListEdit::Kind::kAdd;
  edit.entry = entry;
  return edit;
}

ListEdit RemoveSiteEdit(const std::string& name) {
  ListEdit edit;
  edit.kind = ListEdit::Kind::kRemove;
  edit.name = name;
  return edit;
}

ListEdit RestoreSiteEdit(const SettingDataItem& entry, const std::string& after) {
  ListEdit edit;
  edit.kind = ListEdit::Kind::kRestore;
  edit.entry = entry;
  edit.name = after;
  return edit;
}

ListEdit DroppedSiteEdit(const std::string& name) {
  ListEdit edit = RemoveSiteEdit(name);
  edit.kind = ListEdit::Kind::kDropped;
  return edit;
}

void ApplyListEdits(const SDIVector& theirs, const ListEdits& edits, Repeats repeats,
                    SDIVector* merged) {
  Entries entries;
  entries.reserve(theirs.mCount + edits.size());
  for (uint32_t i = 0; i < theirs.mCount; ++i) entries.push_back(theirs.itemAt(i));
  std::set<std::string> dropped;
  for (size_t i = 0; i < edits.size(); ++i) {
    if (repeats == Repeats::kAsAdded) {
      ApplyAsAdded(edits[i], &entries);
    } else if (edits[i].kind == ListEdit::Kind::kRestore) {
      size_t end = i;
      while (end < edits.size() && edits[end].kind == ListEdit::Kind::kRestore) ++end;
      RestoreRun(&edits[i], edits.data() + end, &entries);
      i = end - 1;
    } else if (edits[i].kind != ListEdit::Kind::kRemove) {
      ApplyListedOnce(edits[i], &entries, &dropped);
    } else {
      // A run of removals (many sites removed at once) in one pass over
      // the list: each takes every entry of its name, so their order
      // among themselves does not matter.
      std::unordered_set<std::string_view> removed;
      for (; i < edits.size() && edits[i].kind == ListEdit::Kind::kRemove; ++i) {
        removed.insert(edits[i].name);
      }
      --i;
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [&removed](const SettingDataItem* e) {
                                     return removed.count(e->mName.mString) != 0;
                                   }),
                    entries.end());
    }
  }
  for (const SettingDataItem* entry : entries) merged->addElement(entry);
}

std::vector<std::string> NamesOf(const SDIVector& registry) {
  std::vector<std::string> names;
  names.reserve(registry.mCount);
  for (uint32_t i = 0; i < registry.mCount; ++i) names.push_back(registry.itemAt(i)->mName.mString);
  return names;
}

}  // namespace SASM
