/*
 * Decodes PNG bytes linked into the program into pixbufs. Both public functions find their table
 * row through find_image: one returns the listed size without decoding, the other feeds the bytes
 * to a GdkPixbufLoader and passes a reference to the caller.
 */
#include "app/images.h"

#include <cstdio>

// Defined by the generated builtin_images.cc: the bytes of each PNG.
extern const unsigned char zintar_image_allow_16[];
extern const unsigned int zintar_image_allow_16_len;
extern const unsigned char zintar_image_ask_16[];
extern const unsigned int zintar_image_ask_16_len;
extern const unsigned char zintar_image_block_16[];
extern const unsigned int zintar_image_block_16_len;
extern const unsigned char zintar_image_icon_16[];
extern const unsigned int zintar_image_icon_16_len;
extern const unsigned char zintar_image_icon_24[];
extern const unsigned int zintar_image_icon_24_len;
extern const unsigned char zintar_image_icon_48[];
extern const unsigned int zintar_image_icon_48_len;

namespace {

struct EmbeddedImage {
  BuiltinImage image;
  const unsigned char* bytes;
  // A pointer, because the length is defined in another source file and its value is not a
  // constant here, while its address is.
  const unsigned int* length;
  // Entered by hand in the table and not compared with the decoded picture, so it must change
  // along with the image.
  int size;
};

// Indexed by BuiltinImage; the first field lets the lookup check that.
const EmbeddedImage kEmbeddedImages[] = {
    {kImageAlwaysAllow, zintar_image_allow_16, &zintar_image_allow_16_len, 16},
    {kImageAlwaysAsk, zintar_image_ask_16, &zintar_image_ask_16_len, 16},
    {kImageAlwaysDeny, zintar_image_block_16, &zintar_image_block_16_len, 16},
    {kImageAppIcon16, zintar_image_icon_16, &zintar_image_icon_16_len, 16},
    {kImageAppIcon24, zintar_image_icon_24, &zintar_image_icon_24_len, 24},
    {kImageAppIcon48, zintar_image_icon_48, &zintar_image_icon_48_len, 48},
};
// This checks the number of rows, not their order: two swapped rows pass here, and find_image then
// returns null for both.
static_assert(sizeof(kEmbeddedImages) / sizeof(kEmbeddedImages[0]) == kBuiltinImageCount,
              "one embedded image for each BuiltinImage");

const EmbeddedImage* find_image(BuiltinImage image) {
  const int index = static_cast<int>(image);
  // The range is tested first, so the table is never read outside its six rows: an index of 6
  // stops at the second test.
  if (index < 0 || index >= kBuiltinImageCount || kEmbeddedImages[index].image != image) {
    return nullptr;
  }
  return &kEmbeddedImages[index];
}

}  // namespace

int builtin_image_size(BuiltinImage image) {
  const EmbeddedImage* entry = find_image(image);
  return entry ? entry->size : 0;
}

GdkPixbuf* load_builtin_image(BuiltinImage image) {
  const EmbeddedImage* entry = find_image(image);
  if (!entry) return nullptr;

  // The loader is given the exact length, so a damaged image fails to
  // decode instead of reading past its bytes.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GError* error = nullptr;
  // Closing tells the loader that the data is complete, so a truncated image fails here. It is
  // skipped after a failed write, so at most one of the two calls sets the error.
  const bool decoded = gdk_pixbuf_loader_write(loader, entry->bytes, *entry->length, &error) &&
                       gdk_pixbuf_loader_close(loader, &error);
  GdkPixbuf* pixbuf = nullptr;
  if (decoded) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf; without this extra reference, releasing the loader below would
    // free it before the caller gets it.
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    // A failed write has already closed the loader.
    std::fprintf(stderr, "load_builtin_image: %s\n", error ? error->message : "cannot decode");
  }
  if (error) g_error_free(error);
  g_object_unref(loader);
  return pixbuf;
}
