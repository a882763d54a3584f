/*
 * Builds expected settings files by turning plain values into encoded entries and wrapping them
 * with SettingsFile under a name. MasterFileEntries fixes the order of the master keys;
 * MasterFileBytes wraps that list as it stands, while ReloadedMasterFile reorders it first. Site
 * files follow the same path, with the domain as part of the name.
 */
#include "tests/support/master_bytes.h"

#include <utility>

namespace test_support {

std::vector<Bytes> MasterFileEntries(const MasterFileValues& values) {
  std::vector<Bytes> registry;
  // Each domain becomes an element of value 1, in the given order; with no domains the array is
  // still written, empty.
  for (const std::string& domain : values.domains) registry.push_back(BooleanElement(domain, 1));
  return {
      NumberEntry("autoUpdateInterval", 14.0),
      BooleanEntry("crossdomainAllow", 0),
      BooleanEntry("crossdomainAlways", 1),
      BooleanEntry("autoUpdateDisabled", 0),
      BooleanEntry("disallowP2PUplink", values.disallow_p2p_uplink),
      BooleanEntry("defaultalways", values.default_always),
      NumberEntry("secureCrossDomainCacheSize", -1.0),
      BooleanEntry("allowThirdPartyLSOAccess", 1),
      ArrayEntry("domains", registry),
      ArrayEntry("trustedPaths", {}),
      NumberEntry("defaultklimit", values.default_klimit),
  };
}

Bytes MasterFileBytes(const MasterFileValues& values) {
  return SettingsFile("settings", MasterFileEntries(values));
}

namespace {

MasterFileValues WithSites(const std::vector<std::string>& sites) {
  MasterFileValues values;
  values.domains = sites;
  return values;
}

}  // namespace

Bytes FirstRunMasterFile(const std::vector<std::string>& sites) {
  return MasterFileBytes(WithSites(sites));
}

Bytes ReloadedMasterFile(const std::vector<std::string>& sites) {
  std::vector<Bytes> entries = MasterFileEntries(WithSites(sites));
  // Buckets 1, 4 and 11 hold two keys each.
  std::swap(entries[0], entries[1]);
  // Indexes count from 0 in MasterFileEntries: 3 and 4 are autoUpdateDisabled and
  // disallowP2PUplink, 8 and 9 are domains and trustedPaths. A key inserted earlier in that list
  // shifts them.
  std::swap(entries[3], entries[4]);
  std::swap(entries[8], entries[9]);
  return SettingsFile("settings", entries);
}

Bytes SiteFileBytes(const std::string& domain, const SiteFileValues& values) {
  return SettingsFile(
      domain + "/settings",
      {BooleanEntry("p2pallow", values.p2p_allow), BooleanEntry("always", values.always),
       BooleanEntry("p2palways", values.p2p_always), NumberEntry("klimit", values.klimit),
       BooleanEntry("allow", values.allow)});
}

// The allow and peer-to-peer keys keep the false defaults of SiteFileValues.
Bytes NewSiteFile(const std::string& domain, double klimit, bool always) {
  SiteFileValues values;
  values.klimit = klimit;
  values.always = always;
  return SiteFileBytes(domain, values);
}

}  // namespace test_support
