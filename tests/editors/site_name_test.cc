// The name a typed text stands for, and the reasons a name is refused,
// without the dialog: the cases the dialog's tests do not reach.
#include "editors/site_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
       "\xC3\x89"
       "cole.example"},                        // É is not ASCII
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
      {std::string(254, 'a'), SiteNameRefusal::kNone},
      {std::string(255, 'a'), SiteNameRefusal::kTooLong},
      {"caf\xE9", SiteNameRefusal::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RefusalOfSiteName(c.name), c.refusal) << '"' << c.name.substr(0, 20) << '"';
  }
}

}  // namespace
