/*
 * Turns the bytes of a settings file into a new map in one forward pass over the caller's buffer.
 * GetNewSettingsData drives the pass: it checks the record header and preamble, then loops over
 * the entries, leaving scalar values to ReadScalar and arrays to ReadArray. They share mPosition,
 * so the order of the read calls is the file's layout, and a changed width or order shifts the
 * fields after it. A broken preamble or end mark gives null, while an unknown type byte drops just
 * that value.
 */
#include "store/file/settings_reader.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "store/core/pointer_vector.h"

namespace SMImplementation {

namespace {

constexpr uint16_t kRecordCode = 2;
constexpr unsigned int kLongLengthMark = 63;
constexpr uint32_t kMagic = 0x5443534F;  // "TCSO"
constexpr uint8_t kArrayEndByte = 9;

}  // namespace

void SettingsReader::Report(const char* message) {
  // Once per file: a file of many bad elements says each thing once.
  for (const char* reported : mReported) {
    // Compares addresses, not text, and mReported keeps the bare pointer, so a message has to be a
    // string literal or otherwise outlive the parse.
    if (reported == message) return;
  }
  mReported.push_back(message);
  fputs(message, stderr);
}

SettingsReader::SettingsReader(const unsigned char* data, unsigned long size)
    : mBuffer(data), mSize(size), mPosition(0) {}

bool SettingsReader::Available(uint64_t count) const {
  // The first test keeps the unsigned subtraction from wrapping, and there is no sum of position
  // and count that could overflow. With mSize 10 and mPosition 8, a count of 2 passes and 3 fails.
  return mPosition <= mSize && mSize - mPosition >= count;
}

uint8_t SettingsReader::ReadU8() {
  if (!Available(1)) {
    Report("SMSettingsReader: ReadU8() attempted to read beyond end-of-stream.\n");
    return 0;
  }
  return mBuffer[mPosition++];
}

uint16_t SettingsReader::ReadU16() {
  if (!Available(2)) {
    Report("SMSettingsReader: ReadU16() attempted to read beyond end-of-stream.\n");
    return 0;
  }
  const uint16_t value = static_cast<uint16_t>(mBuffer[mPosition] << 8 | mBuffer[mPosition + 1]);
  mPosition += 2;
  return value;
}

uint32_t SettingsReader::ReadU32() {
  if (!Available(4)) {
    Report("SMSettingsReader: ReadU32() attempted to read beyond end-of-stream.\n");
    return 0;
  }
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | mBuffer[mPosition + i];
  mPosition += 4;
  return value;
}

double SettingsReader::ReadDouble() {
  if (!Available(8)) {
    Report("SMSettingsReader: ReadDouble() attempted to read beyond end-of-stream.\n");
    return 0.0;
  }
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | mBuffer[mPosition + i];
  mPosition += 8;
  double value;
  // Copies the bit pattern instead of converting the integer: 3F F0 and six zero bytes become 1.0.
  memcpy(&value, &bits, sizeof value);
  return value;
}

void SettingsReader::GetHeaderInfo(unsigned short* code, unsigned int* length) {
  // The word 0x009A splits into code 2 (154 >> 6) and length 26 (154 & 63); 0x00BF gives code 2
  // and the mark 63, so four length bytes follow.
  const uint16_t word = ReadU16();
  *length = word & 0x3F;
  if (*length == kLongLengthMark) *length = ReadU32();
  *code = static_cast<unsigned short>(word >> 6);
}

SASM::SimpleString* SettingsReader::ReadAndCopyPStringAsSimpleString() {
  const uint16_t length = ReadU16();
  if (!Available(length)) {
    Report(
        "SMSettingsReader: ReadAndCopyPStringAsSimpleString() attempted to read beyond "
        "end-of-stream.\n");
    return new SASM::SimpleString();
  }
  // The sum is computed as int, so a length of 65535 gets 65536 bytes without wrapping. The extra
  // byte is for the terminator, which the file does not store.
  std::unique_ptr<char[]> text(new char[length + 1]);
  memcpy(text.get(), mBuffer + mPosition, length);
  text[length] = '\0';
  // Steps over the full stored length even when a NUL ends the text sooner, so the next field is
  // read from its right place.
  mPosition += length;
  return new SASM::SimpleString(text.get());
}

SASM::SettingDataItem* SettingsReader::ReadScalar(const SASM::SimpleString& name, uint8_t type) {
  switch (type) {
    case SASM::kSettingsDataTypeNumber: {
      const double number = ReadDouble();
      return new SASM::SettingDataItem(name, SASM::kSettingsDataTypeNumber, &number);
    }
    case SASM::kSettingsDataTypeBoolean: {
      const bool boolean = ReadU8() != 0;
      return new SASM::SettingDataItem(name, SASM::kSettingsDataTypeBoolean, &boolean);
    }
    case SASM::kSettingsDataTypeString: {
      std::unique_ptr<SASM::SimpleString> text(ReadAndCopyPStringAsSimpleString());
      return new SASM::SettingDataItem(name, SASM::kSettingsDataTypeString, text.get());
    }
    default:
      // Consumes no value bytes, so the caller goes on right behind the type byte.
      return nullptr;
  }
}

SASM::SDIVector* SettingsReader::ReadArray() {
  std::unique_ptr<SASM::SDIVector> elements(new SASM::SDIVector);
  for (;;) {
    std::unique_ptr<SASM::SimpleString> read(ReadAndCopyPStringAsSimpleString());
    // With no bytes left the failed read yields an empty name too, so the loop still stops, and
    // the ReadU8 behind it gives 0 instead of the end byte.
    if (read->mString[0] == '\0') break;
    // The names of the registry's entries are the domains' names, which the
    // cache and the file identities are keyed by too: one shared copy.
    const SASM::SimpleString name = SASM::SimpleString::Interned(read->mString);
    const uint8_t type = ReadU8();
    if (type == SASM::kSettingsDataTypeArray) {
      Report(
          "SMSettingsReader: Nested arrays are not supported. They are currently not a use-case; "
          "IGNORING VALUE.\n");
      // Nothing needs skipping: WriteEntry stores a nested array as name and type byte only, so
      // the next element's name follows directly.
      continue;
    }
    std::unique_ptr<SASM::SettingDataItem> element(ReadScalar(name, type));
    if (element == nullptr) {
      Report(
          "SMSettingsReader: Unexpected data-type encountered when parsing array; IGNORING "
          "VALUE.\n");
      continue;
    }
    elements->addElement(element.get());
  }
  if (ReadU8() != kArrayEndByte) return nullptr;
  return elements.release();
}

SASM::SettingsMap* SettingsReader::GetNewSettingsData(SASM::SimpleString** name) {
  mPosition = 0;
  mReported.clear();
  unsigned short code = 0;
  unsigned int length = 0;
  GetHeaderInfo(&code, &length);
  if (code != kRecordCode) return nullptr;
  // The reads so far cannot move mPosition past mSize, so the subtraction does not wrap. A record
  // announcing 100 bytes with 40 left is rejected here.
  if (length > mSize - mPosition) return nullptr;
  if (ReadU32() != kMagic) return nullptr;
  const uint16_t version = ReadU16();
  if (version < 2 || version > 4) return nullptr;
  // Layout 4 has one more word before the name than 2 and 3; left unread, its bytes would be taken
  // for the name's length.
  if (version == 4) ReadU32();
  *name = ReadAndCopyPStringAsSimpleString();
  ReadU32();

  std::unique_ptr<SASM::SettingsMap> settings(new SASM::SettingsMap);
  // Each pass consumes at least one byte, since the type byte is read even when too little is left
  // for the key's length, so damaged data cannot keep the loop going.
  while (mPosition < mSize) {
    std::unique_ptr<SASM::SimpleString> key(ReadAndCopyPStringAsSimpleString());
    const uint8_t type = ReadU8();
    std::unique_ptr<SASM::SettingDataItem> entry;
    if (type == SASM::kSettingsDataTypeArray) {
      std::unique_ptr<SASM::SDIVector> elements(ReadArray());
      if (elements == nullptr) return nullptr;
      entry.reset(new SASM::SettingDataItem(*key, SASM::kSettingsDataTypeArray, elements.get()));
    } else {
      entry.reset(ReadScalar(*key, type));
      if (entry == nullptr) {
        Report(
            "SMSettingsReader: Unexpected data-type encountered when parsing settings; IGNORING "
            "VALUE.\n");
      }
    }
    if (entry != nullptr) settings->insert(*key, *entry);
    if (ReadU8() != 0) return nullptr;
  }
  return settings.release();
}

}  // namespace SMImplementation
