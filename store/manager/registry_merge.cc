#include "store/manager/registry_merge.h"

#include <unordered_set>

#include "store/core/setting_data_item.h"

namespace SASM {

namespace {

using NameSet = std::unordered_set<std::string>;

bool Holds(const NameSet& names, const std::string& name) { return names.count(name) != 0; }

}  // namespace

std::vector<std::string> NamesOf(const SDIVector& registry) {
  std::vector<std::string> names;
  names.reserve(registry.mCount);
  for (uint32_t i = 0; i < registry.mCount; ++i) names.push_back(registry.itemAt(i)->mName.mString);
  return names;
}

void MergeRegistry(const std::vector<std::string>& synced, const SDIVector& ours,
                   const SDIVector& theirs, SDIVector* merged) {
  const std::vector<std::string> our_names = NamesOf(ours);
  const NameSet ours_set(our_names.begin(), our_names.end());
  const NameSet synced_set(synced.begin(), synced.end());
  NameSet kept;
  for (uint32_t i = 0; i < theirs.mCount; ++i) {
    const SettingDataItem* site = theirs.itemAt(i);
    const std::string name = site->mName.mString;
    // Removed by the panel since the last write.
    if (Holds(synced_set, name) && !Holds(ours_set, name)) continue;
    merged->addElement(site);
    kept.insert(name);
  }
  for (uint32_t i = 0; i < ours.mCount; ++i) {
    const SettingDataItem* site = ours.itemAt(i);
    const std::string& name = our_names[i];
    // Added by the panel since the last write, and not there yet.
    if (!Holds(kept, name) && !Holds(synced_set, name)) {
      merged->addElement(site);
      kept.insert(name);
    }
  }
}

}  // namespace SASM
