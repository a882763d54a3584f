/*
 * Keeps untyped element pointers in one slot array and leaves copying and releasing to virtual
 * operations that the string and setting-item vectors supply. Adding and replacing go through
 * copyElement, removal and the derived destructors through deleteElement. An element keeps its
 * address until it is removed or replaced, even when the array grows.
 */
#include "store/core/pointer_vector.h"

#include <cstring>
#include <new>

#include "store/core/setting_data_item.h"
#include "store/core/simple_string.h"

namespace SMImplementation {

namespace {
constexpr uint32_t kInitialCapacity = 10;
}  // namespace

PointerVector::PointerVector()
    : mElements(new void*[kInitialCapacity]), mCount(0), mCapacity(kInitialCapacity) {}

PointerVector::~PointerVector() { delete[] mElements; }

bool PointerVector::addElement(const void* element) {
  if (mCount == mCapacity) {
    const uint32_t grown = 2 * mCount;
    void** larger = new (std::nothrow) void*[grown];
    if (larger == nullptr) {
      mCapacity = mCount;
      return false;
    }
    // Moves the pointers only, so `element` may belong to this vector and is still valid when
    // copied below.
    if (mCount != 0) memcpy(larger, mElements, mCount * sizeof(void*));
    delete[] mElements;
    mElements = larger;
    mCapacity = grown;
  }
  mElements[mCount] = copyElement(element);
  ++mCount;
  return true;
}

void PointerVector::removeElementAtIndex(unsigned int index) {
  if (index >= mCount) return;
  deleteElement(mElements[index]);
  // With four elements and index 1, slots 2 and 3 move to 1 and 2; the lowered count hides the
  // stale slot 3.
  for (uint32_t i = index + 1; i < mCount; ++i) mElements[i - 1] = mElements[i];
  --mCount;
}

void PointerVector::replaceElementAtIndex(unsigned int index, const void* element) {
  if (index >= mCount) return;
  // The copy first: `element` may be the very one being replaced.
  void* copy = copyElement(element);
  deleteElement(mElements[index]);
  mElements[index] = copy;
}

void PointerVector::subclassDestructorDeleteElements() {
  for (uint32_t i = 0; i < mCount; ++i) deleteElement(mElements[i]);
}

}  // namespace SMImplementation

namespace SASM {

StringVector::~StringVector() { subclassDestructorDeleteElements(); }

// The cast must name the type copyElement allocates, since void* carries none.
void StringVector::deleteElement(void* element) { delete static_cast<SimpleString*>(element); }

void* StringVector::copyElement(const void* element) {
  return new SimpleString(*static_cast<const SimpleString*>(element));
}

SDIVector::~SDIVector() { subclassDestructorDeleteElements(); }

void SDIVector::deleteElement(void* element) { delete static_cast<SettingDataItem*>(element); }

// An item holding an array builds another SDIVector, which calls this again for each nested item.
void* SDIVector::copyElement(const void* element) {
  return new SettingDataItem(*static_cast<const SettingDataItem*>(element));
}

}  // namespace SASM

// Nothing of its own to release: ~StringVector, which runs right after
// this destructor, releases the elements.
SortableStringVector::~SortableStringVector() = default;
