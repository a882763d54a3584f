#ifndef ZINTAR_APP_UI_DEFINITION_H_
#define ZINTAR_APP_UI_DEFINITION_H_

// The interface definition (app/ui/zintar-player-properties.ui), built into
// the program at build time. Hand it to the builder from memory:
//   gtk_builder_add_from_string(builder, gnome_velmora_zintar_properties_ui,
//                               gnome_velmora_zintar_properties_ui_len, nullptr);
// The text is NUL-terminated as well; the length does not count the NUL.
extern const char gnome_velmora_zintar_properties_ui[];
extern const unsigned int gnome_velmora_zintar_properties_ui_len;

#endif  // ZINTAR_APP_UI_DEFINITION_H_
