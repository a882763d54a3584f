// A fixture for the editors' tests: the real panel on a store emptied
// before every test, the store's paths, expected file bytes built with the
// tests' own encoder, a watch that counts the writes that reach the disk,
// and answers to modal dialogs given from the main loop.
#ifndef ZINTAR_TESTS_EDITORS_EDITOR_TEST_H_
#define ZINTAR_TESTS_EDITORS_EDITOR_TEST_H_

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/panel_test_support.h"
#include "tests/support/master_bytes.h"
#include "tests/support/settings_file_encoder.h"
#include "tests/support/store_paths.h"

namespace test_support {

// The values of the master settings that the panel changes; the rest keep
// their first-run defaults. Set by chaining: Master().Limit(0.0).Sites(...).
struct MasterValues : MasterFileValues {
  MasterValues& NoUplink(bool value) {
    disallow_p2p_uplink = value;
    return *this;
  }
  MasterValues& Always(bool value) {
    default_always = value;
    return *this;
  }
  MasterValues& Limit(double value) {
    default_klimit = value;
    return *this;
  }
  MasterValues& Sites(std::vector<std::string> value) {
    domains = std::move(value);
    return *this;
  }
};
inline MasterValues Master() { return MasterValues(); }

// A site's five keys, the two permissions given as states (1 Block, 2 Ask,
// 3 Allow): Site().Limit(-1.0).Camera(3).
struct SiteValues : SiteFileValues {
  SiteValues& Limit(double value) {
    klimit = value;
    return *this;
  }
  SiteValues& Camera(int state) {
    always = state != 2;
    allow = state == 3;
    return *this;
  }
  SiteValues& PeerAssisted(int state) {
    p2p_always = state != 2;
    p2p_allow = state == 3;
    return *this;
  }
};
inline SiteValues Site() { return SiteValues(); }

// Their bytes: MasterFileBytes and SiteFileBytes (tests/support).

// Counts what reaches a set of directories: every replacement of a
// "settings.sol" in them, and every event at all.
class WriteWatch {
 public:
  explicit WriteWatch(const std::vector<std::string>& directories);
  ~WriteWatch();
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;

  // Times "settings.sol" in `directory` was replaced or written so far.
  int Writes(const std::string& directory);
  // Every event seen so far, as "directory/name".
  std::vector<std::string> Events();

 private:
  void Drain();
  int mFd;
  std::map<int, std::string> mDirectories;
  std::map<std::string, int> mWrites;
  std::vector<std::string> mEvents;
};

// What identifies one version of a file: its bytes, inode and change time.
struct FileVersion {
  Bytes bytes;
  ino_t inode = 0;
  long long mtime_ns = 0;
  bool operator==(const FileVersion& other) const {
    return bytes == other.bytes && inode == other.inode && mtime_ns == other.mtime_ns;
  }
};
FileVersion VersionOf(const std::string& path);

class EditorTest : public PanelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The store's paths.
  static StorePaths PanelStore() { return StorePaths::OfHome(PanelHome()); }
  static std::string SystemDirectory() { return PanelStore().SystemDirectory(); }
  static std::string MasterFile() { return PanelStore().MasterFile(); }
  static std::string SiteDirectory(const std::string& domain) {
    return PanelStore().SiteDirectory(domain);
  }
  static std::string SiteFile(const std::string& domain) { return PanelStore().SiteFile(domain); }
  static std::string StorageOf(const std::string& domain);

  // Registers a site with the defaults of the moment and gives it some
  // local storage.
  void AddSite(const std::string& domain, bool with_storage = false);
  // The registry, in order.
  std::vector<std::string> Domains();
  // The text of string id `id` in the panel's language.
  std::string Text(int32_t id);

  // Shows notebook page `page`, which refreshes it, as a click on its tab
  // would.
  void ShowPage(int page);
  // Selects exactly the rows `rows` of the tree view.
  void SelectRows(const char* tree_view_id, const std::vector<int>& rows);
  // Picks row `choice` (0 Block, 1 Ask, 2 Allow) of "permission_settings"
  // in the combo cell `renderer_id` of row `row`.
  void ChooseInCell(const char* renderer_id, int row, int choice);
  // Types `text` into the add-site dialog's entry, replacing its text.
  void TypeDomain(const std::string& text);

  // Answers the next run of `dialog_id` with `response` from the main loop.
  // With `close_window` the answer is a click on the window's close box.
  void AnswerDialog(const char* dialog_id, int response, bool close_window = false);
  // Answers the next run of `dialog_id` with the key `keyval`, pressed as
  // soon as the dialog shows.
  void AnswerDialogWithKey(const char* dialog_id, guint keyval);
  bool DialogAnswered() const { return answer_.answered; }
  // The dialog's focus and default widgets when it showed.
  GtkWidget* FocusWhenShown() const { return answer_.focus; }
  GtkWidget* DefaultWhenShown() const { return answer_.default_widget; }

  bool Visible(const char* id) { return gtk_widget_get_visible(Widget(id)); }
  bool Sensitive(const char* id) { return gtk_widget_get_sensitive(Widget(id)); }

 private:
  struct Answer {
    GtkWidget* dialog = nullptr;
    int response = 0;
    bool close_window = false;
    guint keyval = 0;  // non-zero: pressed instead of a response
    bool answered = false;
    int tries = 0;
    GtkWidget* focus = nullptr;
    GtkWidget* default_widget = nullptr;
  };
  static gboolean AnswerWhenShown(gpointer data);
  Answer answer_;
};

}  // namespace test_support

#endif  // ZINTAR_TESTS_EDITORS_EDITOR_TEST_H_
