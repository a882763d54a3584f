// The global policies of the main window: the "toggled" handlers of the
// storage, camera and microphone, and peer-assisted networking radio
// buttons.
//
// Each handler returns at once while the page refresh is setting the
// buttons (the context's `refreshing`), writes the new choice to the master
// domain and, for storage and camera and microphone, to every registered
// site, then rewrites the page in view from the store. A choice that
// changed any site's own value shows the bar that undoes it (undo_bar.h);
// every choice hides the bar of the one before.
#ifndef ZINTAR_EDITORS_GLOBAL_DEFAULTS_H_
#define ZINTAR_EDITORS_GLOBAL_DEFAULTS_H_

#include <gtk/gtk.h>

#include "app/context.h"

extern "C" {
// Allow and Ask act on the button turned on and ignore the one turned off.
G_MODULE_EXPORT void on_storage_allow_radiobutton_toggled(GtkToggleButton* button,
                                                          _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_storage_prompt_radiobutton_toggled(GtkToggleButton* button,
                                                           _GnomeVZCapplet* context);
// Blocking deletes every site's local storage, so it asks first; only OK
// consents. Any other answer writes nothing, and the refresh puts the
// buttons back to the stored policy.
G_MODULE_EXPORT void on_storage_block_radiobutton_toggled(GtkToggleButton* button,
                                                          _GnomeVZCapplet* context);
// The only handler of its two-button group, so it runs for both
// directions: active blocks every site, inactive resets every site to Ask.
G_MODULE_EXPORT void on_site_privacy_always_deny_rbutton_toggled(GtkToggleButton* button,
                                                                 _GnomeVZCapplet* context);
// Both directions too; the sites' own settings stay as they are.
G_MODULE_EXPORT void on_site_p2p_always_deny_rbutton_toggled(GtkToggleButton* button,
                                                             _GnomeVZCapplet* context);
}

#endif  // ZINTAR_EDITORS_GLOBAL_DEFAULTS_H_
