#include "store/core/interned_names.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "store/core/name_hash.h"

namespace SASM {

namespace {

// The pool is one reserved stretch of address space: only the pages its
// names fill are ever backed by memory. Where the reservation is refused
// (a limit on the address space), a small fixed array serves instead.
constexpr size_t kReservedBytes = size_t{32} << 20;
constexpr size_t kFallbackBytes = 16384;
char gFallback[kFallbackBytes];

// An open-addressed table of the names: each slot holds 0 (empty) or 1 +
// the offset of a name in the pool. A slot is filled once, after its name's
// bytes are in place (release), and never changes again, so a reader that
// sees the slot (acquire) sees the name. A full table is replaced by one
// twice its size; the old one stays (never freed), so that a lookup still
// walking it stays valid, and only misses the names added since, which
// costs it a copy of the text and nothing else.
struct Table {
  uint32_t mask;
  std::atomic<uint32_t>* slots;
  Table* older;
};
constexpr uint32_t kFirstSlotCount = 1024;

std::atomic<char*> gPool{nullptr};
std::atomic<size_t> gPoolBytes{0};
std::atomic<Table*> gTable{nullptr};
// Under gAdding only.
size_t gPoolUsed = 0;
uint32_t gNameCount = 0;
std::mutex gAdding;


// The slot of `table` holding `text`, or the empty slot where it would go;
// `*value` receives the slot's contents.
uint32_t Probe(const Table& table, const char* pool, const char* text, uint32_t* value) {
  for (uint32_t slot = NameHash(text) & table.mask;; slot = (slot + 1) & table.mask) {
    *value = table.slots[slot].load(std::memory_order_acquire);
    if (*value == 0 || strcmp(pool + *value - 1, text) == 0) return slot;
  }
}

Table* NewTable(uint32_t slot_count, Table* older) {
  auto* slots = new std::atomic<uint32_t>[slot_count];
  for (uint32_t i = 0; i < slot_count; ++i) slots[i].store(0, std::memory_order_relaxed);
  return new Table{slot_count - 1, slots, older};
}

// Sets up the pool and the first table, under gAdding.
void SetUp() {
  if (gTable.load(std::memory_order_relaxed) != nullptr) return;
  void* reserved = mmap(nullptr, kReservedBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved != MAP_FAILED) {
    gPoolBytes.store(kReservedBytes, std::memory_order_relaxed);
    gPool.store(static_cast<char*>(reserved), std::memory_order_release);
  } else {
    gPoolBytes.store(kFallbackBytes, std::memory_order_relaxed);
    gPool.store(gFallback, std::memory_order_release);
  }
  gTable.store(NewTable(kFirstSlotCount, nullptr), std::memory_order_release);
}

// Doubles the table, under gAdding, once it is half full.
void GrowIfHalfFull(const char* pool) {
  Table* table = gTable.load(std::memory_order_relaxed);
  if (gNameCount + 1 <= (table->mask + 1) / 2) return;
  Table* grown = NewTable((table->mask + 1) * 2, table);
  for (uint32_t i = 0; i <= table->mask; ++i) {
    const uint32_t value = table->slots[i].load(std::memory_order_relaxed);
    if (value == 0) continue;
    uint32_t unused = 0;
    const uint32_t slot = Probe(*grown, pool, pool + value - 1, &unused);
    grown->slots[slot].store(value, std::memory_order_relaxed);
  }
  gTable.store(grown, std::memory_order_release);
}

}  // namespace

const char* FindInternedName(const char* text) {
  if (text == nullptr) return nullptr;
  const Table* table = gTable.load(std::memory_order_acquire);
  if (table == nullptr) return nullptr;
  const char* pool = gPool.load(std::memory_order_acquire);
  uint32_t value = 0;
  Probe(*table, pool, text, &value);
  return value == 0 ? nullptr : pool + value - 1;
}

const char* InternName(const char* text) {
  if (text == nullptr) return nullptr;
  if (const char* found = FindInternedName(text)) return found;
  const size_t length = strlen(text);
  if (length > kLongestInternedName) return nullptr;
  const std::lock_guard<std::mutex> adding(gAdding);
  SetUp();
  char* pool = gPool.load(std::memory_order_relaxed);
  // Another thread may have added it since the lookup above.
  uint32_t value = 0;
  Probe(*gTable.load(std::memory_order_relaxed), pool, text, &value);
  if (value != 0) return pool + value - 1;
  if (gPoolBytes.load(std::memory_order_relaxed) - gPoolUsed < length + 1) return nullptr;
  GrowIfHalfFull(pool);
  Table* table = gTable.load(std::memory_order_relaxed);
  const uint32_t slot = Probe(*table, pool, text, &value);
  char* name = pool + gPoolUsed;
  memcpy(name, text, length + 1);
  table->slots[slot].store(static_cast<uint32_t>(gPoolUsed + 1), std::memory_order_release);
  gPoolUsed += length + 1;
  ++gNameCount;
  return name;
}

bool IsInternedName(const char* text) {
  // Compared as integers: `text` may be any pointer, inside the pool or not.
  const auto start = reinterpret_cast<uintptr_t>(gPool.load(std::memory_order_acquire));
  const auto address = reinterpret_cast<uintptr_t>(text);
  return start != 0 && address >= start &&
         address - start < gPoolBytes.load(std::memory_order_relaxed);
}

}  // namespace SASM
