// Writing: registration of sites and their defaults, the order of entries,
// keys of the player's, settings directories, and writes that fail.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/store/manager/temp_store.h"
#include "tests/support/child_process.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

// Identifies the file now at a path, so that a test can tell a replaced file from an untouched one
// even when the bytes are equal. A path that cannot be examined gives 0.
ino_t Inode(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(WriteTest, AddingASiteWritesItsDefaultsAndRegistersIt) {
  TempStore store;
  SettingsManager& manager = store.manager();
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("example.test"));
  EXPECT_EQ(ReadFile(store.SiteFile("example.test")), NewSiteFile("example.test"));
  EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile({"example.test"}));

  // Every write replaces the file, so an unchanged inode means no write.
  const ino_t master = Inode(store.MasterFile());
  const ino_t site = Inode(store.SiteFile("example.test"));
  EXPECT_TRUE(manager.AddDomainWithDefaultSettings("example.test"));
  EXPECT_EQ(Inode(store.MasterFile()), master);
  EXPECT_EQ(Inode(store.SiteFile("example.test")), site);

  // Names that differ only in case are separate sites, and the new one goes to the end of the
  // registry.
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("Example.test"));
  EXPECT_EQ(DomainNames(manager), (std::vector<std::string>{"example.test", "Example.test"}));
  EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile({"example.test", "Example.test"}));
}

// Defaults are copied into a site's file when the site is added. Changing them in the master
// affects later sites and leaves the files of earlier ones as they were.
TEST(WriteTest, NewSitesTakeTheMastersCurrentDefaults) {
  TempStore store;
  SettingsManager& manager = store.manager();
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("early.test"));
  const auto limit = Number("defaultklimit", 0.0);
  const auto always = Boolean("defaultalways", true);
  ASSERT_TRUE(manager.SetSetting(&limit, "defaultklimit", Master()));
  ASSERT_TRUE(manager.SetSetting(&always, "defaultalways", Master()));
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("late.test"));
  EXPECT_EQ(ReadFile(store.SiteFile("late.test")), NewSiteFile("late.test", 0.0, true));
  EXPECT_EQ(ReadFile(store.SiteFile("early.test")), NewSiteFile("early.test"));

  // A master value of another type is no default.
  const auto text = Text("defaultklimit", "x");
  // The master accepts a string under this key, but a new site needs a number there and falls back
  // to 100. Its other default is still taken from the master, so "always" stays true.
  ASSERT_TRUE(manager.SetSetting(&text, "defaultklimit", Master()));
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("typed.test"));
  EXPECT_EQ(ReadFile(store.SiteFile("typed.test")), NewSiteFile("typed.test", 100.0, true));
}

TEST(WriteTest, KeysOfThePlayerSurviveEveryWrite) {
  TempStore store;
  store.manager();
  MakeDirs(store.SiteDirectory("player.test"));
  // The file appears after the manager has loaded the master, so the add meets a site that has
  // settings on disk but is not registered. It must keep the -1 and the unknown key, and fill in
  // only the defaults that are missing.
  WriteFile(store.SiteFile("player.test"),
            SettingsFile("player.test/settings",
                         {NumberEntry("klimit", -1.0), StringEntry("foo", "kept")}));
  SettingsManager& manager = store.manager();
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("player.test"));
  // "foo" is the only key of bucket 4, between "p2palways" (3) and
  // "klimit" (10).
  const Bytes expected = SettingsFile(
      "player.test/settings",
      {BooleanEntry("p2pallow", 0), BooleanEntry("always", 0), BooleanEntry("p2palways", 0),
       StringEntry("foo", "kept"), NumberEntry("klimit", -1.0), BooleanEntry("allow", 0)});
  EXPECT_EQ(ReadFile(store.SiteFile("player.test")), expected);

  const auto allow = Boolean("allow", true);
  // Only "allow" changes, from 0 to 1. The unknown key has to come through this second write as
  // well, at the same place in the file.
  ASSERT_TRUE(manager.SetSetting(&allow, "allow", "player.test"));
  EXPECT_EQ(ReadFile(store.SiteFile("player.test")),
            SettingsFile("player.test/settings",
                         {BooleanEntry("p2pallow", 0), BooleanEntry("always", 0),
                          BooleanEntry("p2palways", 0), StringEntry("foo", "kept"),
                          NumberEntry("klimit", -1.0), BooleanEntry("allow", 1)}));
}

// "a" and "q" fall into the same bucket, where a later entry comes out first. Setting a, then q
// writes q, a. Reading that file inserts q, then a, so the next write gives a, q, and one more
// reload restores the first order.
TEST(WriteTest, AFileReadAndWrittenBackReversesEachBucket) {
  TempStore store;
  const auto a = Boolean("a", true);
  const auto q = Number("q", 2.0);
  ASSERT_TRUE(store.manager().SetSetting(&a, "a", "order.test"));
  ASSERT_TRUE(store.manager().SetSetting(&q, "q", "order.test"));
  EXPECT_EQ(ReadFile(store.SiteFile("order.test")),
            SettingsFile("order.test/settings", {NumberEntry("q", 2.0), BooleanEntry("a", 1)}));
  // Setting a value creates the site's file without registering the site, so the master still has
  // its first-run content.
  EXPECT_EQ(ReadFile(store.MasterFile()), FirstRunMasterFile());

  for (int run = 1; run <= 2; ++run) {
    // Without the close, the synchronizing would work on entries already in memory, and their
    // order would not turn round. Each pass needs a fresh load from disk.
    store.Close();
    ASSERT_TRUE(store.manager().SynchronizeSettingsForDomain("order.test"));
    const bool reversed = run % 2 == 1;
    EXPECT_EQ(
        ReadFile(store.SiteFile("order.test")),
        reversed
            ? SettingsFile("order.test/settings", {BooleanEntry("a", 1), NumberEntry("q", 2.0)})
            : SettingsFile("order.test/settings", {NumberEntry("q", 2.0), BooleanEntry("a", 1)}))
        << run;
    // The master is loaded and written in each run too, so its own entries alternate between the
    // same two orders: reloaded after run 1, first-run after run 2.
    EXPECT_EQ(ReadFile(store.MasterFile()), reversed ? ReloadedMasterFile() : FirstRunMasterFile())
        << run;
  }
}

TEST(WriteTest, SettingsDirectoriesComeBackAndGoAsAsked) {
  TempStore store;
  SettingsManager& manager = store.manager();
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("site.test"));
  // Deleted by hand: the next write recreates directory and file.
  RemovePath(store.SiteDirectory("site.test"));
  const auto limit = Number("klimit", 3.0);
  // The site is still in the registry, so a missing folder does not count as a removed site and
  // the change goes through.
  ASSERT_TRUE(manager.SetSetting(&limit, "klimit", "site.test"));
  EXPECT_TRUE(PathExists(store.SiteFile("site.test")));

  WriteFile(store.SiteDirectory("site.test") + "/other", std::string("x"));
  // With true as the second argument only the settings file goes and the folder stays, along with
  // whatever else is in it.
  EXPECT_TRUE(manager.DeleteDomainSettingsFile("site.test", true));
  EXPECT_FALSE(PathExists(store.SiteFile("site.test")));
  EXPECT_TRUE(PathExists(store.SiteDirectory("site.test") + "/other"));
  // With false the folder goes as well, even though it still holds "other". That the settings file
  // is already gone does not make the call fail.
  EXPECT_TRUE(manager.DeleteDomainSettingsFile("site.test", false));
  EXPECT_FALSE(PathExists(store.SiteDirectory("site.test")));
  // The master domain has no directory of its own: only its file goes.
  EXPECT_TRUE(manager.DeleteDomainSettingsFile(Master(), false));
  EXPECT_FALSE(PathExists(store.MasterFile()));
  // The system directory has to outlive its settings file, since the folders of the sites lie
  // inside it.
  EXPECT_TRUE(PathExists(store.SystemDirectory()));
}

// A write that runs out of room: the child may write fewer bytes than the
// new master file needs, so the write fails part way.
TEST(WriteTest, FailedWriteKeepsTheOldFileByteForByte) {
  TempStore store;
  SettingsManager& manager = store.manager();
  ASSERT_TRUE(manager.AddDomainWithDefaultSettings("site.test"));
  const Bytes old_master = ReadFile(store.MasterFile());
  const Bytes old_site = ReadFile(store.SiteFile("site.test"));

  // The limit is one byte less than the old master, and the note of 200 characters makes the new
  // one longer still, so its write cannot finish. The child is a fork: what it does to the
  // manager's memory stays there, and only the files are compared afterwards.
  const ChildOutcome outcome = RunUnderFileSizeLimit(old_master.size() - 1, [&manager] {
    const auto longer = Text("note", std::string(200, 'n'));
    const bool master_written = manager.SetSetting(&longer, "note", Master());
    // Both writes are made before the results are combined, so a failed master write does not keep
    // the site's write from being tried. One success is enough for exit code 1.
    const bool site_written = manager.SetSetting(&longer, "note", "site.test");
    return master_written || site_written ? 1 : 0;
  });
  EXPECT_EQ(outcome.exit_code, 0) << "a failed write reported success";
  EXPECT_EQ(ReadFile(store.MasterFile()), old_master);
  EXPECT_EQ(ReadFile(store.SiteFile("site.test")), old_site);
  // Nothing of the failed attempts stays behind.
  EXPECT_EQ(DirectoryEntries(store.SystemDirectory()),
            (std::vector<std::string>{"#site.test", kPanelLockFileName, "settings.sol"}));
  // A new file is written beside the one it replaces, so a leftover of the failed attempt would
  // show up here as a second name.
  EXPECT_EQ(DirectoryEntries(store.SiteDirectory("site.test")),
            std::vector<std::string>{"settings.sol"});
}

}  // namespace
