// A trusted location as the user types it when renaming one in place.
#ifndef ZINTAR_EDITORS_TRUSTED_PATH_H_
#define ZINTAR_EDITORS_TRUSTED_PATH_H_

#include <string>

// The path a typed text stands for, or "" when it stands for none. The
// player compares the paths it runs content from with the stored ones as
// they are, so a relative path would match nothing: only an absolute path
// is taken, as typed, and a leading "~" alone or before a "/" means `home`
// ("~/work" is `home` + "/work"). Anything else ("work", "./x", "~user")
// is refused.
std::string TrustedPathOfTypedText(const std::string& typed, const std::string& home);

#endif  // ZINTAR_EDITORS_TRUSTED_PATH_H_
