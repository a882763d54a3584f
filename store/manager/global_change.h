// A change of a global setting that is carried over to every registered
// site, as the panel records it while it is being made: a run killed in
// the middle leaves the record behind, and the next start finishes the
// change, so that the master and every site agree again.
#ifndef ZINTAR_STORE_MANAGER_GLOBAL_CHANGE_H_
#define ZINTAR_STORE_MANAGER_GLOBAL_CHANGE_H_

#include <string>
#include <utility>
#include <vector>

#include "store/core/setting_data_item.h"

namespace SASM {

struct GlobalChange {
  // Stored in the master settings under its own name.
  SettingDataItem global;
  // Stored by every site, each under its own name.
  std::vector<SettingDataItem> site_items;
  // The sites whose change was saved lose their local storage afterwards
  // (the global storage choice Block).
  bool remove_storage = false;
  // The undo of a global change instead: `global` written back when
  // `has_global` (the master may have had no value), and each site named
  // here its own items back, the other sites left alone; `site_items` is
  // not used then.
  bool undo = false;
  bool has_global = true;
  std::vector<std::pair<std::string, std::vector<SettingDataItem>>> site_changes = {};
};

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_GLOBAL_CHANGE_H_
