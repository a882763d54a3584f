/*
 * Works out how much local storage a removal would take and puts the amount into the question's
 * dialog. Named sites are added up at once on the caller's thread; the whole storage is sized on a
 * detached thread while the main loop polls for the result. The two share one reference-counted
 * record, and GTK is touched from the main loop alone. The line's label and a mark for a running
 * measurement are kept as data on the dialog itself.
 */
#include "editors/stored_amount.h"

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "app/count_text.h"
#include "app/localize.h"
#include "platform/link_safety.h"
#include "settings/storage_setting.h"
#include "store/manager/settings_manager.h"
#include "store/manager/store_layout.h"

namespace {

constexpr int32_t kStorageGoes = 98119;
constexpr char kLabelKey[] = "zintar-storage-amount";
// Set on the dialog while its amount is being measured.
constexpr char kMeasuringKey[] = "zintar-storage-amount-measuring";
constexpr guint kPollMilliseconds = 50;

// One measurement: the thread's result, read by the main loop.
struct Measurement {
  _GnomeVZCapplet* context;
  GtkWidget* dialog;
  // Guards `bytes`: the thread writes the amount first and then sets this with release order, so a
  // reader that sees true with acquire order also sees the final amount.
  std::atomic<bool> done{false};
  // Stays 0 when the base folder could not be opened, and then no line is shown.
  uint64_t bytes = 0;
};

// Runs on the main loop every 50 ms until the thread is done: a sizing of 120 ms is noticed at
// about the third call. The last call removes the timer.
gboolean ShowWhenMeasured(gpointer data) {
  auto* held = static_cast<std::shared_ptr<Measurement>*>(data);
  const Measurement& measurement = **held;
  if (!measurement.done.load(std::memory_order_acquire)) return G_SOURCE_CONTINUE;
  // Cleared even when no line will be shown, so that nobody goes on waiting for one.
  g_object_set_data(G_OBJECT(measurement.dialog), kMeasuringKey, nullptr);
  GtkWidget* label = storage_amount_label(measurement.dialog);
  // A dialog answered meanwhile is not told any more.
  if (label != nullptr && gtk_widget_get_visible(measurement.dialog) && measurement.bytes != 0) {
    const std::string text =
        replace_placeholder(localized_text(measurement.context, kStorageGoes,
                                           "{size} of local storage will be deleted."),
                            "size", size_text(measurement.bytes));
    gtk_label_set_text(GTK_LABEL(label), text.c_str());
    gtk_widget_show(label);
  }
  // Gives up the timer's share only; the thread may still hold its own for a moment, and the last
  // holder frees the record.
  delete held;
  return G_SOURCE_REMOVE;
}

}  // namespace

std::string size_text(uint64_t bytes) {
  // The texts of the sizes are loaded with the first storage setting.
  if (StorageSetting::mNoneString == nullptr) {
    StorageSetting::globalLimit();
  }
  char text[80];
  StorageSetting::formatSpaceUsed(static_cast<double>(bytes), text, sizeof text);
  return text;
}

// A site named twice is counted twice, and an empty list gives 0.
uint64_t stored_bytes(_GnomeVZCapplet* context, const std::vector<std::string>& sites) {
  uint64_t bytes = 0;
  for (const std::string& site : sites) {
    bytes += context->settings_manager->SizeOfLocalStorage(SASM::SimpleString(site.c_str()));
  }
  return bytes;
}

bool storage_amount_measuring(GtkWidget* dialog) {
  return dialog != nullptr && g_object_get_data(G_OBJECT(dialog), kMeasuringKey) != nullptr;
}

GtkWidget* storage_amount_label(GtkWidget* dialog) {
  return dialog != nullptr ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(dialog), kLabelKey))
                           : nullptr;
}

void show_storage_amount(_GnomeVZCapplet* context, const char* dialog_id) {
  GtkWidget* dialog = get_widget(context->builder, dialog_id);
  if (dialog == nullptr || !GTK_IS_DIALOG(dialog)) return;
  GtkWidget* label = storage_amount_label(dialog);
  // Made on the first showing and reused after that, so a dialog opened again does not gather a
  // second line.
  if (label == nullptr) {
    label = gtk_label_new("");
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_misc_set_alignment(GTK_MISC(label), 0.0F, 0.5F);
    gtk_misc_set_padding(GTK_MISC(label), 12, 0);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), label, FALSE, FALSE, 6);
    g_object_set_data(G_OBJECT(dialog), kLabelKey, label);
  }
  // Takes an earlier amount out of sight until the new one is known.
  gtk_widget_hide(label);
  auto measurement = std::make_shared<Measurement>();
  measurement->context = context;
  measurement->dialog = dialog;
  // Opened here, before the thread starts, so that the thread never reaches into the settings
  // manager; the descriptor then moves into the thread's closure.
  SASM::Descriptor base = SASM::OpenFolder(context->settings_manager->mBaseDirectory.mString,
                                           SASM::LastLink::kFollow, SASM::FolderUse::kAtCallsOnly);
  try {
    std::thread([measurement, base = std::move(base)] {
      if (base.valid()) {
        measurement->bytes = SASM::SizeOfTreeAt(base.get(), SASM::layout::kSharedObjectsDirectory);
      }
      measurement->done.store(true, std::memory_order_release);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had (a process limit): the question goes without
    // its amount rather than wait for the sizing.
    return;
  }
  // Set only once a thread is running, since only the timer clears it. A thread that finishes at
  // once does no harm: the timer cannot run before this function returns to the main loop.
  g_object_set_data(G_OBJECT(dialog), kMeasuringKey, GINT_TO_POINTER(1));
  // A timer carries a plain pointer, so the shared pointer is copied to the heap; ShowWhenMeasured
  // deletes that copy.
  g_timeout_add(kPollMilliseconds, ShowWhenMeasured, new std::shared_ptr<Measurement>(measurement));
}
