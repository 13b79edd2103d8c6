/*
 * The file's extension picks the decoder, and either one turns 8-bit samples into floats from 0 to
 * 1. On failure both fill `error` and leave `*out` as it was, since it is assigned only after the
 * whole picture has been decoded.
 */
#include "encode/ReadImage.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace artgen {
namespace {

bool ReadPng(const std::string& path, paint::Canvas* out, std::string* error) {
  png_image image;
  // libpng's simplified interface needs the struct zeroed and its version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
  // The null background keeps the alpha instead of blending it away; a row stride of 0 means
  // tightly packed rows, as the k * 4 indexing below expects.
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  *out = paint::Canvas(w, h);
  for (size_t k = 0; k < static_cast<size_t>(w) * h; ++k) {
    const png_byte* p = &rgba[k * 4];
    out->Data()[k] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
  }
  return true;
}

// mgr must stay the first member: libjpeg hands back only a pointer to it, which error_exit casts
// to the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

bool ReadJpeg(const std::string& path, paint::Canvas* out, std::string* error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    *error = path + ": can't open";
    return false;
  }
  jpeg_decompress_struct jpeg;
  JpegError err;
  jpeg.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = [](j_common_ptr c) {
    auto* e = reinterpret_cast<JpegError*>(c->err);
    e->mgr.format_message(c, e->message);
    std::longjmp(e->jump, 1);
  };
  jpeg_create_decompress(&jpeg);
  if (setjmp(err.jump)) {
    *error = path + ": " + err.message;
    jpeg_destroy_decompress(&jpeg);
    return false;
  }
  jpeg_stdio_src(&jpeg, file.get());
  jpeg_read_header(&jpeg, TRUE);
  // Set after the header is read, which fills in defaults, and before decompression starts; it
  // makes each pixel the three samples that `row` is sized for.
  jpeg.out_color_space = JCS_RGB;
  jpeg_start_decompress(&jpeg);
  const int w = static_cast<int>(jpeg.output_width), h = static_cast<int>(jpeg.output_height);
  paint::Canvas c(w, h);
  std::vector<JSAMPLE> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    JSAMPROW rows[] = {row.data()};
    jpeg_read_scanlines(&jpeg, rows, 1);
    for (int x = 0; x < w; ++x) c.At(x, y) = {row[x * 3] / 255.0f, row[x * 3 + 1] / 255.0f, row[x * 3 + 2] / 255.0f, 1};
  }
  jpeg_finish_decompress(&jpeg);
  jpeg_destroy_decompress(&jpeg);
  *out = std::move(c);
  return true;
}

}  // namespace

bool ReadImage(const std::string& path, paint::Canvas* out, std::string* error) {
  // The match is exact, so "a.JPG" and "a.jpeg" go to the PNG reader.
  const bool jpeg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
  return jpeg ? ReadJpeg(path, out, error) : ReadPng(path, out, error);
}

}  // namespace artgen
