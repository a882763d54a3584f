#include "app/site_lists/filter_model.h"

#include <cstring>

namespace {

bool IsAscii(const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    if (static_cast<unsigned char>(*c) >= 0x80) return false;
  }
  return true;
}

// The common case of an ASCII name, without a copy: `folded` is lower case.
bool AsciiNameHolds(const char* name, const char* folded) {
  const size_t length = strlen(folded);
  for (const char* start = name; *start != '\0'; ++start) {
    size_t i = 0;
    while (i < length && start[i] != '\0' && g_ascii_tolower(start[i]) == folded[i]) ++i;
    if (i == length) return true;
  }
  return false;
}

}  // namespace

gchar* fold_search_text(const char* search) {
  gchar* valid = g_utf8_make_valid(search != nullptr ? search : "", -1);
  gchar* folded = g_utf8_casefold(valid, -1);
  g_free(valid);
  return folded;
}

bool site_name_matches(const char* name, const char* folded) {
  if (folded[0] == '\0') return true;
  if (IsAscii(name)) return AsciiNameHolds(name, folded);
  // As the list draws it: invalid bytes replaced.
  gchar* valid = g_utf8_make_valid(name, -1);
  gchar* name_folded = g_utf8_casefold(valid, -1);
  const bool holds = strstr(name_folded, folded) != nullptr;
  g_free(name_folded);
  g_free(valid);
  return holds;
}
