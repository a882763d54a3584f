// How much data a removal takes, for the question asked before it: the
// local storage of the sites it names, or all local storage.
#ifndef ZINTAR_EDITORS_STORED_AMOUNT_H_
#define ZINTAR_EDITORS_STORED_AMOUNT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "app/context.h"

// `bytes` as the storage list shows a size ("13 kB", "2.40 MB").
std::string size_text(uint64_t bytes);

// The bytes the local storage of `sites` uses.
uint64_t stored_bytes(_GnomeVZCapplet* context, const std::vector<std::string>& sites);

// Adds to the question `dialog_id` (delete all, the block of all local
// storage) a line saying how much local storage goes. All local storage
// can take long to size, so it is measured on a thread of its own (which
// sees only a descriptor) while the question is up, and the line shows once
// the amount is known.
void show_storage_amount(_GnomeVZCapplet* context, const char* dialog_id);

// True while the amount for `dialog` is being measured: its line may still
// appear, and the dialog grow by it; for tests.
bool storage_amount_measuring(GtkWidget* dialog);

// The line show_storage_amount adds to `dialog`, or null; for tests.
GtkWidget* storage_amount_label(GtkWidget* dialog);

#endif  // ZINTAR_EDITORS_STORED_AMOUNT_H_
