#include "store/manager/site_record.h"

#include <cstring>

#include "store/manager/setting_keys.h"

namespace SASM {

namespace {

// The keys a record holds, by number; only the limit is a number.
constexpr const char* kRecordKeys[] = {keys::kAllow, keys::kAlways, keys::kLimit, keys::kPeerAllow,
                                       keys::kPeerAlways};
constexpr int kKeyCount = 5;
constexpr int kLimitKey = 2;
constexpr uint16_t kNoKey = 7;
constexpr int kBitsPerPlace = 3;

// Looked up for every read of a site: the first byte picks the one or two
// keys to compare with.
int KeyNumber(const char* key) {
  int first = 0;
  int last = -1;
  switch (key[0]) {
    case 'a':
      first = 0;
      last = 1;
      break;
    case 'k':
      first = last = kLimitKey;
      break;
    case 'p':
      first = 3;
      last = 4;
      break;
    default:
      return -1;
  }
  for (int i = first; i <= last; ++i) {
    if (strcmp(kRecordKeys[i], key) == 0) return i;
  }
  return -1;
}

int KeyAt(uint16_t order, int place) {
  if (place >= kKeyCount) return -1;
  const int key = (order >> (place * kBitsPerPlace)) & kNoKey;
  return key == kNoKey ? -1 : key;
}

bool Present(const SiteRecord& record, int key) {
  for (int place = 0; KeyAt(record.order, place) >= 0; ++place) {
    if (KeyAt(record.order, place) == key) return true;
  }
  return false;
}

// The key's name, interned: items named by it share the one copy.
const SimpleString& NameOf(int key) {
  static const SimpleString names[kKeyCount] = {
      SimpleString::Interned(kRecordKeys[0]), SimpleString::Interned(kRecordKeys[1]),
      SimpleString::Interned(kRecordKeys[2]), SimpleString::Interned(kRecordKeys[3]),
      SimpleString::Interned(kRecordKeys[4])};
  return names[key];
}

SettingDataItem ItemOf(const SiteRecord& record, int key) {
  if (key == kLimitKey) return SettingDataItem(NameOf(key), kSettingsDataTypeNumber, &record.limit);
  const bool value = (record.values >> key) & 1;
  return SettingDataItem(NameOf(key), kSettingsDataTypeBoolean, &value);
}

}  // namespace

bool RecordSettings(const SettingsMap& settings, SiteRecord* record) {
  SiteRecord made;
  made.flags = record->flags;
  uint16_t order = 0;
  int place = 0;
  for (auto it = settings.begin(); it != settings.end(); ++it, ++place) {
    const int key = KeyNumber(it->mKey.mString);
    if (key < 0 || place >= kKeyCount) return false;
    const SettingDataItem& item = it->mValue;
    // The item's own name is handed out with it: it must be the key.
    if (strcmp(item.mName.mString, it->mKey.mString) != 0) return false;
    if (key == kLimitKey) {
      if (item.mType != kSettingsDataTypeNumber) return false;
      memcpy(&made.limit, &item.mData.number, sizeof made.limit);
    } else {
      if (item.mType != kSettingsDataTypeBoolean) return false;
      unsigned char byte;
      memcpy(&byte, &item.mData.boolean, 1);
      if (byte > 1) return false;
      made.values |= static_cast<uint8_t>(byte << key);
    }
    order |= static_cast<uint16_t>(key << (place * kBitsPerPlace));
  }
  for (; place < kKeyCount; ++place)
    order |= static_cast<uint16_t>(kNoKey << (place * kBitsPerPlace));
  made.order = order;
  *record = made;
  return true;
}

SettingsMap* SettingsOfRecord(const SiteRecord& record) {
  auto* settings = new SettingsMap;
  int count = 0;
  while (KeyAt(record.order, count) >= 0) ++count;
  // Inserted last first: the newest of a bucket comes first in the map, so
  // the keys of one bucket keep the order they had.
  for (int place = count; place-- > 0;) {
    const int key = KeyAt(record.order, place);
    const SettingDataItem item = ItemOf(record, key);
    settings->insert(item.mName, item);
  }
  return settings;
}

const SettingDataItem* RecordItem(const SiteRecord& record, const SimpleString& key) {
  const int number = KeyNumber(key.mString);
  if (number < 0 || !Present(record, number)) return nullptr;
  // Named and typed once; only the value changes from call to call.
  thread_local SettingDataItem items[kKeyCount] = {ItemOf(SiteRecord(), 0), ItemOf(SiteRecord(), 1),
                                                   ItemOf(SiteRecord(), 2), ItemOf(SiteRecord(), 3),
                                                   ItemOf(SiteRecord(), 4)};
  SettingDataItem& item = items[number];
  if (number == kLimitKey) {
    memcpy(&item.mData.number, &record.limit, sizeof record.limit);
  } else {
    item.mData.boolean = ((record.values >> number) & 1) != 0;
  }
  return &item;
}

}  // namespace SASM
