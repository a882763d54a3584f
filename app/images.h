#ifndef ZINTAR_APP_IMAGES_H_
#define ZINTAR_APP_IMAGES_H_

#include <gdk-pixbuf/gdk-pixbuf.h>

// The six images built into the program: the three permission icons that
// start-up registers as stock icons, and the program's own icon in the three
// sizes of the default window icon list. Their sources are the SVG files in
// app/images; the build embeds the PNGs rendered from them.
enum BuiltinImage {
  kImageAlwaysAllow,  // stock icon icon_zintar_always_allow
  kImageAlwaysAsk,    // stock icon icon_zintar_always_ask
  kImageAlwaysDeny,   // stock icon icon_zintar_always_deny
  kImageAppIcon16,
  kImageAppIcon24,
  kImageAppIcon48,
};

constexpr int kBuiltinImageCount = kImageAppIcon48 + 1;

// The width and height in pixels of a built-in image (all are square).
int builtin_image_size(BuiltinImage image);

// Decodes a built-in image into a new pixbuf with an alpha channel; the
// caller owns the reference (g_object_unref). Returns null only when the
// image cannot be decoded, which a build from this tree never gives.
GdkPixbuf* load_builtin_image(BuiltinImage image);

#endif  // ZINTAR_APP_IMAGES_H_
