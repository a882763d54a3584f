/*
 * Runs each batch of a half-made global choice with its progress in the main window, then passes
 * the storage outcome on once for feedback.
 */
#include "editors/interrupted_change.h"

#include "app/batch_run.h"
#include "editors/store_feedback.h"
#include "settings/global_change.h"

bool finish_interrupted_change(_GnomeVZCapplet* context) {
  bool storage_left = false;
  // Kept outside the callback, so that of several batches just the first shows the window.
  bool shown = false;
  const bool finished = FinishInterruptedGlobalChange(
      [context, &shown](SASM::SettingsBatch* batch, bool deleting) {
        // The window shows the progress; its lists are still empty.
        if (!shown && context->main_dialog != nullptr) gtk_widget_show(context->main_dialog);
        shown = true;
        run_batch(context, nullptr, batch, deleting ? BatchWords::kDeleting : BatchWords::kSaving);
      },
      &storage_left);
  if (finished) finish_store_change(context, storage_left);
  return finished;
}
