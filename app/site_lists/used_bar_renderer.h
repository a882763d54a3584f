// The cell of a site's used space in the storage list: the space as text,
// with a bar along its foot whose length is the site's share of the
// largest site's space. One renderer, so that a screen reader reads the
// cell by its text alone.
#ifndef ZINTAR_APP_SITE_LISTS_USED_BAR_RENDERER_H_
#define ZINTAR_APP_SITE_LISTS_USED_BAR_RENDERER_H_

#include <gtk/gtk.h>

// A new text renderer that draws the bar (floating, as any new renderer).
GtkCellRenderer* used_bar_renderer_new();
// The bar's length for the next row drawn, 0 to 1.
void used_bar_renderer_set_share(GtkCellRenderer* renderer, double share);
// The share last set; -1 for another renderer.
double used_bar_renderer_get_share(GtkCellRenderer* renderer);

#endif  // ZINTAR_APP_SITE_LISTS_USED_BAR_RENDERER_H_
