#include "editors/store_feedback.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/localize.h"
#include "app/message_window.h"
#include "app/refresh.h"
#include "store/manager/settings_manager.h"

namespace {

constexpr int32_t kDeleteFailedTitle = 11500;
constexpr int32_t kSaveFailedTitle = 96000;
constexpr int32_t kSiteGoneTitle = 96100;

constexpr int32_t kSiteNotDeleted = 96200;
constexpr int32_t kFolderNotEmptied = 96201;
constexpr int32_t kFolderRefused = 96202;
constexpr int32_t kSettingsFolderNotWritten = 96203;
constexpr int32_t kChangeNotSaved = 96204;
constexpr int32_t kStoredSettingsShown = 96205;
constexpr int32_t kSettingsFolderNotWrittenShown = 96206;
constexpr int32_t kAllNotDeleted = 96207;
constexpr int32_t kAllNotDeletedDetail = 96208;
constexpr int32_t kSiteGone = 96211;
constexpr int32_t kSiteGoneDetail = 96212;
constexpr int32_t kStoreHeldByAnotherPanel = 98601;
constexpr int32_t kStoreHeldDetail = 98602;
constexpr int32_t kSettingsFileIsLink = 96250;
constexpr int32_t kFolderIsLink = 96251;

// `text` with each placeholder of `fills` replaced (see
// fill_placeholders).
std::string Filled(const char* text,
                   std::initializer_list<std::pair<const char*, std::string>> fills) {
  return fill_placeholders(text, fills);
}

// A path or a name as the user can read it, whatever its bytes.
std::string Readable(const std::string& text, bool file_name) {
  gchar* readable =
      file_name ? g_filename_display_name(text.c_str()) : g_utf8_make_valid(text.c_str(), -1);
  std::string result = readable;
  g_free(readable);
  return result;
}

// The system's own words for `error`, in the user's language where the
// system has them.
std::string Reason(int error) { return g_strerror(error); }

struct Message {
  GtkMessageType kind;
  int32_t title;
  const char* title_fallback;
  std::string text;
  std::string detail;
};

void Show(_GnomeVZCapplet* context, const Message& message) {
  show_message_window(GTK_WINDOW(context->main_dialog),
                      {message.kind, localized_text(context, message.title, message.title_fallback),
                       message.text.c_str(), message.detail.c_str(), false});
}

const char* Text(_GnomeVZCapplet* context, int32_t id, const char* fallback) {
  return localized_text(context, id, fallback);
}

// The secondary text for a link `failure` refused: the folder, or the
// settings file, that is one.
std::string LinkRefused(_GnomeVZCapplet* context, const SASM::StoreFailure& failure) {
  if (failure.link_is_file) {
    return Filled(Text(context, kSettingsFileIsLink,
                       "The settings file “{file}” is a link, so nothing was written to it."),
                  {{"{file}", Readable(failure.link, true)}});
  }
  return Filled(Text(context, kFolderIsLink,
                     "The folder “{folder}” is a link, so nothing was written or deleted "
                     "through it."),
                {{"{folder}", Readable(failure.link, true)}});
}

// `failure`: the first removal failure recorded, if any.
Message AllNotDeleted(_GnomeVZCapplet* context, const SASM::StoreFailure& failure) {
  return {GTK_MESSAGE_ERROR, kDeleteFailedTitle, "Unable to Delete Files",
          Text(context, kAllNotDeleted, "Zintar Player was unable to delete all local storage."),
          !failure.link.empty()
              ? LinkRefused(context, failure)
              : Text(context, kAllNotDeletedDetail,
                     "The files may be locked by another program. Close all browsers or restart "
                     "your computer, then try again.")};
}

// The secondary text for a write of the settings folder `failure` met.
std::string NotWritten(_GnomeVZCapplet* context, const SASM::StoreFailure& failure, int32_t id,
                       const char* fallback) {
  return Filled(Text(context, id, fallback), {{"{folder}", Readable(failure.folder, true)},
                                              {"{reason}", Reason(failure.error)}});
}

Message SiteNotDeleted(_GnomeVZCapplet* context, const SASM::StoreFailure& failure) {
  std::string detail;
  if (!failure.link.empty()) {
    detail = LinkRefused(context, failure);
  } else if (failure.write) {
    // Its files went, but it could not be taken off the list.
    detail = NotWritten(context, failure, kSettingsFolderNotWritten,
                        "The settings folder “{folder}” could not be written to: {reason}.");
  } else if (failure.error == 0) {
    detail = Filled(Text(context, kFolderRefused,
                         "The folder “{folder}” was not emptied because it is a link or was "
                         "moved while being emptied."),
                    {{"{folder}", Readable(failure.folder, true)}});
  } else {
    detail = NotWritten(context, failure, kFolderNotEmptied,
                        "The folder “{folder}” could not be emptied: {reason}.");
  }
  return {GTK_MESSAGE_ERROR, kDeleteFailedTitle, "Unable to Delete Files",
          Filled(Text(context, kSiteNotDeleted, "Unable to delete the data of {site}."),
                 {{"{site}", Readable(failure.site, false)}}),
          detail};
}

Message NotSaved(_GnomeVZCapplet* context, const SASM::StoreFailure& failure) {
  return {
      GTK_MESSAGE_ERROR, kSaveFailedTitle, "Unable to Save Settings",
      Text(context, kChangeNotSaved, "Zintar Player was unable to save your change."),
      !failure.link.empty() ? LinkRefused(context, failure)
      : failure.error != 0
          ? NotWritten(context, failure, kSettingsFolderNotWrittenShown,
                       "The settings folder “{folder}” could not be written to: {reason}. The "
                       "settings shown are those stored on disk.")
          : Text(context, kStoredSettingsShown, "The settings shown are those stored on disk.")};
}

void Finish(_GnomeVZCapplet* context, bool data_left_behind, bool one_site) {
  SASM::SettingsManager* manager = context->settings_manager;
  // The store has already put the settings that failed back as they are
  // on disk; the refresh below shows them. The records are taken in any
  // case, so that none comes up after the next change.
  SASM::StoreFailure write_failure;
  SASM::StoreFailure removal_failure;
  const bool write_failed = manager->TakeWriteFailure(&write_failure);
  const bool removal_failed = manager->TakeRemovalFailure(&removal_failure);
  const bool site_gone = manager->TakeSiteGone();
  const bool lock_refused = manager->TakeLockRefused();
  // One message for one action. A change given up because another panel
  // held the store is told as such, whatever failed with it. A removal
  // that did not finish may have failed on its own write (the registry
  // after a site's files went): the failed-delete message covers that too,
  // since what the user asked to be gone is still listed.
  if (lock_refused) {
    // The writes given up are recorded as failed too; what they met was
    // the other panel.
    Show(context,
         {GTK_MESSAGE_WARNING, kSaveFailedTitle, "Unable to Save Settings",
          Text(context, kStoreHeldByAnotherPanel,
               "Another Zintar Player Preferences window is changing the settings, so your "
               "change was not made."),
          Text(context, kStoreHeldDetail,
               "Wait until the other window has finished, then make your change again.")});
  } else if (data_left_behind) {
    Show(context, one_site && removal_failed && !removal_failure.site.empty()
                      ? SiteNotDeleted(context, removal_failure)
                      : AllNotDeleted(context, removal_failure));
  } else if (write_failed) {
    Show(context, NotSaved(context, write_failure));
  } else if (site_gone) {
    // Nothing failed: the site is no more, and the refresh below shows the
    // sites as they are now.
    Show(context,
         {GTK_MESSAGE_WARNING, kSiteGoneTitle, "Site Removed",
          Text(context, kSiteGone,
               "Another program removed this site while your change was being saved, so "
               "the change was not made."),
          Text(context, kSiteGoneDetail, "The list shows the sites as they are now stored.")});
  }
  refresh_page(context, -1);
  // The change has been shown: no handler holds a pointer into the store's
  // replaced maps any more.
  manager->ReleaseRetiredSettings();
}

}  // namespace

void finish_store_change(_GnomeVZCapplet* context, bool data_left_behind) {
  Finish(context, data_left_behind, false);
}

void finish_site_change(_GnomeVZCapplet* context, bool data_left_behind) {
  Finish(context, data_left_behind, true);
}
