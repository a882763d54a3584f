// Widget texts in the user's language.
//
// Each setter looks its string id up and writes the text into one object of
// the builder; without a text for the id it takes the fallback, and without
// a fallback either it leaves the object as the interface definition has it.
// A text that labels a control carries its access key in the table: the
// button and label setters mark it, so Alt and that key work the control.
#ifndef ZINTAR_APP_LOCALIZE_H_
#define ZINTAR_APP_LOCALIZE_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/context.h"
#include "strings/string_table.h"

void set_window_title(_GnomeVZCapplet* context, const char* id, int32_t string_id,
                      const char* fallback);
// Push, check, radio and link buttons with a label of their own; the label
// reads its access key, if the text has one.
void set_button_label(_GnomeVZCapplet* context, const char* id, int32_t string_id,
                      const char* fallback);
// With a tag the text is wrapped as markup "<tag>text</tag>"; a bold tag
// drops a trailing colon first. Without a tag, a text with an access key
// marks it, and the label's key works the control the label names, or the
// button the label is part of.
void set_label_text(_GnomeVZCapplet* context, const char* id, int32_t string_id,
                    const char* fallback, const char* tag);
void set_column_title(_GnomeVZCapplet* context, const char* id, int32_t string_id,
                      const char* fallback);
// Writes the text into one cell of a list store; no fallback.
void set_list_store_text(_GnomeVZCapplet* context, const char* list_store_id, int column, int row,
                         int32_t string_id);

// `text` as a label that reads access keys shows it with `key`: every "_"
// of the text doubled, and "_" before the key character, or "(_X)" after
// the text (before a closing "…" or colon).
std::string mnemonic_text(const char* text, const NCPStrings::AccessKey& key);

// The text of `string_id` in the user's language, or `fallback` (which may
// be null) when the table has none.
const char* localized_text(_GnomeVZCapplet* context, int32_t string_id, const char* fallback);

// `text` with each placeholder of `fills` ("{folder}", its value)
// replaced. The values are not searched again: a folder named "{site}"
// stays as it is.
std::string fill_placeholders(const char* text,
                              std::initializer_list<std::pair<const char*, std::string>> fills);

// The word the site lists show for a permission state; for 0, that the
// site's settings could not be read (see kStateNotRead); "Unknown" for
// any other state outside block, ask and allow.
const char* permission_state_label(_GnomeVZCapplet* context, int state);

// Writes every text of the interface once, at start-up.
void localize_ui(_GnomeVZCapplet* context);
// The text `localize_ui` gives the object `id` when the string table has
// none for its string id; null when it then leaves the object as it is.
const char* localization_fallback(const char* id);

#endif  // ZINTAR_APP_LOCALIZE_H_
