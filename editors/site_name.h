// The name of a site as the user types it into the add-site dialog, made
// into the name the store keeps, and the reasons a name is refused.
#ifndef ZINTAR_EDITORS_SITE_NAME_H_
#define ZINTAR_EDITORS_SITE_NAME_H_

#include <cstddef>
#include <cstdint>
#include <string>

// The name a typed text stands for. Pages of a site reach the player with
// their host name in lower case, so a name typed any other way would get a
// folder of its own that no page uses:
// - white space around the text goes (also a no-break space);
// - a pasted address, "scheme://[user@]host[:port][/path][?query][#part]",
//   becomes its host (an escaped host decoded, an IPv6 address kept in its
//   brackets); "host:port" without a scheme loses its port;
// - the letters are lowered as host names are: the ASCII ones, and others
//   through the host name's ASCII form and back ("ПРИМЕР.рф" becomes
//   "пример.рф");
// - a "file:" address is kept whole, for its refusal.
// A text that is not UTF-8 only loses its ASCII white space and letters'
// case.
std::string NormalizeSiteName(const std::string& typed);

// The typed text without the white space around it, the first step of
// NormalizeSiteName.
std::string TrimmedSiteText(const std::string& typed);

// The most bytes a site's name can have: its settings folder is the name
// behind the store's folder mark, and a folder name holds at most NAME_MAX
// bytes.
size_t LongestSiteName();

// Why a name (already normalized) is not taken as a site.
enum class SiteNameRefusal {
  kNone,
  kBlank,
  kControlCharacter,  // a tab, a line break, any other control character
  kSpace,             // white space between its characters
  kSlash,
  kReserved,      // "." or "..", or the global settings' own domain in any case
  kTooLong,       // more than LongestSiteName() bytes
  kFileAddress,   // a "file:" address: a file, no web site
  kWildcard,      // a "*"
  kEmptyLabel,    // a leading or trailing dot, or two dots in a row
  kLabelTooLong,  // a label of more than 63 bytes in the name's ASCII form
  kNotHostName,   // a character no host name has (only letters, digits, "-", "_", ".")
};
// Host name rules apply to names that are no IP address ("192.0.2.1",
// "[2001:db8::1]"); underscores and single labels ("localhost") pass.
SiteNameRefusal RefusalOfSiteName(const std::string& name);

#endif  // ZINTAR_EDITORS_SITE_NAME_H_
