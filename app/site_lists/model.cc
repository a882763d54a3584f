/*
 * Backs a GTK tree view with site rows held in plain vectors, so that sorting and searching move
 * site indices instead of copying rows. A site is an index into names, states and bytes; `order`
 * lists the sites as sorted and `shown` is the part of it that matches the search. Replacing the
 * rows, reordering them or searching rebuilds `shown` and then emits GTK's row signals. While rows
 * come and go one at a time, a Transition describes the half-changed list, so that a listener
 * asking during a signal gets an answer that fits the signals sent so far. Each store keeps one
 * model, made on first request.
 */
#include "app/site_lists/model.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "app/site_lists/filter_model.h"
#include "app/site_lists/model_rows.h"
#include "store/core/interned_names.h"

using site_list_model_rows::ModelInterfaceInit;
using site_list_model_rows::PositionOf;
using site_list_model_rows::Rows;
using site_list_model_rows::SetIter;
using site_list_model_rows::ShownAt;
using site_list_model_rows::Transition;

G_DEFINE_TYPE_WITH_CODE(SiteListModel, site_list_model, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, ModelInterfaceInit))

namespace {

SiteListModel* ModelOf(GtkTreeModel* model) { return ZINTAR_SITE_LIST_MODEL(model); }

void Finalize(GObject* object) {
  delete ZINTAR_SITE_LIST_MODEL(object)->rows;
  delete ZINTAR_SITE_LIST_MODEL(object)->transition;
  G_OBJECT_CLASS(site_list_model_parent_class)->finalize(object);
}

// The announcements, each at shown position `position`.
void Announce(GtkTreeModel* model, int position,
              void (*announce)(GtkTreeModel*, GtkTreePath*, GtkTreeIter*)) {
  GtkTreeIter iter;
  SetIter(ModelOf(model), &iter, position);
  GtkTreePath* path = gtk_tree_path_new_from_indices(position, -1);
  announce(model, path, &iter);
  gtk_tree_path_free(path);
}

void AnnounceDeleted(GtkTreeModel* model, int position) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(position, -1);
  gtk_tree_model_row_deleted(model, path);
  gtk_tree_path_free(path);
}

std::vector<int> ShownOf(const Rows& rows) {
  std::vector<int> shown;
  shown.reserve(rows.order.size());
  for (int site : rows.order) {
    if (rows.Shows(site)) shown.push_back(site);
  }
  return shown;
}

// Compares names by content, since the same name may sit at another address after a refill.
bool SameRow(const Rows& a, int site_a, const Rows& b, int site_b) {
  return a.states[static_cast<size_t>(site_a)] == b.states[static_cast<size_t>(site_b)] &&
         (a.bytes.empty() ||
          a.bytes[static_cast<size_t>(site_a)] == b.bytes[static_cast<size_t>(site_b)]) &&
         strcmp(a.Name(site_a), b.Name(site_b)) == 0;
}

}  // namespace

static void site_list_model_class_init(SiteListModelClass* model_class) {
  G_OBJECT_CLASS(model_class)->finalize = Finalize;
}

// Rows and Transition are C++ objects inside a GObject instance, which runs no constructors for
// them, so they are made here and deleted in Finalize.
static void site_list_model_init(SiteListModel* model) {
  model->rows = new Rows;
  model->transition = new Transition;
}

SiteListModel* site_list_model_new(const SiteRowColumns& columns) {
  auto* model = ZINTAR_SITE_LIST_MODEL(g_object_new(ZINTAR_TYPE_SITE_LIST_MODEL, nullptr));
  model->rows->columns = columns;
  // One past the highest column index: with domain 0, state 1 and bytes -1 (no such column) the
  // count is 2.
  model->rows->column_count = std::max({columns.domain, columns.state, columns.bytes}) + 1;
  return model;
}

void site_list_model_set_rows(SiteListModel* model, const SiteRows& rows,
                              const std::vector<int>& order) {
  ++model->changes;
  Rows& held = *model->rows;
  Rows fresh;
  fresh.columns = held.columns;
  fresh.column_count = held.column_count;
  // The current search carries over, so ShownOf below filters the new rows by it.
  fresh.folded = held.folded;
  // The copies' room first, so that pointers into it stay put.
  size_t copied = 0;
  for (const char* domain : rows.domains) {
    if (domain != nullptr && !SASM::IsInternedName(domain)) copied += strlen(domain) + 1;
  }
  fresh.copies.reserve(copied);
  fresh.names.reserve(rows.domains.size());
  for (const char* domain : rows.domains) {
    if (domain == nullptr) {
      // A null name becomes an empty string, so the later strcmp calls never meet a null.
      fresh.names.push_back("");
    } else if (SASM::IsInternedName(domain)) {
      // Interned names are kept by pointer, not copied, so they must outlive these rows.
      fresh.names.push_back(domain);
    } else {
      fresh.names.push_back(fresh.copies.data() + fresh.copies.size());
      fresh.copies.insert(fresh.copies.end(), domain, domain + strlen(domain) + 1);
    }
  }
  fresh.states = rows.states;
  // Without a bytes column the vector stays empty, which the other functions take as "no sizes".
  if (held.columns.bytes >= 0) fresh.bytes = rows.bytes;
  fresh.order = order;
  fresh.shown = ShownOf(fresh);
  // Announced as a list store written in place announces it: the rows both
  // show changed where they differ, the old rows past the new end deleted,
  // the new rows past the old end appended.
  Rows old = std::move(held);
  held = std::move(fresh);
  held.stamp = old.stamp + 1;
  // `prefix` counts the new rows already in place and `from` the old rows already dealt with; the
  // list in between is the first `prefix` new rows followed by the old ones from `from` on.
  Transition& moving = *model->transition;
  moving.active = true;
  moving.before = &old;
  moving.shown = old.shown;
  moving.prefix = 0;
  moving.from = 0;
  GtkTreeModel* tree = GTK_TREE_MODEL(model);
  const size_t common = std::min(old.shown.size(), held.shown.size());
  for (size_t i = 0; i < common; ++i) {
    ++moving.prefix;
    ++moving.from;
    if (!SameRow(old, old.shown[i], held, held.shown[i])) {
      Announce(tree, static_cast<int>(i), gtk_tree_model_row_changed);
    }
  }
  while (moving.from < moving.shown.size()) {
    // The counters step before the signal, because GTK expects the row to be gone when row-deleted
    // arrives. With 5 old and 3 new rows, both deletions are announced at position 3.
    ++moving.from;
    AnnounceDeleted(tree, static_cast<int>(moving.prefix));
  }
  while (moving.prefix < held.shown.size()) {
    ++moving.prefix;
    Announce(tree, static_cast<int>(moving.prefix) - 1, gtk_tree_model_row_inserted);
  }
  // Must come before the return: `before` points at the local `old`.
  moving = Transition();
}

void site_list_model_set_order(SiteListModel* model, const std::vector<int>& order) {
  Rows& rows = *model->rows;
  // An order of another length is ignored. Otherwise it must hold the same sites, each once, as it
  // indexes the vectors below.
  if (order.size() != rows.order.size()) return;
  ++model->changes;
  std::vector<int> old_position(rows.order.size(), -1);
  for (size_t i = 0; i < rows.shown.size(); ++i) {
    old_position[static_cast<size_t>(rows.shown[i])] = static_cast<int>(i);
  }
  rows.order = order;
  rows.shown = ShownOf(rows);
  ++rows.stamp;
  if (rows.shown.empty()) return;
  // GTK wants the old position for each new one: shown sites 2, 0, 1 becoming 0, 1, 2 give 1, 2,
  // 0.
  std::vector<gint> new_order(rows.shown.size());
  for (size_t i = 0; i < rows.shown.size(); ++i) {
    new_order[i] = old_position[static_cast<size_t>(rows.shown[i])];
  }
  GtkTreePath* path = gtk_tree_path_new();
  gtk_tree_model_rows_reordered(GTK_TREE_MODEL(model), path, nullptr, new_order.data());
  gtk_tree_path_free(path);
}

void site_list_model_set_search(SiteListModel* model, const char* search) {
  Rows& rows = *model->rows;
  gchar* folded = fold_search_text(search);
  const std::string next = folded;
  g_free(folded);
  // The same folded text leaves the rows alone and sends no signals.
  if (next == rows.folded) return;
  Transition& moving = *model->transition;
  moving.active = true;
  // Only `shown` changes in a search, so the old rows are read from the same Rows.
  moving.before = &rows;
  moving.shown = std::move(rows.shown);
  moving.prefix = 0;
  moving.from = 0;
  std::vector<bool> was(rows.order.size(), false);
  for (int site : moving.shown) was[static_cast<size_t>(site)] = true;
  rows.folded = next;
  rows.shown = ShownOf(rows);
  ++rows.stamp;
  // Walked in sorted order, the model changing row by row as announced.
  GtkTreeModel* tree = GTK_TREE_MODEL(model);
  // If sites 2, 0, 1 all show and only 0 matches the new text, site 2 is deleted at position 0,
  // site 0 stays, and site 1 is deleted at position 1.
  for (int site : rows.order) {
    const bool before = was[static_cast<size_t>(site)];
    const bool now = rows.Shows(site);
    if (before && !now) {
      ++moving.from;
      AnnounceDeleted(tree, static_cast<int>(moving.prefix));
    } else if (!before && now) {
      ++moving.prefix;
      Announce(tree, static_cast<int>(moving.prefix) - 1, gtk_tree_model_row_inserted);
    } else if (now) {
      ++moving.prefix;
      ++moving.from;
    }
  }
  moving = Transition();
}

int site_list_model_site_of(SiteListModel* model, GtkTreeIter* iter) {
  const int position = PositionOf(model, iter);
  return position >= 0 ? ShownAt(model, position).site : -1;
}

// Counts calls that set rows or apply an order; a search does not raise it.
guint site_list_model_changes(SiteListModel* model) { return model->changes; }

// Counts the sites the search hides too.
int site_list_model_size(SiteListModel* model) {
  return static_cast<int>(model->rows->order.size());
}

const std::vector<int>& site_list_model_order(SiteListModel* model) { return model->rows->order; }

const char* site_list_model_name(SiteListModel* model, int site) { return model->rows->Name(site); }

int site_list_model_state(SiteListModel* model, int site) {
  return model->rows->states[static_cast<size_t>(site)];
}

guint64 site_list_model_bytes(SiteListModel* model, int site) {
  const Rows& rows = *model->rows;
  return rows.bytes.empty() ? 0 : rows.bytes[static_cast<size_t>(site)];
}

// Compares content in site order, ignoring sort and search; a null name equals an empty one, as
// stored by site_list_model_set_rows.
bool site_list_model_holds(SiteListModel* model, const SiteRows& rows) {
  const Rows& held = *model->rows;
  if (rows.domains.size() != held.names.size() || rows.states != held.states) return false;
  if (!held.bytes.empty() && rows.bytes != held.bytes) return false;
  for (size_t i = 0; i < rows.domains.size(); ++i) {
    const char* name = rows.domains[i] != nullptr ? rows.domains[i] : "";
    if (strcmp(name, held.Name(static_cast<int>(i))) != 0) return false;
  }
  return true;
}

// Indexed by site, with -1 for a hidden one: shown sites 2, 1 out of three give -1, 1, 0.
std::vector<int> site_list_model_positions(SiteListModel* model) {
  const Rows& rows = *model->rows;
  std::vector<int> positions(rows.names.size(), -1);
  for (size_t i = 0; i < rows.shown.size(); ++i) {
    positions[static_cast<size_t>(rows.shown[i])] = static_cast<int>(i);
  }
  return positions;
}

namespace {

constexpr char kKeptKey[] = "zintar-site-list-model";

}  // namespace

// The store owns the only reference taken here, so callers must not unref the result. `columns`
// counts only on the call that creates the model.
SiteListModel* site_list_model_on(GtkListStore* store, const SiteRowColumns& columns) {
  SiteListModel* model = site_list_model_kept_on(G_OBJECT(store));
  if (model != nullptr) return model;
  model = site_list_model_new(columns);
  g_object_set_data_full(G_OBJECT(store), kKeptKey, model, g_object_unref);
  return model;
}

// Null until site_list_model_on has been called for this store.
SiteListModel* site_list_model_kept_on(GObject* store) {
  return static_cast<SiteListModel*>(g_object_get_data(store, kKeptKey));
}
