// The widgets hold no state: after every change the page in view is
// rewritten from the store.
#ifndef ZINTAR_APP_REFRESH_H_
#define ZINTAR_APP_REFRESH_H_

#include "app/context.h"
#include "app/site_lists/store_columns.h"

// The columns of the site lists' stores: app/site_lists/store_columns.h.

// "trusted_locations": the path as shown, and the entry's position in the
// stored list, which is what an edit must reach whatever order the view is
// sorted in.
enum TrustedLocationsColumn { kTrustedPath = 0, kTrustedStoredPosition = 1 };

// The state a site list's row holds for a site whose settings could not
// be read: no permission (those are 1 to 3), shown as such.
constexpr int kStateNotRead = 0;

// "permission_settings", the choices of the permission combo boxes and
// cells (rows Block, Ask, Allow): the label, the icon's stock id and the
// state.
enum PermissionChoiceColumn { kChoiceLabel = 0, kChoiceIcon = 1, kChoiceState = 2 };

// Rewrites the widgets of notebook page `page` (0 storage, 1 camera and
// microphone, 2 peer-assisted networking; a negative page is the page in
// view) and, for every page, the trusted locations list.
void refresh_page(_GnomeVZCapplet* context, int page);

// The per-site dialog whose list the refresh of page `page` fills; null
// for a page without one.
const char* per_site_dialog_of_page(int page);

// The lists of the per-site dialogs open now, but the one of page `skip`
// (-1: none skipped), each refreshed once.
void refresh_open_site_lists(_GnomeVZCapplet* context, int skip);

// The page in view and every open per-site list, each refreshed once.
void refresh_shown_pages(_GnomeVZCapplet* context);

extern "C" {
G_MODULE_EXPORT void on_velmora_zintar_notebook_switch_page(GtkNotebook* notebook,
                                                            GtkNotebookPage* page,
                                                            guint page_number,
                                                            _GnomeVZCapplet* context);
}

#endif  // ZINTAR_APP_REFRESH_H_
