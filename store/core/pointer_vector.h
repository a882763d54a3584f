// Growable arrays that own copies of their elements.
//
// PointerVector keeps the element pointers and grows by doubling from 10
// slots; it never shrinks. The subclasses decide how an element is copied
// in (`copyElement`) and released (`deleteElement`). Callers iterate up to
// `mCount` with the subclasses' typed accessors (`stringAt`, `itemAt`).
#ifndef ZINTAR_STORE_CORE_POINTER_VECTOR_H_
#define ZINTAR_STORE_CORE_POINTER_VECTOR_H_

#include <cstdint>

namespace SASM {
class SimpleString;
class SettingDataItem;
}  // namespace SASM

namespace SMImplementation {

class PointerVector {
 public:
  PointerVector();
  // Releases only the slot array; each subclass destructor releases the
  // elements first, because the base cannot call its abstract operations.
  virtual ~PointerVector();
  PointerVector(const PointerVector&) = delete;
  PointerVector& operator=(const PointerVector&) = delete;

  // Appends a copy of the object `element` points at; the caller keeps the
  // original. Returns false, adding nothing, only when the slot array had
  // to grow and the larger array could not be allocated.
  bool addElement(const void* element);

  // Releases the element at `index` and closes the gap, keeping the order
  // of the rest. An index at or past `mCount` is ignored.
  void removeElementAtIndex(unsigned int index);

  // Releases the element at `index` and puts a copy of the object
  // `element` points at in its place. An index at or past `mCount` is
  // ignored.
  void replaceElementAtIndex(unsigned int index, const void* element);

  // Releases every element `remove(element)` is true for and closes the
  // gaps, keeping the order of the rest: one pass, however many go.
  template <class Predicate>
  void removeElementsIf(Predicate remove) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < mCount; ++i) {
      if (remove(static_cast<const void*>(mElements[i]))) {
        deleteElement(mElements[i]);
      } else {
        mElements[kept++] = mElements[i];
      }
    }
    mCount = kept;
  }

  void** mElements;
  uint32_t mCount;
  uint32_t mCapacity;

 protected:
  virtual void deleteElement(void* element) = 0;
  virtual void* copyElement(const void* element) = 0;
  // Releases every element from index 0 up; leaves `mCount` as it is.
  void subclassDestructorDeleteElements();
};

}  // namespace SMImplementation

namespace SASM {

// Elements are SimpleString copies.
class StringVector : public SMImplementation::PointerVector {
 public:
  StringVector() = default;
  ~StringVector() override;

  // The element at `index`, below `mCount`.
  const SimpleString* stringAt(uint32_t index) const {
    return static_cast<const SimpleString*>(mElements[index]);
  }

 protected:
  void deleteElement(void* element) override;
  void* copyElement(const void* element) override;
};

// Elements are SettingDataItem deep copies.
class SDIVector : public SMImplementation::PointerVector {
 public:
  SDIVector() = default;
  ~SDIVector() override;

  // The element at `index`, below `mCount`.
  const SettingDataItem* itemAt(uint32_t index) const {
    return static_cast<const SettingDataItem*>(mElements[index]);
  }
  SettingDataItem* itemAt(uint32_t index) {
    return static_cast<SettingDataItem*>(mElements[index]);
  }

 protected:
  void deleteElement(void* element) override;
  void* copyElement(const void* element) override;
};

}  // namespace SASM

// A StringVector that holds a sorted directory listing; it differs only in
// its type.
class SortableStringVector : public SASM::StringVector {
 public:
  SortableStringVector() = default;
  ~SortableStringVector() override;
};

#endif  // ZINTAR_STORE_CORE_POINTER_VECTOR_H_
