// A few valid settings files, built with the tests' own encoder: the
// fuzzer's seeds, and inputs of the tests that read and write files back.
#ifndef ZINTAR_TESTS_SUPPORT_READER_SEEDS_H_
#define ZINTAR_TESTS_SUPPORT_READER_SEEDS_H_

#include <vector>

#include "tests/support/settings_file_encoder.h"

namespace test_support {

std::vector<Bytes> ReaderSeedFiles();

}  // namespace test_support

#endif  // ZINTAR_TESTS_SUPPORT_READER_SEEDS_H_
