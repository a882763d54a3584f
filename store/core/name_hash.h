// The hash the store's tables find names by: FNV-1a over the bytes up to
// the NUL. (A settings map's bucket is another matter: a byte sum, fixed
// by the file's order; see hash_map.h.)
#ifndef ZINTAR_STORE_CORE_NAME_HASH_H_
#define ZINTAR_STORE_CORE_NAME_HASH_H_

#include <cstdint>

namespace SASM {

inline uint32_t NameHash(const char* text) {
  uint32_t hash = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    hash = (hash ^ *p) * 16777619u;
  }
  return hash;
}

}  // namespace SASM

#endif  // ZINTAR_STORE_CORE_NAME_HASH_H_
