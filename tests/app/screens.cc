#include "tests/app/screens.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/localize.h"
#include "app/refresh.h"
#include "editors/stored_amount.h"
#include "settings/permission_setting.h"
#include "settings/setting_base.h"
#include "settings/storage_setting.h"
#include "startup/startup.h"
#include "store/manager/settings_manager.h"
#include "strings/string_manager.h"
#include "tests/support/store_paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace test_support {

namespace {

using State = PermissionSetting::_SettingsPermissionState;
constexpr State kAllow = PermissionSetting::kSettingsPermissionAllow;
constexpr State kAsk = PermissionSetting::kSettingsPermissionAsk;
constexpr State kBlock = PermissionSetting::kSettingsPermissionBlock;

struct SampleSite {
  const char* domain;
  State storage;
  off_t bytes_used;
  State camera_and_mic;
  State peer_assisted;
};

const SampleSite kSampleSites[] = {
    {"www.example.com", kAllow, 1258291, kAsk, kAsk},
    {"games.example.org", kAsk, 49152, kAllow, kAllow},
    {"video.example.net", kBlock, 0, kBlock, kBlock},
    {"www.regional-news.example.co.uk", kAllow, 734, kAsk, kAsk},
};

// A file of `size` bytes (sparse: only its length is read).
void WriteSizedFile(const std::string& path, off_t size) {
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  if (fd < 0) return;
  if (ftruncate(fd, size) != 0) perror(path.c_str());
  close(fd);
}

}  // namespace

// A name longer than a site's folder can be named ("#" and the name): Add
// refuses it, with one of the dialog's longest reasons.
const std::string kTooLongDomain = "www." + std::string(NAME_MAX - 8, 'a') + ".com";

const Screen kScreens[] = {
    {"storage", "velmora_zintar_dialog", 0, nullptr, nullptr, nullptr, nullptr, false},
    {"privacy", "velmora_zintar_dialog", 1, nullptr, nullptr, nullptr, nullptr, false},
    {"playback", "velmora_zintar_dialog", 2, nullptr, nullptr, nullptr, nullptr, false},
    {"advanced", "velmora_zintar_dialog", 3, nullptr, nullptr, nullptr, nullptr, false},
    {"storage_by_site", "storage_by_site_dialog", 0, "site_storage_button", nullptr, nullptr,
     "storage_closebutton", false},
    {"cam_and_mic_by_site", "cam_and_mic_by_site_dialog", 1, "site_privacy_button", nullptr,
     nullptr, "cam_mic_closebutton", false},
    {"p2p_by_site", "p2p_by_site_dialog", 2, "site_p2p_button", nullptr, nullptr,
     "p2p_by_site_closebutton", false},
    // The add-site dialog as each per-site dialog's Add button opens it.
    {"new_site_storage", "new_site_dialog", 0, "add_site_storage_setting_button",
     "storage_by_site_dialog", nullptr, "new_site_cancel_button", false},
    {"new_site_cam_and_mic", "new_site_dialog", 1, "add_site_privacy_setting_button",
     "cam_and_mic_by_site_dialog", nullptr, "new_site_cancel_button", false},
    {"new_site_p2p", "new_site_dialog", 2, "add_site_p2p_setting_button", "p2p_by_site_dialog",
     nullptr, "new_site_cancel_button", false},
    // After Add refused the typed name.
    {"new_site_refused", "new_site_dialog", 0, "add_site_storage_setting_button",
     "storage_by_site_dialog", kTooLongDomain.c_str(), "new_site_cancel_button", false},
    {"deny_all_storage_prompt", "deny_all_storage_prompt_dialog", 0, "storage_block_radiobutton",
     nullptr, nullptr, "deny_all_storage_button1", true},
    {"clear_site_data", "clear_site_data_dialog", 3, "clear_site_data_button", nullptr, nullptr,
     "clear_site_data_button2", true},
    {"compat_settings", "compat_settings_dialog", 3, "compat_settings_button", nullptr, nullptr,
     "compat_closebutton", false},
    // The storage page after Ask reset the sites' own limits, with the bar
    // that offers to undo it. Last: it changes the sample sites.
    {"storage_reset", "velmora_zintar_dialog", 0, "storage_prompt_radiobutton", nullptr, nullptr,
     nullptr, false},
};
const size_t kScreenCount = sizeof(kScreens) / sizeof(kScreens[0]);

_GnomeVZCapplet* StartSamplePanel(const std::string& home, int language) {
  setenv("HOME", home.c_str(), 1);
  setenv("GTK_MODULES", "gail", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  MakeDirs(LocalStorageRoot(home));
  char name[] = "zintar-player-properties";
  char* arguments[] = {name, nullptr};
  int argc = 1;
  char** argv = arguments;
  int status = 0;
  _GnomeVZCapplet* context = start_panel(&argc, &argv, &status);
  if (context == nullptr || context->main_dialog == nullptr) {
    std::printf("problem: the panel did not start\n");
    return nullptr;
  }
  const int shown = context->string_manager->GetCurrentSystemLanguageID();
  if (shown != language) std::printf("problem: language %d shown, not %d\n", shown, language);
  AddSampleSites(context, home);
  return context;
}

std::string LocalStorageRoot(const std::string& home) {
  return StorePaths::OfHome(home).SharedObjects() + "/XY12AB34";
}

void AddSampleSites(_GnomeVZCapplet* context, const std::string& home) {
  for (const SampleSite& site : kSampleSites) {
    context->settings_manager->AddDomainWithDefaultSettings(site.domain);
    if (site.bytes_used > 0) {
      const std::string directory = LocalStorageRoot(home) + "/" + site.domain;
      MakeDirs(directory);
      WriteSizedFile(directory + "/settings.sol", site.bytes_used);
    }
    StorageSetting("klimit", site.domain).setPermissionState(site.storage).commit();
    PermissionSetting("always", "allow", site.domain).setState(site.camera_and_mic);
    PermissionSetting("p2palways", "p2pallow", site.domain).setState(site.peer_assisted);
  }
  SASM::SDIVector paths;
  const bool yes = true;
  for (const char* path : {"/home/user/Projects/player-demo", "/home/user/Videos/intro.mp4"}) {
    const SASM::SettingDataItem item(path, SASM::kSettingsDataTypeBoolean, &yes);
    paths.addElement(&item);
  }
  context->trusted_paths->setVectorValue(&paths);
  // As the program shows a change of the store: the page in view and any
  // open per-site list refreshed.
  refresh_page(context, -1);
}

namespace {

void Click(_GnomeVZCapplet* context, const char* button_id) {
  GtkWidget* button = get_widget(context->builder, button_id);
  if (button != nullptr) gtk_button_clicked(GTK_BUTTON(button));
}

// The screen of the per-site dialog `window_id`, which knows its Close
// button.
const Screen* ScreenOfWindow(const char* window_id) {
  for (size_t i = 0; i < kScreenCount; ++i) {
    if (strcmp(kScreens[i].window_id, window_id) == 0) return &kScreens[i];
  }
  return nullptr;
}

// Clicks `screen`'s button, whose handler runs its window modally, and
// answers the window with its leave button once it is up.
void ClickIntoModal(_GnomeVZCapplet* context, const Screen& screen) {
  struct Answer {
    _GnomeVZCapplet* context;
    const Screen* screen;
    int polls;
    bool finished;
  } answer = {context, &screen, 0, false};
  const guint source = g_timeout_add(
      10,
      [](gpointer data) -> gboolean {
        auto* answer = static_cast<Answer*>(data);
        GtkWidget* window = get_widget(answer->context->builder, answer->screen->window_id);
        if (!gtk_widget_get_visible(window) && ++answer->polls < 500) return TRUE;
        Click(answer->context, answer->screen->leave_button_id);
        answer->finished = true;
        return FALSE;
      },
      &answer);
  Click(context, screen.button_id);
  // A handler that did not run the window never let the poll run.
  if (!answer.finished) g_source_remove(source);
}

}  // namespace

GtkWindow* ShowScreen(_GnomeVZCapplet* context, const Screen& screen) {
  GtkWidget* window = get_widget(context->builder, screen.window_id);
  // A click on the tab: the switch handler refreshes the page.
  gtk_notebook_set_current_page(
      GTK_NOTEBOOK(get_widget(context->builder, "velmora_zintar_notebook")), screen.page);
  if (window == context->main_dialog) {
    gtk_widget_show(window);
    if (screen.button_id != nullptr) {
      Click(context, screen.button_id);
      // The window grows for what the click added once the display has
      // answered its new size.
      WaitUntil(
          [window] {
            RunPendingEvents();
            GtkRequisition wanted;
            gtk_widget_size_request(window, &wanted);
            return window->allocation.height >= wanted.height;
          },
          std::chrono::seconds(2));
    }
  } else if (screen.modal) {
    ClickIntoModal(context, screen);
    // The window as its handler prepared it, up again; a question that
    // measures how much data goes grows by that line once it is known.
    gtk_widget_show(window);
    WaitUntil(
        [window] {
          RunPendingEvents();
          if (storage_amount_measuring(window)) return false;
          GtkRequisition wanted;
          gtk_widget_size_request(window, &wanted);
          return window->allocation.height >= wanted.height;
        },
        std::chrono::seconds(10));
  } else {
    if (screen.opened_from != nullptr) {
      Click(context, ScreenOfWindow(screen.opened_from)->button_id);
    }
    Click(context, screen.button_id);
    if (screen.typed != nullptr) {
      // Setting the text emits the entry's "changed", as typing does.
      gtk_entry_set_text(GTK_ENTRY(get_widget(context->builder, "new_site_entry")), screen.typed);
      Click(context, "new_site_add_button");
    }
  }
  RunPendingEvents();
  gdk_window_process_all_updates();
  RunPendingEvents();
  return GTK_WINDOW(window);
}

void HideScreen(_GnomeVZCapplet* context, const Screen& screen) {
  GtkWidget* window = get_widget(context->builder, screen.window_id);
  if (window != context->main_dialog) {
    Click(context, screen.leave_button_id);
    if (screen.opened_from != nullptr) {
      Click(context, ScreenOfWindow(screen.opened_from)->leave_button_id);
    }
  }
  RunPendingEvents();
}

}  // namespace test_support
