// A change of a global setting that is carried over to every registered
// site, as the panel records it while it is being made: a run killed in
// the middle leaves the record behind, and the next start finishes the
// change, so that the master and every site agree again.
#ifndef ZINTAR_STORE_MANAGER_GLOBAL_CHANGE_H_
#define ZINTAR_STORE_MANAGER_GLOBAL_CHANGE_H_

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
};

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_GLOBAL_CHANGE_H_
