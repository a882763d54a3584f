#include "store/core/growing_hash_map.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using Map = SASM::GrowingHashMap<int>;

TEST(GrowingHashMapTest, FindsEveryEntryAcrossGrowthAndReplacesInPlace) {
  Map map;
  EXPECT_EQ(map.find("absent"), map.end());
  EXPECT_EQ(map.begin(), map.end());
  constexpr int kCount = 5000;  // many doublings
  for (int i = 0; i < kCount; ++i) map.insert(("site" + std::to_string(i) + ".test").c_str(), i);
  map.insert("", -1);  // the empty key is a key like any other
  ASSERT_EQ(map.size(), static_cast<uint32_t>(kCount + 1));
  for (int i = 0; i < kCount; ++i) {
    const auto found = map.find(("site" + std::to_string(i) + ".test").c_str());
    ASSERT_NE(found, map.end());
    EXPECT_EQ(found->mValue, i);
  }
  EXPECT_EQ(map.find("")->mValue, -1);
  EXPECT_EQ(map.find("site5000.test"), map.end());

  // Keys compare byte for byte: case and a trailing dot make other keys.
  map.insert("site7.test", 70);
  EXPECT_EQ(map.find("site7.test")->mValue, 70);
  EXPECT_EQ(map.size(), static_cast<uint32_t>(kCount + 1));
  EXPECT_EQ(map.find("Site7.test"), map.end());
  EXPECT_EQ(map.find("site7.test."), map.end());

  std::set<std::string> seen;
  for (auto it = map.begin(); it != map.end(); ++it) seen.insert(it->mKey.mString);
  EXPECT_EQ(seen.size(), static_cast<size_t>(kCount + 1));

  // Keys are the shared copies of the names, not the map's own.
  const SASM::SimpleString name("site7.test");
  EXPECT_FALSE(name.IsInterned());
  EXPECT_EQ(map.find(name)->mKey.mString, SASM::SimpleString::Interned("site7.test").mString);

  map.clear();
  EXPECT_EQ(map.begin(), map.end());
  EXPECT_EQ(map.find("site1.test"), map.end());
  map.insert("again.test", 1);
  EXPECT_EQ(map.find("again.test")->mValue, 1);
}

}  // namespace
