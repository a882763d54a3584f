// An encoder of settings files written for the tests, independently of the
// store's own writer: golden bytes are built from the format's rules here
// and compared with what the store reads and writes.
#ifndef ZINTAR_TESTS_SUPPORT_SETTINGS_FILE_ENCODER_H_
#define ZINTAR_TESTS_SUPPORT_SETTINGS_FILE_ENCODER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<uint8_t>;

// Appends big-endian fields to a byte sequence.
class ByteBuilder {
 public:
  ByteBuilder& U8(uint8_t value);
  ByteBuilder& U16(uint16_t value);
  ByteBuilder& U32(uint32_t value);
  ByteBuilder& Double(double value);
  // A 16-bit length and the bytes, without terminator.
  ByteBuilder& PString(const std::string& text);
  ByteBuilder& Raw(const Bytes& bytes);
  ByteBuilder& Raw(const std::string& bytes);
  const Bytes& bytes() const { return mBytes; }

 private:
  Bytes mBytes;
};

// One entry: key, type byte, value, terminator 0.
Bytes NumberEntry(const std::string& key, double value);
Bytes BooleanEntry(const std::string& key, uint8_t byte);
Bytes StringEntry(const std::string& key, const std::string& value);

// An array element (no terminator) and the array entry around elements.
Bytes NumberElement(const std::string& name, double value);
Bytes BooleanElement(const std::string& name, uint8_t byte);
Bytes StringElement(const std::string& name, const std::string& value);
Bytes ArrayEntry(const std::string& key, const std::vector<Bytes>& elements);

// The record body: magic, layout version (with its reserved word for
// version 4), settings name, reserved word, then the entries.
Bytes Body(const std::string& name, const std::vector<Bytes>& entries, uint16_t version = 4);

// The record header for a body of `length` bytes: the 2-byte form below 63,
// the 6-byte form from 63 on.
Bytes Header(uint32_t length, uint16_t code = 2);

// A whole settings file: header and body.
Bytes SettingsFile(const std::string& name, const std::vector<Bytes>& entries,
                   uint16_t version = 4);

Bytes Concat(const std::vector<Bytes>& parts);

}  // namespace test_support

#endif  // ZINTAR_TESTS_SUPPORT_SETTINGS_FILE_ENCODER_H_
