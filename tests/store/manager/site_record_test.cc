// A site's settings kept as a record: the map made from it again writes the
// bytes the site's own map wrote, and a map a record cannot hold is left
// whole. Through the manager, a site kept as a record keeps its file's
// order and its player's keys across writes.
#include "store/manager/site_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "store/file/settings_reader.h"
#include "store/manager/settings_image.h"
#include "tests/store/manager/temp_store.h"

using namespace test_support;

namespace {

Bytes SiteFile(const std::vector<Bytes>& entries, const std::string& domain = "a.test") {
  const Bytes body = Body(domain + "/settings", entries);
  Bytes file = Header(static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

std::unique_ptr<SASM::SettingsMap> Parse(const Bytes& file) {
  SASM::SimpleString* name = nullptr;
  SMImplementation::SettingsReader reader(file.data(), file.size());
  std::unique_ptr<SASM::SettingsMap> settings(reader.GetNewSettingsData(&name));
  delete name;
  return settings;
}

Bytes Image(const SASM::SettingsMap& settings) {
  unsigned long length = 0;
  const auto image = SASM::SettingsImage("a.test", false, settings, &length);
  return image != nullptr ? Bytes(image.get(), image.get() + length) : Bytes();
}

TEST(SiteRecordTest, TheMapMadeFromARecordWritesTheSameBytes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    std::vector<Bytes> entries;
    bool recorded;
  } cases[] = {
      {"no keys", {}, true},
      {"the defaults' order",
       {BooleanEntry("p2pallow", 0), BooleanEntry("always", 1), BooleanEntry("p2palways", 0),
        NumberEntry("klimit", 100.0), BooleanEntry("allow", 1)},
       true},
      // "always" and "p2pallow" share a bucket: their order is the file's.
      {"the bucket's pair the other way round",
       {BooleanEntry("always", 0), BooleanEntry("p2pallow", 1), NumberEntry("klimit", -1.0)},
       true},
      {"some keys", {NumberEntry("klimit", 0.0), BooleanEntry("p2palways", 1)}, true},
      {"a limit of -0", {NumberEntry("klimit", -0.0)}, true},
      {"a limit that is no number", {NumberEntry("klimit", nan)}, true},
      {"a key of the player's",
       {BooleanEntry("allow", 0), NumberEntry("klimit", 10.0), StringEntry("player", "x")},
       false},
      {"the limit as a boolean", {BooleanEntry("klimit", 1)}, false},
      {"a boolean key as a number", {NumberEntry("allow", 1.0)}, false},
      {"a boolean key as a string", {StringEntry("always", "yes")}, false},
      {"a known key of the master's", {NumberEntry("defaultklimit", 5.0)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto settings = Parse(SiteFile(c.entries));
    ASSERT_NE(settings, nullptr);
    SASM::SiteRecord record;
    record.flags = 3;
    const SASM::SiteRecord before = record;
    ASSERT_EQ(SASM::RecordSettings(*settings, &record), c.recorded);
    // The cache's flags are the cache's: a record never changes them.
    EXPECT_EQ(record.flags, before.flags);
    if (!c.recorded) {
      EXPECT_EQ(record.order, before.order);
      continue;
    }
    const std::unique_ptr<SASM::SettingsMap> made(SASM::SettingsOfRecord(record));
    EXPECT_EQ(Image(*made), Image(*settings));
    for (const char* key : {"allow", "always", "klimit", "p2pallow", "p2palways", "player"}) {
      SCOPED_TRACE(key);
      auto found = settings->find(key);
      const SASM::SettingDataItem* item = SASM::RecordItem(record, key);
      ASSERT_EQ(item != nullptr, found != settings->end());
      if (item == nullptr) continue;
      EXPECT_STREQ(item->mName.mString, key);
      EXPECT_EQ(item->mType, found->mValue.mType);
      EXPECT_EQ(memcmp(&item->mData, &found->mValue.mData, sizeof(double)) == 0 ||
                    item->mType == SASM::kSettingsDataTypeBoolean,
                true);
      if (item->mType == SASM::kSettingsDataTypeBoolean) {
        EXPECT_EQ(item->mData.boolean, found->mValue.mData.boolean);
      }
    }
  }
}

// A site read as a record, then changed: its file keeps its order and its
// values, and a site with a key of the player's keeps it, through a write
// made while the record is all the manager holds of the site.
TEST(SiteRecordTest, WritesOfARecordedSiteKeepItsFile) {
  TempStore store;
  WriteStoreWithSites(store, {"a.test", "b.test"});
  WriteFile(store.SiteFile("a.test"),
            SiteFile({BooleanEntry("always", 1), BooleanEntry("p2pallow", 1),
                      NumberEntry("klimit", 20.0), BooleanEntry("allow", 0)}));
  WriteFile(store.SiteFile("b.test"),
            SiteFile({NumberEntry("klimit", 20.0), StringEntry("player", "kept")}, "b.test"));
  SASM::SettingsManager& manager = store.manager();
  for (const char* site : {"a.test", "b.test"}) {
    SCOPED_TRACE(site);
    const SASM::SettingDataItem* limit = manager.PeekSetting("klimit", site);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->mData.number, 20.0);
    const SASM::SettingDataItem item = Number("klimit", 30.0);
    ASSERT_TRUE(manager.SetSetting(&item, item.mName, site));
    // Another site's write in between, and the site read again.
    const SASM::SettingDataItem other = Boolean("allow", true);
    ASSERT_TRUE(manager.SetSetting(&other, other.mName,
                                   site == std::string("a.test") ? "b.test" : "a.test"));
    EXPECT_EQ(manager.PeekSetting("klimit", site)->mData.number, 30.0);
  }
  // Read in file order, a bucket's keys come back newest first: the pair
  // sharing one is written the other way round, as a whole map writes it.
  EXPECT_EQ(ReadFile(store.SiteFile("a.test")),
            SiteFile({BooleanEntry("p2pallow", 1), BooleanEntry("always", 1),
                      NumberEntry("klimit", 30.0), BooleanEntry("allow", 1)}));
  EXPECT_EQ(ReadFile(store.SiteFile("b.test")),
            SiteFile({NumberEntry("klimit", 30.0), StringEntry("player", "kept"),
                      BooleanEntry("allow", 1)},
                     "b.test"));
}

// A pointer GetSetting handed out stays valid, and shows later writes,
// however often the site is read meanwhile, until ReleaseRetiredSettings.
TEST(SiteRecordTest, AHandedOutItemStaysUntilReleased) {
  TempStore store;
  WriteStoreWithSites(store, {"a.test"});
  SASM::SettingsManager& manager = store.manager();
  const SASM::SettingDataItem* held = manager.GetSetting("klimit", "a.test");
  ASSERT_NE(held, nullptr);
  for (double limit : {1.0, 2.0, 3.0}) {
    EXPECT_NE(manager.PeekSetting("allow", "a.test"), nullptr);
    const SASM::SettingDataItem item = Number("klimit", limit);
    ASSERT_TRUE(manager.SetSetting(&item, item.mName, "a.test"));
    EXPECT_EQ(held->mData.number, limit);
  }
  manager.ReleaseRetiredSettings();
  EXPECT_EQ(manager.PeekSetting("klimit", "a.test")->mData.number, 3.0);
}

}  // namespace
