/*
 * Derives a cell renderer from GTK's text renderer: the parent draws the text, then Render fills a
 * bar over the foot of the cell. The share lives in the renderer, not in a row, so it has to be
 * set anew before each row is drawn.
 */
#include "app/site_lists/used_bar_renderer.h"

struct UsedBarRenderer {
  // Must stay the first member: GObject uses one pointer for the instance and its parent.
  GtkCellRendererText parent;
  double share;
};

struct UsedBarRendererClass {
  GtkCellRendererTextClass parent_class;
};

G_DEFINE_TYPE(UsedBarRenderer, used_bar_renderer, GTK_TYPE_CELL_RENDERER_TEXT)

namespace {

// The bar's height, kept free below the text by the renderer's padding.
constexpr int kBarHeight = 3;

void Render(GtkCellRenderer* cell, GdkDrawable* window, GtkWidget* widget,
            GdkRectangle* background_area, GdkRectangle* cell_area, GdkRectangle* expose_area,
            GtkCellRendererState flags) {
  // The parent goes first, so that the bar lies on top of what it draws.
  GTK_CELL_RENDERER_CLASS(used_bar_renderer_parent_class)
      ->render(cell, window, widget, background_area, cell_area, expose_area, flags);
  const double share = reinterpret_cast<UsedBarRenderer*>(cell)->share;
  // Cut down to whole pixels: a cell 104 wide with an xpad of 2 leaves 100, so a share of 0.25
  // gives 25 and one of 0.004 gives no bar.
  const int width = static_cast<int>(share * (cell_area->width - 2 * static_cast<int>(cell->xpad)));
  if (width <= 0) return;
  cairo_t* cairo = gdk_cairo_create(window);
  gdk_cairo_rectangle(cairo, expose_area);
  cairo_clip(cairo);
  GtkStyle* style = gtk_widget_get_style(widget);
  // The selection's colour, or the selected text's on a selected row.
  gdk_cairo_set_source_color(cairo, (flags & GTK_CELL_RENDERER_SELECTED) != 0
                                        ? &style->text[GTK_STATE_SELECTED]
                                        : &style->base[GTK_STATE_SELECTED]);
  cairo_rectangle(cairo, cell_area->x + static_cast<int>(cell->xpad),
                  cell_area->y + cell_area->height - kBarHeight, width, kBarHeight);
  cairo_fill(cairo);
  cairo_destroy(cairo);
}

}  // namespace

static void used_bar_renderer_class_init(UsedBarRendererClass* type_class) {
  GTK_CELL_RENDERER_CLASS(type_class)->render = Render;
}

static void used_bar_renderer_init(UsedBarRenderer* renderer) {
  renderer->share = 0;
  // The padding counts above and below the text, so the cell grows by 6 pixels and the bar fills
  // the lower 3.
  GTK_CELL_RENDERER(renderer)->ypad = kBarHeight;
}

GtkCellRenderer* used_bar_renderer_new() {
  return GTK_CELL_RENDERER(g_object_new(used_bar_renderer_get_type(), nullptr));
}

void used_bar_renderer_set_share(GtkCellRenderer* renderer, double share) {
  if (!G_TYPE_CHECK_INSTANCE_TYPE(renderer, used_bar_renderer_get_type())) return;
  reinterpret_cast<UsedBarRenderer*>(renderer)->share = share < 0 ? 0 : share > 1 ? 1 : share;
}

double used_bar_renderer_get_share(GtkCellRenderer* renderer) {
  // A stored share is held within 0 to 1 by the setter, so -1 cannot be mistaken for one.
  if (!G_TYPE_CHECK_INSTANCE_TYPE(renderer, used_bar_renderer_get_type())) return -1;
  return reinterpret_cast<UsedBarRenderer*>(renderer)->share;
}
