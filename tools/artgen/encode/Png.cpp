/*
 * Writes a canvas to a PNG file through libpng, converting it to 8-bit BGRA first and removing the
 * file if libpng reports an error.
 */
#include "encode/Png.h"

#include <png.h>

#include <cstdio>

#include "paint/Grade.h"

namespace artgen {

bool WritePng(const std::string& path, const paint::Canvas& c) {
  std::vector<std::uint8_t> bgra = paint::ToBgra8(c);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports later errors by jumping back to this setjmp, so one branch cleans up for both
  // failed creation and failed writing.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::remove(path.c_str());
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(c.Width()), static_cast<png_uint_32>(c.Height()), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  // The rows are in BGRA order; this makes libpng swap them to the RGBA that PNG stores.
  png_set_bgr(png);
  for (int y = 0; y < c.Height(); ++y) png_write_row(png, bgra.data() + static_cast<size_t>(y) * c.Width() * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes, so its result decides success.
  return std::fclose(f) == 0;
}

}  // namespace artgen
