// The RGB pixel layouts the program understands, how a DirectDraw pixel
// format is recognised as one of them, and converting one pixel between them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ddraw/interfaces.h"

using PixelType = std::int32_t;

enum : PixelType {
  PIXEL_UNKNOWN = 0,
  PIXEL_A4R4G4B4 = 1,
  PIXEL_R5G6B5 = 2,
  PIXEL_B5G6R5 = 3,
  PIXEL_R5G5B5 = 4,
  PIXEL_A1R5G5B5 = 5,
  PIXEL_R8G8B8 = 6,
  PIXEL_B8G8R8 = 7,
  PIXEL_X8R8G8B8 = 8,
  PIXEL_X8B8G8R8 = 9,
  PIXEL_A8R8G8B8 = 10,
  PIXEL_A8B8G8R8 = 11,
};

// Format requests: 0-99 ask for that exact type.
enum : std::int32_t {
  REQ_LARGEST_OPAQUE = 100,
  REQ_SMALLEST_OPAQUE = 101,
  REQ_OPAQUE_32 = 102,
  REQ_OPAQUE_24 = 103,
  REQ_OPAQUE_16 = 104,
  REQ_LARGEST_ALPHA = 200,
  REQ_SMALLEST_ALPHA = 201,
  REQ_ALPHA_32 = 202,
  REQ_ALPHA_16 = 203,
};

// One texture format the device offers: our type for it (0 if unknown) and
// the device's own description, verbatim.
struct SupportedFormat {
  PixelType type;
  DDPIXELFORMAT format;
};

PixelType IdentifyPixelFormat(const DDPIXELFORMAT* format);
int BytesPerPixel(PixelType type);
// The log name of a type ("R5G6B5"), or null outside 1-11.
const char* PixelTypeName(PixelType type);
// Index into `formats` chosen by `request`, or -1.
int SelectFormat(const std::vector<SupportedFormat>& formats, std::int32_t request);
// Converts one pixel; returns the bytes written (BytesPerPixel(destinationType)).
int ConvertPixel(const void* source, PixelType sourceType, void* destination, PixelType destinationType);
// Converts `count` pixels, each exactly as ConvertPixel would.
void ConvertRow(const void* source, PixelType sourceType, void* destination, PixelType destinationType, int count);
