/*
 * Supplies the groundwork for the editor tests: a watch that records changes to store directories
 * through inotify, a snapshot of a file's content and identity, and a fixture that drives the
 * panel's widgets. SetUp puts the store and its global values into a known state and compares the
 * master file with the expected bytes. A test then works the widgets through the helpers,
 * scheduling an answer before it opens a modal dialog. TearDown cancels an answer still pending,
 * hides the dialogs and runs the settings files on disk through the reader.
 */
#include "tests/editors/editor_test.h"

#include <ftw.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "app/refresh.h"
#include "settings/setting_base.h"
#include "store/core/pointer_vector.h"
#include "store/core/setting_data_item.h"
#include "store/file/settings_reader.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"
#include "strings/string_manager.h"
#include "tests/editors/modal_answer.h"
#include "tests/support/temp_dir.h"

namespace test_support {

// --- WriteWatch -------------------------------------------------------------

namespace {
// Changes only: reading a file to compare it is no event.
constexpr uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                              IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
}  // namespace

WriteWatch::WriteWatch(const std::vector<std::string>& directories)
    : mFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  // EXPECT rather than ASSERT, because ASSERT returns from the function, which a constructor does
  // not allow.
  EXPECT_GE(mFd, 0) << strerror(errno);
  for (const std::string& directory : directories) {
    const int watch = inotify_add_watch(mFd, directory.c_str(), kChanges);
    EXPECT_GE(watch, 0) << directory << ": " << strerror(errno);
    mDirectories[watch] = directory;
  }
}

WriteWatch::~WriteWatch() {
  if (mFd >= 0) close(mFd);
}

// Empties the inotify queue into mEvents and mWrites. The descriptor is non-blocking, so once
// nothing is queued read returns -1 and the loop ends instead of hanging the test.
void WriteWatch::Drain() {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t length = read(mFd, buffer, sizeof buffer);
    if (length <= 0) return;
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      // An event about the watched directory itself carries no name, so its entry in mEvents ends
      // in a slash.
      const std::string name = event->len > 0 ? event->name : "";
      const std::string& directory = mDirectories[event->wd];
      mEvents.push_back(directory + "/" + name);
      // The store writes a new file and renames it over the old one; a
      // direct rewrite would show as a close after writing.
      if (name == "settings.sol" && (event->mask & (IN_MOVED_TO | IN_CLOSE_WRITE)) != 0) {
        ++mWrites[directory];
      }
      // Records vary in length because the name is padded with zero bytes. For "settings.sol", 12
      // characters and a terminator are padded to 16, so with the 16-byte header the next record
      // starts 32 bytes on.
      offset += sizeof(inotify_event) + event->len;
    }
  }
}

// Counts from the construction of the watch, not from the last call. The directory must be spelled
// as it was given to the constructor, since that string is the key.
int WriteWatch::Writes(const std::string& directory) {
  Drain();
  return mWrites[directory];
}

std::vector<std::string> WriteWatch::Events() {
  Drain();
  return mEvents;
}

// A file that cannot be examined yields a default FileVersion. The inode reveals a replacement by
// rename even when the bytes are the same.
FileVersion VersionOf(const std::string& path) {
  FileVersion version;
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return version;
  version.bytes = ReadFile(path);
  version.inode = status.st_ino;
  // Joins both parts into nanoseconds: 5 s and 20 ns give 5000000020.
  version.mtime_ns = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
  return version;
}

// --- EditorTest ---------------------------------------------------------------

namespace {

const SASM::SimpleString& MasterDomain() { return SASM::SettingsManager::MasterDomain(); }

// Every settings file below the system directory must be one the reader
// takes, whatever the test did.
std::vector<std::string>* g_rejected = nullptr;

// Callback for nftw, which passes no user data, so the result list is reached through g_rejected.
// It returns 0 even for a rejected file, because any other value would stop the walk.
int CheckSettingsFile(const char* path, const struct stat* /*status*/, int type,
                      struct FTW* entry) {
  if (type != FTW_F || strcmp(path + entry->base, "settings.sol") != 0) return 0;
  const Bytes bytes = ReadFile(path);
  SMImplementation::SettingsReader reader(bytes.data(), bytes.size());
  SASM::SimpleString* name = nullptr;
  std::unique_ptr<SASM::SettingsMap> settings(reader.GetNewSettingsData(&name));
  delete name;
  if (settings == nullptr) g_rejected->push_back(path);
  return 0;
}

}  // namespace

void EditorTest::SetUp() {
  PanelTest::SetUp();
  if (IsSkipped()) return;
  ASSERT_TRUE(Start());
  // Every test starts from a store without sites and with the first-run
  // global values.
  ClearSites();
  SettingBase(SASM::keys::kDefaultLimit, MasterDomain()).setDoubleValue(100.0);
  SettingBase(SASM::keys::kDefaultAlways, MasterDomain())
      .setBoolValue(false, SASM::keys::kDefaultAlways);
  context_->disallow_p2p_uplink->setBoolValue(false, SASM::keys::kDisallowPeerUplink);
  refresh_page(context_, -1);
  // Proves that the reset reached the disk, so that a test starts from exactly these bytes.
  ASSERT_EQ(ReadFile(MasterFile()), MasterFileBytes(test_support::Master()));
}

void EditorTest::TearDown() {
  // The timer is still installed only if an answer was scheduled, not given and not abandoned
  // (tries is -1 then). It points into this fixture and must not outlive it.
  if (answer_.dialog != nullptr && !answer_.answered && answer_.tries >= 0) {
    g_source_remove_by_user_data(&answer_);
  }
  if (context_ != nullptr && context_->builder != nullptr) {
    for (const char* id : {"storage_by_site_dialog", "cam_and_mic_by_site_dialog",
                           "p2p_by_site_dialog", "new_site_dialog"}) {
      gtk_widget_hide(Widget(id));
    }
    std::vector<std::string> rejected;
    g_rejected = &rejected;
    nftw(SystemDirectory().c_str(), CheckSettingsFile, 16, FTW_PHYS);
    g_rejected = nullptr;
    EXPECT_TRUE(rejected.empty()) << "rejected by the reader: " << testing::PrintToString(rejected);
  }
  PanelTest::TearDown();
}

std::string EditorTest::StorageOf(const std::string& domain) {
  return PanelLocalStorageRoot() + "/" + domain;
}

void EditorTest::AddSite(const std::string& domain, bool with_storage) {
  ASSERT_TRUE(context_->settings_manager->AddDomainWithDefaultSettings(domain.c_str()));
  if (with_storage) {
    MakeDirs(StorageOf(domain));
    WriteFile(StorageOf(domain) + "/settings.sol", "0123456789");
  }
}

std::vector<std::string> EditorTest::Domains() {
  std::vector<std::string> names;
  const SASM::SDIVector* domains = context_->settings_manager->GetDomains();
  // A null vector counts as no sites.
  for (uint32_t i = 0; domains != nullptr && i < domains->mCount; ++i) {
    names.push_back(domains->itemAt(i)->mName.mString);
  }
  return names;
}

std::string EditorTest::Text(int32_t id) {
  const char* text = context_->string_manager->GetString(id);
  return text != nullptr ? text : "";
}

void EditorTest::ShowPage(int page) {
  gtk_notebook_set_current_page(GTK_NOTEBOOK(Widget("velmora_zintar_notebook")), page);
  RunPendingEvents();
}

// Selects exactly the given top-level rows; an empty list just clears the selection. Several rows
// need a tree view in multiple selection mode.
void EditorTest::SelectRows(const char* tree_view_id, const std::vector<int>& rows) {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(Widget(tree_view_id)));
  gtk_tree_selection_unselect_all(selection);
  for (int row : rows) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_path_free(path);
  }
  RunPendingEvents();
}

// Emits the combo renderer's "changed" signal directly, with the row as a path string and an
// iterator for the choice, so no popup has to be opened.
void EditorTest::ChooseInCell(const char* renderer_id, int row, int choice) {
  GObject* renderer = Object(renderer_id);
  GtkTreeModel* choices = nullptr;
  g_object_get(renderer, "model", &choices, nullptr);
  // The handler gets an iterator that is valid only in the renderer's own model, so the model is
  // checked first.
  ASSERT_EQ(choices, GTK_TREE_MODEL(Object("permission_settings")));
  GtkTreeIter chosen;
  ASSERT_TRUE(gtk_tree_model_iter_nth_child(choices, &chosen, nullptr, choice));
  g_object_unref(choices);
  gchar* path = g_strdup_printf("%d", row);
  g_signal_emit_by_name(renderer, "changed", path, &chosen);
  g_free(path);
  RunPendingEvents();
}

void EditorTest::TypeDomain(const std::string& text) {
  GtkEditable* entry = GTK_EDITABLE(Widget("new_site_entry"));
  gtk_editable_delete_text(entry, 0, -1);
  gint position = 0;
  // The length is in bytes, while the position counts characters and is moved past the inserted
  // text.
  gtk_editable_insert_text(entry, text.data(), static_cast<gint>(text.size()), &position);
  RunPendingEvents();
}

// Call this before the action that opens the dialog: a modal dialog holds up the caller in its own
// main loop, where this timer still runs. Only one answer can be pending, as answer_ is
// overwritten here.
void EditorTest::AnswerDialog(const char* dialog_id, int response, bool close_window) {
  answer_ = Answer();
  answer_.dialog = Widget(dialog_id);
  answer_.response = response;
  answer_.close_window = close_window;
  g_timeout_add(10, AnswerWhenShown, &answer_);
}

void EditorTest::AnswerDialogWithKey(const char* dialog_id, guint keyval) {
  AnswerDialog(dialog_id, 0);
  // Set afterwards because AnswerDialog resets answer_; the timer cannot fire before control
  // returns to the main loop. A nonzero key takes precedence over the response 0.
  answer_.keyval = keyval;
}

// Polls every 10 ms until the dialog is both visible and modal, then answers once by key, window
// close or response. Returning FALSE removes the timer.
gboolean EditorTest::AnswerWhenShown(gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  if (!gtk_widget_get_visible(answer->dialog) ||
      !gtk_window_get_modal(GTK_WINDOW(answer->dialog))) {
    // Gives up after five seconds; the test then fails on what it checks.
    if (++answer->tries < 500) return TRUE;
    // Tells TearDown that the timer has already removed itself.
    answer->tries = -1;
    return FALSE;
  }
  answer->answered = true;
  // Focus and default widget are noted before answering, since the answer may close the dialog or
  // move the focus.
  answer->focus = gtk_window_get_focus(GTK_WINDOW(answer->dialog));
  answer->default_widget = gtk_window_get_default_widget(GTK_WINDOW(answer->dialog));
  if (answer->keyval != 0) {
    PressKey(answer->dialog, answer->keyval);
  } else if (answer->close_window) {
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    // gdk_event_free drops a reference to the window, so the event needs one of its own.
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(answer->dialog)));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
  } else {
    gtk_dialog_response(GTK_DIALOG(answer->dialog), answer->response);
  }
  return FALSE;
}

}  // namespace test_support
