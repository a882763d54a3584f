// SettingsReader: parses the bytes of one settings file into a settings map.
//
// The buffer stays the caller's and must outlive the reader. Every read is
// bounds-checked: a read past the end prints its diagnostic, yields zero
// (or the empty string) and leaves the position where it was, so a damaged
// file never makes the reader touch memory outside the buffer. Each
// diagnostic is printed once per parse of the file, however often it
// applies. The byte
// format is described in format.md beside this file.
#ifndef ZINTAR_STORE_FILE_SETTINGS_READER_H_
#define ZINTAR_STORE_FILE_SETTINGS_READER_H_

#include <cstdint>
#include <vector>

#include "store/core/hash_map.h"
#include "store/core/setting_data_item.h"
#include "store/core/simple_string.h"

namespace SASM {
using SettingsMap = HashMap<SimpleString, SettingDataItem, hashSS>;
}  // namespace SASM

namespace SMImplementation {

class SettingsReader {
 public:
  SettingsReader(const unsigned char* data, unsigned long size);
  ~SettingsReader() = default;

  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  double ReadDouble();

  // The record header: `code` is the upper 10 bits of the first word,
  // `length` its lower 6 bits, or the 32-bit word that follows when those
  // are 63.
  void GetHeaderInfo(unsigned short* code, unsigned int* length);

  // A new string (the caller deletes it) holding the next p-string, cut at
  // a NUL. A length beyond the data gives "" and consumes only the length.
  SASM::SimpleString* ReadAndCopyPStringAsSimpleString();

  // Parses the whole buffer from its start. Returns a new map owned by the
  // caller, or null when the data are rejected. Once the preamble up to the
  // name is accepted, `*name` receives a new string that the caller owns
  // whatever the result; on an earlier rejection `*name` is left as it was.
  SASM::SettingsMap* GetNewSettingsData(SASM::SimpleString** name);

  const unsigned char* mBuffer;
  uint64_t mSize;
  uint64_t mPosition;

 private:
  // Prints `message` (one of the reader's own texts) unless this parse
  // printed it already.
  void Report(const char* message);
  // True when `count` more bytes are available.
  bool Available(uint64_t count) const;
  // Reads the array elements after an entry's type byte. Returns null when
  // the array's end mark is broken.
  SASM::SDIVector* ReadArray();
  // Reads one value of `type` (0, 1 or 2) into a new item named `name`.
  SASM::SettingDataItem* ReadScalar(const SASM::SimpleString& name, uint8_t type);

  std::vector<const char*> mReported;  // the messages this parse printed
};

}  // namespace SMImplementation

#endif  // ZINTAR_STORE_FILE_SETTINGS_READER_H_
