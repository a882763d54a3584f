// make_store HOME SITES [MASTER_KEYS]: makes a settings store of realistic
// shape with SITES registered sites below the home directory HOME,
// replacing any store there, and MASTER_KEYS keys of the player's own in
// its master. Start the panel on it with HOME=HOME.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/store_maker.h"

int main(int argc, char** argv) {
  if ((argc != 3 && argc != 4) || atoi(argv[2]) < 0 || (argc == 4 && atoi(argv[3]) < 0)) {
    fprintf(stderr, "usage: make_store HOME SITES [MASTER_KEYS]\n");
    return 2;
  }
  return bench::MakeStore(argv[1], atoi(argv[2]), argc == 4 ? atoi(argv[3]) : 0) ? 0 : 1;
}
