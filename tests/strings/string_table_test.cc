// Lookups in the built-in string table, language by language, through a
// manager whose language is fixed by the test.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "strings/string_manager.h"
#include "strings/string_table.h"

namespace {

class FixedLanguageManager : public LocalizedStringManager {
 public:
  explicit FixedLanguageManager(int32_t languageID) : mLanguageID(languageID) {}
  int32_t GetCurrentSystemLanguageID() override { return mLanguageID; }

 private:
  int32_t mLanguageID;
};

// Every id the panel reads: window and dialog titles, labels, buttons,
// columns, command-line help, error texts, web addresses and size formats.
const int32_t kUsedIDs[] = {
    11004, 11005, 11006, 11007, 11009, 11011, 11012, 11013, 11100, 11101, 11102, 11103,
    11400, 11401, 11402, 11500, 13000, 13001, 13002, 13004, 13009, 21000, 21001, 21002,
    21004, 21005, 21006, 21007, 21100, 21101, 21106, 21107, 21108, 21200, 21201, 21202,
    21203, 21204, 21301, 21302, 31000, 31001, 31002, 31003, 31004, 31006, 31007, 41000,
    41001, 41002, 41004, 41005, 41006, 41200, 41201, 51000, 51100, 51101, 51200, 51205,
    51206, 51400, 51401, 51402, 61000, 61001, 61002, 61003, 61004, 61005, 61007, 61009,
    71000, 71001, 71002, 71003, 71009, 81000, 81001, 81003, 83000, 83001, 91000, 91001,
    95000, 95001, 95002, 95003, 95004, 95100, 96000, 96100, 97000, 97001, 97002, 96200,
    96201, 96202, 96203, 96204, 96205, 96206, 96207, 96208, 96209, 96210, 96211, 96212,
    96250, 96251,
    97300, 97301, 97302,
    97200, 97201, 97202, 97203, 97204, 97205, 97206, 97207, 97208, 97209,
    97400, 97401, 97402, 97403, 97404, 97405,
    97500, 97501, 97502, 97503, 97504, 97505, 97506, 97507, 97508,
    97600, 97601, 97602, 97603, 97604, 97610, 97611, 97620, 97621, 97622, 97623,
    98600, 98601, 98602, 98603, 98604,
    // The bars of removals and their undo, and the amounts the questions
    // before removals tell.
    98100, 98101, 98102, 98103, 98104, 98105, 98106, 98107, 98108, 98109, 98110, 98111,
    98112, 98113, 98114, 98115, 98116, 98117, 98118, 98119, 98120, 98121, 98122,
};

// The suffix of each language's web addresses, by language index.
const char* const kAddressSuffixes[] = {"en", "cz", "de", "es", "fr", "it", "jp", "kr",
                                        "nl", "pl", "br", "ru", "se", "tr", "cn", "tw"};
static_assert(sizeof(kAddressSuffixes) / sizeof(kAddressSuffixes[0]) ==
                  NCPStrings::kNumberOfLanguages,
              "one suffix per language");

std::string Text(int32_t language, int32_t stringID) {
  FixedLanguageManager manager(language);
  const char* text = manager.GetString(stringID);
  return text == nullptr ? std::string("(null)") : std::string(text);
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(StringTableTest, EveryUsedIdHasATextInEveryLanguage) {
  // The table holds exactly the ids the panel reads.
  EXPECT_EQ(NCPStrings::kNumberOfStrings,
            static_cast<int32_t>(sizeof(kUsedIDs) / sizeof(kUsedIDs[0])));
  for (int32_t language = 0; language < NCPStrings::kNumberOfLanguages; ++language) {
    FixedLanguageManager manager(language);
    for (int32_t id : kUsedIDs) {
      const char* text = manager.GetString(id);
      ASSERT_NE(text, nullptr) << "language " << language << ", id " << id;
      EXPECT_GT(strlen(text), 0u) << "language " << language << ", id " << id;
    }
  }
}

TEST(StringTableTest, LanguagesHaveTheirOwnTexts) {
  // Each language's row block is its own: a shift by one block or one row
  // would show another language's or another id's text.
  EXPECT_EQ(Text(0, 11004), "Add");
  EXPECT_EQ(Text(0, 91001), "Example: www.velmora.com, velmora.com");
  EXPECT_EQ(Text(2, 11004), "Hinzufügen");
  EXPECT_EQ(Text(10, 11102), "Permitir");
  EXPECT_EQ(Text(14, 11009), "删除");
  EXPECT_EQ(Text(15, 11009), "移除");
  for (int32_t language = 1; language < NCPStrings::kNumberOfLanguages; ++language) {
    EXPECT_NE(Text(language, 21002), Text(0, 21002)) << "language " << language;
  }
  // The Czech camera heading ends with the colon that its bold form drops.
  EXPECT_EQ(Text(1, 31001).back(), ':');
}

TEST(StringTableTest, IdsOutsideTheTableGiveNull) {
  FixedLanguageManager manager(0);
  const int32_t kMissing[] = {
      0,     -1,        INT32_MIN, 11003,  // below the lowest id
      11008,                               // between two neighbouring ids
      11000, 92003,                        // rows the panel never reads
      91002, INT32_MAX,                    // above the highest id
  };
  for (int32_t id : kMissing) EXPECT_EQ(manager.GetString(id), nullptr) << id;
}

TEST(StringTableTest, LookupsReturnTheSamePointer) {
  FixedLanguageManager manager(7);
  for (int32_t id : {11004, 51205, 91001}) {
    EXPECT_EQ(manager.GetString(id), manager.GetString(id)) << id;
  }
}

TEST(StringTableTest, EnglishKeepsItsTypography) {
  EXPECT_EQ(Text(0, 11005), "Add…");
  EXPECT_NE(Text(0, 71003).find("computer’s use"), std::string::npos);
  EXPECT_NE(Text(0, 21002).find("computer's use"), std::string::npos);
}

TEST(StringTableTest, FormatsHoldExactlyTheirConversion) {
  struct Format {
    int32_t id;
    const char* conversion;
  };
  const Format kFormats[] = {
      {11401, "%s"}, {21201, "%d"}, {21202, "%d"}, {21203, "%.2f"}, {21204, "%.2f"},
  };
  for (int32_t language = 0; language < NCPStrings::kNumberOfLanguages; ++language) {
    for (const Format& format : kFormats) {
      std::string text = Text(language, format.id);
      EXPECT_EQ(Count(text, "%"), 1) << "language " << language << ": " << text;
      EXPECT_EQ(Count(text, format.conversion), 1) << "language " << language << ": " << text;
    }
  }
}

TEST(StringTableTest, WebAddressesCarryTheLanguageSuffix) {
  for (int32_t language = 0; language < NCPStrings::kNumberOfLanguages; ++language) {
    const std::string suffix = kAddressSuffixes[language];
    const std::string learn = "http://www.velmora.com/go/learn_zp_settings_";
    EXPECT_EQ(Text(language, 13000), learn + "privacy_controls_" + suffix);
    EXPECT_EQ(Text(language, 13001), learn + "trusted_locations_" + suffix);
    EXPECT_EQ(Text(language, 13002), learn + "peer_assisted_networking_" + suffix);
    EXPECT_EQ(Text(language, 13004), learn + "private_browsing_" + suffix);
    EXPECT_EQ(Text(language, 13009), "https://www.velmora.com/go/zintar-player-updates" +
                                         (language == 0 ? std::string() : "-" + suffix));
  }
}

TEST(StringTableTest, TextsAreSafeToShowAsMarkup) {
  for (int32_t language = 0; language < NCPStrings::kNumberOfLanguages; ++language) {
    for (int32_t id : kUsedIDs) {
      EXPECT_EQ(Text(language, id).find_first_of("<>&"), std::string::npos)
          << "language " << language << ", id " << id;
    }
  }
}

TEST(StringTableTest, ExampleSitesAreTheMakersDomain) {
  for (int32_t language = 0; language < NCPStrings::kNumberOfLanguages; ++language) {
    const std::string sites = "www.velmora.com, velmora.com";
    std::string text = Text(language, 91001);
    ASSERT_GT(text.size(), sites.size()) << "language " << language;
    EXPECT_EQ(text.substr(text.size() - sites.size()), sites) << "language " << language;
  }
}

// The texts that label a control: buttons, check boxes, radio buttons and
// the labels of the add-site dialog's entry and drop-down.
const int32_t kControlIDs[] = {
    11004, 11005, 11006, 11007, 11009, 11012, 11013, 21004, 21005, 21006, 21007, 21100, 21108,
    31002, 31003, 31004, 31007, 41004, 41005, 41006, 41201, 51205, 51402, 71002, 91000,
};

TEST(StringTableTest, EveryControlTextHasAnAccessKeyInEveryLanguage) {
  const int32_t kSuffixLanguages[] = {6, 7, 14, 15};  // ja, ko, zh_CN, zh_TW
  for (int32_t language = 0; language < NCPStrings::kNumberOfLanguages; ++language) {
    FixedLanguageManager manager(language);
    const bool suffix = std::find(std::begin(kSuffixLanguages), std::end(kSuffixLanguages),
                                  language) != std::end(kSuffixLanguages);
    for (int32_t id : kControlIDs) {
      const NCPStrings::AccessKey* key = manager.GetAccessKey(id);
      ASSERT_NE(key, nullptr) << "language " << language << ", id " << id;
      const std::string text = manager.GetString(id);
      if (suffix) {
        EXPECT_EQ(key->offset, -1) << "language " << language << ", id " << id;
        EXPECT_TRUE(key->letter >= 'A' && key->letter <= 'Z')
            << "language " << language << ", id " << id;
        continue;
      }
      // A byte offset that starts a character of the text.
      ASSERT_GE(key->offset, 0) << "language " << language << ", id " << id;
      ASSERT_LT(static_cast<size_t>(key->offset), text.size())
          << "language " << language << ", id " << id;
      EXPECT_NE(text[key->offset] & 0xC0, 0x80) << "language " << language << ", id " << id;
    }
  }
  // The key of a Czech and of a Russian text, where the marked character
  // follows letters of two bytes.
  FixedLanguageManager czech(1);
  const std::string ask = czech.GetString(21005);  // "Zeptat se, než bude …"
  EXPECT_EQ(ask.substr(czech.GetAccessKey(21005)->offset, 5), "bude ");
  FixedLanguageManager german(2);
  FixedLanguageManager russian(11);
  const std::string text = russian.GetString(91000);  // "Домен веб-сайта:"
  EXPECT_EQ(text.substr(russian.GetAccessKey(91000)->offset, 2), "в");
  // Headings, titles, columns and links have none.
  for (int32_t id : {21001, 61009, 61000, 11011, 21106, 91001, 0, 99999}) {
    EXPECT_EQ(german.GetAccessKey(id), nullptr) << id;
  }
}

}  // namespace
