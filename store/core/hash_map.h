// HashMap: the store's map keyed by SimpleString, one domain's settings.
//
// The entries form one singly linked list sorted by bucket, the byte sum of
// the key modulo 16, and within a bucket by insertion: newest first. The
// settings writer emits a domain's entries in exactly this order, which
// makes the order part of the settings file format.
//
// A site holds a handful of keys, so a small map's lookup walks the list;
// it has no bucket array and no sentinel, and an empty map holds no memory
// beyond itself. The player may keep many thousands of keys in one file,
// though (a setting per movie or per host in the global settings), and a
// walk per key would make reading such a file cost the square of its
// size. So once a map holds kIndexFrom entries it gains an index, which
// leaves the list, and so the order, as it is: the last entry of each
// bucket's run, after which a new entry of the next bucket is linked in at
// once, and an open-addressed table of the entries by key. Should the index not fit in
// memory, the map goes on without it, only slower.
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
#include <new>

#include "store/core/name_hash.h"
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
  // The entry count from which a map keeps an index.
  static constexpr uint32_t kIndexFrom = 32;

  HashMap() = default;
  ~HashMap() { clear(); }
  HashMap(const HashMap&) = delete;
  HashMap& operator=(const HashMap&) = delete;

  iterator begin() const { return iterator{mFirst, this}; }
  iterator end() const { return iterator{nullptr, this}; }

  iterator find(const K& key) const {
    if (mIndex != nullptr) return iterator{mIndex->Find(key.mString, NameHash(key.mString)), this};
    for (Node* node = mFirst; node != nullptr; node = node->mNext) {
      if (strcmp(node->mKey.mString, key.mString) == 0) return iterator{node, this};
    }
    return end();
  }

  // Replaces the value of a present key in place, or links in a new entry
  // as the newest of its bucket: before the first entry of the same or a
  // higher bucket. Returns the entry either way.
  iterator insert(const K& key, const V& value) {
    if (mIndex == nullptr) {
      // One walk finds the key or counts the entries.
      uint32_t count = 0;
      for (Node* node = mFirst; node != nullptr; node = node->mNext, ++count) {
        if (strcmp(node->mKey.mString, key.mString) == 0) {
          node->mValue = value;
          return iterator{node, this};
        }
      }
      if (count + 1 >= kIndexFrom) mIndex = Index::Build(mFirst, count + 1);
      if (mIndex == nullptr) return iterator{LinkByWalk(new Node(key, value, nullptr)), this};
    }
    const uint32_t hash = NameHash(key.mString);
    if (Node* found = mIndex->Find(key.mString, hash)) {
      found->mValue = value;
      return iterator{found, this};
    }
    Node* node = new Node(key, value, nullptr);
    mIndex->Link(&mFirst, node, BucketOf(node->mKey));
    if (!mIndex->Add(node, hash)) {
      // No room for a larger table: the map goes on without an index.
      delete mIndex;
      mIndex = nullptr;
    }
    return iterator{node, this};
  }

  // Frees every node; pointer values are not followed. Always true.
  bool clear() {
    for (Node* node = mFirst; node != nullptr;) {
      Node* next = node->mNext;
      delete node;
      node = next;
    }
    mFirst = nullptr;
    delete mIndex;
    mIndex = nullptr;
    return true;
  }

 private:
  static uint32_t BucketOf(const K& key) { return H()(key) % kBucketCount; }

  // Links `node` as the newest of its bucket, found by walking the list.
  Node* LinkByWalk(Node* node) {
    const uint32_t bucket = BucketOf(node->mKey);
    Node** link = &mFirst;
    while (*link != nullptr && BucketOf((*link)->mKey) < bucket) link = &(*link)->mNext;
    node->mNext = *link;
    *link = node;
    return node;
  }

  // The index of a map of many entries. It holds pointers to the nodes
  // only; the list owns them.
  class Index {
   public:
    ~Index() {
      delete[] mSlots;
      delete[] mHashes;
    }

    // An index of the `count` entries listed from `first`, with room for
    // one more; null when it does not fit in memory.
    static Index* Build(Node* first, uint32_t count) {
      Index* index = new (std::nothrow) Index;
      if (index == nullptr) return nullptr;
      if (!index->Allocate(SlotsFor(count))) {
        delete index;
        return nullptr;
      }
      for (Node* node = first; node != nullptr; node = node->mNext) {
        index->mLastOf[BucketOf(node->mKey)] = node;
        index->Place(node, NameHash(node->mKey.mString));
      }
      return index;
    }

    Node* Find(const char* key, uint32_t hash) const {
      for (uint32_t slot = hash & mMask; mSlots[slot] != nullptr; slot = (slot + 1) & mMask) {
        if (mHashes[slot] == hash && strcmp(mSlots[slot]->mKey.mString, key) == 0) {
          return mSlots[slot];
        }
      }
      return nullptr;
    }

    // Links `node` into the list from `*first` as the newest of `bucket`:
    // right after the last entry of the nearest lower bucket that has any,
    // which is where the bucket's run begins.
    void Link(Node** first, Node* node, uint32_t bucket) {
      Node** link = first;
      for (uint32_t lower = bucket; lower-- > 0;) {
        if (mLastOf[lower] != nullptr) {
          link = &mLastOf[lower]->mNext;
          break;
        }
      }
      node->mNext = *link;
      *link = node;
      if (mLastOf[bucket] == nullptr) mLastOf[bucket] = node;
    }

    // Takes a node not yet in the table, growing the table when it would be
    // more than half full. False when it cannot grow: the index is then
    // incomplete and must be dropped.
    bool Add(Node* node, uint32_t hash) {
      if ((mCount + 1) * 2 > mMask + 1) {
        Node** slots = mSlots;
        uint32_t* hashes = mHashes;
        const uint32_t old_count = mMask + 1;
        if (!Allocate(old_count * 2)) return false;
        mCount = 0;
        for (uint32_t i = 0; i < old_count; ++i) {
          if (slots[i] != nullptr) Place(slots[i], hashes[i]);
        }
        delete[] slots;
        delete[] hashes;
      }
      Place(node, hash);
      return true;
    }

   private:
    static constexpr uint32_t kFewestSlots = 64;

    // Room for `count` entries at most half full.
    static uint32_t SlotsFor(uint32_t count) {
      uint32_t slots = kFewestSlots;
      while (slots < count * 2) slots *= 2;
      return slots;
    }

    // Empty tables of `count` slots, a power of two; the old ones stay with
    // the caller. False, changing nothing, when they do not fit in memory.
    bool Allocate(uint32_t count) {
      Node** slots = new (std::nothrow) Node*[count]();
      uint32_t* hashes = new (std::nothrow) uint32_t[count];
      if (slots == nullptr || hashes == nullptr) {
        delete[] slots;
        delete[] hashes;
        return false;
      }
      mSlots = slots;
      mHashes = hashes;
      mMask = count - 1;
      return true;
    }

    void Place(Node* node, uint32_t hash) {
      uint32_t slot = hash & mMask;
      while (mSlots[slot] != nullptr) slot = (slot + 1) & mMask;
      mSlots[slot] = node;
      mHashes[slot] = hash;
      ++mCount;
    }

    // The last entry of each bucket's run in the list, null for an empty
    // bucket: a new entry goes right after that of the nearest lower one.
    Node* mLastOf[kBucketCount] = {};
    // The entries by NameHash of their keys, linear probing; a slot's hash
    // is kept beside it, so that a probe seldom compares keys and growing
    // hashes none.
    Node** mSlots = nullptr;
    uint32_t* mHashes = nullptr;
    uint32_t mMask = 0;
    uint32_t mCount = 0;
  };

  Node* mFirst = nullptr;
  Index* mIndex = nullptr;  // null while the map is small
};

}  // namespace SASM

#endif  // ZINTAR_STORE_CORE_HASH_MAP_H_
