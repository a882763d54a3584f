#include "startup/startup.h"

#include <libintl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/batch_run.h"
#include "app/images.h"
#include "app/live_view.h"
#include "app/localize.h"
#include "app/refresh.h"
#include "app/site_lists/columns.h"
#include "app/site_lists/domain_cells.h"
#include "app/site_loading.h"
#include "app/ui_definition.h"
#include "app/web_page.h"
#include "editors/interrupted_change.h"
#include "editors/list_context_menu.h"
#include "editors/removal_undo.h"
#include "editors/site_search_focus.h"
#include "editors/site_sorting.h"
#include "platform/home_directory.h"
#include "platform/startup_error.h"
#include "settings/setting_base.h"
#include "startup/single_instance.h"
#include "store/manager/setting_keys.h"
#include "store/manager/settings_manager.h"
#include "strings/string_manager.h"

namespace {

constexpr const char* kTextDomain = "zintar-player-properties";

// Parses the one option, "show-page", into `*page_name`. The help texts are
// in the user's language. False when the command line is bad; the parser's
// message is then on standard error.
bool ParseCommandLine(_GnomeVZCapplet* context, int* argc, char*** argv, gchar** page_name) {
  LocalizedStringManager* strings = context->string_manager;
  const char* help_format = strings->GetString(11401);
  gchar* help = g_strdup_printf(
      help_format != nullptr ? help_format : "Specify the name of the page to show %s",
      "(privacy|storage|playback|advanced)");
  const char* page_word = strings->GetString(11402);
  const GOptionEntry entries[] = {
      {"show-page", 'p', 0, G_OPTION_ARG_STRING, page_name, help,
       page_word != nullptr ? page_word : "page"},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  const char* title = strings->GetString(11400);
  const std::string parameter =
      std::string("- ") + (title != nullptr ? title : "Velmora Zintar Player settings");

  GOptionContext* options = g_option_context_new(parameter.c_str());
  g_option_context_add_main_entries(options, entries, kTextDomain);
  g_option_context_set_translation_domain(options, kTextDomain);
  // The toolkit's options without opening the display: --help and a bad
  // command line need none.
  g_option_context_add_group(options, gtk_get_option_group(FALSE));
  GError* error = nullptr;
  const bool parsed = g_option_context_parse(options, argc, argv, &error);
  if (!parsed) {
    fprintf(stderr, "%s\n", error->message);
    g_error_free(error);
  }
  g_option_context_free(options);
  g_free(help);
  return parsed;
}

// Opens the display for the window (the toolkit's options are parsed by
// now). Without one the program cannot go on: one line on standard error.
bool OpenDisplay(int* argc, char*** argv) {
  if (gtk_init_check(argc, argv)) {
    // NOTE: only after the toolkit's start: GLib decides at its first
    // translation whether libraries translate at all, and says no when
    // the process's text domain is one without a catalog, as ours is. The
    // toolkit's own texts (its stock buttons) must be in the user's
    // language.
    bind_textdomain_codeset(kTextDomain, "UTF-8");
    textdomain(kTextDomain);
    return true;
  }
  const char* name = gdk_get_display_arg_name();
  if (name == nullptr) name = getenv("DISPLAY");
  const bool unset = name == nullptr || name[0] == '\0';
  const std::string message =
      std::string("cannot open display: ") + (unset ? "DISPLAY is not set" : name);
  SASM::ReportStartupError(message.c_str());
  return false;
}

// The three permission icons, as stock icons for the lists and the choice
// model.
void RegisterStockIcons() {
  const struct {
    const char* stock_id;
    BuiltinImage image;
  } icons[] = {
      {"icon_zintar_always_allow", kImageAlwaysAllow},
      {"icon_zintar_always_ask", kImageAlwaysAsk},
      {"icon_zintar_always_deny", kImageAlwaysDeny},
  };
  GtkIconFactory* factory = gtk_icon_factory_new();
  for (const auto& icon : icons) {
    GdkPixbuf* pixbuf = load_builtin_image(icon.image);
    GtkIconSet* set = gtk_icon_set_new_from_pixbuf(pixbuf);
    gtk_icon_factory_add(factory, icon.stock_id, set);
    gtk_icon_set_unref(set);
    g_object_unref(pixbuf);
  }
  gtk_icon_factory_add_default(factory);
  g_object_unref(factory);
}

void SetDefaultWindowIcons() {
  GList* icons = nullptr;
  for (BuiltinImage image : {kImageAppIcon16, kImageAppIcon24, kImageAppIcon48}) {
    icons = g_list_append(icons, load_builtin_image(image));
  }
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

// Opens the page named `page_name` ("storage", "privacy", "playback",
// "advanced"), refreshing it once. An unknown name opens the first page.
void SelectStartPage(_GnomeVZCapplet* context, const gchar* page_name) {
  GtkNotebook* notebook = GTK_NOTEBOOK(get_widget(context->builder, "velmora_zintar_notebook"));
  if (page_name == nullptr) {
    refresh_page(context, 0);
    return;
  }
  const std::string page_id = std::string(page_name) + "_vbox";
  GtkWidget* page_widget = get_widget(context->builder, page_id.c_str());
  const gint number = page_widget != nullptr ? gtk_notebook_page_num(notebook, page_widget) : 0;
  // A change of page refreshes the new page through the switch handler.
  gtk_notebook_set_current_page(notebook, number);
  if (number == 0) refresh_page(context, 0);
}

// A later start's page, in the running panel: not in the middle of a
// batch, whose lists the refresh of a page would read.
bool ShowRequestedPage(const char* page_name, void* data) {
  auto* context = static_cast<_GnomeVZCapplet*>(data);
  if (store_batch_running(context)) return false;
  if (context->main_dialog != nullptr) SelectStartPage(context, page_name);
  return true;
}

// The site lists sort by their headers through the lists' own sort (see
// editors/site_sorting.h); the trusted locations by the toolkit's.
void InstallSorting(_GnomeVZCapplet* context) {
  install_site_sorting(context);
  GObject* trusted = gtk_builder_get_object(context->builder, "trusted_location_column");
  if (trusted != nullptr) {
    gtk_tree_view_column_set_sort_column_id(GTK_TREE_VIEW_COLUMN(trusted), kTrustedPath);
  }
}

// Each remove button acts on the selected rows of its list, and so is
// sensitive exactly while the list has some.
void FollowSelections(_GnomeVZCapplet* context) {
  const struct {
    const char* tree_view_id;
    const char* remove_button_id;
  } lists[] = {
      {"site_storage_treeview", "remove_site_storage_setting_button"},
      {"site_privacy_treeview", "remove_site_privacy_setting_button"},
      {"site_p2p_treeview", "remove_site_p2p_setting_button"},
      {"trusted_locations_treeview", "remove_trusted_location_button"},
  };
  for (const auto& list : lists) {
    keep_sensitive_while_selected(context, list.tree_view_id, list.remove_button_id);
  }
}

void SetSelectionModes(_GnomeVZCapplet* context) {
  GSList* objects = gtk_builder_get_objects(context->builder);
  for (GSList* it = objects; it != nullptr; it = it->next) {
    if (G_OBJECT_TYPE(it->data) == GTK_TYPE_TREE_VIEW) {
      gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(it->data)),
                                  GTK_SELECTION_MULTIPLE);
    }
  }
  g_slist_free(objects);
}

}  // namespace

_GnomeVZCapplet* start_panel(int* argc, char*** argv, int* exit_status, PanelInstances instances) {
  // Under a file size limit a write beyond it must fail (with EFBIG, which
  // the store's writes handle, keeping the old file), not end the panel.
  signal(SIGXFSZ, SIG_IGN);
  auto* context = static_cast<_GnomeVZCapplet*>(g_malloc0(sizeof(_GnomeVZCapplet)));
  context->string_manager = new StringManager;

  gchar* page_name = nullptr;
  // NOTE: the command line is parsed before the display is opened, and
  // the home directory is checked before any setting object exists, since
  // the first one opens the store below it.
  const bool usable = ParseCommandLine(context, argc, argv, &page_name) &&
                      OpenDisplay(argc, argv) && SASM::CheckUserHomeDirectory();
  // The open panel is asked before this one opens the store, whose
  // loading writes the master file; from here on, a later start waits for
  // this panel's window, however long the loading takes.
  const bool handed_over =
      usable && instances == PanelInstances::kOnePerStore && hand_over_to_running_panel(page_name);
  if (!usable || handed_over) {
    g_free(page_name);
    delete context->string_manager;
    g_free(context);
    *exit_status = usable ? 0 : 1;
    return nullptr;
  }
  RegisterStockIcons();
  context->builder = gtk_builder_new();
  context->refreshing = false;
  // The store opens with its master alone: the sites are read once the
  // window is shown (app/site_loading.h), however many there are.
  SASM::SettingsManager::CheckSitesLater(true);
  context->disallow_p2p_uplink =
      new SettingBase(SASM::keys::kDisallowPeerUplink, SASM::SettingsManager::MasterDomain());
  SASM::SettingsManager::CheckSitesLater(false);
  context->trusted_paths =
      new SettingBase(SASM::keys::kTrustedPaths, SASM::SettingsManager::MasterDomain());
  context->selected_rows = nullptr;
  context->settings_manager = SettingBase::mSettingsManager;
  wait_for_store_with_window_alive(context);
  // What a killed run left in the holding folders goes in the background.
  context->settings_manager->FinishKilledRemovals();

  if (gtk_builder_add_from_string(context->builder, gnome_velmora_zintar_properties_ui,
                                  gnome_velmora_zintar_properties_ui_len, nullptr) == 0) {
    show_error_dialog(nullptr, nullptr, "There was an error loading the UI: %s", nullptr);
  }
  context->main_dialog = get_widget(context->builder, "velmora_zintar_dialog");
  SetDefaultWindowIcons();
  // Before the interface's handlers: a page switched to is caught up with
  // the disk before its refresh.
  start_live_view(context);
  gtk_builder_connect_signals(context->builder, context);
  if (context->main_dialog != nullptr) {
    // A global change a killed run left half made is finished before the
    // lists are filled, in the window set up with its texts.
    const bool interrupted = context->settings_manager->InterruptedGlobalChange(nullptr);
    // Its batch needs every site: the registry is checked whole now, and
    // the batch reads the sites with its progress in the window.
    if (interrupted) context->settings_manager->VerifyDomainsList();
    InstallSorting(context);
    install_list_context_menus(context);
    install_site_search_focus(context);
    install_domain_cell_display(context);
    SetSelectionModes(context);
    FollowSelections(context);
    // Every link button opens its page as Check Now does, with the same
    // fallbacks where the toolkit has no handler for web addresses.
    gtk_link_button_set_uri_hook(open_link_button_address, context, nullptr);
    set_link_URL(context, "privacy_linkbutton", 13000);
    set_link_URL(context, "private_browsing_linkbutton", 13004);
    set_link_URL(context, "p2p_linkbutton", 13002);
    set_link_URL(context, "compat_linkbutton", 13001);
    localize_ui(context);
    size_site_list_columns(context);
    if (interrupted) {
      finish_interrupted_change(context);
    } else {
      // The lists start empty and fill as the sites are read, after the
      // window's first drawing.
      start_loading_sites(context);
    }
    SelectStartPage(context, page_name);
    gtk_widget_show(context->main_dialog);
    present_on_later_starts(context->main_dialog, ShowRequestedPage, context);
  }
  g_free(page_name);
  *exit_status = 0;
  return context;
}

void end_panel(_GnomeVZCapplet* context) {
  // The windows go at once; the data of the removals still offered for
  // undo is deleted for good meanwhile. The panels' lock is taken only for
  // the length of a write, so none is held from here on.
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* node = toplevels; node != nullptr; node = node->next) {
    gtk_widget_hide(GTK_WIDGET(node->data));
  }
  g_list_free(toplevels);
  drop_removal_undos(context);
  gdk_flush();
  context->settings_manager->CloseHolding();
}

int run_panel(int argc, char** argv) {
  int exit_status = 0;
  _GnomeVZCapplet* context = start_panel(&argc, &argv, &exit_status, PanelInstances::kOnePerStore);
  if (context == nullptr) return exit_status;
  if (context->main_dialog == nullptr) {
    // The definition failed to load: the error message is the one window,
    // and the program ends when it is closed.
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
      if (GTK_IS_MESSAGE_DIALOG(it->data)) {
        g_signal_connect(it->data, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
      }
    }
    g_list_free(windows);
    gtk_main();
    return 1;
  }
  gtk_main();
  end_panel(context);
  return 0;
}
