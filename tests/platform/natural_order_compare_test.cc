#include <gtest/gtest.h>

#include "platform/linux_file_manager.h"

using SASM::NaturalOrderCompare;

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

struct OrderCase {
  const char* a;
  const char* b;
  int expected;  // -1: a sorts first, 0: equal, 1: b sorts first
};

// Run in the C locale, where tolower leaves the bytes 0x80 to 0xFE at 128
// to 254 and 0xFF (arriving as EOF) at -1.
const OrderCase kOrderCases[] = {
    {"apple", "Banana", -1},  // case does not count
    {"ab", "a1", -1},         // digits after letters
    {"a-", "a0", -1},         // ... and after punctuation
    {".hidden", "A", -1},     // the dot ranks below letters
    {"abc", "abcd", -1},      // a name before its own extensions
    {"9", "10", -1},          // leading numbers by value
    {"a10", "a9", -1},        // ... only when both names begin with one
    {"a", "9", -1},           // a letter before a digit by rank
    {"007", "7", 0},          // equal numbers, whatever the digits
    {"10a", "10b", 0},        // ... and whatever follows them
    {"4294967297", "1", 0},   // numbers are compared in 32 bits
    {"2147483648", "0", -1},  // ... which can wrap them negative
    {"abc", "ABD", 0},        // first difference only in case: equal
    {"abc", "abc", 0},        //
    {"", "", 0},              //
    {"a\x80", "az", 1},       // 0x80 to 0xFE after every other byte
    {"a\xfe", "a~", 1},       //
    {"a\xfe", "a0", -1},      // ... except the digits
    {"a\xff", "a", -1},       // 0xFF before everything, even the end
    {"a\xff", "a\x01", -1},   //
};

TEST(NaturalOrderCompareTest, FollowsTheListingOrderRules) {
  for (const OrderCase& order_case : kOrderCases) {
    SCOPED_TRACE(testing::Message() << '"' << order_case.a << "\" vs \"" << order_case.b << '"');
    EXPECT_EQ(order_case.expected, Sign(NaturalOrderCompare(order_case.a, order_case.b)));
    EXPECT_EQ(-order_case.expected, Sign(NaturalOrderCompare(order_case.b, order_case.a)));
  }
}

}  // namespace
