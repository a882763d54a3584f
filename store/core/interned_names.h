// The interned names: one never-freed copy of each name that the store
// holds in many places, such as the setting keys every domain's map holds
// ("klimit", "always", ...) and the domain names that the registry, the
// settings cache and the file identities are keyed by. A SimpleString made
// from an interned name points at that copy instead of owning one of its
// own (see simple_string.h), so ten thousand domains hold each key name
// once, not twice per domain, and each domain's name once, not three times.
//
// The pool is filled as names are interned and never emptied: a site
// removed in a session leaves its name behind. A name too long for it, or
// met once the pool is full, is simply not interned and its strings keep
// copies of their own. Lookups take no lock and may run on any thread;
// adding a name takes a lock.
#ifndef ZINTAR_STORE_CORE_INTERNED_NAMES_H_
#define ZINTAR_STORE_CORE_INTERNED_NAMES_H_

#include <cstddef>

namespace SASM {

// The longest name the pool takes, without its NUL.
constexpr size_t kLongestInternedName = 255;

// The interned copy of `text`, or null when it has none.
const char* FindInternedName(const char* text);
// The interned copy of `text`, made now when there is none yet; null when
// `text` is too long or the pool has no room left.
const char* InternName(const char* text);
// True when `text` points into the pool: its bytes are shared and must be
// neither written nor freed.
bool IsInternedName(const char* text);

}  // namespace SASM

#endif  // ZINTAR_STORE_CORE_INTERNED_NAMES_H_
