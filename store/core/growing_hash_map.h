// GrowingHashMap: a map keyed by SimpleString whose bucket array doubles as
// it fills, so that a lookup stays one short chain however many entries
// the map holds.
//
// It serves the settings cache (domain name to that domain's settings
// map), which may hold tens of thousands of domains and which nothing ever
// iterates in an order that reaches a file or the screen. A domain's own
// settings stay in HashMap, whose iteration order is the file's order.
//
// Keys are interned (see interned_names.h): the registry's entries, the
// cache and the file identities then share one copy of each domain's name.
// Values are copies owned by the map; a pointer value is only a pointer.
#ifndef ZINTAR_STORE_CORE_GROWING_HASH_MAP_H_
#define ZINTAR_STORE_CORE_GROWING_HASH_MAP_H_

#include <cstdint>
#include <cstring>

#include "store/core/name_hash.h"
#include "store/core/simple_string.h"

namespace SASM {

template <class V>
class GrowingHashMap {
 public:
  struct Node {
    SimpleString mKey;
    V mValue;
    // The hash is not kept: a chain is about one node long, so the key is
    // compared at once, and growing hashes every key again, which with
    // doubling comes to about one more hash per entry in all.
    Node* mNext;
  };

  // Walks every entry, in no particular order.
  struct iterator {
    Node* mNode;
    const GrowingHashMap* mMap;
    uint32_t mBucket;

    Node* operator->() const { return mNode; }
    Node& operator*() const { return *mNode; }
    iterator& operator++() {
      mNode = mNode->mNext;
      if (mNode == nullptr) *this = mMap->FirstFrom(mBucket + 1);
      return *this;
    }
    bool operator==(const iterator& other) const { return mNode == other.mNode; }
    bool operator!=(const iterator& other) const { return mNode != other.mNode; }
  };

  GrowingHashMap() = default;
  ~GrowingHashMap() { Release(); }
  GrowingHashMap(const GrowingHashMap&) = delete;
  GrowingHashMap& operator=(const GrowingHashMap&) = delete;

  iterator begin() const { return FirstFrom(0); }
  iterator end() const { return iterator{nullptr, this, 0}; }
  uint32_t size() const { return mCount; }

  iterator find(const SimpleString& key) const {
    if (mBucketCount == 0) return end();
    const uint32_t bucket = NameHash(key.mString) & (mBucketCount - 1);
    for (Node* node = mBuckets[bucket]; node != nullptr; node = node->mNext) {
      if (strcmp(node->mKey.mString, key.mString) == 0) {
        return iterator{node, this, bucket};
      }
    }
    return end();
  }

  // Replaces the value of a present key, or adds the entry.
  iterator insert(const SimpleString& key, const V& value) {
    iterator found = find(key);
    if (found != end()) {
      found.mNode->mValue = value;
      return found;
    }
    if (mCount >= mBucketCount) Grow();
    const uint32_t bucket = NameHash(key.mString) & (mBucketCount - 1);
    Node* node = new Node{SimpleString::Interned(key.mString), value, mBuckets[bucket]};
    mBuckets[bucket] = node;
    ++mCount;
    return iterator{node, this, bucket};
  }

  // Removes every entry; pointer values are not followed.
  void clear() { Release(); }

 private:
  static constexpr uint32_t kFirstBucketCount = 64;


  iterator FirstFrom(uint32_t bucket) const {
    for (; bucket < mBucketCount; ++bucket) {
      if (mBuckets[bucket] != nullptr) return iterator{mBuckets[bucket], this, bucket};
    }
    return end();
  }

  void Grow() {
    const uint32_t count = mBucketCount == 0 ? kFirstBucketCount : mBucketCount * 2;
    Node** buckets = new Node*[count]();
    for (uint32_t i = 0; i < mBucketCount; ++i) {
      for (Node* node = mBuckets[i]; node != nullptr;) {
        Node* next = node->mNext;
        Node*& head = buckets[NameHash(node->mKey.mString) & (count - 1)];
        node->mNext = head;
        head = node;
        node = next;
      }
    }
    delete[] mBuckets;
    mBuckets = buckets;
    mBucketCount = count;
  }

  void Release() {
    for (uint32_t i = 0; i < mBucketCount; ++i) {
      for (Node* node = mBuckets[i]; node != nullptr;) {
        Node* next = node->mNext;
        delete node;
        node = next;
      }
    }
    delete[] mBuckets;
    mBuckets = nullptr;
    mBucketCount = 0;
    mCount = 0;
  }

  Node** mBuckets = nullptr;
  uint32_t mBucketCount = 0;  // 0 or a power of two
  uint32_t mCount = 0;
};

}  // namespace SASM

#endif  // ZINTAR_STORE_CORE_GROWING_HASH_MAP_H_
