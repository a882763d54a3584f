// Replays the committed corpus of damaged settings files (truncations,
// flipped bytes, huge lengths, wrong codes): each goes to the reader, and
// as the master and as a site file to a store load. Nothing may crash,
// only the known diagnostics may appear, and a file that cannot be read
// must be kept, byte for byte, beside the one written in its place.
#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "store/file/settings_reader.h"
#include "tests/store/manager/temp_store.h"
#include "tests/support/diagnostic_lines.h"

using SASM::SettingsManager;
using namespace test_support;

namespace {

// The reader's lines without their newlines, as std::getline gives them.
const std::set<std::string>& ReaderMessages() {
  static const std::set<std::string> messages = [] {
    std::set<std::string> lines;
    for (const std::string& line : ReaderLines()) lines.insert(line.substr(0, line.size() - 1));
    return lines;
  }();
  return messages;
}

// Every line is a reader message, or the one line naming the file kept
// aside (then counted in `*kept_lines`).
void ExpectKnownDiagnostics(const std::string& text, int* kept_lines) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(kKeptAsidePrefix, 0) == 0) {
      ++*kept_lines;
      continue;
    }
    EXPECT_EQ(ReaderMessages().count(line), 1u) << line;
  }
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  for (const std::string& name : DirectoryEntries(ZINTAR_DAMAGED_CORPUS_DIR)) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".sol") == 0) names.push_back(name);
  }
  return names;
}

// True when the reader accepts the bytes.
bool Parses(const Bytes& bytes) {
  SASM::SimpleString* name = nullptr;
  SMImplementation::SettingsReader reader(bytes.data(), bytes.size());
  std::unique_ptr<SASM::SettingsMap> settings(reader.GetNewSettingsData(&name));
  delete name;
  return settings != nullptr;
}

// What a load must leave in `folder` after meeting `bytes`.
void ExpectKeptIfUnreadable(const Bytes& bytes, const std::string& folder, int kept_lines) {
  const std::vector<std::string> aside = SetAsideFiles(folder);
  if (Parses(bytes) || bytes.empty()) {
    EXPECT_TRUE(aside.empty());
    EXPECT_EQ(kept_lines, 0);
    return;
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(kept_lines, 1);
  EXPECT_EQ(ReadFile(folder + "/" + aside[0]), bytes);
}

TEST(DamagedCorpusTest, EveryFileIsReadSafelyAndKeptWhenUnreadable) {
  const std::vector<std::string> files = CorpusFiles();
  ASSERT_FALSE(files.empty()) << "no corpus in " << ZINTAR_DAMAGED_CORPUS_DIR;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const Bytes bytes = ReadFile(std::string(ZINTAR_DAMAGED_CORPUS_DIR) + "/" + file);
    int kept_lines = 0;

    testing::internal::CaptureStderr();
    Parses(bytes);
    ExpectKnownDiagnostics(testing::internal::GetCapturedStderr(), &kept_lines);
    EXPECT_EQ(kept_lines, 0);

    {
      TempStore store;
      MakeDirs(store.SystemDirectory());
      WriteFile(store.MasterFile(), bytes);
      testing::internal::CaptureStderr();
      SettingsManager& manager = store.manager();
      ExpectKnownDiagnostics(testing::internal::GetCapturedStderr(), &kept_lines);
      ExpectKeptIfUnreadable(bytes, store.SystemDirectory(), kept_lines);
      // The panel goes on with a usable master.
      EXPECT_NE(manager.GetDomains(), nullptr);
      EXPECT_TRUE(Parses(ReadFile(store.MasterFile())));
    }
    {
      kept_lines = 0;
      TempStore store;
      store.manager();
      MakeDirs(store.SiteDirectory("a.test"));
      WriteFile(store.SiteFile("a.test"), bytes);
      testing::internal::CaptureStderr();
      store.manager().GetSetting("klimit", "a.test");
      ExpectKnownDiagnostics(testing::internal::GetCapturedStderr(), &kept_lines);
      ExpectKeptIfUnreadable(bytes, store.SiteDirectory("a.test"), kept_lines);
      EXPECT_TRUE(Parses(ReadFile(store.SiteFile("a.test"))));
    }
  }
}

}  // namespace
