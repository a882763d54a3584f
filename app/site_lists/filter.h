// The search field, the count and the storage bars of the per-site lists.
//
// Each list's view shows the list's model (app/site_lists/model.h, kept on
// the list's store, which holds no rows) while the list's dialog shows, and
// no model while it is hidden; the model keeps every row the last refresh
// read, and the search works on those alone, never on the settings store.
// The count under the list says how many sites are listed and, while the
// search field holds text, how many of them show. The storage list also
// shows the space the shown sites use, and a bar beside each site's space
// in proportion to the largest site of the list.
#ifndef ZINTAR_APP_SITE_LISTS_FILTER_H_
#define ZINTAR_APP_SITE_LISTS_FILTER_H_

#include <cstdint>
#include <string>

#include "app/context.h"
#include "app/site_lists/widgets.h"

// The refresh of list `kind`'s rows. Once RowsChange is called, until the
// end of this object, the view shows no model, so that the model's rows can
// change without the view following each one; at the end the view shows
// the model again, searched for the search field's text, and the count and
// the bars follow the new rows. Without RowsChange the view keeps the rows
// it shows, its selection cleared. While the dialog is
// hidden the view is left without a model; it is given one, with the count
// and the bars, when the dialog shows.
class SiteListRefill {
 public:
  SiteListRefill(_GnomeVZCapplet* context, SiteListKind kind);
  ~SiteListRefill();
  SiteListRefill(const SiteListRefill&) = delete;
  SiteListRefill& operator=(const SiteListRefill&) = delete;

  void RowsChange();

 private:
  _GnomeVZCapplet* mContext;
  SiteListKind mKind;
  bool mRowsChange = false;
};

// Gives list `kind`'s hidden view its rows, the count and the bars just
// before its dialog is shown: the dialog's size is worked out as it shows,
// and a list given rows after that asks for its scroll bar's room too late
// (the dialog opens too narrow). A dialog shown without this gets its rows
// as it shows.
void give_site_list_rows(_GnomeVZCapplet* context, SiteListKind kind);

// Shows the rows of list `kind` that match its search field's text now; the
// selected rows that still show stay selected, the cursor on the first of
// them, scrolled into view (a search cleared puts the user back where the
// selection is, not at the top of the whole list).
void apply_site_filter(_GnomeVZCapplet* context, SiteListKind kind);

// Shows the rows of list `kind` in the sort last asked of its store (see
// app/site_lists/sort_state.h); the selected rows stay selected, the first of
// them in view.
void show_site_list_sorted(_GnomeVZCapplet* context, SiteListKind kind);

// Calls `callback` for every selected row of tree view `tree_view_id`, in
// list order, that the user can see: a row of the view's model that, in a
// site list, the search field's text now shows. A row the search hides is
// left out even while the view still shows the rows of another text.
// The callback must not change the list.
void for_each_shown_selected(_GnomeVZCapplet* context, const char* tree_view_id,
                             GtkTreeSelectionForeachFunc callback, gpointer data);

// The count under a list of `listed` sites of which `shown` show, in the
// language of `strings`: "5,000 sites" while the search field is empty
// (`searching` false), else "12 of 5,000 sites", or that none match.
std::string site_count_text(LocalizedStringManager* strings, uint64_t shown, uint64_t listed,
                            bool searching);

#endif  // ZINTAR_APP_SITE_LISTS_FILTER_H_
