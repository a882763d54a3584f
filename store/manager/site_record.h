// A site's settings in a fixed-size record: the values of the keys the
// panel knows, in the order the site's map lists them.
//
// A site's file almost always holds those five keys and nothing else, so
// the settings cache keeps such a site as this record instead of a whole
// map, and builds the map again only for the moment a write needs it. The
// record holds everything the map did (each key's presence and value, and
// the map's order, which is the file's), so the map made from it writes
// the same bytes. A site whose map holds anything else (a key of the
// player's, a known key of another type) is not recorded: its map stays.
#ifndef ZINTAR_STORE_MANAGER_SITE_RECORD_H_
#define ZINTAR_STORE_MANAGER_SITE_RECORD_H_

#include <cstdint>

#include "store/core/setting_data_item.h"
#include "store/file/settings_reader.h"

namespace SASM {

struct SiteRecord {
  // The limit's number, bit for bit.
  double limit = 0.0;
  // The keys present, in the map's order: three bits a place, the key's
  // number (see site_record.cc) or kNoKey from the first place not used.
  uint16_t order = 0xFFFF;
  // The booleans' values, one bit per key number.
  uint8_t values = 0;
  // Left to the cache (see SettingsManager::CachedSettings).
  uint8_t flags = 0;
};

// The record of `settings`; false, leaving `*record` as it was, when the
// map holds anything a record cannot.
bool RecordSettings(const SettingsMap& settings, SiteRecord* record);
// A new map (the caller owns it) holding what `record` does, in its order.
SettingsMap* SettingsOfRecord(const SiteRecord& record);
// The item stored under `key`, or null. It is one of a few items kept for
// each thread, refilled by the next call for the same key.
const SettingDataItem* RecordItem(const SiteRecord& record, const SimpleString& key);

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_SITE_RECORD_H_
