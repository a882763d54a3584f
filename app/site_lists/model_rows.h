// The rows the site lists' model holds and the shown rows they make, shared
// by the model's changes (model.cc) and its GtkTreeModel interface
// (model_interface.cc).
#ifndef ZINTAR_APP_SITE_LISTS_MODEL_ROWS_H_
#define ZINTAR_APP_SITE_LISTS_MODEL_ROWS_H_

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/site_lists/filter_model.h"
#include "app/site_lists/model.h"

namespace site_list_model_rows {

// What the model holds, apart from the object itself.
struct Rows {
  SiteRowColumns columns{0, 1, -1};
  int column_count = 2;
  // Each site's name: the store's shared copy where the name has one (never
  // freed, so the model keeps only a pointer), else a copy in `copies`.
  std::vector<const char*> names;
  std::vector<char> copies;  // the names without a shared copy, each with its zero
  std::vector<int> states;
  std::vector<guint64> bytes;  // empty without a bytes column
  std::vector<int> order;      // registry positions, sorted
  std::vector<int> shown;      // the registry positions shown, in order
  std::string folded;          // the search, folded; empty: every row shows
  gint stamp = 1;

  const char* Name(int site) const { return names[static_cast<size_t>(site)]; }
  bool Shows(int site) const {
    return folded.empty() || site_name_matches(Name(site), folded.c_str());
  }
};

// While a change is announced row by row, the model shows the rows it has
// announced so far: the first `prefix` of the new shown rows, then the old
// shown rows from `from` on, with the old rows' values.
struct Transition {
  bool active = false;
  const Rows* before = nullptr;
  std::vector<int> shown;  // the old shown rows
  size_t prefix = 0;
  size_t from = 0;
};

// One shown row: the rows its values are read from, and its site there.
struct Shown {
  const Rows* rows;
  int site;
};

}  // namespace site_list_model_rows

struct SiteListModel {
  GObject parent;
  site_list_model_rows::Rows* rows;
  site_list_model_rows::Transition* transition;
  guint changes;  // of the rows or their order
};

struct SiteListModelClass {
  GObjectClass parent_class;
};

namespace site_list_model_rows {

// The number of rows shown now.
inline int CountOf(const SiteListModel* model) {
  const Transition& moving = *model->transition;
  if (!moving.active) return static_cast<int>(model->rows->shown.size());
  return static_cast<int>(moving.prefix + moving.shown.size() - moving.from);
}

inline Shown ShownAt(const SiteListModel* model, int position) {
  const Transition& moving = *model->transition;
  const auto at = static_cast<size_t>(position);
  if (!moving.active || at < moving.prefix) return {model->rows, model->rows->shown[at]};
  return {moving.before, moving.shown[at - moving.prefix + moving.from]};
}

// The shown position `iter` names; -1 when it is not a valid iterator of
// the model now.
inline int PositionOf(const SiteListModel* model, const GtkTreeIter* iter) {
  if (iter == nullptr || iter->stamp != model->rows->stamp) return -1;
  const int position = GPOINTER_TO_INT(iter->user_data);
  return position >= 0 && position < CountOf(model) ? position : -1;
}

inline bool SetIter(const SiteListModel* model, GtkTreeIter* iter, int position) {
  const Rows& rows = *model->rows;
  if (position < 0 || position >= CountOf(model)) {
    iter->stamp = 0;
    return false;
  }
  iter->stamp = rows.stamp;
  iter->user_data = GINT_TO_POINTER(position);
  iter->user_data2 = nullptr;
  iter->user_data3 = nullptr;
  return true;
}

// Fills in the GtkTreeModel interface of the model.
void ModelInterfaceInit(GtkTreeModelIface* iface);

}  // namespace site_list_model_rows

#endif  // ZINTAR_APP_SITE_LISTS_MODEL_ROWS_H_
