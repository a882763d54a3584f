// Every settings file the tests know, read and written back twice, gives
// the bytes it gave when a settings map found its keys by walking its
// list: the order of a map's entries is the order of a file's, and a map
// of many keys finds them through an index that must not change it.
//
// The inputs: the damaged corpus, the fuzzer's seeds, the store's own
// first-run and reloaded files, and files of many keys (across the size
// from which a map keeps an index, with keys met twice, keys sharing
// buckets and bytes of 0x80 and above). Each expectation is the length
// of the two rewrites and a digest of their bytes; a changed rewrite
// prints its new line of the table.
#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/file/settings_reader.h"
#include "store/file/settings_writer.h"
#include "tests/support/master_bytes.h"
#include "tests/support/reader_seeds.h"
#include "tests/support/settings_file_encoder.h"
#include "tests/support/temp_dir.h"

using namespace test_support;

namespace {

// The file read and written back under the name it holds; empty when the
// reader rejects it.
Bytes Rewrite(const Bytes& bytes) {
  SASM::SimpleString* name = nullptr;
  SMImplementation::SettingsReader reader(bytes.data(), bytes.size());
  std::unique_ptr<SASM::SettingsMap> settings(reader.GetNewSettingsData(&name));
  std::unique_ptr<SASM::SimpleString> owned_name(name);
  if (settings == nullptr) return {};
  SMImplementation::SettingsWriter writer(*settings);
  unsigned char* image = nullptr;
  unsigned long length = 0;
  writer.GetNewSettingsWithName(owned_name != nullptr ? *owned_name : SASM::SimpleString(), &image,
                                length);
  std::unique_ptr<unsigned char[]> owned(image);
  return image != nullptr ? Bytes(image, image + length) : Bytes();
}

// FNV-1a, 64 bits.
uint64_t Digest(const Bytes& first, const Bytes& second) {
  uint64_t hash = 14695981039346656037ull;
  for (const Bytes* bytes : {&first, &second}) {
    for (uint8_t byte : *bytes) hash = (hash ^ byte) * 1099511628211ull;
  }
  return hash;
}

// A file of `count` entries of every type. About one key in eight is one
// met before, with another value: the reader keeps the later value where
// the key was first inserted. Keys are short, so that many share a
// bucket, and some hold bytes of 0x80 and above.
Bytes ManyKeysFile(int count) {
  static const char* const kStems[] = {"a", "q", "ab", "ba", "vol.", "pos.", "\xC3\xA9t\xC3\xA9."};
  std::vector<std::string> keys;
  std::vector<Bytes> entries;
  uint32_t bits = 12345;
  for (int i = 0; i < count; ++i) {
    bits = bits * 1103515245u + 12345u;
    std::string key;
    if (!keys.empty() && (bits >> 16) % 8 == 0) {
      key = keys[(bits >> 8) % keys.size()];
    } else {
      key = std::string(kStems[(bits >> 20) % 7]) + std::to_string(i);
      keys.push_back(key);
    }
    switch ((bits >> 24) % 4) {
      case 0:
        entries.push_back(NumberEntry(key, i * 0.5));
        break;
      case 1:
        entries.push_back(BooleanEntry(key, static_cast<uint8_t>(i % 3)));
        break;
      case 2:
        entries.push_back(StringEntry(key, "v" + std::to_string(i)));
        break;
      default:
        entries.push_back(
            ArrayEntry(key, {BooleanElement("x" + std::to_string(i), 1), NumberElement("y", i)}));
    }
  }
  return SettingsFile("settings", entries);
}

std::map<std::string, Bytes> Inputs() {
  std::map<std::string, Bytes> inputs;
  DIR* corpus = opendir(ZINTAR_DAMAGED_CORPUS_DIR);
  EXPECT_NE(corpus, nullptr);
  while (const dirent* entry = corpus != nullptr ? readdir(corpus) : nullptr) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".sol") == 0) {
      inputs["corpus/" + name] = ReadFile(std::string(ZINTAR_DAMAGED_CORPUS_DIR) + "/" + name);
    }
  }
  if (corpus != nullptr) closedir(corpus);
  const std::vector<Bytes> seeds = ReaderSeedFiles();
  for (size_t i = 0; i < seeds.size(); ++i) inputs["seed" + std::to_string(i)] = seeds[i];
  const std::vector<std::string> sites = {"velmora.com", "a.test", "q.test",
                                          "\xC3\xA9t\xC3\xA9.fr"};
  inputs["first-run master"] = FirstRunMasterFile(sites);
  inputs["reloaded master"] = ReloadedMasterFile(sites);
  inputs["site"] = NewSiteFile("velmora.com", -1.0, true);
  for (int count : {31, 32, 33, 64, 500, 5000}) {
    inputs["keys-" + std::to_string(count)] = ManyKeysFile(count);
  }
  return inputs;
}

struct Expected {
  const char* input;
  size_t first_length;
  size_t second_length;
  uint64_t digest;
};

// Made with the map that walked its list. An input without a line here is
// one the reader rejects.
const Expected kExpected[] = {
    {"corpus/site-flipped-number.sol", 119, 119, 0xedbc37f658cf328full},
    {"corpus/site-version-2.sol", 43, 43, 0xd1aa2f1f679efed9ull},
    {"first-run master", 338, 338, 0xeab7cb77022d985ull},
    {"keys-31", 489, 489, 0x42d90f7edbb959c7ull},
    {"keys-32", 497, 497, 0xdc9ad57ff374faebull},
    {"keys-33", 501, 501, 0x3a5b386cc2b8ab57ull},
    {"keys-500", 8639, 8639, 0x5789b86c328b61b7ull},
    {"keys-5000", 90936, 90936, 0x452acc113e1d5ecbull},
    {"keys-64", 1088, 1088, 0x835b562ae8753a33ull},
    {"reloaded master", 338, 338, 0x79a707aab2bc3d7dull},
    {"seed0", 51, 51, 0x93499a8abf3cdaa5ull},
    {"seed1", 152, 152, 0x417b25ea2b844d93ull},
    {"seed2", 32, 32, 0xe50391a551cb6255ull},
    {"seed3", 120, 120, 0xd2d6da716afc2131ull},
    {"site", 108, 108, 0x329c79db20d19ccfull},
};

TEST(RewriteBytesTest, EveryKnownFileRewritesToTheSameBytes) {
  const std::map<std::string, Bytes> inputs = Inputs();
  std::map<std::string, Expected> expected;
  for (const Expected& e : kExpected) expected[e.input] = e;
  for (const auto& [name, bytes] : inputs) {
    const Bytes first = Rewrite(bytes);
    const Bytes second = Rewrite(first);
    const uint64_t digest = Digest(first, second);
    const auto found = expected.find(name);
    const bool same = found == expected.end() ? first.empty()
                                              : found->second.first_length == first.size() &&
                                                    found->second.second_length == second.size() &&
                                                    found->second.digest == digest;
    EXPECT_TRUE(same) << "now: {\"" << name << "\", " << first.size() << ", " << second.size()
                      << ", 0x" << std::hex << digest << "ull},";
  }
  // No expectation without its input.
  for (const Expected& e : kExpected) EXPECT_EQ(inputs.count(e.input), 1u) << e.input;
}

}  // namespace
