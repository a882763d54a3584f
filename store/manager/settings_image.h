// The bytes of a domain's settings file, made from its map in memory.
#ifndef ZINTAR_STORE_MANAGER_SETTINGS_IMAGE_H_
#define ZINTAR_STORE_MANAGER_SETTINGS_IMAGE_H_

#include <memory>

#include "store/core/hash_map.h"
#include "store/core/simple_string.h"
#include "store/file/settings_reader.h"

namespace SASM {

// The file image of `settings`, named as the player names the domain's
// file (the master's "settings", a site's "<domain>/settings"); null when
// it cannot be made (too large, out of memory). `*length` receives its
// size.
std::unique_ptr<unsigned char[]> SettingsImage(const SimpleString& domain, bool master,
                                               const SettingsMap& settings, unsigned long* length);

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_SETTINGS_IMAGE_H_
