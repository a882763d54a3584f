/*
 * Serialises a settings map through SettingsWriter and passes the finished buffer to the caller,
 * who then owns it.
 */
#include "store/manager/settings_image.h"

#include "store/file/settings_writer.h"
#include "store/manager/store_layout.h"

namespace SASM {

std::unique_ptr<unsigned char[]> SettingsImage(const SimpleString& domain, bool master,
                                               const SettingsMap& settings, unsigned long* length) {
  SimpleString name(layout::kSettingsName);
  if (!master) {
    name = domain;
    name.AppendString("/");
    name.AppendString(layout::kSettingsName);
  }
  SMImplementation::SettingsWriter writer(settings);
  unsigned char* image = nullptr;
  *length = 0;
  writer.GetNewSettingsWithName(name, &image, *length);
  // The buffer must come from new[], since this pointer releases it with delete[].
  return std::unique_ptr<unsigned char[]>(image);
}

}  // namespace SASM
