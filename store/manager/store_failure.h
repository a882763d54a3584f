// What a failed write or removal met, for the message the user sees.
#ifndef ZINTAR_STORE_MANAGER_STORE_FAILURE_H_
#define ZINTAR_STORE_MANAGER_STORE_FAILURE_H_

#include <string>

namespace SASM {

// What a failed write or removal met, for the message the user sees.
struct StoreFailure {
  std::string site;    // the site a removal was for; empty otherwise
  std::string folder;  // absolute
  int error = 0;       // the errno the system gave
  bool write = false;  // a removal that failed on its write of the registry
  // What was refused rather than failed, because it is a link: nothing
  // below the store's base is written, made or removed through one. The
  // link's path (a folder, or with `link_is_file` the settings file), or
  // empty.
  std::string link = std::string();
  bool link_is_file = false;
};

// A damaged settings file set aside: where it was, and the copy kept.
struct SetAsideFile {
  std::string file;  // absolute
  std::string copy;  // absolute
};

}  // namespace SASM

#endif  // ZINTAR_STORE_MANAGER_STORE_FAILURE_H_
