#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "platform/linux_file_manager.h"

namespace SASM {

namespace {

bool IsAsciiDigit(int byte) { return byte >= '0' && byte <= '9'; }

// Case-blind, with digits ranked above every other byte. The byte goes to
// tolower as a signed char on purpose: that is what puts 0xFF (which then
// arrives as EOF) before everything, even the end of a name.
int Rank(char byte) {
  const int lowered = tolower(static_cast<signed char>(byte));
  return IsAsciiDigit(lowered) ? lowered + 256 : lowered;
}

}  // namespace

int NaturalOrderCompare(const char* a, const char* b) {
  if (IsAsciiDigit(static_cast<unsigned char>(a[0])) &&
      IsAsciiDigit(static_cast<unsigned char>(b[0]))) {
    // Only the leading numbers count, compared in 32 bits.
    const int32_t number_a = static_cast<int32_t>(strtol(a, nullptr, 10));
    const int32_t number_b = static_cast<int32_t>(strtol(b, nullptr, 10));
    if (number_a < number_b) return -1;
    return number_a > number_b ? 1 : 0;
  }
  size_t i = 0;
  while (a[i] == b[i]) {
    if (a[i] == '\0') return 0;
    ++i;
  }
  return Rank(a[i]) - Rank(b[i]);
}

}  // namespace SASM
