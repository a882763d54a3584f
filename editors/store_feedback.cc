#include "editors/store_feedback.h"

#include "app/localize.h"
#include "app/message_window.h"
#include "app/refresh.h"
#include "store/manager/settings_manager.h"

namespace {

constexpr int32_t kDeleteFailedTitle = 11500;
constexpr int32_t kDeleteFailedMessage = 11501;
constexpr int32_t kSaveFailedTitle = 96000;
constexpr int32_t kSaveFailedMessage = 96001;
constexpr int32_t kSiteGoneTitle = 96100;
constexpr int32_t kSiteGoneMessage = 96101;

void ShowFailure(_GnomeVZCapplet* context, int32_t title, const char* title_fallback,
                 int32_t message, const char* message_fallback,
                 GtkMessageType kind = GTK_MESSAGE_ERROR) {
  show_message_window(GTK_WINDOW(context->main_dialog),
                      {kind, localized_text(context, title, title_fallback),
                       localized_text(context, message, message_fallback), nullptr, false});
}

}  // namespace

void finish_store_change(_GnomeVZCapplet* context, bool data_left_behind) {
  // The store has already put the settings that failed back as they are
  // on disk; the refresh below shows them. The record is taken in any
  // case, so that it does not come up after the next change.
  const bool write_failed = context->settings_manager->TakeWriteFailure();
  const bool site_gone = context->settings_manager->TakeSiteGone();
  // One message for one action. A removal that did not finish may have
  // failed on its own write (the registry after a site's files went): the
  // failed-delete message covers that too, since what the user asked to be
  // gone is still listed.
  if (data_left_behind) {
    ShowFailure(context, kDeleteFailedTitle, "Unable to Delete Files", kDeleteFailedMessage,
                "Unable to delete all local storage.");
  } else if (write_failed) {
    ShowFailure(context, kSaveFailedTitle, "Unable to Save Settings", kSaveFailedMessage,
                "Unable to save your change.");
  } else if (site_gone) {
    // Nothing failed: the site is no more, and the refresh below shows the
    // sites as they are now.
    ShowFailure(context, kSiteGoneTitle, "Site Removed", kSiteGoneMessage,
                "The site was removed by another program.", GTK_MESSAGE_WARNING);
  }
  refresh_page(context, -1);
  // The change has been shown: no handler holds a pointer into the store's
  // replaced maps any more.
  context->settings_manager->ReleaseRetiredSettings();
}
