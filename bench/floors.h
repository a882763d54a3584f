// The floors the benchmark compares the store against: plain loops over
// the same files with the system calls the work cannot do without, and
// nothing else.
#ifndef ZINTAR_BENCH_FLOORS_H_
#define ZINTAR_BENCH_FLOORS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The files of one store below a home directory, in registry order.
struct StoreFiles {
  std::string master_file;
  std::vector<std::string> site_files;
  // One per site, also for the sites without local storage.
  std::vector<std::string> storage_trees;
};

StoreFiles ListStoreFiles(const std::string& home, int sites);

// open, read to the end, close: the master file and every site file.
// Returns the bytes read.
uint64_t ReadFloor(const StoreFiles& files);

// A status walk of every site's local storage tree that never follows a
// link: the status of the root and, for a directory, of every entry below
// it. Returns the bytes counted.
uint64_t WalkFloor(const StoreFiles& files);

// Every site file's current bytes, for WriteFloor.
std::vector<std::vector<unsigned char>> ReadSiteImages(const StoreFiles& files);

// What a safe write of every site file cannot do without: open its
// folder, create a new file there, write the bytes, close it and rename it
// over the old one (with `sync`, also flush the file before the rename and
// the folder after it). The bytes written are the files' own, so the store
// stays as it was.
bool WriteFloor(const StoreFiles& files, const std::vector<std::vector<unsigned char>>& images,
                bool sync);

}  // namespace bench

#endif  // ZINTAR_BENCH_FLOORS_H_
