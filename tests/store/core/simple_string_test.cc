/*
 * Tests a string class that owns a NUL-terminated buffer which is never null, even when it is
 * built from a null pointer. Strings built from text are copied deeply, so the tests write into
 * one buffer or compare addresses to prove that no other string shares it.
 */
#include "store/core/simple_string.h"

#include <gtest/gtest.h>

#include <cstring>

using SASM::SimpleString;

TEST(SimpleStringTest, NullAndEmptyGiveAnAllocatedEmptyString) {
  SimpleString from_null(nullptr);
  SimpleString by_default;
  ASSERT_NE(from_null.mString, nullptr);
  ASSERT_NE(by_default.mString, nullptr);
  EXPECT_STREQ(from_null.mString, "");
  SimpleString copy(from_null);
  EXPECT_STREQ(copy.mString, "");
  // Even an empty text gets a buffer of its own in each copy.
  EXPECT_NE(copy.mString, from_null.mString);
}

TEST(SimpleStringTest, CopiesAreDeepAndSelfAssignmentKeepsText) {
  SimpleString original("velmora.com");
  SimpleString copy(original);
  SimpleString assigned;
  assigned = original;
  EXPECT_NE(copy.mString, original.mString);
  EXPECT_NE(assigned.mString, original.mString);
  // Writing straight into the buffer would show in both copies if either shared it.
  original.mString[0] = 'X';
  EXPECT_STREQ(copy.mString, "velmora.com");
  EXPECT_STREQ(assigned.mString, "velmora.com");

  SimpleString& alias = assigned;
  // A self-assignment: freeing the old buffer before copying would lose the text.
  assigned = alias;
  EXPECT_STREQ(assigned.mString, "velmora.com");
}

TEST(SimpleStringTest, TextEndsAtTheFirstNul) {
  const char bytes[] = {'a', 'b', '\0', 'c', '\0'};
  SimpleString text(bytes);
  EXPECT_EQ(strlen(text.mString), 2u);
  EXPECT_STREQ(text.mString, "ab");
}

TEST(SimpleStringTest, AppendString) {
  SimpleString path("/home/ann");
  // A null argument counts as empty text: the call succeeds and changes nothing.
  EXPECT_TRUE(path.AppendString(nullptr));
  EXPECT_STREQ(path.mString, "/home/ann");
  EXPECT_TRUE(path.AppendString(""));
  EXPECT_STREQ(path.mString, "/home/ann");
  EXPECT_TRUE(path.AppendString("/"));
  EXPECT_TRUE(path.AppendString("x"));
  EXPECT_STREQ(path.mString, "/home/ann/x");
  // Appending the string to itself reads the old buffer before freeing it.
  SimpleString twice("ab");
  EXPECT_TRUE(twice.AppendString(twice.mString));
  EXPECT_STREQ(twice.mString, "abab");
}

TEST(SimpleStringTest, CopyStringGivesOwnedBuffer) {
  char* empty = SimpleString::CopyString(nullptr);
  char* text = SimpleString::CopyString("abc");
  EXPECT_STREQ(empty, "");
  EXPECT_STREQ(text, "abc");
  // The caller owns the returned buffer, also for null input, and frees it with delete[].
  delete[] empty;
  delete[] text;
}
