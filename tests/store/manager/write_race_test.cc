// Writes that race with another writer: the player rewriting the master
// while the panel writes it, and two panels writing one store at once.
// Each race runs a bounded number of rounds in forked children and checks
// the outcome on disk; what it asserts (nothing lost) holds in every run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/file/settings_reader.h"
#include "store/file/settings_writer.h"
#include "store/manager/settings_manager.h"
#include "tests/store/manager/temp_store.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/two_panels.h"

using namespace test_support;

namespace {

// The registry of the master file on disk, as the file lists it (without
// the check of the sites' files that loading makes).
std::vector<std::string> RegistryOnDisk(const std::string& master) {
  const Bytes bytes = ReadFile(master);
  SMImplementation::SettingsReader reader(bytes.data(), bytes.size());
  SASM::SimpleString* name = nullptr;
  std::unique_ptr<SASM::SettingsMap> settings(reader.GetNewSettingsData(&name));
  delete name;
  std::vector<std::string> sites;
  if (settings == nullptr) return sites;
  auto registry = settings->find("domains");
  if (registry == settings->end() || registry->mValue.mType != SASM::kSettingsDataTypeArray) {
    return sites;
  }
  const SASM::SDIVector* entries = registry->mValue.mData.array;
  for (uint32_t i = 0; i < entries->mCount; ++i) sites.push_back(entries->itemAt(i)->mName.mString);
  return sites;
}

// One registration as the player makes it: it writes the site's own
// settings file, then reads the master, adds the site to its registry,
// removes the file and writes it anew under its name.
bool PlayerRegisters(const TempStore& store, const std::string& site) {
  if (mkdir(store.SiteDirectory(site).c_str(), 0700) != 0) return false;
  WriteFile(store.SiteFile(site), SettingsFile(site + "/settings", {NumberEntry("klimit", 100.0)}));
  const std::string master = store.MasterFile();
  const Bytes bytes = ReadFile(master);
  SMImplementation::SettingsReader reader(bytes.data(), bytes.size());
  SASM::SimpleString* name = nullptr;
  std::unique_ptr<SASM::SettingsMap> settings(reader.GetNewSettingsData(&name));
  delete name;
  if (settings == nullptr) return false;
  auto registry = settings->find("domains");
  if (registry == settings->end() || registry->mValue.mType != SASM::kSettingsDataTypeArray) {
    return false;
  }
  const bool listed = true;
  const SASM::SettingDataItem entry(site.c_str(), SASM::kSettingsDataTypeBoolean, &listed);
  registry->mValue.mData.array->addElement(&entry);
  SMImplementation::SettingsWriter writer(*settings);
  unsigned char* image = nullptr;
  unsigned long length = 0;
  writer.GetNewSettingsWithName("settings", &image, length);
  std::unique_ptr<unsigned char[]> owned(image);
  if (image == nullptr) return false;
  unlink(master.c_str());
  const int fd = open(master.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write(fd, image, length) == static_cast<ssize_t>(length);
  return close(fd) == 0 && written;
}

std::string Site(const char* who, int i) { return std::string(who) + std::to_string(i) + ".test"; }

TEST(WriteRaceTest, NoRegistrationOfThePlayersIsLostToThePanelsWrites) {
  TempStore store;
  store.manager();
  store.Close();
  // As often as the player was seen to register sites at its busiest.
  constexpr int kRegistrations = 200;
  const pid_t player = StartChild([&store] {
    for (int i = 0; i < kRegistrations; ++i) {
      if (!PlayerRegisters(store, Site("player", i))) return 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
  });
  // The panel changes the master as fast as it can meanwhile: a global
  // setting, and sites of its own.
  const pid_t panel = StartChild([&store, player] {
    SASM::SettingsManager& manager = store.manager();
    int round = 0;
    while (kill(player, 0) == 0 && round < 5000) {
      const auto limit = Number("defaultklimit", round % 2 == 0 ? 10.0 : 100.0);
      if (!manager.SetSetting(&limit, "defaultklimit", Master())) return 1;
      if (round % 10 == 0 && !manager.AddDomainWithDefaultSettings(Site("panel", round).c_str())) {
        return 2;
      }
      ++round;
    }
    return 0;
  });
  EXPECT_EQ(WaitForChild(player), 0);
  EXPECT_EQ(WaitForChild(panel), 0);

  const std::vector<std::string> listed = RegistryOnDisk(store.MasterFile());
  const std::set<std::string> on_disk(listed.begin(), listed.end());
  int lost = 0;
  for (int i = 0; i < kRegistrations; ++i) lost += on_disk.count(Site("player", i)) == 0 ? 1 : 0;
  EXPECT_EQ(lost, 0) << "registrations of the player lost";
}

TEST(WriteRaceTest, TwoPanelsWritingAtOnceLoseNoSiteAndRestoreNoRemovedOne) {
  TempStore store;
  store.manager();
  store.Close();
  constexpr int kSites = 40;
  RunTwoPanelsAtOnce([&store](const char* who) {
    TempFileManager files(store.Base(), store.AssetCache());
    SASM::SettingsManager manager(&files);
    for (int i = 0; i < kSites; ++i) {
      if (!manager.AddDomainWithDefaultSettings(Site(who, i).c_str())) return 1;
      if (RemovedAgain(i) && !manager.RemoveDomainInformation(Site(who, i).c_str(), true, true)) {
        return 2;
      }
    }
    return 0;
  });
  std::vector<std::string> listed = RegistryOnDisk(store.MasterFile());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, KeptByTwoPanels(kSites, Site));
}

}  // namespace
