/*
 * Builds settings file bytes from the inside out. Numbers are split by shifts and reach U8 high
 * byte first, so the host's byte order does not show in the output. The entry and element
 * functions return finished byte runs, which ArrayEntry and Body splice in unchanged. SettingsFile
 * makes the body before the header, because the header holds the body's size.
 */
#include "tests/support/settings_file_encoder.h"

#include <cstring>

namespace test_support {

ByteBuilder& ByteBuilder::U8(uint8_t value) {
  mBytes.push_back(value);
  return *this;
}

ByteBuilder& ByteBuilder::U16(uint16_t value) {
  return U8(static_cast<uint8_t>(value >> 8)).U8(static_cast<uint8_t>(value));
}

ByteBuilder& ByteBuilder::U32(uint32_t value) {
  return U16(static_cast<uint16_t>(value >> 16)).U16(static_cast<uint16_t>(value));
}

ByteBuilder& ByteBuilder::Double(double value) {
  uint64_t bits;
  // Copies the bit pattern, as a cast would convert the value: 1.0 goes out as 3F F0 and six zero
  // bytes.
  memcpy(&bits, &value, sizeof bits);
  for (int shift = 56; shift >= 0; shift -= 8) U8(static_cast<uint8_t>(bits >> shift));
  return *this;
}

ByteBuilder& ByteBuilder::PString(const std::string& text) {
  // The text may have at most 65535 bytes, or the length would not match what Raw appends.
  return U16(static_cast<uint16_t>(text.size())).Raw(text);
}

ByteBuilder& ByteBuilder::Raw(const Bytes& bytes) {
  mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
  return *this;
}

ByteBuilder& ByteBuilder::Raw(const std::string& bytes) {
  mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
  return *this;
}

Bytes NumberEntry(const std::string& key, double value) {
  return ByteBuilder().PString(key).U8(0).Double(value).U8(0).bytes();
}

Bytes BooleanEntry(const std::string& key, uint8_t byte) {
  return ByteBuilder().PString(key).U8(1).U8(byte).U8(0).bytes();
}

Bytes StringEntry(const std::string& key, const std::string& value) {
  return ByteBuilder().PString(key).U8(2).PString(value).U8(0).bytes();
}

Bytes NumberElement(const std::string& name, double value) {
  return ByteBuilder().PString(name).U8(0).Double(value).bytes();
}

Bytes BooleanElement(const std::string& name, uint8_t byte) {
  return ByteBuilder().PString(name).U8(1).U8(byte).bytes();
}

Bytes StringElement(const std::string& name, const std::string& value) {
  return ByteBuilder().PString(name).U8(2).PString(value).bytes();
}

Bytes ArrayEntry(const std::string& key, const std::vector<Bytes>& elements) {
  ByteBuilder builder;
  builder.PString(key).U8(3);
  for (const Bytes& element : elements) builder.Raw(element);
  // An empty name and type 9 close the elements; the last 0 is the entry's own terminator.
  return builder.U16(0).U8(9).U8(0).bytes();
}

Bytes Body(const std::string& name, const std::vector<Bytes>& entries, uint16_t version) {
  ByteBuilder builder;
  builder.Raw(std::string("TCSO")).U16(version);
  if (version == 4) builder.U32(0);
  builder.PString(name).U32(0);
  for (const Bytes& entry : entries) builder.Raw(entry);
  return builder.bytes();
}

Bytes Header(uint32_t length, uint16_t code) {
  ByteBuilder builder;
  // The low six bits hold the length, and 63 there announces the 32-bit length, so 63 itself takes
  // the long form. With code 2, length 10 gives 00 8A and length 63 gives 00 BF 00 00 00 3F.
  if (length < 63) {
    builder.U16(static_cast<uint16_t>(code << 6 | length));
  } else {
    builder.U16(static_cast<uint16_t>(code << 6 | 63)).U32(length);
  }
  return builder.bytes();
}

Bytes SettingsFile(const std::string& name, const std::vector<Bytes>& entries, uint16_t version) {
  const Bytes body = Body(name, entries, version);
  return Concat({Header(static_cast<uint32_t>(body.size())), body});
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace test_support
