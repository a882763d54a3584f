// A site's settings folder that is a link to a folder outside the store:
// nothing behind it is read, renamed or removed, the site shows its
// defaults, and one line says why.
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/store/manager/temp_store.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

// Every file of a flat folder with its bytes.
std::map<std::string, Bytes> FolderContents(const std::string& folder) {
  std::map<std::string, Bytes> contents;
  for (const std::string& name : DirectoryEntries(folder)) {
    contents[name] = ReadFile(folder + "/" + name);
  }
  return contents;
}

TEST(SiteFolderLinkTest, NothingBehindALinkedSiteFolderIsReadRenamedOrPruned) {
  SiteFileValues outside_values;
  outside_values.klimit = 999.0;
  const struct {
    const char* what;
    Bytes settings;  // the outside folder's settings.sol
  } cases[] = {
      {"a valid settings file", SiteFileBytes("evil.test", outside_values)},
      {"a damaged settings file", {'d', 'a', 'm', 'a', 'g', 'e', 'd'}},
  };
  for (const auto& outside : cases) {
    SCOPED_TRACE(outside.what);
    TempStore store;
    WriteStoreWithSites(store, {"a.test", "evil.test"});
    const std::string folder = store.dir().Path("outside");
    ASSERT_EQ(0, rename(store.SiteDirectory("evil.test").c_str(), folder.c_str()));
    ASSERT_EQ(0, symlink(folder.c_str(), store.SiteDirectory("evil.test").c_str()));
    WriteFile(folder + "/settings.sol", outside.settings);
    // Enough set-aside copies that one more would prune the oldest.
    for (const char* stamp :
         {"19970101T000000Z", "19980101T000000Z", "19990101T000000Z", "20000101T000000Z"}) {
      WriteFile(folder + "/settings.sol.damaged-" + stamp, std::string("old"));
    }
    const std::map<std::string, Bytes> before = FolderContents(folder);

    testing::internal::CaptureStderr();
    SettingsManager& manager = store.manager();
    EXPECT_EQ(manager.GetSetting("klimit", "evil.test"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SMSettingsManager: Not a folder, settings not read: " +
                  store.SiteDirectory("evil.test") + "\n");
    ASSERT_NE(manager.GetSetting("klimit", "a.test"), nullptr);

    // A change to the site is refused, and memory goes back to what the
    // store holds for it, which is not read through the link either.
    const auto limit = Number("klimit", 10.0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager.SetSetting(&limit, "klimit", "evil.test"));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(manager.TakeWriteFailure());
    EXPECT_EQ(manager.GetSetting("klimit", "evil.test"), nullptr);

    EXPECT_EQ(FolderContents(folder), before);
  }
}

}  // namespace
