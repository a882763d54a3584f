// The lines the store writes to standard error, as the player's own
// settings code words them, for the tests that check them word for word.
#ifndef ZINTAR_TESTS_SUPPORT_DIAGNOSTIC_LINES_H_
#define ZINTAR_TESTS_SUPPORT_DIAGNOSTIC_LINES_H_

#include <string>
#include <vector>

namespace test_support {

// The reader's lines, each with its newline.
constexpr char kReadU8PastEnd[] =
    "SMSettingsReader: ReadU8() attempted to read beyond end-of-stream.\n";
constexpr char kReadU16PastEnd[] =
    "SMSettingsReader: ReadU16() attempted to read beyond end-of-stream.\n";
constexpr char kReadU32PastEnd[] =
    "SMSettingsReader: ReadU32() attempted to read beyond end-of-stream.\n";
constexpr char kReadDoublePastEnd[] =
    "SMSettingsReader: ReadDouble() attempted to read beyond end-of-stream.\n";
constexpr char kReadPStringPastEnd[] =
    "SMSettingsReader: ReadAndCopyPStringAsSimpleString() attempted to read beyond "
    "end-of-stream.\n";
constexpr char kNestedArray[] =
    "SMSettingsReader: Nested arrays are not supported. They are currently not a use-case; "
    "IGNORING VALUE.\n";
constexpr char kUnknownArrayType[] =
    "SMSettingsReader: Unexpected data-type encountered when parsing array; IGNORING VALUE.\n";
constexpr char kUnknownSettingsType[] =
    "SMSettingsReader: Unexpected data-type encountered when parsing settings; IGNORING VALUE.\n";

// Every line the reader may write.
inline std::vector<std::string> ReaderLines() {
  return {kReadU8PastEnd,      kReadU16PastEnd, kReadU32PastEnd,   kReadDoublePastEnd,
          kReadPStringPastEnd, kNestedArray,    kUnknownArrayType, kUnknownSettingsType};
}

// The store's line naming where it kept an unreadable settings file.
constexpr char kKeptAsidePrefix[] = "SMSettingsManager: Unreadable settings file kept as ";
inline std::string KeptAsideLine(const std::string& kept) { return kKeptAsidePrefix + kept + "\n"; }

}  // namespace test_support

#endif  // ZINTAR_TESTS_SUPPORT_DIAGNOSTIC_LINES_H_
