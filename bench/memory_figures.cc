// The panel's peak memory, each measured in a fresh process running this
// program: up to the first idle, and over a session of the panel's usual
// work.
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/context.h"
#include "app/refresh.h"
#include "bench/figures.h"
#include "bench/panel_driver.h"

namespace bench {

namespace {

const char* ChildOption(MemorySpan span) {
  switch (span) {
    case MemorySpan::kFirstIdle:
      return "--memory-child=";
    case MemorySpan::kSession:
      return "--memory-session=";
    case MemorySpan::kStoreSession:
      break;
  }
  return "--memory-store-session=";
}

// Every notebook page shown, the storage list sorted by site and the page
// refreshed, then two global storage changes (between Allow and Ask, the
// one not chosen first, so that both rewrite every site), each to its end.
void RunSession(_GnomeVZCapplet* context) {
  GtkNotebook* notebook = GTK_NOTEBOOK(get_widget(context->builder, "velmora_zintar_notebook"));
  for (int page = 0; page < gtk_notebook_get_n_pages(notebook); ++page) {
    gtk_notebook_set_current_page(notebook, page);
    RunUntilIdle();
  }
  gtk_notebook_set_current_page(notebook, 0);
  RunUntilIdle();
  gtk_tree_sortable_set_sort_column_id(
      GTK_TREE_SORTABLE(gtk_builder_get_object(context->builder, "site_storage_list")),
      kStorageDomain, GTK_SORT_ASCENDING);
  refresh_page(context, 0);
  RunUntilIdle();
  GtkWidget* allow = get_widget(context->builder, "storage_allow_radiobutton");
  GtkWidget* ask = get_widget(context->builder, "storage_prompt_radiobutton");
  const bool allowed = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(allow));
  for (GtkWidget* button : {allowed ? ask : allow, allowed ? allow : ask}) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), TRUE);
    RunUntilSettled(context);
    RunUntilIdle();
  }
}

}  // namespace

long PeakMemoryKiB(const std::string& home, MemorySpan span) {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return -1;
  self[length] = '\0';
  const std::string command = std::string("'") + self + "' '" + ChildOption(span) + home + "'";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  long kib = -1;
  if (fscanf(child, "%ld", &kib) != 1) kib = -1;
  return pclose(child) == 0 ? kib : -1;
}

bool IsMemoryChildOption(const char* argument) {
  for (MemorySpan span :
       {MemorySpan::kFirstIdle, MemorySpan::kSession, MemorySpan::kStoreSession}) {
    if (strncmp(argument, ChildOption(span), strlen(ChildOption(span))) == 0) return true;
  }
  return false;
}

int RunMemoryChild(const char* argument) {
  MemorySpan span = MemorySpan::kFirstIdle;
  for (MemorySpan option : {MemorySpan::kSession, MemorySpan::kStoreSession}) {
    if (strncmp(argument, ChildOption(option), strlen(ChildOption(option))) == 0) span = option;
  }
  const std::string home = strchr(argument, '=') + 1;
  if (span == MemorySpan::kStoreSession) {
    RunStoreSession(Store{home, 0, {}, {}});
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("%ld\n", usage.ru_maxrss);
    return 0;
  }
  int argc = 1;
  static char program[] = "zintar_bench";
  char* arguments[] = {program, nullptr};
  char** argv = arguments;
  if (!gtk_init_check(&argc, &argv)) return 1;
  Store store{home, 0, {}, {}};
  _GnomeVZCapplet* context = StartPanel(store);
  if (context == nullptr || context->main_dialog == nullptr) return 1;
  if (span == MemorySpan::kSession) RunSession(context);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  printf("%ld\n", usage.ru_maxrss);
  return 0;
}

}  // namespace bench
