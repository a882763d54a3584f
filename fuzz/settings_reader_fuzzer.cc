// Feeds arbitrary bytes to the settings file reader. Under AddressSanitizer
// and UndefinedBehaviorSanitizer any read outside the buffer, leak or
// undefined operation stops the run.
#include <cstddef>
#include <cstdint>

#include "store/core/pointer_vector.h"
#include "store/file/settings_reader.h"

namespace {

// Walks every value the parse produced, so that a dangling or
// half-initialised item is touched.
size_t Touch(const SASM::SettingDataItem& item) {
  size_t sum = item.mName.mString[0];
  switch (item.mType) {
    case SASM::kSettingsDataTypeString:
      sum += item.mData.string->mString[0];
      break;
    case SASM::kSettingsDataTypeArray:
      for (uint32_t i = 0; i < item.mData.array->mCount; ++i) {
        sum += Touch(*item.mData.array->itemAt(i));
      }
      break;
    default:
      break;
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SMImplementation::SettingsReader reader(data, size);
  SASM::SimpleString* name = nullptr;
  SASM::SettingsMap* settings = reader.GetNewSettingsData(&name);
  if (settings != nullptr) {
    volatile size_t sink = 0;
    for (auto it = settings->begin(); it != settings->end(); ++it) sink = sink + Touch(it->mValue);
    delete settings;
  }
  delete name;
  return 0;
}
