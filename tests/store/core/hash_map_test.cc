#include "store/core/hash_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/core/setting_data_item.h"

using SASM::SettingDataItem;
using SASM::SimpleString;

namespace {

using SettingsMap = SASM::HashMap<SimpleString, SettingDataItem, SASM::hashSS>;
using CacheMap = SASM::HashMap<SimpleString, SettingsMap*, SASM::hashSS>;

SettingDataItem Number(const char* name, double value) {
  return SettingDataItem(SimpleString(name), SASM::kSettingsDataTypeNumber, &value);
}

template <class Map>
std::vector<std::string> Keys(const Map& map) {
  std::vector<std::string> keys;
  for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it->mKey.mString);
  return keys;
}

// Checks the list against the ordering rule: by bucket, never descending.
template <class Map>
void ExpectSortedByBucket(const Map& map) {
  // Starting at 0 lets the first entry lie in any bucket, as the remainder is unsigned.
  uint32_t previous_bucket = 0;
  for (auto it = map.begin(); it != map.end(); ++it) {
    const uint32_t bucket = SASM::hashSS()(it->mKey) % 16;
    EXPECT_GE(bucket, previous_bucket) << it->mKey.mString;
    previous_bucket = bucket;
  }
}

}  // namespace

TEST(HashSSTest, SumsSignedBytes) {
  EXPECT_EQ(SASM::hashSS()(SimpleString("")), 0u);
  EXPECT_EQ(SASM::hashSS()(SimpleString("a")), 97u);
  // 0xC3 0xA9 as signed bytes: -61 + -87.
  EXPECT_EQ(SASM::hashSS()(SimpleString("\xC3\xA9")), static_cast<uint32_t>(-148));
  // 2^32 is a multiple of 16, so the wrapped sum keeps the bucket of -148, which is -148 + 160 =
  // 12.
  EXPECT_EQ(SASM::hashSS()(SimpleString("\xC3\xA9")) % 16, 12u);
}

// Buckets used here: "a" is 97 % 16 = 1 and "q" is 113 % 16 = 1, "b" is 2, "c" is 3, "o" is 15. In
// the third case the second "a" finds its entry and leaves it behind "q".
TEST(HashMapTest, IterationOrderFollowsBucketsThenNewestFirst) {
  const struct {
    std::vector<std::string> inserted;
    std::vector<std::string> order;
  } cases[] = {
      {{}, {}},
      {{"a", "b", "q"}, {"q", "a", "b"}},
      {{"a", "b", "q", "a"}, {"q", "a", "b"}},
      // "ab" and "ba" share bucket 3; "" is bucket 0; 0xC3 0xA9 is bucket 12.
      {{"ab", "ba", "", "\xC3\xA9"}, {"", "ba", "ab", "\xC3\xA9"}},
      // A new bucket between two occupied ones, and one above them all.
      {{"q", "c", "b", "o", "a"}, {"a", "q", "b", "c", "o"}},
      // The first entry of a low bucket becomes the new head of the list.
      {{"o", "c", "a"}, {"a", "c", "o"}},
  };
  for (const auto& c : cases) {
    SettingsMap map;
    double value = 0;
    for (const std::string& key : c.inserted)
      map.insert(SimpleString(key.c_str()), Number("", ++value));
    EXPECT_EQ(Keys(map), c.order);
    ExpectSortedByBucket(map);
  }
}

TEST(HashMapTest, FindsKeysSharingABucketAndReplacesInPlace) {
  SettingsMap map;
  map.insert("a", Number("a", 1));
  map.insert("q", Number("q", 2));
  map.insert("", Number("", 3));
  ASSERT_NE(map.find("a"), map.end());
  EXPECT_EQ(map.find("a")->mValue.mData.number, 1);
  EXPECT_EQ(map.find("q")->mValue.mData.number, 2);
  EXPECT_EQ(map.find("")->mValue.mData.number, 3);
  EXPECT_EQ(map.find("b"), map.end());
  // "aq" sums to 210, bucket 2, which holds no entry in this map.
  EXPECT_EQ(map.find("aq"), map.end());

  // This address is taken before the replacing insert and read after it, so the insert must write
  // into the existing entry and not build a new one.
  auto* held = &map.find("a")->mValue;
  const auto replaced = map.insert("a", Number("a", 10));
  EXPECT_EQ(&replaced->mValue, held);
  EXPECT_EQ(held->mData.number, 10);
  EXPECT_EQ(Keys(map), (std::vector<std::string>{"", "q", "a"}));
}

TEST(HashMapTest, EmptyMapIteratesNothing) {
  SettingsMap map;
  EXPECT_EQ(map.begin(), map.end());
  EXPECT_EQ(map.begin().mNode, nullptr);
  EXPECT_EQ(map.find(""), map.end());
}

TEST(HashMapTest, ClearEmptiesTheCacheButLeavesTheDomainMaps) {
  CacheMap cache;
  // The test owns this map, and the cache ends up holding it under two keys. If clear() deleted
  // the values, it would be freed twice and the read after clear() would touch freed memory.
  auto* settings = new SettingsMap;
  settings->insert("defaultklimit", Number("defaultklimit", 100));
  cache.insert("velmora.com", settings);
  cache.insert("other.com", nullptr);
  // Overwriting a pointer value does not release what it pointed at.
  cache.insert("other.com", settings);
  EXPECT_TRUE(cache.clear());
  EXPECT_EQ(cache.begin(), cache.end());
  EXPECT_EQ(settings->find("defaultklimit")->mValue.mData.number, 100);
  cache.insert("again.com", settings);
  EXPECT_EQ(Keys(cache), std::vector<std::string>{"again.com"});
  ExpectSortedByBucket(cache);
  delete settings;
}

TEST(HashMapTest, ManyKeysStayOrderedAndFindable) {
  SettingsMap map;
  // 500 keys in 16 buckets put at least 32 into one of them. Some, such as "site12.com" and
  // "site21.com", have equal sums, so only comparing the text tells them apart.
  for (int i = 0; i < 500; ++i) {
    const std::string key = "site" + std::to_string(i) + ".com";
    map.insert(key.c_str(), Number(key.c_str(), i));
  }
  ExpectSortedByBucket(map);
  for (int i = 0; i < 500; ++i) {
    const std::string key = "site" + std::to_string(i) + ".com";
    ASSERT_NE(map.find(key.c_str()), map.end()) << key;
    EXPECT_EQ(map.find(key.c_str())->mValue.mData.number, i);
  }
}

namespace {

// The order's rule in its plainest form: a new key goes before the first
// entry of the same or a higher bucket; a present key keeps its place.
class ReferenceMap {
 public:
  void insert(const std::string& key, double value) {
    for (auto& entry : mEntries) {
      if (entry.first == key) {
        entry.second = value;
        return;
      }
    }
    const uint32_t bucket = Bucket(key);
    auto at = mEntries.begin();
    while (at != mEntries.end() && Bucket(at->first) < bucket) ++at;
    mEntries.insert(at, {key, value});
  }
  const double* find(const std::string& key) const {
    for (const auto& entry : mEntries) {
      if (entry.first == key) return &entry.second;
    }
    return nullptr;
  }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& entry : mEntries) keys.push_back(entry.first);
    return keys;
  }
  size_t size() const { return mEntries.size(); }
  void clear() { mEntries.clear(); }

 private:
  static uint32_t Bucket(const std::string& key) {
    return SASM::hashSS()(SimpleString(key.c_str())) % 16;
  }
  std::vector<std::pair<std::string, double>> mEntries;
};

// A key from a small set of short ones, so that a run meets its keys again
// and fills some buckets far more than others.
std::string SomeKey(uint32_t bits, uint32_t spread) {
  static const char* const kStems[] = {"", "a", "q", "ab", "ba", "\xC3\xA9", "klimit"};
  const uint32_t n = (bits >> 4) % spread;
  return std::string(kStems[bits % 7]) + (n == 0 ? "" : std::to_string(n));
}

}  // namespace

// Inserts (new keys and present ones) and lookups (present and absent),
// through the size from which the map keeps an index and far beyond, then
// again after a clear: order, values and entries found as the reference.
TEST(HashMapTest, AgreesWithTheReferenceAcrossTheIndex) {
  SettingsMap map;
  ReferenceMap reference;
  uint32_t bits = 2463534242u;
  const auto next = [&bits] {
    bits ^= bits << 13;
    bits ^= bits >> 17;
    bits ^= bits << 5;
    return bits;
  };
  const SettingDataItem* held = nullptr;
  std::string held_key;
  for (int round = 0; round < 2; ++round) {
    for (int step = 0; step < 6000; ++step) {
      // Few keys first, so that the small map sees its keys again; then
      // thousands.
      const uint32_t spread = step < 200 ? 8 : 4000;
      const std::string key = SomeKey(next(), spread);
      if (next() % 4 != 0) {
        const double value = step;
        const auto entry = map.insert(key.c_str(), Number(key.c_str(), value));
        reference.insert(key, value);
        ASSERT_EQ(entry, map.find(key.c_str())) << key;
        if (held == nullptr) {
          held = &entry->mValue;
          held_key = key;
        }
      } else {
        const auto found = map.find(key.c_str());
        const double* expected = reference.find(key);
        ASSERT_EQ(found != map.end(), expected != nullptr) << key;
        if (expected != nullptr) {
          ASSERT_EQ(found->mValue.mData.number, *expected) << key;
        }
      }
      const bool near_the_index = reference.size() + 2 >= SettingsMap::kIndexFrom &&
                                  reference.size() <= SettingsMap::kIndexFrom + 2;
      if (near_the_index || step % 500 == 0) {
        ASSERT_EQ(Keys(map), reference.Keys()) << step;
      }
    }
    EXPECT_GT(reference.size(), 1000u);
    EXPECT_EQ(Keys(map), reference.Keys());
    // Entries never move: a value held since the map was small is still
    // the one found.
    EXPECT_EQ(&map.find(held_key.c_str())->mValue, held);
    map.clear();
    reference.clear();
    held = nullptr;
    EXPECT_EQ(map.begin(), map.end());
  }
}
