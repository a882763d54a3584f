// The order of a site list sorted by one of its columns, worked out from
// keys computed once per row: a domain by its labels read from the right
// (shop.example.org stands with example.org, not among the names beginning
// with s), compared byte by byte; a number (a permission state, a byte
// count) as an unsigned value.
//
// The sort is stable both ways: rows with equal keys keep the order they
// had, and a descending sort only turns the comparison round, so that its
// ties too keep that order.
#ifndef ZINTAR_APP_SITE_LISTS_ORDER_H_
#define ZINTAR_APP_SITE_LISTS_ORDER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

// Writes the labels of `text` in reverse order, joined by single dots, into
// `key` ("shop.example.org" gives "org.example.shop"); empty labels are
// dropped. `key` needs room for strlen(text) + 1 bytes.
void reverse_domain_labels(const char* text, char* key);

// The domain keys of a list's rows, in one buffer.
class DomainKeys {
 public:
  // Appends the key of the next row's domain; null counts as empty.
  void Add(const char* domain);
  size_t size() const { return mStarts.size(); }
  const char* At(size_t row) const { return mBytes.data() + mStarts[row]; }
  void Reserve(size_t rows, size_t bytes);

 private:
  std::vector<char> mBytes;
  std::vector<size_t> mStarts;
};

// The rows in sorted order: element i is the position, before the sort, of
// the row that sorts i-th (as gtk_list_store_reorder takes it).
std::vector<int> sorted_rows(const DomainKeys& keys, bool descending);
std::vector<int> sorted_rows(const std::vector<uint64_t>& keys, bool descending);

// The order last worked out for a list, kept with the keys it was worked out
// from: a refresh that finds the same keys in the same registry order (the
// common case) takes the order again instead of sorting.
class SortMemo {
 public:
  // sorted_rows of the keys of `domains`.
  const std::vector<int>& ByDomain(const std::vector<const char*>& domains, bool descending);
  // sorted_rows of `keys`.
  const std::vector<int>& ByNumber(const std::vector<uint64_t>& keys, bool descending);

 private:
  bool Holds(const std::vector<const char*>& domains) const;

  enum Kind { kNone, kDomains, kNumbers };
  Kind mKind = kNone;
  bool mDescending = false;
  std::vector<char> mDomains;  // every domain with its terminating zero
  std::vector<uint64_t> mNumbers;
  std::vector<int> mOrder;
};

#endif  // ZINTAR_APP_SITE_LISTS_ORDER_H_
