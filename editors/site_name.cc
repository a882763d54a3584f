#include "editors/site_name.h"

#include <glib.h>

#include <climits>
#include <cstring>

#include "store/core/simple_string.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"

namespace {

// The most bytes of one label of a host name, in its ASCII form.
const size_t kLongestLabel = 63;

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

// The host of "scheme://[user@]host[:port][/...]", cut by hand.
std::string HostOfAddress(const std::string& text) {
  const size_t mark = text.find("://");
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

bool HasScheme(const std::string& text) {
  const size_t mark = text.find("://");
  if (mark == std::string::npos || mark == 0) return false;
  for (size_t i = 0; i < mark; ++i) {
    if (!IsSchemeCharacter(text[i], i == 0)) return false;
  }
  return true;
}

bool IsFileAddress(const std::string& text) {
  return g_ascii_strncasecmp(text.c_str(), "file:", 5) == 0;
}

bool IsAscii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The host of a pasted address, by the toolkit's own address parser, which
// also takes the user, the port, the path, the query and the fragment away
// and decodes an escaped host. An address it refuses (a port that is no
// number, a space in the host) is cut by hand, so that the refusal names
// what is wrong with the host.
std::string HostOfPastedAddress(const std::string& text) {
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return HostOfAddress(text);
  const char* host = g_uri_get_host(uri);
  std::string name = host != nullptr ? host : "";
  // The parser gives a host typed in other letters in its ASCII form; the
  // name keeps the letters it was typed in.
  if (!IsAscii(text) && g_hostname_is_ascii_encoded(name.c_str())) {
    if (char* unicode = g_hostname_to_unicode(name.c_str())) {
      name = unicode;
      g_free(unicode);
    }
  }
  // An IPv6 address is written in brackets, as pages' addresses give it.
  if (name.find(':') != std::string::npos) name = "[" + name + "]";
  g_uri_unref(uri);
  return name;
}

// "host:port" typed without a scheme loses its port, as an address does.
std::string WithoutPort(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() ||
      text.find(':', colon + 1) != std::string::npos ||
      text.find_first_not_of("0123456789", colon + 1) != std::string::npos) {
    return text;
  }
  return text.substr(0, colon);
}

// A host name with letters other than a to z in the form host names are
// compared in (lower case, composed), as the round trip through the ASCII
// form makes it: "ПРИМЕР.рф" becomes "пример.рф". A name the round trip
// would change otherwise (it drops a trailing dot) is kept for its
// refusal.
std::string FoldedHostName(const std::string& name) {
  if (IsAscii(name) || !g_utf8_validate(name.c_str(), static_cast<gssize>(name.size()), nullptr) ||
      name.front() == '.' || name.back() == '.' || name.find("..") != std::string::npos) {
    return name;
  }
  char* ascii = g_hostname_to_ascii(name.c_str());
  if (ascii == nullptr) return name;
  char* unicode = g_hostname_to_unicode(ascii);
  g_free(ascii);
  if (unicode == nullptr) return name;
  std::string folded(unicode);
  g_free(unicode);
  return folded;
}

// The labels of a host name that may have one, in the ASCII form the name
// server sees, so that a label's length is counted in its bytes there.
std::string AsciiForm(const std::string& name) {
  if (IsAscii(name)) return name;
  if (!g_utf8_validate(name.c_str(), static_cast<gssize>(name.size()), nullptr)) return "";
  char* ascii = g_hostname_to_ascii(name.c_str());
  if (ascii == nullptr) return "";
  std::string form(ascii);
  g_free(ascii);
  return form;
}

bool IsHostCharacter(char c) { return g_ascii_isalnum(c) || c == '-' || c == '_' || c == '.'; }

// What host name rules refuse in a name that is no IP address.
SiteNameRefusal HostNameRefusal(const std::string& name) {
  if (name.find('*') != std::string::npos) return SiteNameRefusal::kWildcard;
  if (name.front() == '.' || name.back() == '.' || name.find("..") != std::string::npos) {
    return SiteNameRefusal::kEmptyLabel;
  }
  const std::string ascii = AsciiForm(name);
  if (ascii.empty()) {
    // The ASCII form is refused for a label too long for it, or for what
    // no host name holds.
    size_t label = 0;
    for (char c : name) {
      label = c == '.' ? 0 : label + 1;
      if (label > kLongestLabel) return SiteNameRefusal::kLabelTooLong;
    }
    return SiteNameRefusal::kNotHostName;
  }
  size_t label = 0;
  for (char c : ascii) {
    if (!IsHostCharacter(c)) return SiteNameRefusal::kNotHostName;
    label = c == '.' ? 0 : label + 1;
    if (label > kLongestLabel) return SiteNameRefusal::kLabelTooLong;
  }
  return SiteNameRefusal::kNone;
}

bool IsIpAddress(const std::string& name) {
  std::string address = name;
  if (address.size() > 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
    if (address.find(':') == std::string::npos) return false;
  } else if (address.find(':') != std::string::npos) {
    return false;  // an IPv6 address is written in brackets
  }
  return g_hostname_is_ip_address(address.c_str());
}

}  // namespace

std::string TrimmedSiteText(const std::string& typed) { return Trimmed(typed); }

std::string NormalizeSiteName(const std::string& typed) {
  const std::string text = Trimmed(typed);
  // A file's address is kept whole, for the refusal to name it.
  if (IsFileAddress(text)) return text;
  std::string name = HasScheme(text) ? HostOfPastedAddress(text) : WithoutPort(text);
  for (char& c : name) c = g_ascii_tolower(c);
  return FoldedHostName(name);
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
  if (IsFileAddress(name)) return SiteNameRefusal::kFileAddress;
  if (space) return SiteNameRefusal::kSpace;
  if (name.find('/') != std::string::npos) return SiteNameRefusal::kSlash;
  // The store takes the master domain's name for the global settings; a
  // site spelled like it in other case would look like them in the lists.
  if (!SASM::SettingsManager::CanNameSiteFolder(SASM::SimpleString(text)) ||
      g_ascii_strcasecmp(text, SASM::SettingsManager::MasterDomain().mString) == 0) {
    return SiteNameRefusal::kReserved;
  }
  if (name.size() > LongestSiteName()) return SiteNameRefusal::kTooLong;
  if (IsIpAddress(name)) return SiteNameRefusal::kNone;
  return HostNameRefusal(name);
}
