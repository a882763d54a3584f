// The name a typed text stands for, and the reasons a name is refused,
// without the dialog: the cases the dialog's tests do not reach.
#include "editors/site_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A host name of `size` bytes whose labels are as long as host names allow.
std::string Labels(size_t size) {
  std::string name;
  while (name.size() < size) name += name.size() % 64 == 63 ? '.' : 'a';
  return name;
}

TEST(SiteName, TypedTextsAreMadeTheNamePagesUse) {
  const struct {
    std::string typed;
    std::string name;
  } cases[] = {
      {"", ""},
      {"  \t\n ", ""},
      {"Mixed.Case.EXAMPLE", "mixed.case.example"},
      {"https://Example.com", "example.com"},
      {"https://example.com:8080", "example.com"},
      {"https://example.com:", "example.com"},
      {"https://example.com:http", "example.com:http"},  // no port: kept for the refusal
      {"https://user@example.com", "example.com"},
      {"https://us@er:pw@example.com/a@b", "example.com"},
      {"https://example.com?q=a/b", "example.com"},
      {"https://example.com#part", "example.com"},
      {"https://[::1]:8080/", "[::1]"},
      {"https://", ""},
      {"://example.com", "://example.com"},            // no scheme
      {"1http://example.com", "1http://example.com"},  // a scheme begins with a letter
      {"ht tp://example.com", "ht tp://example.com"},
      {"  HTTPS://WWW.Example.COM/Path  ", "www.example.com"},
      {"\xC3\x89"
       "COLE.example",
       "\xC3\xA9"
       "cole.example"},                        // lowered as a host name: É becomes é
      {"caf\xE9.EXAMPLE", "caf\xE9.example"},  // not UTF-8
      {" \xE9 ", "\xE9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizeSiteName(c.typed), c.name) << '"' << c.typed << '"';
  }
}

TEST(SiteName, RefusalsOfNormalizedNames) {
  EXPECT_EQ(LongestSiteName(), 254u);
  const struct {
    std::string name;
    SiteNameRefusal refusal;
  } cases[] = {
      {"", SiteNameRefusal::kBlank},
      {"\xC2\xA0", SiteNameRefusal::kBlank},
      {std::string("nul\0.example", 12), SiteNameRefusal::kControlCharacter},
      {"caf\xE9\x01", SiteNameRefusal::kControlCharacter},  // not UTF-8, judged by byte
      {"a b", SiteNameRefusal::kSpace},
      {"caf\xE9 x", SiteNameRefusal::kSpace},
      {"a/b", SiteNameRefusal::kSlash},
      {"..", SiteNameRefusal::kReserved},
      {"___master_domain", SiteNameRefusal::kReserved},
      {Labels(254), SiteNameRefusal::kNone},
      {Labels(255), SiteNameRefusal::kTooLong},
      {std::string(255, 'a'), SiteNameRefusal::kTooLong},
      {"caf\xE9", SiteNameRefusal::kNotHostName},  // not UTF-8: no host name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RefusalOfSiteName(c.name), c.refusal) << '"' << c.name.substr(0, 20) << '"';
  }
}

// What a typed text becomes as a host name, or why it is refused.
TEST(SiteName, TypedTextsAreCheckedAsHostNames) {
  const std::string kLabel63(63, 'x');
  const struct {
    std::string typed;
    std::string name;
    SiteNameRefusal refusal;
  } cases[] = {
      {"*.example.com", "*.example.com", SiteNameRefusal::kWildcard},
      {"https://*.example.com/", "*.example.com", SiteNameRefusal::kWildcard},
      {".com", ".com", SiteNameRefusal::kEmptyLabel},
      {"example.com.", "example.com.", SiteNameRefusal::kEmptyLabel},
      {"a..b.com", "a..b.com", SiteNameRefusal::kEmptyLabel},
      {"\xD0\x9F.", "\xD0\x9F.",
       SiteNameRefusal::kEmptyLabel},  // not folded: it would lose the dot
      {kLabel63 + ".com", kLabel63 + ".com", SiteNameRefusal::kNone},
      {kLabel63 + "x.com", kLabel63 + "x.com", SiteNameRefusal::kLabelTooLong},
      // 20 letters outside ASCII take more than 63 bytes in the ASCII form.
      {"\xC3\xA9" + std::string(2, 'e') + std::string(60, 'a'), "", SiteNameRefusal::kLabelTooLong},
      {"example.com:8080", "example.com", SiteNameRefusal::kNone},
      {"localhost:3000", "localhost", SiteNameRefusal::kNone},
      {"example.com:http", "example.com:http", SiteNameRefusal::kNotHostName},
      {"https://example.com:http/", "example.com:http", SiteNameRefusal::kNotHostName},
      {"a!b.example", "a!b.example", SiteNameRefusal::kNotHostName},
      {"x\\y.example", "x\\y.example", SiteNameRefusal::kNotHostName},
      {"file:///tmp/x", "file:///tmp/x", SiteNameRefusal::kFileAddress},
      {"FILE:/tmp/x", "FILE:/tmp/x", SiteNameRefusal::kFileAddress},
      {"file://host/share/a b", "file://host/share/a b", SiteNameRefusal::kFileAddress},
      // Lowered as host names are, in a typed name and in a pasted address.
      {"\xD0\x9F\xD0\xA0\xD0\x98\xD0\x9C\xD0\x95\xD0\xA0.\xD1\x80\xD1\x84",
       "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84", SiteNameRefusal::kNone},
      {"http://\xD0\x9F\xD0\xA0\xD0\x98\xD0\x9C\xD0\x95\xD0\xA0.\xD1\x80\xD1\x84/a?b",
       "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84", SiteNameRefusal::kNone},
      {"https://user:pw@www.Example.COM:8443/p/a?q=1#f", "www.example.com", SiteNameRefusal::kNone},
      {"https://%65xample.com/", "example.com", SiteNameRefusal::kNone},  // an escaped host
      {"xn--e1afmkfd.xn--p1ai", "xn--e1afmkfd.xn--p1ai", SiteNameRefusal::kNone},  // kept as typed
      {"under_score.example", "under_score.example", SiteNameRefusal::kNone},
      {"localhost", "localhost", SiteNameRefusal::kNone},
      {"192.0.2.1", "192.0.2.1", SiteNameRefusal::kNone},
      {"http://192.0.2.1:8080/", "192.0.2.1", SiteNameRefusal::kNone},
      {"http://[2001:DB8::1]/", "[2001:db8::1]", SiteNameRefusal::kNone},
      {"[2001:db8::1]", "[2001:db8::1]", SiteNameRefusal::kNone},
      {"2001:db8::1", "2001:db8::1", SiteNameRefusal::kNotHostName},  // not in brackets
      {"[example.com]", "[example.com]", SiteNameRefusal::kNotHostName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE('"' + c.typed.substr(0, 40) + '"');
    const std::string name = NormalizeSiteName(c.typed);
    if (!c.name.empty()) {
      EXPECT_EQ(name, c.name);
    }
    EXPECT_EQ(RefusalOfSiteName(name), c.refusal);
  }
}

}  // namespace
