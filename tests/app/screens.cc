#include "tests/app/screens.h"

#include <fcntl.h>
#include <unistd.h>

#include "app/localize.h"
#include "app/refresh.h"
#include "settings/permission_setting.h"
#include "settings/setting_base.h"
#include "settings/storage_setting.h"
#include "store/manager/settings_manager.h"
#include "tests/support/store_paths.h"
#include "tests/support/temp_dir.h"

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
    {"news.example.co.uk", kAllow, 734, kAsk, kAsk},
};

// A file of `size` bytes (sparse: only its length is read).
void WriteSizedFile(const std::string& path, off_t size) {
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  if (fd < 0) return;
  if (ftruncate(fd, size) != 0) perror(path.c_str());
  close(fd);
}

}  // namespace

const Screen kScreens[] = {
    {"storage", "velmora_zintar_dialog", 0, nullptr, 0, 0, 0},
    {"privacy", "velmora_zintar_dialog", 1, nullptr, 0, 0, 0},
    {"playback", "velmora_zintar_dialog", 2, nullptr, 0, 0, 0},
    {"advanced", "velmora_zintar_dialog", 3, nullptr, 0, 0, 0},
    {"storage_by_site", "storage_by_site_dialog", 0, nullptr, 0, 0, 0},
    {"cam_and_mic_by_site", "cam_and_mic_by_site_dialog", 1, nullptr, 0, 0, 0},
    {"p2p_by_site", "p2p_by_site_dialog", 2, nullptr, 0, 0, 0},
    // The add-site dialog as each per-site dialog opens it.
    {"new_site_storage", "new_site_dialog", 0, "storage_by_site_dialog", 21107, 21108, 0},
    {"new_site_cam_and_mic", "new_site_dialog", 1, "cam_and_mic_by_site_dialog", 31006, 31007, 0},
    {"new_site_p2p", "new_site_dialog", 2, "p2p_by_site_dialog", 41200, 41201, 0},
    // After a refused text, with the longest reason.
    {"new_site_refused", "new_site_dialog", 0, "storage_by_site_dialog", 21107, 21108, 95004},
    {"deny_all_storage_prompt", "deny_all_storage_prompt_dialog", 0, nullptr, 0, 0, 0},
    {"clear_site_data", "clear_site_data_dialog", 3, nullptr, 0, 0, 0},
    {"compat_settings", "compat_settings_dialog", 3, nullptr, 0, 0, 0},
};
const size_t kScreenCount = sizeof(kScreens) / sizeof(kScreens[0]);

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
}

GtkWindow* ShowScreen(_GnomeVZCapplet* context, const Screen& screen) {
  GtkWidget* window = get_widget(context->builder, screen.window_id);
  if (window == context->main_dialog) {
    // Switching pages refreshes the new page through the switch handler.
    gtk_notebook_set_current_page(
        GTK_NOTEBOOK(get_widget(context->builder, "velmora_zintar_notebook")), screen.page);
    refresh_page(context, screen.page);
    gtk_widget_show(window);
  } else if (screen.opened_from != nullptr) {
    // As the per-site dialog's Add button prepares it.
    refresh_page(context, screen.page);
    gtk_combo_box_set_active(GTK_COMBO_BOX(get_widget(context->builder, "new_site_permission")), 1);
    set_label_text(context, "new_site_permission_label", screen.label_string_id, nullptr, nullptr);
    GtkWidget* reason = get_widget(context->builder, "new_site_reason_label");
    if (screen.reason_string_id != 0) {
      set_label_text(context, "new_site_reason_label", screen.reason_string_id, nullptr, nullptr);
      gtk_widget_show(reason);
    } else {
      gtk_widget_hide(reason);
    }
    show_transient_dialog(context, screen.window_id, screen.opened_from, screen.title_string_id);
  } else {
    refresh_page(context, screen.page);
    show_transient_dialog(context, screen.window_id, "velmora_zintar_dialog", 0);
  }
  RunPendingEvents();
  gdk_window_process_all_updates();
  RunPendingEvents();
  return GTK_WINDOW(window);
}

void HideScreen(_GnomeVZCapplet* context, const Screen& screen) {
  GtkWidget* window = get_widget(context->builder, screen.window_id);
  if (window != context->main_dialog) gtk_widget_hide(window);
  RunPendingEvents();
}

}  // namespace test_support
