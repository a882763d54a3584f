/*
 * Checks the bytes a settings writer makes of a settings map, and the growing buffer that collects
 * bytes. A test puts items into the fixture's map, asks for an image and compares it with bytes
 * written out by hand or built by the encoder helpers. Items stay in the map between images, so a
 * test that takes several clears it, reuses a key or builds on what is there. One test also sends
 * the image through the reader.
 */
#include "store/file/settings_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "store/core/pointer_vector.h"
#include "store/file/settings_reader.h"
#include "tests/support/diagnostic_lines.h"
#include "tests/support/settings_file_encoder.h"

using SASM::SettingDataItem;
using SASM::SimpleString;
using SMImplementation::SettingsAggregator;
using SMImplementation::SettingsWriter;
using namespace test_support;

namespace {

// The writer works over a settings map alone, without a store: the tests
// fill one.
class SettingsWriterTest : public ::testing::Test {
 protected:
  SASM::SettingsMap& Settings() { return settings; }
  void Put(const SettingDataItem& item) { Settings().insert(item.mName, item); }

  // The image has to come from new[], since `owned` frees it with delete[] once its bytes are
  // copied into the result. A new writer is made per call, so items put between two calls show in
  // the second image.
  Bytes Image(const char* name = "settings") {
    SettingsWriter writer(settings);
    unsigned char* image = nullptr;
    unsigned long length = 0;
    writer.GetNewSettingsWithName(name, &image, length);
    EXPECT_NE(image, nullptr);
    std::unique_ptr<unsigned char[]> owned(image);
    return Bytes(image, image + length);
  }

  SASM::SettingsMap settings;
};

// The value goes in by address, so the type constant must fit what the pointer points at: a double
// here, a bool, a SimpleString or an SDIVector in the other helpers.
SettingDataItem Number(const char* name, double value) {
  return SettingDataItem(name, SASM::kSettingsDataTypeNumber, &value);
}

SettingDataItem Boolean(const char* name, bool value) {
  return SettingDataItem(name, SASM::kSettingsDataTypeBoolean, &value);
}

SettingDataItem String(const char* name, const std::string& value) {
  const SimpleString text(value.c_str());
  return SettingDataItem(name, SASM::kSettingsDataTypeString, &text);
}

TEST_F(SettingsWriterTest, WritesTheWorkedExamplesByteForByte) {
  const Bytes empty = {0x00, 0x98, 'T', 'C', 'S', 'O', 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x08, 's',  'e', 't', 't', 'i', 'n',  'g',  's',  0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(Image(), empty);

  Put(Number("defaultklimit", 100.0));
  // The second byte is 0x80 plus the body length: 0x98 is 0x80 + 24 for the bare preamble. This
  // entry adds 2 + 13 bytes of key, a type byte, 8 bytes of double and a closing zero, 25 in all,
  // so 49 (0x31) gives 0xB1.
  const Bytes one_number = {0x00, 0xB1, 'T',  'C',  'S',  'O',  0x00, 0x04, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x08, 's',  'e',  't',  't',  'i',  'n',  'g',  's',
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 'd',  'e',  'f',  'a',  'u',
                            'l',  't',  'k',  'l',  'i',  'm',  'i',  't',  0x00, 0x40, 0x59,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(Image(), one_number);
}

// The preamble under "settings" is 24 bytes and an entry "s" holding n
// string bytes 7 + n, so n = 31 and 32 give bodies of 62 and 63 bytes.
TEST_F(SettingsWriterTest, SwitchesToTheLongHeaderAtABodyOf63Bytes) {
  struct Case {
    size_t value_length;
    Bytes header;
  } cases[] = {
      {31, {0x00, 0xBE}},
      {32, {0x00, 0xBF, 0x00, 0x00, 0x00, 0x3F}},
  };
  // The map is not cleared between the cases. Both use the key "s" and the expected body has one
  // entry, so the second Put has to replace the first.
  for (const Case& c : cases) {
    const std::string value(c.value_length, 'v');
    Put(String("s", value));
    const Bytes body = Body("settings", {StringEntry("s", value)});
    EXPECT_EQ(Image(), Concat({c.header, body})) << c.value_length;
  }
}

TEST_F(SettingsWriterTest, ListsEntriesInTheMapsOrder) {
  // "a" and "q" share bucket 1, "b" is bucket 2: newest first per bucket.
  Put(Boolean("a", true));
  Put(Number("b", -2.5));
  Put(String("q", "x"));
  EXPECT_EQ(Image("writer.test/settings"),
            SettingsFile("writer.test/settings",
                         {StringEntry("q", "x"), BooleanEntry("a", 1), NumberEntry("b", -2.5)}));
}

SettingDataItem Array(const char* name, const std::vector<SettingDataItem>& elements) {
  SASM::SDIVector vector;
  for (const SettingDataItem& element : elements) vector.addElement(&element);
  return SettingDataItem(name, SASM::kSettingsDataTypeArray, &vector);
}

TEST_F(SettingsWriterTest, CutsKeysValuesAndElementNamesAt65535Bytes) {
  // A two-byte length reaches 65535 at most; 70000 would wrap to 4464 and no longer match the
  // bytes that follow.
  const std::string text(70000, 'k');
  const std::string cut(65535, 'k');
  struct Case {
    SettingDataItem item;
    Bytes entry;
  } cases[] = {
      {Number(text.c_str(), 1.0), NumberEntry(cut, 1.0)},
      {String("s", text), StringEntry("s", cut)},
      {Array("a", {Boolean(text.c_str(), true)}), ArrayEntry("a", {BooleanElement(cut, 1)})},
  };
  for (const Case& c : cases) {
    Settings().clear();
    Put(c.item);
    EXPECT_EQ(Image(), SettingsFile("settings", {c.entry}));
  }
}

TEST_F(SettingsWriterTest, WritesStoredBytesAndElementsAsTheyAre) {
  SettingDataItem odd_boolean = Boolean("b", true);
  const unsigned char five = 5;
  // Assigning 5 to a bool would store 1; copying the byte keeps the 5 that the image must show.
  memcpy(&odd_boolean.mData.boolean, &five, 1);
  Put(odd_boolean);
  // An element of type 3 carries no value bytes; the reader skips it.
  SettingDataItem nested = Array("n", {});
  Put(Array("x", {Number("one", 1.0), nested, String("two", "2"), odd_boolean}));
  const Bytes nested_element = ByteBuilder().PString("n").U8(3).bytes();
  const Bytes expected = SettingsFile(
      "settings",
      {BooleanEntry("b", 5), ArrayEntry("x", {NumberElement("one", 1.0), nested_element,
                                              StringElement("two", "2"), BooleanElement("b", 5)})});
  const Bytes image = Image();
  EXPECT_EQ(image, expected);

  testing::internal::CaptureStderr();
  SMImplementation::SettingsReader reader(image.data(), image.size());
  SimpleString* name = nullptr;
  std::unique_ptr<SASM::SettingsMap> read(reader.GetNewSettingsData(&name));
  delete name;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kNestedArray);
  ASSERT_NE(read, nullptr);
  const SASM::SDIVector* elements = read->find("x")->mValue.mData.array;
  // Four elements were written and the nested array is skipped, so "two" moves from index 2 to 1.
  ASSERT_EQ(elements->mCount, 3u);
  EXPECT_STREQ(elements->itemAt(1)->mName.mString, "two");
  EXPECT_TRUE(read->find("b")->mValue.mData.boolean);
}

TEST(SettingsAggregatorTest, KeepsOneSpareByteWhenGrowing) {
  SettingsAggregator small(10);
  EXPECT_EQ(small.mCapacity, 1024u);
  SettingsAggregator large(5000);
  EXPECT_EQ(large.mCapacity, 5000u);

  // 1023 bytes leave one of the 1024 spare, so the buffer stays. Another byte would leave none, so
  // it grows to 2048, and the copy below must still hold the earlier bytes.
  const std::string bytes(1023, 'x');
  small.AppendData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  EXPECT_EQ(small.mCapacity, 1024u);
  small.WriteU8(0xAB);
  EXPECT_EQ(small.mCapacity, 2048u);
  EXPECT_EQ(small.mLength, 1024u);
  unsigned char copy[1024];
  EXPECT_EQ(small.GetData(1024, copy), 1024u);
  EXPECT_EQ(copy[1022], 'x');
  EXPECT_EQ(copy[1023], 0xAB);
  EXPECT_FALSE(small.Failed());
}

}  // namespace
