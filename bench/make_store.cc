// make_store HOME SITES: makes a settings store of realistic shape with
// SITES registered sites below the home directory HOME, replacing any
// store there. Start the panel on it with HOME=HOME.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/store_maker.h"

int main(int argc, char** argv) {
  if (argc != 3 || atoi(argv[2]) < 0) {
    fprintf(stderr, "usage: make_store HOME SITES\n");
    return 2;
  }
  return bench::MakeStore(argv[1], atoi(argv[2])) ? 0 : 1;
}
