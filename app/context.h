// The application context shared by every signal handler, and the small
// widget and dialog helpers the handlers use.
//
// `main` allocates the context once, zero-filled, and hands it as user data
// to every handler; it lives until the process ends. Widgets are always
// looked up by id in the builder, never kept: they hold no state of ours.
#ifndef ZINTAR_APP_CONTEXT_H_
#define ZINTAR_APP_CONTEXT_H_

#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

class LocalizedStringManager;
class SettingBase;
struct SiteLoading;
namespace SASM {
class SettingsManager;
class SimpleString;
}  // namespace SASM

// One row number of the trusted locations list, collected while removing
// the selected rows.
struct RowIndexNode {
  uint32_t index;
  RowIndexNode* next;
};

struct _GnomeVZCapplet {
  GtkBuilder* builder;
  GtkWidget* main_dialog;
  LocalizedStringManager* string_manager;
  // True while refresh_page writes the store's state into the widgets: the
  // toggle handlers then return at once, so that a programmatic change is
  // not taken for the user's.
  bool refreshing;
  SettingBase* disallow_p2p_uplink;  // master "disallowP2PUplink"
  SettingBase* trusted_paths;        // master "trustedPaths"
  SASM::SettingsManager* settings_manager;
  RowIndexNode* selected_rows;
  // Which per-site list opened the add-site dialog (a SiteListKind).
  int new_site_target;
  // True while a change of many sites is being written (app/batch_run.h):
  // the main loop runs meanwhile, but nothing may change the store.
  bool batch_running;
  // Close was pressed while a batch ran: the window closes once it ends.
  bool close_requested;
  // Set by a change that changes no site's storage but those it names in
  // `storage_touched` (null: none), a change of limits or a removal of
  // sites: the next refresh of the storage list keeps the sizes it shows
  // for the other sites rather than walking every site's storage again.
  bool keep_storage_sizes;
  const std::vector<SASM::SimpleString>* storage_touched;
  // The sites being read after the window was shown (app/site_loading.h);
  // null once every site is read.
  SiteLoading* site_loading;
};

// True while a change of many sites is being written.
inline bool store_batch_running(const _GnomeVZCapplet* context) { return context->batch_running; }

// The per-site lists, each with its dialog: camera and microphone, local
// storage, peer-assisted networking.
enum SiteListKind {
  kCameraAndMicList = 0,
  kStorageList = 1,
  kPeerAssistedList = 2,
};

// The builder's object `id` as a widget; null when there is none.
GtkWidget* get_widget(GtkBuilder* builder, const char* id);

// Its "toggled" handlers run inside the call.
void set_toggle(_GnomeVZCapplet* context, const char* id, bool active);
void set_sensitive(_GnomeVZCapplet* context, const char* id, bool sensitive);

// Runs the dialog modally, hides it, and returns true exactly for the OK
// response (-5).
bool run_dialog(_GnomeVZCapplet* context, const char* id);

// Makes the button `button_id` the default and the focus of the dialog
// `dialog_id`, which keeps them when shown again. A confirmation of a
// destructive action opens this way on its Cancel button.
void set_default_and_focus(_GnomeVZCapplet* context, const char* dialog_id, const char* button_id);

// True while the tree view `tree_view_id` has a selected row.
bool has_selected_row(_GnomeVZCapplet* context, const char* tree_view_id);
// Makes the widget `widget_id` (a list's remove button) sensitive exactly
// while the tree view `tree_view_id` has a selected row: a row with the
// cursor but not selected (as focusing the list leaves it) does not count.
void follow_selection(_GnomeVZCapplet* context, const char* tree_view_id, const char* widget_id);
// From now on calls follow_selection at every change of the tree view's
// selection.
void keep_sensitive_while_selected(_GnomeVZCapplet* context, const char* tree_view_id,
                                   const char* widget_id);

// Shows the dialog, not modal, transient for `parent_id`; a non-zero
// `title_string_id` with a text sets the title.
void show_transient_dialog(_GnomeVZCapplet* context, const char* dialog_id, const char* parent_id,
                           int32_t title_string_id);

// A non-modal error message with one Close button, shown by
// show_message_window. `message_format`, the program's own text and never a
// translation, holds one "%s" for the error's message; the error, if any,
// is released.
void show_error_dialog(GtkWindow* parent, const char* title, const char* message_format,
                       GError* error);

// Points the link button at the web address of `string_id`.
void set_link_URL(_GnomeVZCapplet* context, const char* id, int32_t string_id);

extern "C" {
// The "response" handler of every dialog: the main dialog is destroyed and
// the program ends; a secondary dialog is only hidden, to be shown again.
G_MODULE_EXPORT void dialog_button_cb(GtkDialog* dialog, gint response_id,
                                      _GnomeVZCapplet* context);
// Makes a wrapped label wrap at the width of its first allocation.
G_MODULE_EXPORT void wrapped_label_size_allocate_fix(GtkWidget* label, GtkAllocation* allocation,
                                                     gpointer user_data);
}

#endif  // ZINTAR_APP_CONTEXT_H_
