/*
 * Covers growable arrays that store a private copy of each element added and free those copies
 * themselves. The tests add elements from short-lived locals, then check order, count and capacity
 * through the vector's public fields. Capacity starts at 10, doubles when an element no longer
 * fits, and does not shrink on removal.
 */
#include "store/core/pointer_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/core/setting_data_item.h"
#include "store/core/simple_string.h"

using SASM::SDIVector;
using SASM::SettingDataItem;
using SASM::SimpleString;
using SASM::StringVector;

namespace {

std::vector<std::string> Contents(const StringVector& vector) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < vector.mCount; ++i) {
    names.push_back(vector.stringAt(i)->mString);
  }
  return names;
}

}  // namespace

TEST(PointerVectorTest, GrowsByDoublingFromTenAndKeepsOrder) {
  StringVector vector;
  EXPECT_EQ(vector.mCount, 0u);
  EXPECT_EQ(vector.mCapacity, 10u);
  std::vector<std::string> expected;
  // Capacity after adding element number n (1-based).
  const struct {
    uint32_t count;
    uint32_t capacity;
  } steps[] = {{10, 10}, {11, 20}, {20, 20}, {21, 40}, {41, 80}};
  uint32_t added = 0;
  for (const auto& step : steps) {
    while (added < step.count) {
      // Names count from "e0", so the element that brings the count to 11 is "e10", and that is
      // the one that doubles the capacity from 10 to 20.
      const std::string name = "e" + std::to_string(added++);
      SimpleString element(name.c_str());
      ASSERT_TRUE(vector.addElement(&element));
      expected.push_back(name);
    }
    EXPECT_EQ(vector.mCapacity, step.capacity) << "after " << step.count;
  }
  EXPECT_EQ(Contents(vector), expected);
}

TEST(PointerVectorTest, StoresCopies) {
  StringVector vector;
  {
    // The element is changed and then destroyed before the vector is read, so the vector can
    // depend on neither its buffer nor its lifetime.
    SimpleString element("a");
    vector.addElement(&element);
    element.AppendString("changed");
  }
  EXPECT_EQ(Contents(vector), std::vector<std::string>{"a"});
}

TEST(PointerVectorTest, RemoveClosesTheGapAndIgnoresOutOfRange) {
  StringVector vector;
  for (const char* name : {"a", "b", "c"}) {
    SimpleString element(name);
    vector.addElement(&element);
  }
  // With three elements the last valid index is 2, so 3 is the first one out of range.
  vector.removeElementAtIndex(3);
  EXPECT_EQ(Contents(vector), (std::vector<std::string>{"a", "b", "c"}));
  vector.removeElementAtIndex(0);
  EXPECT_EQ(Contents(vector), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(vector.mCount, 2u);
  EXPECT_EQ(vector.mCapacity, 10u);
  vector.removeElementAtIndex(1);
  EXPECT_EQ(Contents(vector), std::vector<std::string>{"b"});
}

// Each vector kind releases its elements exactly once; the sanitizer build
// reports a leak or a double release.
TEST(PointerVectorTest, EveryKindReleasesItsElements) {
  SimpleString text("x");
  auto* sortable = new SortableStringVector;
  // 25 elements make the vector grow twice, from 10 to 20 to 40, so the release also covers
  // elements carried over to a new block.
  for (int i = 0; i < 25; ++i) sortable->addElement(&text);
  // Deleting through a StringVector pointer must still run the full cleanup of the sortable kind.
  delete static_cast<StringVector*>(sortable);

  SDIVector* items = new SDIVector;
  const SettingDataItem item(SimpleString("k"), SASM::kSettingsDataTypeString, &text);
  for (int i = 0; i < 12; ++i) items->addElement(&item);
  // The removed item is released by this call, as the vector no longer holds it when it is
  // deleted.
  items->removeElementAtIndex(5);
  EXPECT_EQ(items->mCount, 11u);
  delete items;
}
