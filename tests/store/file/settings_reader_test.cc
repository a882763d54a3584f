#include "store/file/settings_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "store/core/pointer_vector.h"
#include "tests/support/diagnostic_lines.h"
#include "tests/support/settings_file_encoder.h"

using SASM::SettingDataItem;
using SASM::SettingsMap;
using SASM::SimpleString;
using SMImplementation::SettingsReader;
using namespace test_support;

namespace {

// The reader's lines, as strings that join with +.
const std::string kU8Message = kReadU8PastEnd;
const std::string kU16Message = kReadU16PastEnd;
const std::string kU32Message = kReadU32PastEnd;
const std::string kDoubleMessage = kReadDoublePastEnd;
const std::string kPStringMessage = kReadPStringPastEnd;
const std::string kNestedMessage = kNestedArray;
const std::string kArrayTypeMessage = kUnknownArrayType;
const std::string kSettingsTypeMessage = kUnknownSettingsType;

// The outcome of one parse: the map (or null), the name, and what went to
// standard error.
struct Parse {
  // Both pointers are owned here. They are independent: a parse that fails among the entries
  // leaves this one null but the name set.
  std::unique_ptr<SettingsMap> settings;
  std::unique_ptr<SimpleString> name;
  std::string diagnostics;

  // Requires a non-null map. The result points into that map, so it is valid only while this Parse
  // lives.
  const SettingDataItem* Find(const char* key) const {
    auto it = settings->find(key);
    return it == settings->end() ? nullptr : &it->mValue;
  }
  // Lists the keys in the map's order, by bucket and newest first, which need not be the file's
  // order.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (auto it = settings->begin(); it != settings->end(); ++it) keys.push_back(it->mKey.mString);
    return keys;
  }
};

Parse ParseBytes(const Bytes& bytes) {
  SettingsReader reader(bytes.data(), bytes.size());
  // Starts as null, so a reader that never reaches the name can be told from one that stored an
  // empty name.
  SimpleString* name = nullptr;
  // Only one capture of standard error can be active at a time, so this one is ended below before
  // the next parse can begin.
  testing::internal::CaptureStderr();
  Parse parse;
  parse.settings.reset(reader.GetNewSettingsData(&name));
  parse.diagnostics = testing::internal::GetCapturedStderr();
  // The caller owns the name even when the returned map is null, so it is taken over in both
  // cases.
  parse.name.reset(name);
  return parse;
}

// The master settings holding only "defaultklimit" = 100.0, as 51 bytes.
const Bytes kDefaultLimitFile = {0x00, 0xB1, 0x54, 0x43, 0x53, 0x4F, 0x00, 0x04, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x08, 0x73, 0x65, 0x74, 0x74, 0x69, 0x6E, 0x67, 0x73,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x64, 0x65, 0x66, 0x61, 0x75,
                                 0x6C, 0x74, 0x6B, 0x6C, 0x69, 0x6D, 0x69, 0x74, 0x00, 0x40, 0x59,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

}  // namespace

TEST(SettingsReaderTest, ReadsTheWorkedExample) {
  ASSERT_EQ(kDefaultLimitFile.size(), 51u);
  // The literal bytes guard the encoder that builds most other inputs: a mistake made alike in
  // encoder and reader would show up here.
  EXPECT_EQ(kDefaultLimitFile, SettingsFile("settings", {NumberEntry("defaultklimit", 100.0)}));
  const Parse parse = ParseBytes(kDefaultLimitFile);
  ASSERT_NE(parse.settings, nullptr);
  EXPECT_STREQ(parse.name->mString, "settings");
  EXPECT_EQ(parse.Keys(), std::vector<std::string>{"defaultklimit"});
  EXPECT_EQ(parse.Find("defaultklimit")->mType, SASM::kSettingsDataTypeNumber);
  EXPECT_EQ(parse.Find("defaultklimit")->mData.number, 100.0);
  EXPECT_EQ(parse.diagnostics, "");
}

// One file with every value kind at the top level and inside an array. The boolean byte 0x05 reads
// as true, so nonzero counts and not just 1. The text has five bytes with a NUL in third place:
// the item shows "ab", yet all five are consumed, or the entries after it would not parse.
TEST(SettingsReaderTest, ReadsEveryValueKind) {
  const Parse parse = ParseBytes(
      SettingsFile("velmora.com/settings",
                   {NumberEntry("klimit", -1.0), BooleanEntry("allowThirdPartyLSOAccess", 0x05),
                    BooleanEntry("off", 0), StringEntry("text", std::string("ab\0cd", 5)),
                    ArrayEntry("domains", {StringElement("a.com", "x"), NumberElement("b.com", 2.5),
                                           BooleanElement("c.com", 1)}),
                    ArrayEntry("empty", {})}));
  ASSERT_NE(parse.settings, nullptr);
  EXPECT_STREQ(parse.name->mString, "velmora.com/settings");
  EXPECT_EQ(parse.Find("klimit")->mData.number, -1.0);
  EXPECT_EQ(parse.Find("allowThirdPartyLSOAccess")->mType, SASM::kSettingsDataTypeBoolean);
  EXPECT_TRUE(parse.Find("allowThirdPartyLSOAccess")->mData.boolean);
  EXPECT_FALSE(parse.Find("off")->mData.boolean);
  EXPECT_STREQ(parse.Find("text")->mData.string->mString, "ab");
  // The array belongs to the item in the map, so it is only borrowed here.
  const SASM::SDIVector* domains = parse.Find("domains")->mData.array;
  ASSERT_EQ(domains->mCount, 3u);
  const auto* first = domains->itemAt(0);
  const auto* second = domains->itemAt(1);
  EXPECT_STREQ(first->mName.mString, "a.com");
  EXPECT_STREQ(first->mData.string->mString, "x");
  EXPECT_EQ(second->mData.number, 2.5);
  // Keys and the registry's names are the shared copies the cache's keys
  // point at too; a string value is the item's own.
  EXPECT_TRUE(parse.Find("text")->mName.IsInterned());
  EXPECT_EQ(first->mName.mString, SASM::SimpleString::Interned("a.com").mString);
  EXPECT_FALSE(first->mData.string->IsInterned());
  EXPECT_EQ(parse.Find("empty")->mData.array->mCount, 0u);
  EXPECT_EQ(parse.diagnostics, "");
}

TEST(SettingsReaderTest, BothHeaderFormsAndAllLayoutVersions) {
  // A name of 33 bytes makes a body of 62 bytes; one more byte makes 63.
  const std::string name62(33, 'n');
  const Bytes body62 = Body(name62, {NumberEntry("k", 1.0)});
  ASSERT_EQ(body62.size(), 62u);
  const Bytes short_form = Concat({Header(62), body62});
  // The header's first two bytes are code * 64 + length: 2 * 64 + 62 = 190 = 0xBE. The low six
  // bits could also hold 63, but that value announces a four-byte length instead, which is why a
  // body of 63 bytes starts with 0xBF and then 0x0000003F.
  EXPECT_EQ(Bytes(short_form.begin(), short_form.begin() + 2), (Bytes{0x00, 0xBE}));
  const Bytes body63 = Body(name62 + "n", {NumberEntry("k", 1.0)});
  const Bytes long_form = Concat({Header(63), body63});
  EXPECT_EQ(Bytes(long_form.begin(), long_form.begin() + 6),
            (Bytes{0x00, 0xBF, 0x00, 0x00, 0x00, 0x3F}));
  // The last two files repeat the parse with layout versions 2 and 3, passed as the encoder's last
  // argument.
  for (const Bytes& file : {short_form, long_form, SettingsFile("s", {NumberEntry("k", 1)}, 2),
                            SettingsFile("s", {NumberEntry("k", 1)}, 3)}) {
    const Parse parse = ParseBytes(file);
    ASSERT_NE(parse.settings, nullptr);
    EXPECT_EQ(parse.Find("k")->mData.number, 1.0);
    EXPECT_EQ(parse.diagnostics, "");
  }
}

TEST(SettingsReaderTest, Rejections) {
  const Bytes valid = SettingsFile("settings", {NumberEntry("k", 1.0)});
  Bytes wrong_magic = valid;
  wrong_magic[2] = 'X';
  Bytes bad_array_end = SettingsFile("s", {ArrayEntry("a", {NumberElement("e", 1)})});
  bad_array_end[bad_array_end.size() - 2] = 8;
  Bytes bad_terminator = valid;
  bad_terminator.back() = 1;
  const struct {
    const char* what;
    Bytes bytes;
    bool name_stored;
    std::string diagnostics;
  } cases[] = {
      {"empty", {}, false, kU16Message},
      {"one byte", {0x00}, false, kU16Message},
      {"record code 1", {0x00, 0x4A}, false, ""},
      {"record code 1, whole body",
       Concat({Header(static_cast<uint32_t>(valid.size() - 2), 1),
               Bytes(valid.begin() + 2, valid.end())}),
       false, ""},
      {"cut short", Bytes(valid.begin(), valid.end() - 1), false, ""},
      // The failed length read yields 0, and the magic cannot be read
      // either: the same line, said once for the file.
      {"long header cut short", {0x00, 0xBF, 0x00, 0x00}, false, kU32Message},
      {"wrong magic", wrong_magic, false, ""},
      {"version 0", SettingsFile("s", {}, 0), false, ""},
      {"version 1", SettingsFile("s", {}, 1), false, ""},
      {"version 5", SettingsFile("s", {}, 5), false, ""},
      {"array end mark", bad_array_end, true, ""},
      {"entry terminator", bad_terminator, true, ""},
      {"unknown type with a value",
       SettingsFile("s", {ByteBuilder().PString("odd").U8(7).U8(1).bytes()}), true,
       kSettingsTypeMessage},
      // An empty element name ends the array; the 2 that follows is no end mark.
      {"empty element name",
       SettingsFile("s", {ArrayEntry("a", {ByteBuilder().U16(0).U8(2).PString("v").bytes()})}),
       true, ""},
  };
  for (const auto& c : cases) {
    const Parse parse = ParseBytes(c.bytes);
    EXPECT_EQ(parse.settings, nullptr) << c.what;
    EXPECT_EQ(parse.name != nullptr, c.name_stored) << c.what;
    EXPECT_EQ(parse.diagnostics, c.diagnostics) << c.what;
  }
}

// An unknown type is reported and its entry or element dropped, but no value bytes are skipped, as
// their length is unknown. Parsing recovers only because none follow here: after type 7 comes the
// 0 that ends the entry. With a value byte of 1 in that place, the same entry is rejected in the
// test above.
TEST(SettingsReaderTest, SkipsWhatItCannotHold) {
  const Parse parse = ParseBytes(SettingsFile(
      "s",
      {NumberEntry("before", 1), ByteBuilder().PString("odd").U8(7).U8(0).bytes(),
       ArrayEntry("list",
                  {NumberElement("one", 1), ByteBuilder().PString("nested").U8(3).bytes(),
                   ByteBuilder().PString("strange").U8(200).bytes(), StringElement("two", "2")}),
       NumberEntry("after", 2)}));
  ASSERT_NE(parse.settings, nullptr);
  // The lines come in file order: the unknown entry, then the nested array, then the element of
  // type 200.
  EXPECT_EQ(parse.diagnostics, kSettingsTypeMessage + kNestedMessage + kArrayTypeMessage);
  EXPECT_EQ(parse.Find("odd"), nullptr);
  EXPECT_EQ(parse.Find("after")->mData.number, 2);
  const SASM::SDIVector* list = parse.Find("list")->mData.array;
  // Only "one" and "two" remain, and they close up, so "two" is at index 1.
  ASSERT_EQ(list->mCount, 2u);
  EXPECT_STREQ(list->itemAt(1)->mName.mString, "two");
}

TEST(SettingsReaderTest, SaysEachThingOncePerFile) {
  // Many nested arrays and odd types in one file: one line of each.
  std::vector<Bytes> elements;
  for (int i = 0; i < 1000; ++i) {
    elements.push_back(ByteBuilder().PString("nested" + std::to_string(i)).U8(3).bytes());
    elements.push_back(ByteBuilder().PString("odd" + std::to_string(i)).U8(200).bytes());
  }
  const Bytes file = SettingsFile("s", {ArrayEntry("list", elements)});
  EXPECT_EQ(ParseBytes(file).diagnostics, kNestedMessage + kArrayTypeMessage);
  // And again for the next parse of the same bytes.
  EXPECT_EQ(ParseBytes(file).diagnostics, kNestedMessage + kArrayTypeMessage);
}

TEST(SettingsReaderTest, ReadsPastTheEndYieldZerosAndGoOn) {
  // The last entry stops right after its key.
  const Bytes cut = SettingsFile("s", {NumberEntry("a", 3), ByteBuilder().PString("last").bytes()});
  Parse parse = ParseBytes(cut);
  ASSERT_NE(parse.settings, nullptr);
  // The entry's terminator cannot be read either; that line was said.
  EXPECT_EQ(parse.diagnostics, kU8Message + kDoubleMessage);
  EXPECT_EQ(parse.Find("last")->mData.number, 0.0);
  EXPECT_EQ(parse.Find("a")->mData.number, 3.0);

  // A string length beyond the data consumes only the length field.
  parse = ParseBytes(SettingsFile("s", {ByteBuilder().PString("k").U8(2).U16(500).U8(0).bytes()}));
  ASSERT_NE(parse.settings, nullptr);
  EXPECT_EQ(parse.diagnostics, kPStringMessage);
  EXPECT_STREQ(parse.Find("k")->mData.string->mString, "");
}

// Every truncation of a valid file whose header announces the cut length
// yields nothing, or some of the whole file's keys in the whole file's
// order: a cut makes up no key, except the empty one that a key length
// read past the end gives. The sanitizer build also checks that no read
// leaves the bytes.
TEST(SettingsReaderTest, EveryTruncationYieldsSomeOfTheWholeFilesKeys) {
  const Bytes body =
      Body("s", {NumberEntry("n", 1), StringEntry("s", "text"),
                 ArrayEntry("a", {StringElement("e", "v"), BooleanElement("b", 1)})});
  const Parse whole = ParseBytes(Concat({Header(static_cast<uint32_t>(body.size())), body}));
  ASSERT_NE(whole.settings, nullptr);
  // This is the map's order, not the file's: "a" is in bucket 1, "s" in 3 and "n" in 14. No two
  // share a bucket, so any subset of the keys comes out in the same relative order.
  const std::vector<std::string> all = whole.Keys();
  // A sorted copy serves to compare the contents; the unsorted list is still needed for the order
  // check below.
  std::vector<std::string> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(sorted, (std::vector<std::string>{"a", "n", "s"}));
  int with_keys = 0;
  for (size_t size = 0; size < body.size(); ++size) {
    SCOPED_TRACE("cut at " + std::to_string(size));
    const Bytes prefix(body.begin(), body.begin() + static_cast<long>(size));
    // The header states the shortened length. With the full length, each cut would be rejected as
    // too short before any entry was read.
    const Parse parse = ParseBytes(Concat({Header(static_cast<uint32_t>(size)), prefix}));
    if (parse.settings == nullptr) continue;
    // Each key is found further along the whole file's keys than the last.
    auto next = all.begin();
    for (const std::string& key : parse.Keys()) {
      if (key.empty()) continue;
      // The search starts behind the previous match, so a key that is repeated or out of order is
      // not found, just like one that was made up.
      next = std::find(next, all.end(), key);
      ASSERT_NE(next, all.end()) << key << " made up or out of place";
      ++next;
      ++with_keys;
    }
  }
  // Cuts after whole entries keep them: the check above saw keys.
  EXPECT_GT(with_keys, 0);
}

// The header's length is a minimum, not a limit: less data than it states is rejected, but entries
// are read up to the end of the data. Here it covers only "inside", and "outside" is still loaded.
TEST(SettingsReaderTest, BytesAfterTheRecordAreFurtherEntries) {
  const Bytes body = Body("s", {NumberEntry("inside", 1)});
  const Parse parse = ParseBytes(
      Concat({Header(static_cast<uint32_t>(body.size())), body, NumberEntry("outside", 2)}));
  ASSERT_NE(parse.settings, nullptr);
  EXPECT_EQ(parse.Find("outside")->mData.number, 2);
}

TEST(SettingsReaderTest, RepeatedKeyKeepsTheLastValueAndBucketsReverseFileOrder) {
  // "a" and "q" share a bucket: the map lists them newest first.
  const Parse parse = ParseBytes(SettingsFile(
      "s", {NumberEntry("a", 1), NumberEntry("b", 2), NumberEntry("q", 3), NumberEntry("a", 4)}));
  ASSERT_NE(parse.settings, nullptr);
  // "a" and "q" are both in bucket 1, "b" in bucket 2. The second "a" replaces the value where the
  // entry stands, so it does not move ahead of "q".
  EXPECT_EQ(parse.Keys(), (std::vector<std::string>{"q", "a", "b"}));
  EXPECT_EQ(parse.Find("a")->mData.number, 4);
}

// A failed read returns 0 and does not move, so a narrower read can still use the bytes. With
// three bytes, the four-byte read fails at 0, the first two-byte read moves to 2, the eight-byte
// and second two-byte reads fail there, and one byte is left to move to 3.
TEST(SettingsReaderTest, LowLevelReadsStayPutAtTheEnd) {
  const unsigned char data[] = {0x12, 0x34, 0x56};
  SettingsReader reader(data, sizeof data);
  testing::internal::CaptureStderr();
  EXPECT_EQ(reader.ReadU32(), 0u);
  EXPECT_EQ(reader.mPosition, 0u);
  // Multi-byte values are big-endian: 0x12 comes first and is the high byte.
  EXPECT_EQ(reader.ReadU16(), 0x1234);
  EXPECT_EQ(reader.ReadDouble(), 0.0);
  EXPECT_EQ(reader.ReadU16(), 0u);
  EXPECT_EQ(reader.ReadU8(), 0x56);
  EXPECT_EQ(reader.ReadU8(), 0u);
  EXPECT_EQ(reader.mPosition, 3u);
  // One line for each of the four failed reads, in call order; the successful ones write nothing.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            kU32Message + kDoubleMessage + kU16Message + kU8Message);
}
