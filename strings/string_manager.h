// The string managers: every text the panel shows, and every web address it
// opens, is looked up here by its five-digit string id.
//
// The language is chosen once per process, as the C library's message
// catalogs choose theirs, the first time it is asked for; every later lookup
// answers in that language.
#ifndef ZINTAR_STRINGS_STRING_MANAGER_H_
#define ZINTAR_STRINGS_STRING_MANAGER_H_

#include <cstdint>

#include "strings/string_table.h"

// Looks texts up in the built-in table; the subclass decides the language.
// Has no data members, so a subclass can fix the language however it likes.
class LocalizedStringManager {
 public:
  virtual ~LocalizedStringManager();

  // The language index, 0 (English) to 15 (traditional Chinese).
  virtual int32_t GetCurrentSystemLanguageID() = 0;

  // The UTF-8 text of `stringID` in the current language, or null when the
  // table has no such id. The text belongs to the table and lives for the
  // whole run: the same id always gives the same pointer. Asks for the
  // language only when the id exists.
  const char* GetString(int32_t stringID);

  // The access key of the text of `stringID` in the current language, or
  // null when that text labels no control. Belongs to the table.
  const NCPStrings::AccessKey* GetAccessKey(int32_t stringID);
};

// Chooses the language as the C library's message catalogs do: the first
// language of LANGUAGE's list that the table has, unless the message locale
// is C or POSIX; else the message locale itself (LC_ALL, LC_MESSAGES, LANG,
// as setlocale reads them).
class StringManager : public LocalizedStringManager {
 public:
  StringManager();
  // Releases the copies cut from the locale name, so that a short-lived
  // manager leaves nothing behind.
  ~StringManager() override;
  StringManager(const StringManager&) = delete;
  StringManager& operator=(const StringManager&) = delete;

  // Computes the language on the first call, by setting the message locale
  // category from the environment and reading LANGUAGE, and returns the
  // same value afterwards.
  int32_t GetCurrentSystemLanguageID() override;

 private:
  // -1 until the language has been computed.
  int32_t mLanguageID;
  // The message locale name as the C library reported it (not owned).
  const char* mLocaleName = nullptr;
  // The name up to its last underscore ("en" without a name).
  const char* mLanguageCode = nullptr;
  // The name up to its first dot ("en" without a name).
  const char* mLocaleNoCodeset = nullptr;
};

#endif  // ZINTAR_STRINGS_STRING_MANAGER_H_
