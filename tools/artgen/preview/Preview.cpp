/*
 * Decodes a .dds or .jpg asset, lays it over a checker and saves it as a PNG; bytes that fail to
 * decode leave only a message on stderr.
 */
#include "preview/Preview.h"

#include <cstdio>
#include <filesystem>

#include "encode/Png.h"
#include "preview/Decode.h"

namespace fs = std::filesystem;
using artgen::paint::Canvas;
using artgen::paint::Rgba;

namespace artgen {
namespace {

std::string Flat(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (c == '/') c = '_';
  return s;
}

}  // namespace

void WritePreview(const std::string& name, const Bytes& bytes, const std::string& dir) {
  // compare() is nonzero on a mismatch, and the length test keeps size() - 4 from wrapping.
  if (name.size() < 4 || (name.compare(name.size() - 4, 4, ".dds") && name.compare(name.size() - 4, 4, ".jpg"))) return;
  Decoded d = DecodePicture(bytes);
  if (!d.ok) {
    std::fprintf(stderr, "preview: %s does not decode\n", name.c_str());
    return;
  }
  // Alpha pictures are shown over a dark checker so their edges can be judged.
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      Rgba& p = d.pixels.At(x, y);
      // Squares are 16 pixels wide: x=16, y=0 sums to 1 and gets the darker 0.16.
      float check = ((x / 16 + y / 16) & 1) ? 0.16f : 0.22f;
      Rgba back{check, check, check * 1.2f, 1};
      p = paint::Over(p, back);
    }
  fs::create_directories(dir);
  // "Scene01/bg.jpg" is saved as "Scene01_bg.jpg.png", so no subdirectory is needed.
  WritePng((fs::path(dir) / (Flat(name) + ".png")).string(), d.pixels);
}

}  // namespace artgen
