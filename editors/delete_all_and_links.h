// Deleting all site data in one step, and the update page.
//
// The delete-all dialog removes every site's settings and local storage and
// the player's asset cache; the global settings stay. It is opened from the
// storage page and from the advanced page by the same handler.
#ifndef ZINTAR_EDITORS_DELETE_ALL_AND_LINKS_H_
#define ZINTAR_EDITORS_DELETE_ALL_AND_LINKS_H_

#include <gtk/gtk.h>

#include "app/context.h"

extern "C" {
// Asks first, modally, with the dialog's check box active and Cancel the
// default and the focus on every opening; only OK with the box active
// deletes. When anything could not be
// deleted the user is told once, after every deletion has been tried; the
// page in view then shows what is left.
G_MODULE_EXPORT void on_clear_site_storage_button_clicked(GtkButton* button,
                                                          _GnomeVZCapplet* context);
// "Delete Data" is sensitive exactly while the dialog's check box is
// active.
G_MODULE_EXPORT void on_clear_site_data_checkbutton_toggled(GtkToggleButton* box,
                                                            _GnomeVZCapplet* context);
// Opens the update page in the web browser (open_web_page: when no
// browser can be started, the address is shown for the user to copy).
G_MODULE_EXPORT void on_check_now_button_clicked(GtkButton* button, _GnomeVZCapplet* context);
}

#endif  // ZINTAR_EDITORS_DELETE_ALL_AND_LINKS_H_
