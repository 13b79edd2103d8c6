/*
 * Turns encoded picture bytes into a float RGBA canvas through a temporary DevIL image; a failed
 * load still deletes that image and returns with ok false.
 */
#include "preview/Decode.h"

#include <IL/il.h>

namespace artgen {

Decoded DecodePicture(const Bytes& bytes) {
  static bool initialised = false;
  if (!initialised) {
    ilInit();
    initialised = true;
  }
  Decoded d;
  ILuint image = 0;
  ilGenImages(1, &image);
  ilBindImage(image);
  if (ilLoadL(IL_TYPE_UNKNOWN, bytes.data(), static_cast<ILuint>(bytes.size()))) {
    d.ok = true;
    d.width = ilGetInteger(IL_IMAGE_WIDTH);
    d.height = ilGetInteger(IL_IMAGE_HEIGHT);
    ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    d.hasAlpha = format == IL_RGBA || format == IL_BGRA || format == IL_LUMINANCE_ALPHA;
    // Widening the width first keeps the whole product in size_t rather than int.
    std::vector<ILubyte> bgra(static_cast<size_t>(d.width) * d.height * 4);
    ilCopyPixels(0, 0, 0, static_cast<ILuint>(d.width), static_cast<ILuint>(d.height), 1, IL_BGRA, IL_UNSIGNED_BYTE,
                 bgra.data());
    d.pixels = paint::Canvas(d.width, d.height);
    // DevIL was asked for blue first, so bytes 2, 1, 0 become red, green, blue, and 255 maps to
    // 1.0.
    for (size_t i = 0; i < d.pixels.Data().size(); ++i)
      d.pixels.Data()[i] = {bgra[i * 4 + 2] / 255.0f, bgra[i * 4 + 1] / 255.0f, bgra[i * 4] / 255.0f,
                            bgra[i * 4 + 3] / 255.0f};
  }
  ilDeleteImages(1, &image);
  return d;
}

}  // namespace artgen
