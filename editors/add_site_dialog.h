// The add-site dialog, which each per-site dialog opens for its own kind:
// the name of a site as typed or pasted, and the permission of that kind
// the new site gets.
#ifndef ZINTAR_EDITORS_ADD_SITE_DIALOG_H_
#define ZINTAR_EDITORS_ADD_SITE_DIALOG_H_

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

#include "app/context.h"
#include "settings/permission_setting.h"

// Makes row `state` - 1 of the permission combo box active (1, 2, 3:
// Block, Ask, Allow).
void set_combo_permission_enum(_GnomeVZCapplet* context, const char* combo_id,
                               PermissionSetting::_SettingsPermissionState state);
// The "permission_enum" column of the active row; Unknown when no row is
// active.
PermissionSetting::_SettingsPermissionState get_combo_permission_enum(_GnomeVZCapplet* context,
                                                                      const char* combo_id);

// 0 for a text that can name a site, else the string id of the reason it
// cannot. The text is first made the name it stands for
// (NormalizeSiteName: trimmed, a pasted address reduced to its host, ASCII
// letters lowered); then refused are a blank name, a control character (a
// tab, a line break) or white space inside it, a "/", "." or "..", the
// master domain's name in any case, a name too long for a site folder, a
// file's address, and what host name rules refuse (site_name.h).
int32_t site_domain_refusal(const char* text);

// The registered site the text names exactly, white space around it aside,
// or "" when it names none. Such a name is taken as the player gave it.
std::string registered_site_named(_GnomeVZCapplet* context, const char* text);

extern "C" {
// Opening the add-site dialog for one kind.
G_MODULE_EXPORT void on_add_site_storage_setting_button_clicked(GtkButton* button,
                                                                _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_add_site_privacy_setting_button_clicked(GtkButton* button,
                                                                _GnomeVZCapplet* context);
G_MODULE_EXPORT void on_add_site_p2p_setting_button_clicked(GtkButton* button,
                                                            _GnomeVZCapplet* context);

// Add is sensitive exactly while the entry holds text.
G_MODULE_EXPORT void on_new_site_entry_changed(GtkEditable* entry, _GnomeVZCapplet* context);
// Registers the name the typed text stands for (see site_domain_refusal)
// with the chosen permission of the kind that opened the dialog; a name
// listed already is not added again, only its permission changes. Either
// way its row is then selected, in view, and the list has the focus. A
// text that cannot name a site is refused, and nothing is written; a
// registration that fails is no success either. Then the dialog stays open
// with the text selected and the reason under it, for the user to correct
// it; the reason line keeps its room, so the dialog does not change size.
G_MODULE_EXPORT void on_new_site_add_button_clicked(GtkButton* button, _GnomeVZCapplet* context);
}

#endif  // ZINTAR_EDITORS_ADD_SITE_DIALOG_H_
