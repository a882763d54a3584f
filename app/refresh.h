// The widgets hold no state: after every change the page in view is
// rewritten from the store.
#ifndef ZINTAR_APP_REFRESH_H_
#define ZINTAR_APP_REFRESH_H_

#include "app/context.h"

// The columns of the lists the refresh fills, as the interface definition
// declares them. Every site list holds the site's domain, exactly as
// stored, in column kSiteDomain.
constexpr int kSiteDomain = 0;

// "site_privacy_list" and "site_p2p_list": the domain and the permission's
// state (a PermissionSetting::_SettingsPermissionState). The state's label
// is drawn from the number (app/site_filter.cc), not kept in every row.
enum PermissionListColumn {
  kPermissionDomain = kSiteDomain,
  kPermissionState = 1,
};

// "site_storage_list": the domain, the space used as a byte count and the
// permission's state; the texts of both are drawn from the numbers.
enum StorageListColumn {
  kStorageDomain = kSiteDomain,
  kStorageUsedBytes = 1,
  kStorageState = 2,
};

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

// Puts the rows of list `kind`'s store (a site list) in the order of the
// sort last asked of it, from the order they are in now; unsorted, they
// stay as they are.
void sort_site_list_store(GtkListStore* store, SiteListKind kind);

extern "C" {
G_MODULE_EXPORT void on_velmora_zintar_notebook_switch_page(GtkNotebook* notebook,
                                                            GtkNotebookPage* page,
                                                            guint page_number,
                                                            _GnomeVZCapplet* context);
}

#endif  // ZINTAR_APP_REFRESH_H_
