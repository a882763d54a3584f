// The names of the store's folders and files, as the player lays them out
// below the user settings base directory B:
//   B/<kSystemDirectory>                 system directory Y
//   Y/<kSettingsFileName>                master settings
//   Y/<kSiteFolderPrefix><domain>/...    a site's settings
//   B/<kSharedObjectsDirectory>/<root>   local storage root R
//   R/<domain>                           a site's local storage
#ifndef ZINTAR_STORE_MANAGER_STORE_LAYOUT_H_
#define ZINTAR_STORE_MANAGER_STORE_LAYOUT_H_

namespace SASM {
namespace layout {

// The directory named after the maker's web domain, then the constant tail.
constexpr char kSystemDirectory[] = "velmora.com/support/zintarplayer/sys";
constexpr char kSharedObjectsDirectory[] = "#SharedObjects";
constexpr char kSettingsFileName[] = "settings.sol";
// A site's settings folder is its domain behind this mark.
constexpr char kSiteFolderPrefix[] = "#";
// The domain of the global settings.
constexpr char kMasterDomainName[] = "___MASTER_DOMAIN";
// A settings file is replaced through a new file beside it, named
// <kSettingsFileName><kNewFileMark><process>-<sequence>.
constexpr char kNewFileMark[] = ".new-";
// A damaged file is set aside as <name><kAsideMark><UTC stamp>[-<n>].
constexpr char kAsideMark[] = ".damaged-";
// The lock file in the system directory that two panels take in turn for
// their writes; never a settings file, which the player replaces.
constexpr char kPanelLockFileName[] = "panel.lock";
// The panel's record of a global change being made, in the system
// directory: there only while the change runs, or after a run was killed
// in its middle.
constexpr char kGlobalChangeFileName[] = "panel.change";
// The internal name in the master file's header; a site's file is named
// "<domain>/settings".
constexpr char kSettingsName[] = "settings";

}  // namespace layout
}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_STORE_LAYOUT_H_
