// The store's sites read after the window is shown: in slices from the
// main loop, each a few tens of milliseconds, so that the window appears
// at once whatever the store's size and however cold its disk. The lists
// of the per-site dialogs open meanwhile fill as the sites load (the page
// in view shows them all at the end), a line under the pages counts them,
// a damaged file set aside is told at once, and the
// controls that act on the whole store stay insensitive until every site
// is read: the global choices, Delete All, each list's Add and Remove,
// and the lists' sorting headers.
//
// The slices run on the main thread, as everything that touches the
// settings manager does. None runs while a change of many sites is being
// written, a refresh is under way or a modal window holds the input: the
// handlers running then may hold pointers into the registry, from which
// a slice drops the entries whose files are gone.
#ifndef ZINTAR_APP_SITE_LOADING_H_
#define ZINTAR_APP_SITE_LOADING_H_

#include <gtk/gtk.h>

#include <cstdint>

#include "app/context.h"

// Starts reading the sites the registry lists, which the manager has not
// checked (SettingsManager::CheckSitesLater): the controls are made
// insensitive now, the first slice runs once the main loop draws the
// window. From here until the end the refreshes show the sites read.
void start_loading_sites(_GnomeVZCapplet* context);

// True from start_loading_sites until every site is read and the page in
// view shows them all.
bool sites_loading(const _GnomeVZCapplet* context);

// While loading: how many of the registry's first entries the refresh of
// `page` (0 storage, else a permission page) shows; every entry once the
// sites are read. On the storage page, the sites read whose storage is not
// sized yet are not shown.
uint32_t sites_shown(const _GnomeVZCapplet* context, int page, uint32_t listed);

// The size of `domain`'s local storage measured as it was read (a
// registry's shared name); false when none was.
bool loaded_storage_size(const _GnomeVZCapplet* context, const char* domain, guint64* bytes);

// Keeps the loading to at most `sites` more sites read (-1: no limit), for
// tests that look at the window while the loading is not over. With a
// limit reached the slices wait; the open lists show what was read.
void limit_site_loading(_GnomeVZCapplet* context, int64_t sites);

#endif  // ZINTAR_APP_SITE_LOADING_H_
