// The language chosen from the message locale. The choice is made once per
// process, so every case runs a fresh StringManager in a forked child with
// its own environment, against the real locales of the system.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "strings/string_manager.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

// The result of `body`, run in a child process; -1 when the child did not
// exit normally.
int RunInChild(const std::function<int()>& body) {
  return test_support::RunInChild(body).exit_code;
}

// Clears every variable that names a locale, then sets the space-separated
// NAME=VALUE pairs of `assignments`.
void SetLocaleEnvironment(const std::string& assignments) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE", "LOCPATH"}) unsetenv(name);
  std::istringstream words(assignments);
  std::string word;
  while (words >> word) {
    size_t equals = word.find('=');
    setenv(word.substr(0, equals).c_str(), word.substr(equals + 1).c_str(), 1);
  }
}

const int kDifferentLater = 100;

// The language a new StringManager chooses in a child whose environment is
// `assignments`. Also checks, in the child, that the choice stays fixed when
// the environment changes afterwards.
int LanguageFor(const std::string& assignments) {
  return RunInChild([&assignments] {
    SetLocaleEnvironment(assignments);
    StringManager manager;
    int32_t chosen = manager.GetCurrentSystemLanguageID();
    setenv("LC_ALL", chosen == 2 ? "fr_FR.UTF-8" : "de_DE.UTF-8", 1);
    if (manager.GetCurrentSystemLanguageID() != chosen) return kDifferentLater;
    return static_cast<int>(chosen);
  });
}

struct Case {
  const char* environment;
  int expected;
};

TEST(LanguageChoiceTest, InstalledLocales) {
  const Case kCases[] = {
      {"", 0},  // nothing set: the C locale
      {"LC_ALL=C", 0},
      {"LC_ALL=POSIX", 0},
      {"LC_ALL=C.UTF-8", 0},
      {"LC_ALL=en_US.UTF-8", 0},
      {"LC_ALL=fi_FI.UTF-8", 0},  // a language the table does not have
      {"LC_ALL=cs_CZ.UTF-8", 1},
      {"LC_ALL=de_AT", 2},
      {"LC_ALL=es_MX.UTF-8", 3},
      {"LC_ALL=fr_CA.UTF-8", 4},
      {"LC_ALL=it_IT.UTF-8", 5},
      {"LC_ALL=ja_JP.UTF-8", 6},
      {"LC_ALL=ko_KR.UTF-8", 7},
      {"LC_ALL=nl_BE.UTF-8", 8},
      {"LC_ALL=pl_PL.UTF-8", 9},
      {"LC_ALL=pt_PT.UTF-8", 10},
      {"LC_ALL=pt_BR.UTF-8", 10},
      {"LC_ALL=ru_RU.UTF-8", 11},
      {"LC_ALL=sv_FI.UTF-8", 12},
      {"LC_ALL=tr_TR.UTF-8", 13},
      {"LC_ALL=zh_CN.UTF-8", 14},
      {"LC_ALL=zh_SG.UTF-8", 14},
      {"LC_ALL=zh_TW.UTF-8", 15},
      {"LC_ALL=zh_HK.UTF-8", 15},
      {"LC_ALL=zh_TW", 15},
      {"LC_ALL=zh_TW.euctw", 15},
      {"LC_ALL=zh_CN.gb18030", 14},
      {"LC_ALL=sr_RS@latin", 0},
      {"LC_ALL=de_DE@euro", 2},
  };
  for (const Case& c : kCases) EXPECT_EQ(LanguageFor(c.environment), c.expected) << c.environment;
}

TEST(LanguageChoiceTest, MessageCategoryDecides) {
  const Case kCases[] = {
      {"LANG=fr_FR.UTF-8", 4},
      {"LANG=fr_FR.UTF-8 LC_MESSAGES=ja_JP.UTF-8", 6},
      {"LC_MESSAGES=ja_JP.UTF-8 LC_ALL=ko_KR.UTF-8", 7},
  };
  for (const Case& c : kCases) EXPECT_EQ(LanguageFor(c.environment), c.expected) << c.environment;
}

// LANGUAGE, read as the message catalogs read it, so that the panel's words
// and the toolkit's own are in one language.
TEST(LanguageChoiceTest, LanguageListComesFirst) {
  const Case kCases[] = {
      {"LC_ALL=de_DE.UTF-8 LANGUAGE=it", 5},
      {"LANG=C.UTF-8 LANGUAGE=ru", 11},
      {"LANG=en_US.UTF-8 LANGUAGE=fi:sv:de", 12},  // the first one the table has
      {"LANG=fr_FR.UTF-8 LANGUAGE=fi", 4},         // none: the locale decides
      {"LANG=fr_FR.UTF-8 LANGUAGE=en_GB:de", 0},   // English is one of the table's
      {"LANG=en_US.UTF-8 LANGUAGE=::pt_BR", 10},
      {"LANG=en_US.UTF-8 LANGUAGE=zh_TW.UTF-8:zh", 15},
      {"LANG=en_US.UTF-8 LANGUAGE=zh", 14},
      {"LANG=de_DE.UTF-8 LANGUAGE=", 2},
      {"LC_MESSAGES=ja_JP.UTF-8 LANG=C LANGUAGE=ko", 7},
      // The catalogs pass over LANGUAGE in these locales.
      {"LANGUAGE=ru", 0},
      {"LC_ALL=C LANGUAGE=ru", 0},
      {"LANG=POSIX LANGUAGE=ru", 0},
      {"LANG=de_DE.UTF-8 LC_MESSAGES=C LANGUAGE=ru", 0},
      {"LC_ALL=fr_ZZ.UTF-8 LANGUAGE=ru", 0},  // not installed: the C locale
  };
  for (const Case& c : kCases) EXPECT_EQ(LanguageFor(c.environment), c.expected) << c.environment;
}

TEST(LanguageChoiceTest, LocaleThatIsNotInstalledGivesEnglish) {
  // The C library reports no name for these, whatever language they name.
  for (const char* environment : {"LC_ALL=fr_ZZ.UTF-8", "LC_ALL=de", "LC_ALL=xx_YY"}) {
    EXPECT_EQ(LanguageFor(environment), 0) << environment;
  }
}

TEST(LanguageChoiceTest, UnusualLocaleNames) {
  // Names the system does not install (Macau has no locale of its own
  // here), made real for the C library by a locale directory of our own
  // whose entries all hold the C.UTF-8 locale.
  const char kSystemLocale[] = "/usr/lib/locale/C.utf8";
  if (access(kSystemLocale, R_OK) != 0) GTEST_SKIP() << kSystemLocale << " is missing";
  test_support::TempDir locales;
  const Case kCases[] = {
      {"zh", 14},  // a bare language code
      {"zh_MO", 15},
      {"zh_MO.UTF-8", 15},
      {"de_DE_x.UTF-8", 0},     // two underscores: the code is "de_DE"
      {"zh_TW_x", 0},           // "zh_TW" is the code, the whole name the territory
      {"zh_MO.UTF-8@a_b", 15},  // two underscores, but "zh_MO" before the dot
  };
  for (const Case& c : kCases) {
    ASSERT_EQ(symlink(kSystemLocale, locales.Path(c.environment).c_str()), 0) << c.environment;
    std::string environment = "LOCPATH=" + locales.path() + " LC_ALL=" + c.environment;
    EXPECT_EQ(LanguageFor(environment), c.expected) << c.environment;
  }
}

TEST(LanguageChoiceTest, LookupsUseTheChosenLanguage) {
  int result = RunInChild([] {
    SetLocaleEnvironment("LC_ALL=de_AT.UTF-8");
    StringManager manager;
    const char* text = manager.GetString(11004);
    return text != nullptr && strcmp(text, "Hinzufügen") == 0 ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
