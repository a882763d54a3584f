#include "store/core/interned_names.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace SASM {

namespace {

// A store holds a few dozen distinct keys; the pool takes a few hundred
// before it stops interning.
constexpr size_t kPoolBytes = 8192;
constexpr uint32_t kSlotCount = 1024;  // a power of two
constexpr uint32_t kMostNames = kSlotCount / 2;

// Each slot holds 0 (empty) or 1 + the offset of a name in the pool. A slot
// is filled once, after its name's bytes are in place (release), and never
// changes again, so a reader that sees the slot (acquire) sees the name.
char gPool[kPoolBytes];
std::atomic<uint32_t> gSlots[kSlotCount];
size_t gPoolUsed = 0;     // under gAdding
uint32_t gNameCount = 0;  // under gAdding
std::mutex gAdding;

// FNV-1a over the name's bytes.
uint32_t Hash(const char* text) {
  uint32_t hash = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    hash = (hash ^ *p) * 16777619u;
  }
  return hash;
}

// The slot holding `text`, or the empty slot where it would go.
uint32_t Probe(const char* text, uint32_t* slot_value) {
  for (uint32_t slot = Hash(text) & (kSlotCount - 1);; slot = (slot + 1) & (kSlotCount - 1)) {
    const uint32_t value = gSlots[slot].load(std::memory_order_acquire);
    if (value == 0 || strcmp(gPool + value - 1, text) == 0) {
      *slot_value = value;
      return slot;
    }
  }
}

}  // namespace

const char* FindInternedName(const char* text) {
  if (text == nullptr) return nullptr;
  uint32_t value = 0;
  Probe(text, &value);
  return value == 0 ? nullptr : gPool + value - 1;
}

const char* InternName(const char* text) {
  if (text == nullptr) return nullptr;
  if (const char* found = FindInternedName(text)) return found;
  const size_t length = strlen(text);
  if (length > kLongestInternedName) return nullptr;
  const std::lock_guard<std::mutex> adding(gAdding);
  // Another thread may have added it since the lookup above.
  uint32_t value = 0;
  const uint32_t slot = Probe(text, &value);
  if (value != 0) return gPool + value - 1;
  if (gNameCount == kMostNames || kPoolBytes - gPoolUsed < length + 1) return nullptr;
  char* name = gPool + gPoolUsed;
  memcpy(name, text, length + 1);
  gSlots[slot].store(static_cast<uint32_t>(gPoolUsed + 1), std::memory_order_release);
  gPoolUsed += length + 1;
  ++gNameCount;
  return name;
}

bool IsInternedName(const char* text) {
  // Compared as integers: the pool is one array, but `text` may be any
  // pointer.
  const auto address = reinterpret_cast<uintptr_t>(text);
  const auto start = reinterpret_cast<uintptr_t>(gPool);
  return address >= start && address < start + kPoolBytes;
}

}  // namespace SASM
