/*
 * Builds a settings file image in memory from one domain's map. GetNewSettingsWithName first has
 * BodyLength compute the body's size, reserves a buffer of exactly that plus the header and a
 * spare byte, then lets WriteHeaderInfo and WriteSettingsDictionary append through the aggregator.
 * The record header is filled in last, once the buffer has been released. BodyLength and the write
 * methods describe the same layout twice and must change together, and with the reader. Allocation
 * failures are not reported by the single appends but kept in mFailed, which is checked once at
 * the end.
 */
#include "store/file/settings_writer.h"

#include <cstring>
#include <memory>
#include <new>

#include "store/core/pointer_vector.h"

namespace SMImplementation {

namespace {

constexpr unsigned long kMinimumCapacity = 1024;
constexpr unsigned long kWriterRequestedSize = 1024;
constexpr unsigned int kMagic = 0x5443534F;  // "TCSO"
constexpr unsigned short kLayoutVersion = 4;
constexpr size_t kMaxPStringLength = 0xFFFF;
constexpr uint64_t kMaxBodyLength = 0xFFFFFFFFu;
constexpr unsigned char kRecordCodeHigh = 0x00;   // code 2 sits in bits 6 to 15
constexpr unsigned char kShortHeaderBase = 0x80;  // code 2 with a 6-bit length of 0
constexpr unsigned char kLongHeaderMark = 0xBF;   // code 2 with the length field 63
// The largest short length is 62, giving a low byte of 0xBE; 63 would give 0xBF, which is the long
// form's mark.
constexpr uint64_t kLongLengthFrom = 63;
constexpr unsigned char kArrayEndByte = 9;

}  // namespace

SettingsAggregator::SettingsAggregator(unsigned long requested_size)
    : mBuffer(nullptr),
      mCapacity(requested_size > kMinimumCapacity - 1 ? requested_size : kMinimumCapacity),
      mLength(0),
      mFailed(false) {
  mBuffer = new (std::nothrow) unsigned char[mCapacity];
  if (mBuffer == nullptr) {
    mCapacity = 0;
    mFailed = true;
  }
}

SettingsAggregator::~SettingsAggregator() { delete[] mBuffer; }

void SettingsAggregator::AppendData(const unsigned char* data, unsigned long count) {
  if (mFailed) return;
  // Grows already when the new length would equal the capacity: one spare
  // byte always stays.
  while (mLength + count >= mCapacity) {
    // Doubles until the data fit with a byte to spare: at capacity 1024 with 1000 bytes held, 24
    // more already lead to 2048, and 3000 more to 4096.
    const uint64_t grown = mCapacity * 2;
    unsigned char* larger = new (std::nothrow) unsigned char[grown];
    if (larger == nullptr) {
      // The old buffer stays in place for the destructor to free; the flag turns later appends
      // into no-ops.
      mFailed = true;
      return;
    }
    memcpy(larger, mBuffer, mLength);
    delete[] mBuffer;
    mBuffer = larger;
    mCapacity = grown;
  }
  // The data pointer may be null when count is 0, and memcpy must not be given a null pointer even
  // for zero bytes.
  if (count != 0) memcpy(mBuffer + mLength, data, count);
  mLength += count;
}

void SettingsAggregator::Reserve(uint64_t capacity) {
  // Held bytes would be lost, as nothing is copied over, so the buffer must be empty. Capacity 0
  // is refused because AppendData could never double its way up from it.
  if (mFailed || mLength != 0 || capacity == 0 || capacity == mCapacity) return;
  // Freed before the new allocation so that the two never exist together. If that allocation fails
  // no buffer is left, hence capacity 0 and the failed state.
  delete[] mBuffer;
  mBuffer = new (std::nothrow) unsigned char[capacity];
  mCapacity = mBuffer != nullptr ? capacity : 0;
  mFailed = mBuffer == nullptr;
}

unsigned char* SettingsAggregator::Release() {
  unsigned char* buffer = mBuffer;
  mBuffer = nullptr;
  mCapacity = 0;
  mLength = 0;
  // Needed to keep AppendData out of its growing loop: with capacity 0, doubling stays at 0 and
  // the loop would never end.
  mFailed = true;
  return buffer;
}

void SettingsAggregator::WriteU8(unsigned char value) { AppendData(&value, 1); }

void SettingsAggregator::WriteU16(unsigned short value) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value)};
  AppendData(bytes, sizeof bytes);
}

void SettingsAggregator::WriteU32(unsigned int value) {
  unsigned char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
  AppendData(bytes, sizeof bytes);
}

void SettingsAggregator::WriteDouble(double value) {
  uint64_t bits;
  // Takes the bit pattern, so the exact value survives the round trip through ReadDouble; 1.0 goes
  // out as 3F F0 and six zero bytes.
  memcpy(&bits, &value, sizeof bits);
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  AppendData(bytes, sizeof bytes);
}

void SettingsAggregator::WriteSimpleStringAsPString(const SASM::SimpleString& text) {
  size_t length = strlen(text.mString);
  // The length has to fit the 16-bit field. BodyLength applies the same cut; if the two differed,
  // the finished image would be refused.
  if (length > kMaxPStringLength) length = kMaxPStringLength;
  WriteU16(static_cast<unsigned short>(length));
  AppendData(reinterpret_cast<const unsigned char*>(text.mString), length);
}

void SettingsAggregator::WriteSettingsDataType(SASM::_SettingsDataType type) {
  WriteU8(static_cast<unsigned char>(type));
}

unsigned long SettingsAggregator::GetData(unsigned long count, unsigned char* destination) {
  if (count > mCapacity) count = mCapacity;
  if (count != 0) memcpy(destination, mBuffer, count);
  return count;
}

SettingsWriter::SettingsWriter(const SASM::SettingsMap& settings)
    : mSettings(settings), mAggregator(kWriterRequestedSize) {}

void SettingsWriter::WriteHeaderInfo(const SASM::SimpleString& name) {
  mAggregator.WriteU32(kMagic);
  mAggregator.WriteU16(kLayoutVersion);
  // The reader expects this word in layout 4 only, so it goes with kLayoutVersion.
  mAggregator.WriteU32(0);
  mAggregator.WriteSimpleStringAsPString(name);
  mAggregator.WriteU32(0);
}

void SettingsWriter::WriteScalarValue(const SASM::SettingDataItem& item) {
  switch (item.mType) {
    case SASM::kSettingsDataTypeNumber:
      mAggregator.WriteDouble(item.mData.number);
      break;
    case SASM::kSettingsDataTypeBoolean: {
      // The stored byte goes out unchanged, even when it is neither 0 nor 1;
      // it is copied as a byte because such a value is not a valid bool.
      unsigned char byte;
      memcpy(&byte, &item.mData.boolean, 1);
      mAggregator.WriteU8(byte);
      break;
    }
    case SASM::kSettingsDataTypeString:
      // A null string is written like an empty one; BodyLength counts 2 bytes for it, the length
      // word alone.
      mAggregator.WriteSimpleStringAsPString(item.mData.string != nullptr ? *item.mData.string
                                                                          : SASM::SimpleString());
      break;
    default:
      break;
  }
}

void SettingsWriter::WriteEntry(const SASM::SimpleString& key, const SASM::SettingDataItem& item) {
  mAggregator.WriteSimpleStringAsPString(key);
  mAggregator.WriteSettingsDataType(item.mType);
  if (item.mType == SASM::kSettingsDataTypeArray) {
    const SASM::SDIVector* elements = item.mData.array;
    // A null array is written as one without elements: just the end mark.
    const uint32_t count = elements != nullptr ? elements->mCount : 0;
    for (uint32_t i = 0; i < count; ++i) {
      const SASM::SettingDataItem* element = elements->itemAt(i);
      mAggregator.WriteSimpleStringAsPString(element->mName);
      mAggregator.WriteSettingsDataType(element->mType);
      // Arrays do not nest: an array element is written as its name and
      // type byte only.
      WriteScalarValue(*element);
    }
    // The empty name stops the element loop in the reader's ReadArray, which then insists on the
    // end byte.
    mAggregator.WriteU16(0);
    mAggregator.WriteU8(kArrayEndByte);
  } else {
    WriteScalarValue(item);
  }
  // Closes arrays and scalars alike; the reader rejects the whole file when this byte is not zero.
  mAggregator.WriteU8(0);
}

void SettingsWriter::WriteSettingsDictionary() {
  for (auto it = mSettings.begin(); it != mSettings.end(); ++it) WriteEntry(it->mKey, it->mValue);
}

// Must count byte for byte what the write methods append. A name of 3 letters gives 4 + 2 + 4 + 5
// + 4 = 19; one boolean under a 2-letter key adds 4 + 1 + 1 + 1 = 7, for a body of 26.
uint64_t SettingsWriter::BodyLength(const SASM::SimpleString& name) const {
  const auto pstring = [](const SASM::SimpleString* text) -> uint64_t {
    const size_t length = text != nullptr && text->mString != nullptr ? strlen(text->mString) : 0;
    return 2 + (length > kMaxPStringLength ? kMaxPStringLength : length);
  };
  const auto scalar = [&pstring](const SASM::SettingDataItem& item) -> uint64_t {
    switch (item.mType) {
      case SASM::kSettingsDataTypeNumber:
        return 8;
      case SASM::kSettingsDataTypeBoolean:
        return 1;
      case SASM::kSettingsDataTypeString:
        return pstring(item.mData.string);
      default:
        // Covers an array inside an array as well, for which WriteScalarValue writes no value
        // bytes.
        return 0;
    }
  };
  // Magic, version, a reserved word, the name, a reserved word.
  uint64_t length = 4 + 2 + 4 + pstring(&name) + 4;
  for (auto it = mSettings.begin(); it != mSettings.end(); ++it) {
    const SASM::SettingDataItem& item = it->mValue;
    // The key, the type byte, the value, the closing zero.
    length += pstring(&it->mKey) + 1 + 1;
    if (item.mType == SASM::kSettingsDataTypeArray) {
      const SASM::SDIVector* elements = item.mData.array;
      const uint32_t count = elements != nullptr ? elements->mCount : 0;
      for (uint32_t i = 0; i < count; ++i) {
        const SASM::SettingDataItem* element = elements->itemAt(i);
        length += pstring(&element->mName) + 1 + scalar(*element);
      }
      length += 2 + 1;  // the empty name and the end byte
    } else {
      length += scalar(item);
    }
  }
  return length;
}

void SettingsWriter::GetNewSettingsWithName(const SASM::SimpleString& name, unsigned char** image,
                                            unsigned long& length) {
  *image = nullptr;
  length = 0;
  const uint64_t body_length = BodyLength(name);
  if (body_length > kMaxBodyLength) return;
  // Two bytes hold code and length together; the long form adds a 32-bit length word.
  const unsigned long header_length = body_length < kLongLengthFrom ? 2 : 6;
  // The image is made in the one buffer it is handed out in, sized
  // exactly: the record header's room first, filled in once the body is
  // there. A large master is never held twice, nor in a buffer grown to
  // twice its size.
  mAggregator.Reserve(header_length + body_length + 1);
  const unsigned char header_room[6] = {};
  // Zeros hold the header's place, so the body lands at its final offset and never has to be
  // moved.
  mAggregator.AppendData(header_room, header_length);
  WriteHeaderInfo(name);
  WriteSettingsDictionary();
  // A length other than the computed one would make the header's length wrong, so no image is
  // handed out. The aggregator still owns the buffer and frees it.
  if (mAggregator.Failed() || mAggregator.mLength != header_length + body_length) return;
  // Release resets mLength, so the total below comes from the computed lengths. It also leaves the
  // aggregator failed, so a second call on this writer gives null.
  unsigned char* bytes = mAggregator.Release();
  *image = bytes;
  length = header_length + body_length;
  bytes[0] = kRecordCodeHigh;
  if (header_length == 2) {
    // A body of 26 gives 0x80 + 26 = 0x9A, which the reader splits back into code 2 and length 26.
    bytes[1] = static_cast<unsigned char>(kShortHeaderBase + body_length);
  } else {
    // A body of 300 is announced as 00 BF 00 00 01 2C, and the whole image is 306 bytes long.
    bytes[1] = kLongHeaderMark;
    for (int i = 0; i < 4; ++i)
      bytes[2 + i] = static_cast<unsigned char>(body_length >> (24 - 8 * i));
  }
}

}  // namespace SMImplementation
