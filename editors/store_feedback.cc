#include "editors/store_feedback.h"

#include "app/localize.h"
#include "app/refresh.h"
#include "store/manager/settings_manager.h"

namespace {

constexpr int32_t kDeleteFailedTitle = 11500;
constexpr int32_t kDeleteFailedMessage = 11501;
constexpr int32_t kSaveFailedTitle = 96000;
constexpr int32_t kSaveFailedMessage = 96001;

void ShowFailure(_GnomeVZCapplet* context, int32_t title, int32_t message, const char* fallback) {
  // The message is taken as a format; the table's texts hold no "%".
  show_error_dialog(GTK_WINDOW(context->main_dialog), localized_text(context, title, fallback),
                    localized_text(context, message, fallback), nullptr);
}

}  // namespace

void finish_store_change(_GnomeVZCapplet* context, bool data_left_behind) {
  if (data_left_behind) {
    ShowFailure(context, kDeleteFailedTitle, kDeleteFailedMessage, "Unable to delete");
  }
  // The store has already put the settings that failed back as they are
  // on disk; the refresh below shows them.
  if (context->settings_manager->TakeWriteFailure()) {
    ShowFailure(context, kSaveFailedTitle, kSaveFailedMessage, "Unable to save");
  }
  refresh_page(context, -1);
}
