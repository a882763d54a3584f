#include "editors/site_name.h"

#include <glib.h>

#include <climits>
#include <cstring>

#include "store/core/simple_string.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"

namespace {

bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text without the white space around it; in UTF-8 any character the
// toolkit counts as a space, else the ASCII ones.
std::string Trimmed(const std::string& text) {
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  if (!g_utf8_validate(begin, static_cast<gssize>(text.size()), nullptr)) {
    while (begin < end && IsAsciiSpace(*begin)) ++begin;
    while (end > begin && IsAsciiSpace(end[-1])) --end;
    return std::string(begin, end);
  }
  while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (last == nullptr || !g_unichar_isspace(g_utf8_get_char(last))) break;
    end = last;
  }
  return std::string(begin, end);
}

bool IsSchemeCharacter(char c, bool first) {
  if (g_ascii_isalpha(c)) return true;
  return !first && (g_ascii_isdigit(c) || c == '+' || c == '-' || c == '.');
}

// The host of "scheme://[user@]host[:port][/...]"; any other text as it is.
std::string HostOfAddress(const std::string& text) {
  const size_t mark = text.find("://");
  if (mark == std::string::npos || mark == 0) return text;
  for (size_t i = 0; i < mark; ++i) {
    if (!IsSchemeCharacter(text[i], i == 0)) return text;
  }
  std::string authority = text.substr(mark + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // A "@" can only end the user part here: the host holds none.
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority[0] == '[') {
    // An IPv6 address: the port follows the bracket.
    const size_t close = authority.find(']');
    if (close != std::string::npos) authority.erase(close + 1);
    return authority;
  }
  const size_t colon = authority.find(':');
  if (colon != std::string::npos &&
      authority.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
    authority.erase(colon);
  }
  return authority;
}

}  // namespace

std::string NormalizeSiteName(const std::string& typed) {
  std::string name = HostOfAddress(Trimmed(typed));
  for (char& c : name) c = g_ascii_tolower(c);
  return name;
}

size_t LongestSiteName() { return NAME_MAX - (sizeof(SASM::layout::kSiteFolderPrefix) - 1); }

SiteNameRefusal RefusalOfSiteName(const std::string& name) {
  const char* text = name.c_str();
  if (name.size() != strlen(text)) return SiteNameRefusal::kControlCharacter;  // a NUL
  const bool utf8 = g_utf8_validate(text, -1, nullptr);
  bool blank = true;
  bool space = false;
  // The entry gives UTF-8; other bytes are judged one by one.
  for (const char* at = text; *at != '\0'; at = utf8 ? g_utf8_next_char(at) : at + 1) {
    const gunichar character = utf8 ? g_utf8_get_char(at) : static_cast<unsigned char>(*at);
    const bool control =
        utf8 ? g_unichar_iscntrl(character) : character < 0x20 || character == 0x7f;
    if (control) return SiteNameRefusal::kControlCharacter;
    if (utf8 ? g_unichar_isspace(character) : IsAsciiSpace(*at)) {
      space = true;
    } else {
      blank = false;
    }
  }
  if (blank) return SiteNameRefusal::kBlank;
  if (space) return SiteNameRefusal::kSpace;
  if (name.find('/') != std::string::npos) return SiteNameRefusal::kSlash;
  // The store takes the master domain's name for the global settings; a
  // site spelled like it in other case would look like them in the lists.
  if (!SASM::SettingsManager::CanNameSiteFolder(SASM::SimpleString(text)) ||
      g_ascii_strcasecmp(text, SASM::SettingsManager::MasterDomain().mString) == 0) {
    return SiteNameRefusal::kReserved;
  }
  if (name.size() > LongestSiteName()) return SiteNameRefusal::kTooLong;
  return SiteNameRefusal::kNone;
}
