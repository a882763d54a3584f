#include "strings/string_manager.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The language that a name selects, or -1: the name up to its first dot is
// compared with the whole names first, then the name up to its last
// underscore with the language codes.
int32_t LanguageOf(const char* languageCode, const char* localeNoCodeset) {
  const int32_t language = FindLanguage(NCPStrings::NCPStringsLocaleNames, localeNoCodeset);
  if (language != -1) return language;
  return FindLanguage(NCPStrings::NCPStringsLanguageCodes, languageCode);
}

int32_t LanguageOfName(const std::string& name) {
  const size_t underscore = name.rfind('_');
  return LanguageOf(name.substr(0, underscore).c_str(), name.substr(0, name.find('.')).c_str());
}

// The first language of LANGUAGE's colon-separated list that the table has,
// or -1. The C library's message catalogs read the list the same way, and
// pass over it in the C and POSIX locales, so the panel speaks the
// language the toolkit's own words are shown in.
int32_t LanguageOfList(const char* list, const char* messageLocale) {
  if (list == nullptr || messageLocale == nullptr || strcmp(messageLocale, "C") == 0 ||
      strcmp(messageLocale, "POSIX") == 0) {
    return -1;
  }
  std::string entries(list);
  size_t begin = 0;
  while (begin <= entries.size()) {
    size_t end = entries.find(':', begin);
    if (end == std::string::npos) end = entries.size();
    if (end > begin) {
      const int32_t language = LanguageOfName(entries.substr(begin, end - begin));
      if (language != -1) return language;
    }
    begin = end + 1;
  }
  return -1;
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
  mLanguageID = LanguageOfList(getenv("LANGUAGE"), mLocaleName);
  if (mLanguageID == -1) mLanguageID = LanguageOf(mLanguageCode, mLocaleNoCodeset);
  if (mLanguageID == -1) mLanguageID = kDefaultLanguageID;
  return mLanguageID;
}
