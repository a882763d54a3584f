// HashMap: the store's map keyed by SimpleString.
//
// A chained table with a fixed 16 buckets whose entries also form one doubly
// linked list, sorted by bucket and closed by a sentinel node. Iteration
// walks that list, so the order of the keys is fixed by each key's bucket
// and, within a bucket, by insertion: newest first. The settings writer
// emits a domain's entries in exactly this order, which makes the order part
// of the settings file format.
//
// Values are copies owned by the map. A pointer value is only a pointer:
// the map never releases what it designates.
#ifndef ZINTAR_STORE_CORE_HASH_MAP_H_
#define ZINTAR_STORE_CORE_HASH_MAP_H_

#include <cstdint>
#include <cstring>
#include <new>

#include "store/core/simple_string.h"

namespace SASM {

// The sum of the key's bytes, each taken as a signed 8-bit number, with
// 32-bit wrap-around. Modulo 16 this equals the sum of the unsigned bytes.
struct hashSS {
  uint32_t operator()(const SimpleString& key) const {
    uint32_t sum = 0;
    for (const char* p = key.mString; *p != '\0'; ++p) {
      sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    }
    return sum;
  }
};

template <class K, class V>
struct HashMapNode {
  HashMapNode(const K& key, const V& value, uint32_t bucket)
      : mKey(key), mValue(value), mBucket(bucket), mNext(nullptr), mPrev(nullptr) {}

  K mKey;
  V mValue;
  uint32_t mBucket;    // the bucket count itself for the sentinel
  HashMapNode* mNext;  // null only for the sentinel
  HashMapNode* mPrev;  // null for the first node
};

template <class K, class V, class H>
class HashMap {
 public:
  using Node = HashMapNode<K, V>;

  // Designates one node of one map.
  struct iterator {
    Node* mNode;
    const HashMap* mMap;

    Node* operator->() const { return mNode; }
    Node& operator*() const { return *mNode; }
    iterator& operator++() {
      mNode = mNode->mNext;
      return *this;
    }
    bool operator==(const iterator& other) const {
      return mNode == other.mNode && mMap == other.mMap;
    }
    bool operator!=(const iterator& other) const { return !(*this == other); }
  };

  static constexpr uint32_t kBucketCount = 16;

  HashMap() { Initialize(); }
  ~HashMap() { Release(); }
  HashMap(const HashMap&) = delete;
  HashMap& operator=(const HashMap&) = delete;

  // Empties the map and sets up the sentinel and the bucket array. Returns
  // false when the bucket array cannot be allocated; such a map finds
  // nothing and refuses inserts.
  bool Initialize() {
    Release();
    mBucketCount = kBucketCount;
    mEnd = new Node(K(), V(), mBucketCount);
    mBegin = mEnd;
    mBuckets = new (std::nothrow) Node*[mBucketCount + 1];
    if (mBuckets == nullptr) return false;
    for (uint32_t i = 0; i < mBucketCount; ++i) mBuckets[i] = nullptr;
    mBucketLimit = mBucketCount;
    mBuckets[mBucketCount] = mEnd;
    return true;
  }

  iterator begin() const { return iterator{mBegin, this}; }
  iterator end() const { return iterator{mEnd, this}; }

  iterator find(const K& key) const {
    if (mBuckets == nullptr) return end();
    const uint32_t bucket = BucketOf(key);
    for (Node* node = mBuckets[bucket]; node != nullptr && node->mBucket == bucket;
         node = node->mNext) {
      if (strcmp(node->mKey.mString, key.mString) == 0) return iterator{node, this};
    }
    return end();
  }

  // Replaces the value of a present key in place, or links in a new entry
  // as the newest of its bucket. Returns the entry either way.
  iterator insert(const K& key, const V& value) {
    if (mBuckets == nullptr) return end();
    iterator found = find(key);
    if (found != end()) {
      found.mNode->mValue = value;
      return found;
    }
    const uint32_t bucket = BucketOf(key);
    Node* node = new Node(key, value, bucket);
    if (mBuckets[bucket] != nullptr) {
      LinkBefore(node, mBuckets[bucket]);
      mBuckets[bucket] = node;
      return iterator{node, this};
    }
    mBuckets[bucket] = node;
    for (uint32_t j = bucket; j-- > 0;) {
      if (mBuckets[j] == nullptr) continue;
      Node* last = mBuckets[j];
      while (last->mNext->mBucket == j) last = last->mNext;
      LinkBefore(node, last->mNext);
      return iterator{node, this};
    }
    for (uint32_t k = bucket + 1; k < mBucketLimit; ++k) {
      if (mBuckets[k] == nullptr) continue;
      LinkBefore(node, mBuckets[k]);
      return iterator{node, this};
    }
    LinkBefore(node, mEnd);
    return iterator{node, this};
  }

  // Frees every node, the sentinel included; pointer values are not
  // followed. The map must then be cleared or destroyed.
  bool DeleteAllEntries() {
    for (Node* node = mBegin; node != nullptr;) {
      Node* next = node->mNext;
      delete node;
      node = next;
    }
    mBegin = nullptr;
    mEnd = nullptr;
    if (mBuckets != nullptr) {
      for (uint32_t i = 0; i <= mBucketCount; ++i) mBuckets[i] = nullptr;
    }
    return true;
  }

  bool clear() {
    const bool deleted = DeleteAllEntries();
    delete[] mBuckets;
    mBuckets = nullptr;
    const bool initialized = Initialize();
    return deleted && initialized;
  }

  Node** mBuckets = nullptr;  // 16 bucket heads, then the sentinel
  Node* mEnd = nullptr;
  Node* mBegin = nullptr;
  uint32_t mBucketCount = kBucketCount;
  uint32_t mBucketLimit = 0;

 private:
  uint32_t BucketOf(const K& key) const { return H()(key) % mBucketCount; }

  // Links `node` into the list right before `successor`.
  void LinkBefore(Node* node, Node* successor) {
    node->mNext = successor;
    node->mPrev = successor->mPrev;
    if (successor->mPrev != nullptr) {
      successor->mPrev->mNext = node;
    } else {
      mBegin = node;
    }
    successor->mPrev = node;
  }

  void Release() {
    DeleteAllEntries();
    delete[] mBuckets;
    mBuckets = nullptr;
    mBucketLimit = 0;
  }
};

}  // namespace SASM

#endif  // ZINTAR_STORE_CORE_HASH_MAP_H_
