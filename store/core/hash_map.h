// HashMap: the store's map keyed by SimpleString, one domain's settings.
//
// The entries form one singly linked list sorted by bucket, the byte sum of
// the key modulo 16, and within a bucket by insertion: newest first. The
// settings writer emits a domain's entries in exactly this order, which
// makes the order part of the settings file format. A domain holds a
// handful of keys, so a lookup walks the list; there is no bucket array
// and no sentinel, and an empty map holds no memory beyond itself.
//
// Keys are interned (see interned_names.h): every domain holds the same few
// names, so each node points at the one shared copy of its key, as does
// the item stored under it.
//
// Values are copies owned by the map. A pointer value is only a pointer:
// the map never releases what it designates.
#ifndef ZINTAR_STORE_CORE_HASH_MAP_H_
#define ZINTAR_STORE_CORE_HASH_MAP_H_

#include <cstdint>
#include <cstring>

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
  HashMapNode(const K& key, const V& value, HashMapNode* next)
      : mKey(SimpleString::Interned(key.mString)), mValue(value), mNext(next) {}

  K mKey;
  V mValue;
  HashMapNode* mNext;  // null for the last node
};

template <class K, class V, class H>
class HashMap {
 public:
  using Node = HashMapNode<K, V>;

  // Designates one node of one map; end() designates none.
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

  HashMap() = default;
  ~HashMap() { clear(); }
  HashMap(const HashMap&) = delete;
  HashMap& operator=(const HashMap&) = delete;

  iterator begin() const { return iterator{mFirst, this}; }
  iterator end() const { return iterator{nullptr, this}; }

  iterator find(const K& key) const {
    for (Node* node = mFirst; node != nullptr; node = node->mNext) {
      if (strcmp(node->mKey.mString, key.mString) == 0) return iterator{node, this};
    }
    return end();
  }

  // Replaces the value of a present key in place, or links in a new entry
  // as the newest of its bucket: before the first entry of the same or a
  // higher bucket. Returns the entry either way.
  iterator insert(const K& key, const V& value) {
    iterator found = find(key);
    if (found != end()) {
      found.mNode->mValue = value;
      return found;
    }
    const uint32_t bucket = BucketOf(key);
    Node** link = &mFirst;
    while (*link != nullptr && BucketOf((*link)->mKey) < bucket) link = &(*link)->mNext;
    *link = new Node(key, value, *link);
    return iterator{*link, this};
  }

  // Frees every node; pointer values are not followed. Always true.
  bool clear() {
    for (Node* node = mFirst; node != nullptr;) {
      Node* next = node->mNext;
      delete node;
      node = next;
    }
    mFirst = nullptr;
    return true;
  }

 private:
  static uint32_t BucketOf(const K& key) { return H()(key) % kBucketCount; }

  Node* mFirst = nullptr;
};

}  // namespace SASM

#endif  // ZINTAR_STORE_CORE_HASH_MAP_H_
