// SettingsAggregator and SettingsWriter: turn one domain's settings into the
// bytes of a settings file (the layout is described in format.md beside this
// file).
//
// The writer works over one domain's settings map, so the order of the
// entries in the file is the map's order: by bucket and, within a bucket,
// newest first.
#ifndef ZINTAR_STORE_FILE_SETTINGS_WRITER_H_
#define ZINTAR_STORE_FILE_SETTINGS_WRITER_H_

#include <cstdint>

#include "store/core/setting_data_item.h"
#include "store/core/simple_string.h"
#include "store/file/settings_reader.h"

namespace SASM {
class SettingsManager;
}  // namespace SASM

namespace SMImplementation {

// A growable byte buffer with big-endian writers for the file's field kinds.
// It starts at 1024 bytes or more and doubles as needed, always keeping one
// spare byte. If memory runs out (at construction or while growing), the
// aggregator stops accepting bytes and reports Failed(): a file missing some
// bytes would be unreadable or wrong, so nothing it holds may be written.
class SettingsAggregator {
 public:
  explicit SettingsAggregator(unsigned long requested_size);
  ~SettingsAggregator();
  SettingsAggregator(const SettingsAggregator&) = delete;
  SettingsAggregator& operator=(const SettingsAggregator&) = delete;

  void AppendData(const unsigned char* data, unsigned long count);
  void WriteU8(unsigned char value);
  void WriteU16(unsigned short value);
  void WriteU32(unsigned int value);
  void WriteDouble(double value);
  // A 16-bit length, then the bytes; a string longer than 65535 bytes is
  // cut to its first 65535.
  void WriteSimpleStringAsPString(const SASM::SimpleString& text);
  // The low 8 bits of the type number.
  void WriteSettingsDataType(SASM::_SettingsDataType type);

  // Copies up to `count` bytes (never more than the capacity) from the start
  // of the buffer to `destination`; returns the number copied.
  unsigned long GetData(unsigned long count, unsigned char* destination);

  // True once an allocation failed; the contents are then incomplete.
  bool Failed() const { return mFailed; }

  // While nothing is held: the buffer made exactly `capacity` bytes (the
  // spare byte included), so that bytes of a length known beforehand take
  // one allocation and no growing.
  void Reserve(uint64_t capacity);
  // Hands out the buffer, which the caller releases with delete[]; the
  // aggregator holds nothing after, and accepts no more bytes.
  unsigned char* Release();

  unsigned char* mBuffer;
  uint64_t mCapacity;
  uint64_t mLength;

 private:
  bool mFailed;
};

// Builds the complete file image of one domain. A writer serves one save:
// construct it, call GetNewSettingsWithName once, destroy it.
class SettingsWriter {
 public:
  // Writes `settings`, which must outlive the writer.
  explicit SettingsWriter(const SASM::SettingsMap& settings);
  // Writes the domain's map in the manager's settings cache, loading it
  // first when needed. Defined with the manager, so that the file layer
  // does not depend on it.
  SettingsWriter(SASM::SettingsManager* manager, const SASM::SimpleString& domain);
  ~SettingsWriter() = default;
  SettingsWriter(const SettingsWriter&) = delete;
  SettingsWriter& operator=(const SettingsWriter&) = delete;

  // Appends the preamble: magic "TCSO", layout version 4, a reserved word,
  // the settings name, a reserved word.
  void WriteHeaderInfo(const SASM::SimpleString& name);
  // Appends one entry per setting, in the map's order.
  void WriteSettingsDictionary();

  // Builds record header, preamble and entries and hands out the image,
  // which the caller releases with delete[]. The caller sets `*image` to
  // null and `length` to 0 beforehand; `*image` stays null when the body
  // does not fit the format or memory ran out.
  void GetNewSettingsWithName(const SASM::SimpleString& name, unsigned char** image,
                              unsigned long& length);

  const SASM::SettingsMap& mSettings;
  SettingsAggregator mAggregator;

 private:
  // The length of what WriteHeaderInfo(name) and WriteSettingsDictionary
  // append, worked out from the map without writing it.
  uint64_t BodyLength(const SASM::SimpleString& name) const;
  // The value bytes of a number, boolean or string; nothing for any other
  // type (arrays are handled by the caller).
  void WriteScalarValue(const SASM::SettingDataItem& item);
  void WriteEntry(const SASM::SimpleString& key, const SASM::SettingDataItem& item);
};

}  // namespace SMImplementation

#endif  // ZINTAR_STORE_FILE_SETTINGS_WRITER_H_
