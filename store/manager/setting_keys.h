// The names of the settings the panel reads and writes, as the player
// stores them. Every file of the program names a key through these
// constants, so a key is spelt once.
#ifndef ZINTAR_STORE_MANAGER_SETTING_KEYS_H_
#define ZINTAR_STORE_MANAGER_SETTING_KEYS_H_

namespace SASM {
namespace keys {

// --- The master settings (the global policies) ---

// The registry of known sites: an array of items named by the site.
constexpr char kDomains[] = "domains";
// Trusted locations: an array of boolean items named by the path.
constexpr char kTrustedPaths[] = "trustedPaths";
// The local storage limit every site starts with, in KB (-1: none).
constexpr char kDefaultLimit[] = "defaultklimit";
// True when camera and microphone are blocked for every site.
constexpr char kDefaultAlways[] = "defaultalways";
constexpr char kCrossDomainAlways[] = "crossdomainAlways";
constexpr char kCrossDomainAllow[] = "crossdomainAllow";
constexpr char kAllowThirdPartyAccess[] = "allowThirdPartyLSOAccess";
constexpr char kSecureCrossDomainCacheSize[] = "secureCrossDomainCacheSize";
constexpr char kDisallowPeerUplink[] = "disallowP2PUplink";
constexpr char kAutoUpdateDisabled[] = "autoUpdateDisabled";
constexpr char kAutoUpdateInterval[] = "autoUpdateInterval";

// --- A site's settings ---

// The site's local storage limit, in KB (-1: none, 0: blocked).
constexpr char kLimit[] = "klimit";
// Camera and microphone: "always" says the decision stands without asking,
// "allow" what it is.
constexpr char kAlways[] = "always";
constexpr char kAllow[] = "allow";
// Peer-assisted networking, the same pair.
constexpr char kPeerAlways[] = "p2palways";
constexpr char kPeerAllow[] = "p2pallow";

// Every key above, interned when the manager starts so that they are shared
// by every domain's map however many other names the store's files hold.
constexpr const char* kKnownKeys[] = {
    kDomains,
    kTrustedPaths,
    kDefaultLimit,
    kDefaultAlways,
    kCrossDomainAlways,
    kCrossDomainAllow,
    kAllowThirdPartyAccess,
    kSecureCrossDomainCacheSize,
    kDisallowPeerUplink,
    kAutoUpdateDisabled,
    kAutoUpdateInterval,
    kLimit,
    kAlways,
    kAllow,
    kPeerAlways,
    kPeerAllow,
};

}  // namespace keys
}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_SETTING_KEYS_H_
