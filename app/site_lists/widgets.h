// The builder ids of each per-site list's widgets: its dialog, store, view,
// search field, count and cells.
#ifndef ZINTAR_APP_SITE_LISTS_WIDGETS_H_
#define ZINTAR_APP_SITE_LISTS_WIDGETS_H_

#include "app/context.h"

struct SiteListWidgets {
  SiteListKind kind;
  const char* dialog;
  const char* store;
  const char* tree_view;
  const char* search_label;
  const char* search_entry;
  const char* count_label;
  const char* total_label;  // null: the list shows no total
  const char* used_column;  // null: the list shows no bars
  // The cell that draws the permission's label from the state.
  const char* permission_column;
  const char* permission_renderer;
  int state_column;
};

const SiteListWidgets& site_list_widgets(SiteListKind kind);

// The list whose view is `tree_view_id`; null for a view that shows no site
// list.
const SiteListWidgets* site_list_widgets_of_view(const char* tree_view_id);

// The text of list `list`'s search field now; empty without one.
const char* site_search_text(_GnomeVZCapplet* context, const SiteListWidgets& list);

// The builder ids of list `kind`'s search field, tree view and dialog.
const char* site_filter_entry_id(SiteListKind kind);
const char* site_filter_tree_view_id(SiteListKind kind);
const char* site_filter_dialog_id(SiteListKind kind);

#endif  // ZINTAR_APP_SITE_LISTS_WIDGETS_H_
