// The built-in images decode at their sizes, with real transparency.

#include <gtest/gtest.h>

#include <string>

#include "app/images.h"

namespace {

// Checks the built-in images through load_builtin_image and builtin_image_size, using a table that
// pairs each image with the edge length of its square. The pixel tests read the decoded buffer
// directly: Alpha picks out one byte, and Pixels copies the whole picture so that two can be
// compared. The caller owns each loaded pixbuf and unrefs it.
struct ImageCase {
  BuiltinImage image;
  int size;
};

const ImageCase kImages[] = {
    {kImageAlwaysAllow, 16}, {kImageAlwaysAsk, 16}, {kImageAlwaysDeny, 16},
    {kImageAppIcon16, 16},   {kImageAppIcon24, 24}, {kImageAppIcon48, 48},
};

int Alpha(GdkPixbuf* pixbuf, int x, int y) {
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  // Rows are rowstride bytes apart, which may exceed width times channels, and alpha is the fourth
  // byte of a pixel. With a rowstride of 64, pixel (15, 15) of a 16-pixel image is at 15 * 64 + 15
  // * 4 + 3 = 1023.
  return pixels[y * gdk_pixbuf_get_rowstride(pixbuf) + x * gdk_pixbuf_get_n_channels(pixbuf) + 3];
}

std::string Pixels(GdkPixbuf* pixbuf) {
  const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  // The last row need not be padded to the full rowstride, so the copy ends at its last pixel.
  return std::string(reinterpret_cast<const char*>(gdk_pixbuf_get_pixels(pixbuf)),
                     rowstride * (gdk_pixbuf_get_height(pixbuf) - 1) +
                         gdk_pixbuf_get_width(pixbuf) * gdk_pixbuf_get_n_channels(pixbuf));
}

TEST(BuiltinImages, DecodeAtTheirSizeWithTransparentCornersAndAnOpaqueCentre) {
  for (const ImageCase& entry : kImages) {
    SCOPED_TRACE(static_cast<int>(entry.image));
    EXPECT_EQ(builtin_image_size(entry.image), entry.size);
    GdkPixbuf* pixbuf = load_builtin_image(entry.image);
    ASSERT_NE(pixbuf, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), entry.size);
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), entry.size);
    // Alpha reads a fourth channel, so the test stops here if there is none.
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
    ASSERT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
    EXPECT_EQ(gdk_pixbuf_get_bits_per_sample(pixbuf), 8);
    const int last = entry.size - 1;
    EXPECT_EQ(Alpha(pixbuf, 0, 0), 0);
    EXPECT_EQ(Alpha(pixbuf, last, last), 0);
    EXPECT_EQ(Alpha(pixbuf, entry.size / 2, entry.size / 2), 255);
    g_object_unref(pixbuf);
  }
}

TEST(BuiltinImages, ThePermissionIconsAreThreeDifferentPictures) {
  GdkPixbuf* allow = load_builtin_image(kImageAlwaysAllow);
  GdkPixbuf* ask = load_builtin_image(kImageAlwaysAsk);
  GdkPixbuf* deny = load_builtin_image(kImageAlwaysDeny);
  ASSERT_TRUE(allow && ask && deny);
  EXPECT_NE(Pixels(allow), Pixels(ask));
  EXPECT_NE(Pixels(ask), Pixels(deny));
  EXPECT_NE(Pixels(allow), Pixels(deny));
  g_object_unref(allow);
  g_object_unref(ask);
  g_object_unref(deny);
}

TEST(BuiltinImages, AnImageOutsideTheSetGivesNothing) {
  const BuiltinImage past_the_end = static_cast<BuiltinImage>(kBuiltinImageCount);
  EXPECT_EQ(load_builtin_image(past_the_end), nullptr);
  EXPECT_EQ(builtin_image_size(past_the_end), 0);
}

}  // namespace
