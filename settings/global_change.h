// A global choice carried over to every registered site (the storage
// policy, the camera and microphone policy), made so that a run killed in
// its middle is finished at the next start: the change is recorded before
// its first write and the record removed after its last (see
// store/manager/global_change.h).
#ifndef ZINTAR_SETTINGS_GLOBAL_CHANGE_H_
#define ZINTAR_SETTINGS_GLOBAL_CHANGE_H_

#include <functional>

#include "store/manager/global_change.h"
#include "store/manager/settings_batch.h"

// How the batches of the sites run: to their end at once, or as the caller
// likes (a panel with its main loop going on). `deleting` tells the batch
// that removes the sites' local storage from the one that writes their
// settings.
using SiteBatchRunner = std::function<void(SASM::SettingsBatch* batch, bool deleting)>;

// Makes `change` in the one settings manager: recorded, then the master's
// item, every registered site's items as one batch, and for
// remove_storage the local storage of the sites whose change was saved;
// then the record goes. A failed save is the store's record
// (TakeWriteFailure); the result is false only when local storage that
// should have gone stayed. An undo (`change.undo`) writes the master's
// item back, if any, and each site named its own items, as one batch,
// recorded the same way.
bool CommitGlobalChange(const SASM::GlobalChange& change, const SiteBatchRunner& run);

// At start: finishes, as CommitGlobalChange makes it, the change a killed
// run recorded. True when there was one; `*storage_left` then tells
// whether local storage that should have gone stayed.
bool FinishInterruptedGlobalChange(const SiteBatchRunner& run, bool* storage_left);

#endif  // ZINTAR_SETTINGS_GLOBAL_CHANGE_H_
