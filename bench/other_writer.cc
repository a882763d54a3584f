/*
 * Takes all the site images first, then writes each to a sibling file and renames that over the
 * original; one failure makes the result false, but the remaining sites are still tried.
 */
#include "bench/other_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

bool ReplaceEverySiteFile(const StoreFiles& files) {
  const std::vector<std::vector<unsigned char>> images = ReadSiteImages(files);
  bool all = true;
  for (size_t i = 0; i < files.site_files.size(); ++i) {
    const std::string& path = files.site_files[i];
    const std::string fresh = path + ".player";
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    if (ok) {
      ok = write(fd, images[i].data(), images[i].size()) == static_cast<ssize_t>(images[i].size());
      // close runs even after a short write, so the descriptor is released, and its own failure
      // prevents the rename.
      ok = close(fd) == 0 && ok;
      ok = ok && rename(fresh.c_str(), path.c_str()) == 0;
      if (!ok) unlink(fresh.c_str());
    }
    all = all && ok;
  }
  if (!all) fprintf(stderr, "zintar_bench: not every site's file could be replaced\n");
  return all;
}

}  // namespace bench
