#include "strings/string_manager.h"

#include <algorithm>
#include <clocale>
#include <cstring>

#include "strings/string_table.h"

namespace {

// What the language is chosen by when the C library reports no locale name.
const char kDefaultLanguage[] = "en";

// `name` up to (not including) `end`, as a new string; `name` itself when
// `end` is null, since nothing would be cut off.
const char* PrefixOf(const char* name, const char* end) {
  if (end == nullptr) return name;
  size_t length = static_cast<size_t>(end - name);
  char* prefix = new char[length + 1];
  memcpy(prefix, name, length);
  prefix[length] = '\0';
  return prefix;
}

// The language that `list` gives `name`, or -1.
int32_t FindLanguage(const NCPStrings::LanguageChoice* list, const char* name) {
  for (; list->name != nullptr; ++list) {
    if (strcmp(name, list->name) == 0) return list->languageID;
  }
  return -1;
}

// The first language of the table is the default.
const int32_t kDefaultLanguageID = 0;

int32_t LanguageIDFor(const char* languageCode, const char* localeNoCodeset) {
  int32_t language = FindLanguage(NCPStrings::NCPStringsLocaleNames, localeNoCodeset);
  if (language == -1) language = FindLanguage(NCPStrings::NCPStringsLanguageCodes, languageCode);
  return language == -1 ? kDefaultLanguageID : language;
}

}  // namespace

LocalizedStringManager::~LocalizedStringManager() = default;

const char* LocalizedStringManager::GetString(int32_t stringID) {
  using NCPStrings::NCPStringsMappingTable;
  int32_t lower = 0;
  int32_t upper = NCPStrings::kNumberOfStrings - 1;
  while (lower <= upper) {
    int32_t middle = lower + (upper - lower) / 2;
    int32_t middleID = NCPStringsMappingTable[middle].id;
    if (middleID == stringID) {
      lower = middle;
      break;
    }
    if (stringID < middleID) {
      upper = middle - 1;
    } else {
      lower = middle + 1;
    }
  }
  if (lower >= NCPStrings::kNumberOfStrings || NCPStringsMappingTable[lower].id != stringID) {
    return nullptr;
  }
  int32_t row = NCPStringsMappingTable[lower].row;
  int32_t language = GetCurrentSystemLanguageID();
  return NCPStrings::NCPStringsConstants[language * NCPStrings::kNumberOfStrings + row];
}

const NCPStrings::AccessKey* LocalizedStringManager::GetAccessKey(int32_t stringID) {
  const int32_t* begin = NCPStrings::NCPStringsAccessKeyIDs;
  const int32_t* end = begin + NCPStrings::kNumberOfAccessKeys;
  const int32_t* found = std::lower_bound(begin, end, stringID);
  if (found == end || *found != stringID) return nullptr;
  const int32_t language = GetCurrentSystemLanguageID();
  return &NCPStrings::NCPStringsAccessKeys[language * NCPStrings::kNumberOfAccessKeys +
                                           (found - begin)];
}

StringManager::StringManager() : mLanguageID(-1) {}

StringManager::~StringManager() {
  // The prefixes are copies only when something was cut off the name.
  if (mLanguageCode != kDefaultLanguage && mLanguageCode != mLocaleName) delete[] mLanguageCode;
  if (mLocaleNoCodeset != kDefaultLanguage && mLocaleNoCodeset != mLocaleName) {
    delete[] mLocaleNoCodeset;
  }
}

int32_t StringManager::GetCurrentSystemLanguageID() {
  if (mLanguageID != -1) return mLanguageID;

  mLanguageCode = kDefaultLanguage;
  mLocaleNoCodeset = kDefaultLanguage;
  // The name belongs to the C library and may change with the next
  // setlocale call, so it is read only here, never kept for later use.
  mLocaleName = setlocale(LC_MESSAGES, "");
  if (mLocaleName != nullptr) {
    mLanguageCode = PrefixOf(mLocaleName, strrchr(mLocaleName, '_'));
    mLocaleNoCodeset = PrefixOf(mLocaleName, strchr(mLocaleName, '.'));
  }
  mLanguageID = LanguageIDFor(mLanguageCode, mLocaleNoCodeset);
  return mLanguageID;
}
