/*
 * Tests a named value whose type tag decides which member of mData is in use: a number, a boolean,
 * or an owned string or array. Building, copying and assigning an item duplicate the string or
 * array behind it, down through nested arrays, so no two items share one. The tests change or
 * destroy one item and read the other, and compare pointers where equal content would hide
 * sharing.
 */
#include "store/core/setting_data_item.h"

#include <gtest/gtest.h>

#include "store/core/pointer_vector.h"

using SASM::SDIVector;
using SASM::SettingDataItem;
using SASM::SimpleString;

namespace {

SettingDataItem NumberItem(const char* name, double value) {
  // The constructor takes the value by address, and what it points at must fit the tag: a double
  // here, a bool, SimpleString or SDIVector for the other kinds.
  return SettingDataItem(SimpleString(name), SASM::kSettingsDataTypeNumber, &value);
}

SettingDataItem StringItem(const char* name, const char* value) {
  // This local ends when the function returns, so the item has to hold its own copy of the text.
  const SimpleString text(value);
  return SettingDataItem(SimpleString(name), SASM::kSettingsDataTypeString, &text);
}

// Valid only for an item tagged as an array with index below its mCount. The reference points into
// the array, so it dies with the item or with the element's removal.
const SettingDataItem& Element(const SettingDataItem& array, uint32_t index) {
  return *array.mData.array->itemAt(index);
}

}  // namespace

TEST(SettingDataItemTest, DefaultIsUnnamedZeroNumber) {
  SettingDataItem item;
  EXPECT_STREQ(item.mName.mString, "");
  EXPECT_EQ(item.mType, SASM::kSettingsDataTypeNumber);
  EXPECT_EQ(item.mData.number, 0.0);
}

TEST(SettingDataItemTest, StoresEachKind) {
  const bool yes = true;
  SettingDataItem boolean(SimpleString("b"), SASM::kSettingsDataTypeBoolean, &yes);
  EXPECT_TRUE(boolean.mData.boolean);
  SettingDataItem number = NumberItem("n", -1.0);
  EXPECT_EQ(number.mData.number, -1.0);
  SimpleString text("hello");
  SettingDataItem string(SimpleString("s"), SASM::kSettingsDataTypeString, &text);
  EXPECT_NE(string.mData.string, &text);
  EXPECT_STREQ(string.mData.string->mString, "hello");
}

TEST(SettingDataItemTest, ArrayCopiesAreIndependent) {
  SDIVector elements;
  const SettingDataItem first = StringItem("/home/ann/a", "");
  const SettingDataItem second = NumberItem("velmora.com", 3.0);
  elements.addElement(&first);
  elements.addElement(&second);
  SettingDataItem source(SimpleString("trustedPaths"), SASM::kSettingsDataTypeArray, &elements);

  {
    SettingDataItem copy(source);
    ASSERT_NE(copy.mData.array, source.mData.array);
    // Removing index 0 moves the number "velmora.com" there, and the string item is then added
    // behind it. The write of 9.0 thus lands on the copy's number, while the source keeps its
    // order and its 3.0.
    copy.mData.array->removeElementAtIndex(0);
    copy.mData.array->addElement(&first);
    copy.mData.array->itemAt(0)->mData.number = 9.0;
  }
  ASSERT_EQ(source.mData.array->mCount, 2u);
  EXPECT_STREQ(Element(source, 0).mName.mString, "/home/ann/a");
  EXPECT_EQ(Element(source, 1).mData.number, 3.0);

  // Nested arrays, which no file can hold, still copy deeply in memory.
  SDIVector outer;
  outer.addElement(&source);
  SettingDataItem nested(SimpleString("outer"), SASM::kSettingsDataTypeArray, &outer);
  SettingDataItem nested_copy(nested);
  // The nested array has been copied twice by now, into outer's item and then into the copy, and
  // must differ from the source's at the end.
  EXPECT_NE(Element(nested_copy, 0).mData.array, source.mData.array);
  EXPECT_EQ(Element(nested_copy, 0).mData.array->mCount, 2u);
}

TEST(SettingDataItemTest, AssignmentReplacesAndReleasesTheOldValue) {
  SettingDataItem item = NumberItem("n", 1.0);
  const SettingDataItem text = StringItem("s", "abc");
  // The tag changes from number to string, so the old value must be dropped by its old type before
  // the new one is stored.
  item = text;
  EXPECT_EQ(item.mType, SASM::kSettingsDataTypeString);
  EXPECT_STREQ(item.mName.mString, "s");
  EXPECT_NE(item.mData.string, text.mData.string);
  EXPECT_STREQ(item.mData.string->mString, "abc");

  SDIVector elements;
  elements.addElement(&text);
  SettingDataItem array(SimpleString("a"), SASM::kSettingsDataTypeArray, &elements);
  item = array;
  EXPECT_EQ(item.mType, SASM::kSettingsDataTypeArray);
  item = NumberItem("m", 2.0);  // releases the array (checked by the sanitizer build)
  EXPECT_EQ(item.mData.number, 2.0);

  SettingDataItem& alias = item;
  // Through the reference, source and target are one item. Its value must survive, so it may not
  // be released before it has been read.
  item = alias;
  EXPECT_STREQ(item.mName.mString, "m");
  EXPECT_EQ(item.mData.number, 2.0);
}

TEST(SettingDataItemTest, AssigningAnElementOfItsOwnArray) {
  SDIVector elements;
  const SettingDataItem inner = StringItem("inner", "value");
  elements.addElement(&inner);
  SettingDataItem array(SimpleString("a"), SASM::kSettingsDataTypeArray, &elements);
  // The right-hand side lives inside the array that this assignment releases, so its name and
  // value must be copied out first.
  array = Element(array, 0);
  EXPECT_EQ(array.mType, SASM::kSettingsDataTypeString);
  EXPECT_STREQ(array.mData.string->mString, "value");
}

TEST(SettingDataItemTest, UnknownTypeHoldsNoValue) {
  const auto unknown_type = static_cast<SASM::_SettingsDataType>(7);
  // A real number is passed to show that under an unknown tag the pointer is not read: the stored
  // value is 0.0, not 5.0.
  const double ignored = 5.0;
  SettingDataItem item(SimpleString("odd"), unknown_type, &ignored);
  EXPECT_EQ(item.mType, unknown_type);
  EXPECT_EQ(item.mData.number, 0.0);
  SettingDataItem copy(item);
  EXPECT_EQ(copy.mType, unknown_type);
  EXPECT_EQ(copy.mData.number, 0.0);
}
