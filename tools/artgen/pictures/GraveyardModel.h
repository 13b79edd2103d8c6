// Scene 1, the graveyard: one model of the place (hills, path, old tree,
// headstones) that the background, the cloud mask and the sprites are all
// painted from, so every layer lines up with the others.
#pragma once

#include "pictures/Tree.h"

namespace artgen::graveyard {

constexpr float kMoonX = 168, kMoonY = 118, kMoonR = 36;

// The far chapel on the hills, clear of the old tree's branches so its lit
// window reads as a window, not a lantern hung from a bough.
constexpr float kChapelX = 262;
float SdFarChapel(float x, float y);

float FarHill(float x);   // top edge of the far hills, layout y
float NearHill(float x);  // top edge of the near hills with their woods
const Tree& OldTree();    // the old tree (trunk right of the grave), layout units

// Paints the whole place (without the sprite layers) into c, which covers
// the layout rectangle of frame f.
void PaintPlace(Canvas& c, const Frame& f, bool withTree);
// The tree alone, shaded, as an alpha layer.
Canvas PaintTree(int w, int h, const Frame& f);

}  // namespace artgen::graveyard
