// What another writer (the player, a restored backup) does to a store
// behind the panel's back, for the figures that meet it.
#ifndef ZINTAR_BENCH_OTHER_WRITER_H_
#define ZINTAR_BENCH_OTHER_WRITER_H_

#include "bench/floors.h"

namespace bench {

// Replaces every site's file with its own bytes through a new file renamed
// over it, as the player writes: a new file under each name, so that the
// store must read and merge with each before writing it. Not flushed.
bool ReplaceEverySiteFile(const StoreFiles& files);

}  // namespace bench

#endif  // ZINTAR_BENCH_OTHER_WRITER_H_
