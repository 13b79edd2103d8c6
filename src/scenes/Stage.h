// Where the 1024 x 768-unit layout canvas stands on the screen. The scenes
// place every layer in layout units through it; nothing else turns units
// into pixels.
//
// Classic: one unit is W / 1024 pixels, the canvas at the top-left (on 4:3
// it fills the screen; on other shapes it runs off or falls short). Wide: the
// canvas keeps its shape at the screen's height (or, on screens taller than
// 4:3, its width), centred, and the scene goes on beyond it. On an exactly
// 4:3 screen both are the classic stage, to the bit.
#pragma once

#include <cstdint>

#include "scenes/Sprites.h"
#include "scenes/StandingLayers.h"

struct Stage {
  float unit = 1;               // pixels per layout unit
  float left = 0, top = 0;      // the canvas' top-left corner, pixels
  float width = 0, height = 0;  // the screen, pixels
  // The screen's edges in layout units (0, 0, 1024, and the height in
  // units, on the classic stage).
  float leftUnits = 0, topUnits = 0, rightUnits = 1024, bottomUnits = 768;
  // The screen shows beyond the canvas: the wide pictures apply.
  bool beyondCanvas = false;
  // The screen's height over the canvas' (above 1 only on screens taller
  // than 4:3, where the camera's view widens upwards and downwards).
  float tallness = 1;

  float X(float units) const { return left + units * unit; }
  float Y(float units) const { return top + units * unit; }
  // The canvas' width in pixels.
  float CanvasWidth() const { return 1024 * unit; }
  sprite::Quad Place(const standing::Rect& r) const { return {X(r.left), Y(r.top), X(r.right), Y(r.bottom)}; }
};

Stage StageFor(std::int32_t width, std::int32_t height, bool wide);
