// Running a change of many sites (a store batch) with the window alive.
//
// The batch's files are written by worker threads; this runs its steps on
// the main thread in short slices with the main loop going on in between,
// so the panel redraws and stays movable. Meanwhile every window of the
// panel shows the busy pointer, the controls that change the store are
// insensitive, and keys typed are dropped, so that none acts on the store
// afterwards. Work that lasts longer than half a second shows a progress
// bar ("Saving 3,200 of 10,000 sites…") in the window that started it.
// Close stays usable: pressed meanwhile, every window goes at once and the
// panel ends once the batch has ended, never in the middle of it.
#ifndef ZINTAR_APP_BATCH_RUN_H_
#define ZINTAR_APP_BATCH_RUN_H_

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/context.h"

namespace SASM {
class SettingsBatch;
}  // namespace SASM

// How long a change waits for another panel to let go of the store.
constexpr double kStoreWaitSeconds = 30.0;

// What the progress bar says the batch does to the sites.
enum class BatchWords { kSaving, kDeleting };

// Runs `batch` to its end as said above; `window` (a dialog of the panel,
// or null for the main window) is the one that started it.
void run_batch(_GnomeVZCapplet* context, GtkWidget* window, SASM::SettingsBatch* batch,
               BatchWords words);

// Runs `work` on a thread of its own with the panel kept as run_batch
// keeps it (busy, keys dropped, Close put off), without a progress bar;
// `work` must touch neither the toolkit nor the settings manager (the
// renames of an undo). Returns once it ended.
void run_off_main_thread(_GnomeVZCapplet* context, const std::function<void()>& work);

// The progress bar's text for `done` of `total` sites, in the user's
// language.
std::string batch_progress_text(_GnomeVZCapplet* context, BatchWords words, uint64_t done,
                                uint64_t total);

// Makes every change that waits for the store while another panel holds
// it wait as a batch runs: the window alive and busy in the meantime, for
// at most `limit_seconds`, after which the change is given up (the store
// records it; see SettingsManager::TakeLockRefused).
void wait_for_store_with_window_alive(_GnomeVZCapplet* context,
                                      double limit_seconds = kStoreWaitSeconds);

// For the main window's Close: true when a batch is running, and then the
// close is put off until it has ended.
bool defer_close_while_batch_runs(_GnomeVZCapplet* context);

#endif  // ZINTAR_APP_BATCH_RUN_H_
