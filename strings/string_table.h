// The built-in string table, generated at build time from the translation
// sources in po/ (one per language). See README.md in this folder.
#ifndef ZINTAR_STRINGS_STRING_TABLE_H_
#define ZINTAR_STRINGS_STRING_TABLE_H_

#include <cstdint>

namespace NCPStrings {

// One string: its id and its row in the text array.
struct StringIDMapping {
  int32_t id;
  int32_t row;
};

// The language indices the string managers return, 0 to
// kNumberOfLanguages - 1: the lines of strings/languages.txt, in order.
// The generated table fails to compile when the list has another length.
constexpr int32_t kNumberOfLanguages = 16;

// Number of rows (strings) of the table, the same in every language.
extern const int32_t kNumberOfStrings;

// Sorted by ascending id, no duplicates; rows number the pairs 0, 1, 2, ...
extern const StringIDMapping NCPStringsMappingTable[];

// UTF-8 texts, language-major: language L, row R is element
// L * kNumberOfStrings + R. Every element is present and not empty.
extern const char* const NCPStringsConstants[];

// The access key of a text that labels a control, in one language: the
// byte offset of the key character in the text, or, in the languages that
// show the key as a Latin letter in "(_X)" after the text, -1 and that
// letter.
struct AccessKey {
  int32_t offset;
  char letter;
};

// Number of texts that label a control, the same in every language.
extern const int32_t kNumberOfAccessKeys;

// Their string ids, ascending.
extern const int32_t NCPStringsAccessKeyIDs[];

// Language-major like the texts: language L, key K (the K-th id above) is
// element L * kNumberOfAccessKeys + K.
extern const AccessKey NCPStringsAccessKeys[];

// A name that selects a language, and the language's index.
struct LanguageChoice {
  const char* name;
  int32_t languageID;
};

// Whole message locale names (the name up to its first dot) that select a
// language, then language codes (the name up to its last underscore); each
// list ends with a null name. A whole name is more specific than a code,
// so it is compared first.
extern const LanguageChoice NCPStringsLocaleNames[];
extern const LanguageChoice NCPStringsLanguageCodes[];

}  // namespace NCPStrings

#endif  // ZINTAR_STRINGS_STRING_TABLE_H_
