#include "tests/app/layout_checks.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace test_support {

namespace {

std::string Describe(GtkWidget* widget) {
  const char* id = gtk_buildable_get_name(GTK_BUILDABLE(widget));
  std::string name = id != nullptr ? id : G_OBJECT_TYPE_NAME(widget);
  if (GTK_IS_LABEL(widget)) {
    name += std::string(" \"") + gtk_label_get_text(GTK_LABEL(widget)) + "\"";
  } else if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) != nullptr) {
    name += std::string(" \"") + gtk_button_get_label(GTK_BUTTON(widget)) + "\"";
  }
  return name;
}

// Visits `widget` and everything below it that is on screen; with
// `internals`, also the parts a widget builds for itself (column headers,
// a combo box's button).
void Walk(GtkWidget* widget, bool internals, const std::function<void(GtkWidget*)>& visit) {
  if (!gtk_widget_is_drawable(widget)) return;
  visit(widget);
  if (!GTK_IS_CONTAINER(widget)) return;
  std::vector<GtkWidget*> children;
  GtkCallback collect = [](GtkWidget* child, gpointer list) {
    static_cast<std::vector<GtkWidget*>*>(list)->push_back(child);
  };
  if (internals) {
    gtk_container_forall(GTK_CONTAINER(widget), collect, &children);
  } else {
    gtk_container_foreach(GTK_CONTAINER(widget), collect, &children);
  }
  for (GtkWidget* child : children) Walk(child, internals, visit);
}

bool IsControl(GtkWidget* widget) {
  return GTK_IS_BUTTON(widget) || GTK_IS_ENTRY(widget) || GTK_IS_TREE_VIEW(widget) ||
         GTK_IS_COMBO_BOX(widget) || GTK_IS_NOTEBOOK(widget);
}

// A size request on a list overrides the width its columns need, and the
// columns past its edge are hidden.
void CheckColumns(GtkTreeView* view, int width, std::vector<std::string>* problems) {
  int columns_width = 0;
  GList* columns = gtk_tree_view_get_columns(view);
  for (GList* it = columns; it != nullptr; it = it->next) {
    GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(it->data);
    if (gtk_tree_view_column_get_visible(column)) {
      columns_width += gtk_tree_view_column_get_width(column);
    }
  }
  g_list_free(columns);
  if (columns_width > width) {
    problems->push_back(Describe(GTK_WIDGET(view)) + " columns need " +
                        std::to_string(columns_width) + " of " + std::to_string(width));
  }
}

// The texts of a list's first column fit it: in a site list they are the
// names that tell the rows apart. Measured as text, since a cell that
// shortens its text with an ellipsis asks for no more than the ellipsis.
void CheckFirstColumn(GtkTreeView* view, std::vector<std::string>* problems) {
  GtkTreeViewColumn* column = gtk_tree_view_get_column(view, 0);
  GtkTreeModel* model = gtk_tree_view_get_model(view);
  if (column == nullptr || model == nullptr || !gtk_tree_view_column_get_visible(column)) return;
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
  GtkCellRenderer* cell = cells != nullptr && GTK_IS_CELL_RENDERER_TEXT(cells->data)
                              ? GTK_CELL_RENDERER(cells->data)
                              : nullptr;
  g_list_free(cells);
  if (cell == nullptr) return;
  const int width = gtk_tree_view_column_get_width(column);
  GtkTreeIter row;
  for (gboolean valid = gtk_tree_model_get_iter_first(model, &row); valid;
       valid = gtk_tree_model_iter_next(model, &row)) {
    gtk_tree_view_column_cell_set_cell_data(column, model, &row, FALSE, FALSE);
    gchar* text = nullptr;
    guint xpad = 0;
    g_object_get(cell, "text", &text, "xpad", &xpad, nullptr);
    PangoLayout* layout = gtk_widget_create_pango_layout(GTK_WIDGET(view), text);
    int text_width = 0;
    pango_layout_get_pixel_size(layout, &text_width, nullptr);
    g_object_unref(layout);
    const int needed = text_width + 2 * static_cast<int>(xpad);
    if (needed > width) {
      problems->push_back(Describe(GTK_WIDGET(view)) + " first column is " + std::to_string(width) +
                          " wide, \"" + (text != nullptr ? text : "") + "\" needs " +
                          std::to_string(needed));
      g_free(text);
      return;
    }
    g_free(text);
  }
}

void CheckSpace(GtkWindow* window, std::vector<std::string>* problems) {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  if (width > kScreenWidth || height > kScreenHeight) {
    problems->push_back("window is " + std::to_string(width) + "x" + std::to_string(height));
  }
  Walk(GTK_WIDGET(window), true, [problems](GtkWidget* widget) {
    GtkRequisition wanted;
    gtk_widget_get_child_requisition(widget, &wanted);
    GtkAllocation given;
    gtk_widget_get_allocation(widget, &given);
    if (given.width < wanted.width || given.height < wanted.height) {
      problems->push_back(Describe(widget) + " got " + std::to_string(given.width) + "x" +
                          std::to_string(given.height) + " of " + std::to_string(wanted.width) +
                          "x" + std::to_string(wanted.height));
    }
    if (GTK_IS_TREE_VIEW(widget)) {
      CheckColumns(GTK_TREE_VIEW(widget), given.width, problems);
      CheckFirstColumn(GTK_TREE_VIEW(widget), problems);
    }
    if (!GTK_IS_LABEL(widget)) return;
    // The text as laid out, wrapped or not, inside the label's padding.
    int text_width = 0;
    int text_height = 0;
    pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(widget)), &text_width, &text_height);
    int xpad = 0;
    int ypad = 0;
    gtk_misc_get_padding(GTK_MISC(widget), &xpad, &ypad);
    if (text_width > given.width - 2 * xpad || text_height > given.height - 2 * ypad) {
      problems->push_back(Describe(widget) + " is cut off: text " + std::to_string(text_width) +
                          "x" + std::to_string(text_height) + " in " + std::to_string(given.width) +
                          "x" + std::to_string(given.height));
    }
  });
}

// The widgets that Tab visits, in order, once round the window.
std::vector<GtkWidget*> TabStops(GtkWindow* window) {
  std::vector<GtkWidget*> stops;
  gtk_window_set_focus(window, nullptr);
  for (int step = 0; step < 500; ++step) {
    gtk_widget_child_focus(GTK_WIDGET(window), GTK_DIR_TAB_FORWARD);
    GtkWidget* focus = gtk_window_get_focus(window);
    if (focus == nullptr) continue;
    if (std::find(stops.begin(), stops.end(), focus) != stops.end()) break;
    stops.push_back(focus);
  }
  return stops;
}

bool Reached(GtkWidget* control, const std::vector<GtkWidget*>& stops) {
  // Tab enters a radio group at its active button; arrows move within it,
  // to the buttons that take the focus.
  std::vector<GtkWidget*> members = {control};
  if (GTK_IS_RADIO_BUTTON(control)) {
    if (!gtk_widget_get_can_focus(control)) return false;
    members.clear();
    for (GSList* it = gtk_radio_button_get_group(GTK_RADIO_BUTTON(control)); it; it = it->next) {
      members.push_back(GTK_WIDGET(it->data));
    }
  }
  for (GtkWidget* stop : stops) {
    for (GtkWidget* member : members) {
      if (stop == member || gtk_widget_is_ancestor(stop, member)) return true;
    }
  }
  return false;
}

bool HasName(AtkObject* accessible) {
  const char* name = atk_object_get_name(accessible);
  if (name != nullptr && *name != '\0') return true;
  AtkRelationSet* relations = atk_object_ref_relation_set(accessible);
  const bool labelled =
      relations != nullptr && atk_relation_set_contains(relations, ATK_RELATION_LABELLED_BY);
  if (relations != nullptr) g_object_unref(relations);
  return labelled;
}

void CheckName(GtkWindow* window, GtkWidget* control, std::vector<std::string>* problems) {
  AtkObject* accessible = gtk_widget_get_accessible(control);
  if (GTK_IS_NOTEBOOK(control)) {
    // The notebook is named by its tabs.
    for (int tab = 0; tab < atk_object_get_n_accessible_children(accessible); ++tab) {
      AtkObject* child = atk_object_ref_accessible_child(accessible, tab);
      if (!HasName(child)) problems->push_back(Describe(control) + " tab has no name");
      g_object_unref(child);
    }
  } else if (GTK_IS_TREE_VIEW(control)) {
    // Each list is named after its dialog, whose title is localized.
    const char* name = atk_object_get_name(accessible);
    const char* title = gtk_window_get_title(window);
    if (name == nullptr || title == nullptr || std::string(name) != title) {
      problems->push_back(Describe(control) + " is named \"" + (name ? name : "") +
                          "\", not its window's title");
    }
  } else if (!HasName(accessible)) {
    problems->push_back(Describe(control) + " has no accessible name");
  }
}

// Opens the last cell of the first row with the keyboard, as Space does
// on a list that has the focus, and closes it again unchanged.
void CheckCellEditing(GtkTreeView* view, std::vector<std::string>* problems) {
  GtkTreeIter first;
  if (!gtk_tree_model_get_iter_first(gtk_tree_view_get_model(view), &first)) return;
  GList* columns = gtk_tree_view_get_columns(view);
  GtkTreeViewColumn* last = GTK_TREE_VIEW_COLUMN(g_list_last(columns)->data);
  g_list_free(columns);
  GtkTreePath* path = gtk_tree_path_new_first();
  gtk_widget_grab_focus(GTK_WIDGET(view));
  gtk_tree_view_set_cursor(view, path, last, FALSE);
  gtk_tree_path_free(path);
  gtk_bindings_activate(GTK_OBJECT(view), GDK_KEY_space, static_cast<GdkModifierType>(0));
  GList* children = gtk_container_get_children(GTK_CONTAINER(view));
  GtkWidget* editor = nullptr;
  for (GList* it = children; it != nullptr; it = it->next) {
    if (GTK_IS_CELL_EDITABLE(it->data)) editor = GTK_WIDGET(it->data);
  }
  g_list_free(children);
  if (editor == nullptr) {
    problems->push_back(Describe(GTK_WIDGET(view)) + ": Space does not open the cell");
    return;
  }
  g_object_set(editor, "editing-canceled", TRUE, nullptr);
  gtk_cell_editable_editing_done(GTK_CELL_EDITABLE(editor));
  gtk_cell_editable_remove_widget(GTK_CELL_EDITABLE(editor));
}

// What a user presses with Alt, as text.
std::string KeyName(guint keyval) {
  gchar text[8] = {};
  g_unichar_to_utf8(gdk_keyval_to_unicode(keyval), text);
  return text;
}

// The notebook page whose tab `label` is, or null.
GtkWidget* TabPage(GtkLabel* label) {
  GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(label));
  if (parent == nullptr || !GTK_IS_NOTEBOOK(parent)) return nullptr;
  GtkNotebook* notebook = GTK_NOTEBOOK(parent);
  for (int page = 0; page < gtk_notebook_get_n_pages(notebook); ++page) {
    GtkWidget* child = gtk_notebook_get_nth_page(notebook, page);
    if (gtk_notebook_get_tab_label(notebook, child) == GTK_WIDGET(label)) return child;
  }
  return nullptr;
}

// The widget a label's access key works: a tab's page, the one it names,
// or the nearest that can take the focus of those it is part of, as the
// toolkit does.
GtkWidget* KeyTarget(GtkLabel* label) {
  if (GtkWidget* page = TabPage(label)) return page;
  GtkWidget* target = gtk_label_get_mnemonic_widget(label);
  for (GtkWidget* it = GTK_WIDGET(label); target == nullptr && it != nullptr;
       it = gtk_widget_get_parent(it)) {
    if (gtk_widget_get_can_focus(it)) target = it;
  }
  return target != nullptr ? target : GTK_WIDGET(label);
}

// Buttons, check boxes and radio buttons, stock ones included, and the
// entries and drop-downs a label names. Links show no key: they are
// underlined as a whole.
bool NeedsAccessKey(GtkWidget* widget) {
  return (GTK_IS_BUTTON(widget) && !GTK_IS_LINK_BUTTON(widget)) || GTK_IS_ENTRY(widget) ||
         GTK_IS_COMBO_BOX(widget);
}

// Every control that needs one has an access key, and no two controls of
// the window share one; the toolkit gives Alt and a shared key to neither,
// but moves the focus between them. What is hidden, such as the other
// pages of a notebook, does not take keys.
void CheckAccessKeys(GtkWindow* window, std::vector<std::string>* problems) {
  struct Key {
    GtkWidget* target;  // the control the key works
    guint key;
    GtkWidget* shown;  // what a fault names: the control, or a tab
  };
  std::vector<Key> keys;  // in window order
  Walk(GTK_WIDGET(window), true, [&keys, problems](GtkWidget* widget) {
    if (!GTK_IS_LABEL(widget)) return;
    const guint keyval = gtk_label_get_mnemonic_keyval(GTK_LABEL(widget));
    // Every tab is shown with every page: its key must differ from the
    // keys of all of them, which each page's own check sees.
    const bool tab = TabPage(GTK_LABEL(widget)) != nullptr;
    if (keyval != GDK_KEY_VoidSymbol) {
      GtkWidget* target = KeyTarget(GTK_LABEL(widget));
      keys.push_back({target, gdk_keyval_to_lower(keyval), tab ? widget : target});
    } else if (tab) {
      problems->push_back("tab " + Describe(widget) + " has no access key");
    }
  });
  Walk(GTK_WIDGET(window), false, [&keys, problems](GtkWidget* widget) {
    if (!NeedsAccessKey(widget)) return;
    const bool has_key = std::any_of(keys.begin(), keys.end(),
                                     [widget](const Key& entry) { return entry.target == widget; });
    if (!has_key) problems->push_back(Describe(widget) + " has no access key");
  });
  for (size_t i = 0; i < keys.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (keys[j].key == keys[i].key && keys[j].target != keys[i].target) {
        problems->push_back(Describe(keys[j].shown) + " and " + Describe(keys[i].shown) +
                            " share the access key " + KeyName(keys[i].key));
        break;
      }
    }
  }
}

// The window as if the user had switched to it: keys go to its focus.
void GiveKeyboardFocus(GtkWindow* window) {
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
  event->focus_change.in = TRUE;
  gtk_widget_send_focus_change(GTK_WIDGET(window), event);
  gdk_event_free(event);
}

}  // namespace

std::vector<std::string> CheckWindow(GtkWindow* window) {
  std::vector<std::string> problems;
  CheckSpace(window, &problems);
  CheckAccessKeys(window, &problems);

  std::vector<GtkWidget*> controls;
  Walk(GTK_WIDGET(window), false, [&controls](GtkWidget* widget) {
    if (IsControl(widget) && gtk_widget_is_sensitive(widget)) controls.push_back(widget);
  });
  GiveKeyboardFocus(window);
  GtkWidget* focus = gtk_window_get_focus(window);
  if (focus != nullptr) g_object_ref(focus);
  const std::vector<GtkWidget*> stops = TabStops(window);
  for (GtkWidget* control : controls) {
    if (!Reached(control, stops)) problems.push_back(Describe(control) + " is not reached by Tab");
    CheckName(window, control, &problems);
    if (GTK_IS_TREE_VIEW(control)) CheckCellEditing(GTK_TREE_VIEW(control), &problems);
  }
  // The window keeps the focus it had when it opened.
  gtk_window_set_focus(window, focus);
  if (focus != nullptr) g_object_unref(focus);
  return problems;
}

std::vector<std::string> LanguageLocales() {
  std::ifstream list(ZINTAR_LANGUAGES_FILE);
  std::vector<std::string> locales;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream words(line);
    std::string tag, web, locale;
    if (!(words >> tag) || tag[0] == '#') continue;
    if (words >> web >> locale) locales.push_back(locale);
  }
  return locales;
}

}  // namespace test_support
