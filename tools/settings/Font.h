// A tiny 5 x 7 bitmap font of our own, capitals only (lower case is drawn in
// capitals), enough for the settings window's words and numbers.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Surface;

namespace settingsapp {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;  // one column of space between letters

bool HasGlyph(char c);

// Width in pixels of text drawn at the given scale (no trailing space).
int TextWidth(const std::string& text, int scale);

// Draws text with its top-left corner at (x, y); each font pixel becomes a
// scale x scale square of colour (in the surface's format).
void DrawText(SDL_Surface* surface, int x, int y, const std::string& text, int scale, std::uint32_t colour);

}  // namespace settingsapp
