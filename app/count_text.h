// Counts in the user's language: which plural form a number takes, the
// number with the language's digit grouping, and a counted text built from
// the string table's one text per plural form.
//
// The string table holds one text per id, so a counted text has one id per
// plural form, in the order of the forms of the language's rule below (the
// rule its translators use): kPluralForms ids from the first. A language
// with fewer forms repeats its last form in the ids it does not use. The
// texts hold "{n}" (and "{total}" where they count out of a total) where the
// numbers go; the code puts them in, never a format string.
#ifndef ZINTAR_APP_COUNT_TEXT_H_
#define ZINTAR_APP_COUNT_TEXT_H_

#include <cstdint>
#include <string>

// The most plural forms any language of the table has.
constexpr int kPluralForms = 3;

// The plural form, 0 to kPluralForms - 1, that `language` (a language
// index of the string table) uses for `n`.
int plural_form(int32_t language, uint64_t n);

// `n` with the digit grouping of `language`: "5,000" in English, "5.000"
// in German, "5 000" (no-break space) in French.
std::string grouped_number(int32_t language, uint64_t n);

// `text` with every "{name}" replaced by `value`.
std::string replace_placeholder(std::string text, const char* name, const std::string& value);

#endif  // ZINTAR_APP_COUNT_TEXT_H_
