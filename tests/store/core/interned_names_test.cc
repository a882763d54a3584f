/*
 * Exercises a pool of shared, read-only names and the strings that point into it. Interning a text
 * yields a string whose buffer is the pool's copy; copying that string copies only the pointer,
 * while changing it first moves the text to a buffer of its own. The tests compare buffer
 * addresses to tell sharing from mere equality. The pool is common to the whole process and keeps
 * what earlier tests added, so the test that fills it has to run after those that expect new names
 * to be accepted.
 */
#include "store/core/interned_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "store/core/hash_map.h"
#include "store/core/setting_data_item.h"
#include "store/core/simple_string.h"

using SASM::SettingDataItem;
using SASM::SimpleString;

namespace {

using SettingsMap = SASM::HashMap<SimpleString, SettingDataItem, SASM::hashSS>;

SettingDataItem Number(const char* name, double value) {
  return SettingDataItem(SimpleString(name), SASM::kSettingsDataTypeNumber, &value);
}

}  // namespace

TEST(InternedNamesTest, InternedStringsAndTheirCopiesShareOneBuffer) {
  const SimpleString first = SimpleString::Interned("klimit");
  const SimpleString second = SimpleString::Interned("klimit");
  EXPECT_TRUE(first.IsInterned());
  EXPECT_EQ(first.mString, second.mString);
  EXPECT_STREQ(first.mString, "klimit");

  const SimpleString copy(first);
  SimpleString assigned("other");
  assigned = first;
  EXPECT_EQ(copy.mString, first.mString);
  EXPECT_EQ(assigned.mString, first.mString);
  // SharedOrCopy finds the name only because the lines above have interned it; it does not add
  // names itself.
  EXPECT_EQ(SimpleString::SharedOrCopy("klimit").mString, first.mString);

  // A string made from the text rather than interned owns its copy, and
  // assigning it over a shared one leaves the pool as it was.
  SimpleString own("klimit");
  EXPECT_FALSE(own.IsInterned());
  assigned = own;
  EXPECT_NE(assigned.mString, first.mString);
  EXPECT_STREQ(first.mString, "klimit");
}

TEST(InternedNamesTest, AppendingToASharedStringMakesItsOwnBuffer) {
  SimpleString shared = SimpleString::Interned("always");
  // The second holder shows that appending leaves the pool's bytes alone: a write in place would
  // change the text for everyone who shares it.
  const SimpleString other = shared;
  ASSERT_TRUE(shared.AppendString("/x"));
  EXPECT_FALSE(shared.IsInterned());
  EXPECT_STREQ(shared.mString, "always/x");
  EXPECT_STREQ(other.mString, "always");
  EXPECT_STREQ(SimpleString::Interned("always").mString, "always");
}

TEST(InternedNamesTest, LookupsNeverAddAndLongNamesAreCopied) {
  // The limit is inclusive: a name of exactly kLongestInternedName bytes is interned, one byte
  // more gives an ordinary owned copy with the same text.
  const std::string longest(SASM::kLongestInternedName, 'a');
  const struct {
    const char* text;
    bool interned;
  } cases[] = {
      {"", true},
      {"p2pallow", true},
      {"\xC3\xA9t\xC3\xA9", true},
      {nullptr, true},  // as ""
      {longest.c_str(), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SimpleString::Interned(c.text).IsInterned(), c.interned);
  }
  const std::string too_long(SASM::kLongestInternedName + 1, 'b');
  const SimpleString copied = SimpleString::Interned(too_long.c_str());
  EXPECT_FALSE(copied.IsInterned());
  EXPECT_EQ(copied.mString, too_long);

  EXPECT_FALSE(SimpleString::SharedOrCopy("never.interned.example").IsInterned());
  // Asked after SharedOrCopy has looked the name up, so a lookup that added it would be caught
  // here.
  EXPECT_EQ(SASM::FindInternedName("never.interned.example"), nullptr);
  // This question is about the address, not the text: the owned buffer lies outside the pool.
  EXPECT_FALSE(SASM::IsInternedName(copied.mString));
}

TEST(InternedNamesTest, ThreadsInterningTheSameNamesGetTheSameCopies) {
  std::vector<std::string> names;
  // Enough names that the table grows while the others look them up.
  for (int i = 0; i < 3000; ++i) names.push_back("threaded-key-" + std::to_string(i));
  // Sized before the threads start, so the references they hold stay valid. Each thread appends to
  // its own vector, which leaves the pool as the only thing they change together.
  std::vector<std::vector<const char*>> found(4);
  std::vector<std::thread> threads;
  for (auto& results : found) {
    threads.emplace_back([&names, &results] {
      for (const std::string& name : names) results.push_back(SASM::InternName(name.c_str()));
    });
  }
  // The results may be read only once all the threads have been joined.
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_NE(found[0][i], nullptr);
    EXPECT_STREQ(found[0][i], names[i].c_str());
    // Equal addresses, not just equal texts: two threads racing to add one name must both end with
    // the single copy that was kept.
    for (const auto& results : found) EXPECT_EQ(results[i], found[0][i]) << names[i];
  }
}

TEST(InternedNamesTest, SettingsMapsShareTheirKeysAndTheItemsStoredUnderThem) {
  SettingsMap first;
  SettingsMap second;
  first.insert("klimit", Number("klimit", 1));
  // The key arrives here as a string with its own buffer, so it is the map that swaps it for the
  // pooled copy, and the item's name with it.
  second.insert(SimpleString("klimit"), Number("klimit", 2));
  const auto a = first.find("klimit");
  const auto b = second.find("klimit");
  EXPECT_TRUE(a->mKey.IsInterned());
  EXPECT_EQ(a->mKey.mString, b->mKey.mString);
  EXPECT_EQ(a->mValue.mName.mString, a->mKey.mString);
  EXPECT_EQ(b->mValue.mName.mString, a->mKey.mString);
  // Replacing the value in place keeps the shared name.
  second.insert("klimit", Number("klimit", 3));
  // The iterator from before the insert is still used, which relies on the entry being replaced
  // where it stands.
  EXPECT_EQ(b->mValue.mName.mString, a->mKey.mString);
  EXPECT_EQ(b->mValue.mData.number, 3);
}

// Last in this file: it fills the pool that the tests above intern into.
TEST(InternedNamesTest, AFullPoolCopiesNewNamesAndKeepsTheOldOnes) {
  // Interned while there is room, to show later that a full pool still hands out the same address
  // for it.
  const char* kept = SASM::InternName("defaultklimit");
  ASSERT_NE(kept, nullptr);
  // The longest names fill the pool in the fewest steps.
  const std::string filler(SASM::kLongestInternedName - 8, 'f');
  int added = 0;
  for (; added < 1000000; ++added) {
    const std::string name = filler + std::to_string(10000000 + added);
    if (SASM::InternName(name.c_str()) == nullptr) break;
  }
  ASSERT_LT(added, 1000000) << "the pool never filled";
  // A name as long as the one refused finds no room either: a copy.
  const std::string after = filler + "after the pool filled";
  // Cut to the length of the refused name, this ends in "after th" where the fillers end in
  // digits, so it cannot match a name already in the pool.
  const SimpleString fresh = SimpleString::Interned(after.substr(0, filler.size() + 8).c_str());
  EXPECT_FALSE(fresh.IsInterned());
  EXPECT_EQ(fresh.mString, after.substr(0, filler.size() + 8));
  EXPECT_EQ(SimpleString::Interned("defaultklimit").mString, kept);
  const std::string first_filler = filler + "10000000";
  ASSERT_NE(SASM::FindInternedName(first_filler.c_str()), nullptr);
  // Interning a name that is present needs no room, so it succeeds in a full pool and returns the
  // address that the lookup finds.
  EXPECT_EQ(SASM::FindInternedName(first_filler.c_str()), SASM::InternName(first_filler.c_str()));
}
