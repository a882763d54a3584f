/*
 * Builds a settings store on disk for benchmarks, with content that depends only on the arguments,
 * since every choice comes from hashing an index and nothing is random. MakeStore clears the old
 * store, makes the two directory trees, writes a settings file and perhaps stored objects per
 * site, and collects the site names for the master file, which it writes last. The small encoders
 * append to one growing byte vector, and SettingsFile then puts the header before it, because the
 * header needs the finished length.
 */
#include "bench/store_maker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/linux_file_manager.h"
#include "store/core/simple_string.h"
#include "store/manager/setting_keys.h"
#include "store/manager/store_layout.h"

namespace bench {

namespace {

using Bytes = std::vector<uint8_t>;

// A different, fixed mix of choices for every site.
uint64_t Mix(uint64_t x) {
  // These are the steps of SplitMix64: the addition keeps an input of 0 from giving 0, and the
  // unsigned arithmetic wraps by definition. Changing a constant changes every generated store, so
  // timings from before and after would no longer compare.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// N is deduced from the array, so a list can grow without touching its callers; repeating an entry
// in a list makes it come up more often.
template <size_t N>
const char* Pick(const char* const (&choices)[N], uint64_t bits) {
  return choices[bits % N];
}

// --- The bytes of a settings file (store/file/format.md) ---

void U16(Bytes& out, uint32_t value) {
  // High byte first: 0x1234 becomes 12 34. Bits above the low 16 are dropped.
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void U32(Bytes& out, uint32_t value) {
  U16(out, value >> 16);
  U16(out, value & 0xFFFF);
}

void PString(Bytes& out, const std::string& text) {
  // The length takes two bytes, so the text must not exceed 65535 bytes.
  U16(out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

void NumberValue(Bytes& out, double value) {
  uint64_t bits;
  // Copying the bytes reads the double's bit pattern without an aliasing violation; the high half
  // then goes first, so 100.0 is written as 40 59 and six zero bytes.
  memcpy(&bits, &value, sizeof bits);
  U32(out, static_cast<uint32_t>(bits >> 32));
  U32(out, static_cast<uint32_t>(bits));
}

// An entry is the key, a type byte (0 number, 1 boolean, 2 string, 3 list), the value and a
// closing zero byte. Key "ab" with 1.0 takes 4 + 1 + 8 + 1 = 14 bytes.
void Number(Bytes& out, const std::string& key, double value) {
  PString(out, key);
  out.push_back(0);
  NumberValue(out, value);
  out.push_back(0);
}

void Boolean(Bytes& out, const std::string& key, bool value) {
  PString(out, key);
  out.push_back(1);
  out.push_back(value ? 1 : 0);
  out.push_back(0);
}

void String(Bytes& out, const std::string& key, const std::string& value) {
  PString(out, key);
  out.push_back(2);
  PString(out, value);
  out.push_back(0);
}

// An array of boolean elements, each true, named by `names`.
void NameList(Bytes& out, const std::string& key, const std::vector<std::string>& names) {
  PString(out, key);
  out.push_back(3);
  for (const std::string& name : names) {
    // Elements inside the list have no closing zero byte, unlike the entries around it.
    PString(out, name);
    out.push_back(1);
    out.push_back(1);
  }
  // An empty name (length 0) followed by 9 ends the list, also when it has no elements; the zero
  // after it closes the entry itself.
  out.insert(out.end(), {0, 0, 9});
  out.push_back(0);
}

Bytes SettingsFile(const std::string& name, const Bytes& entries) {
  Bytes body = {'T', 'C', 'S', 'O', 0, 4, 0, 0, 0, 0};
  PString(body, name);
  U32(body, 0);
  body.insert(body.end(), entries.begin(), entries.end());
  Bytes file;
  const uint32_t length = static_cast<uint32_t>(body.size());
  // The low six bits hold the length up to 62; 63 is kept as the mark that a four-byte length
  // follows. A body of 62 bytes gets 00 BE, one of 200 gets 00 BF 00 00 00 C8. The length counts
  // the body without this header.
  if (length <= 62) {
    U16(file, (2u << 6) | length);
  } else {
    U16(file, (2u << 6) | 63u);
    U32(file, length);
  }
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// --- Files and directories ---

bool MakeDirectory(const std::string& path) {
  // An existing path counts as success, so paths that share parents can be made one after another.
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  perror(("make_store: mkdir " + path).c_str());
  return false;
}

bool MakeDirectories(const std::string& path) {
  // The search starts at 1 so that the leading slash of an absolute path does not give an empty
  // first directory: "/a/b" makes "/a", then "/a/b".
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (!MakeDirectory(path.substr(0, slash))) return false;
  }
  return MakeDirectory(path);
}

bool WriteFile(const std::string& path, const void* bytes, size_t length) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    perror(("make_store: open " + path).c_str());
    return false;
  }
  // A short write counts as a failure and is not continued.
  const bool written = write(fd, bytes, length) == static_cast<ssize_t>(length);
  if (!written) perror(("make_store: write " + path).c_str());
  // close comes first in the condition so that the descriptor is released even after a failed
  // write.
  return close(fd) == 0 && written;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  return WriteFile(path, bytes.data(), bytes.size());
}

// A site's file, with the keys in the order the store itself writes a
// new site's defaults, and in one site of twenty a few keys of the
// player's own.
Bytes SiteFile(const std::string& domain, uint64_t bits) {
  static const double kLimits[] = {100.0, 100.0, 100.0, 100.0, 0.0, -1.0, 1000.0, 10240.0, -2.0};
  // The flags read separate low bits, so they vary independently; p2palways needs two zero bits
  // and is true for one value in four. With bits = 19 all four flags are true and the limit is the
  // first, 100.
  const bool always = bits & 1;
  const bool allow = (bits >> 1) & 1;
  const bool p2palways = ((bits >> 2) & 3) == 0;
  const bool p2pallow = (bits >> 4) & 1;
  Bytes entries;
  Boolean(entries, SASM::keys::kPeerAllow, p2pallow);
  Boolean(entries, SASM::keys::kAlways, always);
  Boolean(entries, SASM::keys::kPeerAlways, p2palways);
  Number(entries, SASM::keys::kLimit, kLimits[(bits >> 5) % (sizeof kLimits / sizeof kLimits[0])]);
  Boolean(entries, SASM::keys::kAllow, allow);
  if ((bits >> 12) % 20 == 0) {
    Number(entries, "lastUsedTime", 1.7e9 + static_cast<double>((bits >> 20) % 100000000));
    String(entries, "playerBuild", "1.4.2.310");
    Boolean(entries, "hardwareDecoding", (bits >> 40) & 1);
  }
  return SettingsFile(domain + "/" + SASM::layout::kSettingsName, entries);
}

// The local storage the player leaves for a site: one or two stored
// objects below the path of the movie that wrote them.
bool WriteLocalStorage(const std::string& root, const std::string& domain, uint64_t bits) {
  static const char kFiller[8192] = {};
  static const char* const kMovies[] = {"player/main.webm", "embed/widget.mp4", "app/loader.webm",
                                        "media/v2/clip.mp4"};
  static const char* const kObjects[] = {"prefs.sol", "state.sol", "volume.sol", "history.sol"};
  const int movies = 1 + static_cast<int>((bits >> 8) % 2);
  for (int m = 0; m < movies; ++m) {
    const std::string dir = root + "/" + domain + "/" + kMovies[(bits >> (10 + 2 * m)) % 4];
    if (!MakeDirectories(dir)) return false;
    const int objects = 1 + static_cast<int>((bits >> (16 + m)) % 2);
    for (int o = 0; o < objects; ++o) {
      // At most 60 + 3999 = 4059 bytes, which must stay within kFiller's 8192.
      const size_t size = 60 + (bits >> (20 + 6 * o + 3 * m)) % 4000;
      // Both movies can draw the same directory and then share "state.sol"; the later write
      // truncates the earlier one.
      if (!WriteFile(dir + "/" + kObjects[(m + o) % 4], kFiller, size)) return false;
    }
  }
  return true;
}

// Keys of the player's own in the master, `count` of them, numbers,
// booleans and strings of the shapes it keeps per movie and per host.
void PlayerMasterKeys(Bytes& out, int count) {
  static const char* const kPrefixes[] = {"lastPosition.", "volume.", "codecHint.", "muted.",
                                          "resumeToken."};
  for (int i = 0; i < count; ++i) {
    const uint64_t bits = Mix(static_cast<uint64_t>(i) * 7 + 3);
    // The kind selects both prefix and value type, so the order of kPrefixes must match the
    // branches below: 0 and 1 are numbers, 3 is a boolean, 2 and 4 are strings.
    const int kind = static_cast<int>(bits % 5);
    const std::string key = std::string(kPrefixes[kind]) + SiteName(i);
    if (kind == 0 || kind == 1) {
      Number(out, key, static_cast<double>((bits >> 8) % 100000) / 10.0);
    } else if (kind == 3) {
      Boolean(out, key, (bits >> 8) & 1);
    } else {
      String(out, key, "v" + std::to_string((bits >> 8) % 1000000));
    }
  }
}

}  // namespace

std::string StoreBase(const std::string& home) { return home + "/.kaldevon/Zintar_Player"; }

std::string SystemDirectory(const std::string& home) {
  return StoreBase(home) + "/" + SASM::layout::kSystemDirectory;
}

std::string LocalStorageRoot(const std::string& home) {
  return StoreBase(home) + "/" + SASM::layout::kSharedObjectsDirectory + "/KQ7P2M4X";
}

std::string SiteName(int index) {
  static const char* const kHosts[] = {"www", "www",    "www",   "",      "cdn3", "media",
                                       "m",   "static", "video", "forum", "shop", "play"};
  static const char* const kWords[] = {"news",    "shop",    "video",  "games", "radio", "travel",
                                       "recipes", "weather", "sports", "music", "learn", "maps"};
  static const char* const kKinds[] = {"example", "sample", "demo", "test-site"};
  static const char* const kEndings[] = {"test", "org", "net", "example", "co.test", "com"};
  const uint64_t bits = Mix(static_cast<uint64_t>(index));
  std::string name = Pick(kHosts, bits);
  // One host choice is empty; without this test such a name would begin with a dot.
  if (!name.empty()) name += ".";
  name += Pick(kWords, bits >> 8);
  name += "-";
  name += Pick(kKinds, bits >> 16);
  // The number keeps every name unique.
  name += "-" + std::to_string(index) + ".";
  name += Pick(kEndings, bits >> 24);
  return name;
}

bool SiteHasLocalStorage(int index) { return Mix(static_cast<uint64_t>(index) + 7) % 4 != 0; }

bool MakeStore(const std::string& home, int sites, int master_keys) {
  SASM::LinuxFileManager files;
  // This deletes the whole base directory below `home`, so it must come before any directory is
  // made.
  if (!files.RemoveFileAtPath(StoreBase(home).c_str())) return false;
  const std::string system = SystemDirectory(home);
  const std::string storage = LocalStorageRoot(home);
  if (!MakeDirectories(system) || !MakeDirectories(storage)) return false;

  std::vector<std::string> domains;
  // `sites` must not be negative: the cast would turn it into a huge size and reserve would throw.
  domains.reserve(static_cast<size_t>(sites));
  for (int i = 0; i < sites; ++i) {
    const std::string domain = SiteName(i);
    const uint64_t bits = Mix(static_cast<uint64_t>(i) * 31 + 1);
    const std::string directory = system + "/" + SASM::layout::kSiteFolderPrefix + domain;
    if (!MakeDirectory(directory) ||
        !WriteFile(directory + "/" + SASM::layout::kSettingsFileName, SiteFile(domain, bits))) {
      return false;
    }
    // Hashing the bits again keeps the shape of the storage from following the site's permissions.
    if (SiteHasLocalStorage(i) && !WriteLocalStorage(storage, domain, Mix(bits))) return false;
    domains.push_back(domain);
  }

  // The master settings in the order the store writes them on a first run.
  Bytes entries;
  Number(entries, SASM::keys::kAutoUpdateInterval, 14.0);
  Boolean(entries, SASM::keys::kCrossDomainAllow, false);
  Boolean(entries, SASM::keys::kCrossDomainAlways, true);
  Boolean(entries, SASM::keys::kAutoUpdateDisabled, false);
  Boolean(entries, SASM::keys::kDisallowPeerUplink, false);
  Boolean(entries, SASM::keys::kDefaultAlways, false);
  Number(entries, SASM::keys::kSecureCrossDomainCacheSize, -1.0);
  Boolean(entries, SASM::keys::kAllowThirdPartyAccess, true);
  // The list needs every site's name, so the master can only be encoded after the loop; a failure
  // in the loop returns with no master written.
  NameList(entries, SASM::keys::kDomains, domains);
  NameList(entries, SASM::keys::kTrustedPaths,
           {home + "/Videos/lectures", home + "/Documents/slides/intro.mp4", "/srv/media/kiosk"});
  Number(entries, SASM::keys::kDefaultLimit, 100.0);
  PlayerMasterKeys(entries, master_keys);
  return WriteFile(system + "/" + SASM::layout::kSettingsFileName,
                   SettingsFile(SASM::layout::kSettingsName, entries));
}

}  // namespace bench
