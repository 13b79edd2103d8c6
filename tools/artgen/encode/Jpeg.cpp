/*
 * Compresses a canvas to JPEG in memory with libjpeg, feeding it one RGB row at a time, and
 * returns a copy of the finished stream.
 */
#include "encode/Jpeg.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "paint/Grade.h"

namespace artgen {

Bytes EncodeJpeg(const paint::Canvas& c, int quality) {
  std::vector<std::uint8_t> rgb = paint::ToRgb8(c);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows this buffer itself; the caller has to free it.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(c.Width());
  info.image_height = static_cast<JDIMENSION>(c.Height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Reads in_color_space, so that must be set first, and resets the other parameters, so quality,
  // sampling and coding choices must come after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // Full-resolution chroma: the warm lights are small and would smear otherwise.
  for (int i = 0; i < info.num_components; ++i) {
    info.comp_info[i].h_samp_factor = 1;
    info.comp_info[i].v_samp_factor = 1;
  }
  info.optimize_coding = TRUE;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // jpeg_write_scanlines advances next_scanline, which moves the loop on.
    JSAMPROW row = rgb.data() + static_cast<size_t>(info.next_scanline) * c.Width() * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // buffer and size are final only after jpeg_finish_compress.
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace artgen
