/*
 * Turns domains into keys that sort by their labels from the right, and sorts row positions by
 * those keys or by numbers. Both sorted_rows overloads go through one stable sort over indices, so
 * the rows themselves never move. SortMemo sits on top: it keeps a copy of the last keys beside
 * the resulting order, and sorts again only when the kind, the direction or the keys differ.
 */
#include "app/site_lists/order.h"

#include <algorithm>
#include <cstring>
#include <numeric>

void reverse_domain_labels(const char* text, char* key) {
  char* out = key;
  // Walk the labels from the right end of the text.
  const char* end = text + strlen(text);
  while (end > text) {
    const char* start = end;
    while (start > text && start[-1] != '.') --start;
    const size_t length = static_cast<size_t>(end - start);
    // Leading, trailing and doubled dots give empty labels, which are skipped: "a..b." becomes
    // "b.a". The key is therefore never longer than the text.
    if (length > 0) {
      if (out != key) *out++ = '.';
      memcpy(out, start, length);
      out += length;
    }
    end = start > text ? start - 1 : text;
  }
  *out = '\0';
}

void DomainKeys::Reserve(size_t rows, size_t bytes) {
  mStarts.reserve(rows);
  mBytes.reserve(bytes);
}

void DomainKeys::Add(const char* domain) {
  if (domain == nullptr) domain = "";
  // An offset is kept rather than a pointer, because growing mBytes for a later row may move the
  // buffer.
  const size_t start = mBytes.size();
  mStarts.push_back(start);
  mBytes.resize(start + strlen(domain) + 1);
  reverse_domain_labels(domain, mBytes.data() + start);
}

namespace {

// `before(a, b)`: row a's key sorts before row b's.
template <typename Before>
std::vector<int> Sorted(size_t rows, bool descending, Before before) {
  std::vector<int> order(rows);
  std::iota(order.begin(), order.end(), 0);
  if (descending) {
    // Swapping the arguments keeps ties in their old order, which reversing an ascending result
    // would not: keys 5, 7, 5 give 1, 0, 2 here, not 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return before(b, a); });
  } else {
    std::stable_sort(order.begin(), order.end(), before);
  }
  return order;
}

}  // namespace

std::vector<int> sorted_rows(const DomainKeys& keys, bool descending) {
  // strcmp compares the bytes as unsigned values, a key that is a prefix
  // of another sorting first.
  return Sorted(keys.size(), descending,
                [&keys](int a, int b) { return strcmp(keys.At(a), keys.At(b)) < 0; });
}

std::vector<int> sorted_rows(const std::vector<uint64_t>& keys, bool descending) {
  return Sorted(keys.size(), descending, [&keys](int a, int b) { return keys[a] < keys[b]; });
}

bool SortMemo::Holds(const std::vector<const char*>& domains) const {
  size_t at = 0;
  for (const char* domain : domains) {
    const size_t length = strlen(domain != nullptr ? domain : "") + 1;
    // The terminating zero is compared too, so "ab", "c" is not taken for "a", "bc". The length
    // check comes first to keep memcmp inside the buffer.
    if (at + length > mDomains.size() ||
        memcmp(mDomains.data() + at, domain != nullptr ? domain : "", length) != 0) {
      return false;
    }
    at += length;
  }
  return at == mDomains.size();
}

const std::vector<int>& SortMemo::ByDomain(const std::vector<const char*>& domains,
                                           bool descending) {
  // The kind must match because ByNumber overwrites the shared mOrder but leaves mDomains in
  // place. The returned reference changes with the next call that sorts anew.
  if (mKind == kDomains && mDescending == descending && mOrder.size() == domains.size() &&
      Holds(domains)) {
    return mOrder;
  }
  DomainKeys keys;
  mDomains.clear();
  for (const char* domain : domains) {
    keys.Add(domain);
    const char* text = domain != nullptr ? domain : "";
    mDomains.insert(mDomains.end(), text, text + strlen(text) + 1);
  }
  mOrder = sorted_rows(keys, descending);
  mKind = kDomains;
  mDescending = descending;
  return mOrder;
}

const std::vector<int>& SortMemo::ByNumber(const std::vector<uint64_t>& keys, bool descending) {
  if (mKind == kNumbers && mDescending == descending && mNumbers == keys) return mOrder;
  mNumbers = keys;
  mOrder = sorted_rows(keys, descending);
  mKind = kNumbers;
  mDescending = descending;
  return mOrder;
}
