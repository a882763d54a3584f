#include "app/count_text.h"

namespace {

// The language indices of strings/languages.txt.
enum Language {
  kEn = 0,
  kCs,
  kDe,
  kEs,
  kFr,
  kIt,
  kJa,
  kKo,
  kNl,
  kPl,
  kPtBr,
  kRu,
  kSv,
  kTr,
  kZhCn,
  kZhTw,
};

// The forms of the Slavic languages with three: one (1, 21, 31 ... but not
// 11), few (2-4, 22-24 ... but not 12-14), many (the rest).
int EastSlavicForm(uint64_t n) {
  if (n % 10 == 1 && n % 100 != 11) return 0;
  if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20)) return 1;
  return 2;
}

}  // namespace

int plural_form(int32_t language, uint64_t n) {
  switch (language) {
    case kJa:
    case kKo:
    case kZhCn:
    case kZhTw:
    case kTr:  // a noun after a number stays singular
      return 0;
    case kFr:
    case kPtBr:
      return n > 1 ? 1 : 0;
    case kCs:
      if (n == 1) return 0;
      return n >= 2 && n <= 4 ? 1 : 2;
    case kPl:
      if (n == 1) return 0;
      return n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20) ? 1 : 2;
    case kRu:
      return EastSlavicForm(n);
    default:
      return n == 1 ? 0 : 1;
  }
}

std::string grouped_number(int32_t language, uint64_t n) {
  const char* separator = ",";
  switch (language) {
    case kDe:
    case kEs:
    case kIt:
    case kNl:
    case kPtBr:
    case kTr:
      separator = ".";
      break;
    case kCs:
    case kFr:
    case kPl:
    case kRu:
    case kSv:
      separator = "\u00a0";  // a no-break space: a count never breaks apart
      break;
    default:
      break;
  }
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
    grouped += digits[i];
  }
  return grouped;
}

std::string replace_placeholder(std::string text, const char* name, const std::string& value) {
  const std::string mark = std::string("{") + name + "}";
  for (size_t at = text.find(mark); at != std::string::npos;
       at = text.find(mark, at + value.size())) {
    text.replace(at, mark.size(), value);
  }
  return text;
}
