// Writes a few valid settings files, built with the tests' own encoder,
// into the directory named on the command line: the fuzzer's seeds.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/reader_seeds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 1;
  }
  const std::vector<test_support::Bytes> seeds = test_support::ReaderSeedFiles();
  for (size_t i = 0; i < seeds.size(); ++i) {
    const std::string path = std::string(argv[1]) + "/seed" + std::to_string(i);
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr || fwrite(seeds[i].data(), 1, seeds[i].size(), file) != seeds[i].size() ||
        fclose(file) != 0) {
      perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
