/*
 * Works out the frame rate and processor load about once a second and draws them onto a frame in
 * place. Count turns the running clock and processor totals into the text; Stamp saves the pixels
 * it will cover and draws that text; Restore copies them back. Restore has to follow Stamp while
 * the pixel buffer still exists, because only a pointer into it is kept.
 */
#include "platform/display/FpsOverlay.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace dm::display {
namespace {

// 5×7 glyphs, a row per byte, the leftmost pixel in bit 4: just the
// characters the two lines use.
struct Glyph {
  char c;
  std::uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}}, {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
};
constexpr int kCellWidth = 6, kCellHeight = 9;  // a glyph and its spacing

const std::uint8_t* GlyphRows(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return g.rows;
  return nullptr;  // a space, or a character the font lacks
}

// Starts with one empty line, so there is at least one even for empty text, and a trailing newline
// gives an empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

}  // namespace

// The first call only opens a period: its frame marks the start and is not counted. With 60 frames
// a second, the 61st call comes a second later, finds 60 counted and gives 60.0. A clock that went
// back opens a new period too, since the unsigned subtraction below would wrap; the old text
// stays.
void FpsOverlay::Count(std::uint64_t now, std::uint64_t cpu) {
  if (frames_ < 0 || now < periodStart_) {
    periodStart_ = now;
    periodCpu_ = cpu;
    frames_ = 0;
    return;
  }
  ++frames_;
  const std::uint64_t elapsed = now - periodStart_;
  if (elapsed < 1'000'000) return;
  // Dividing by the real elapsed time keeps a late frame from skewing the rate: 30 frames in
  // 1,250,000 microseconds give 24.0.
  const double seconds = static_cast<double>(elapsed) / 1e6;
  const double load =
      cpu >= periodCpu_ ? 100.0 * static_cast<double>(cpu - periodCpu_) / static_cast<double>(elapsed) : 0.0;
  char line[64];
  std::snprintf(line, sizeof line, "FPS: %.1f\nLoad: %.1f%%", frames_ / seconds, load);
  text_ = line;
  periodStart_ = now;
  periodCpu_ = cpu;
  frames_ = 0;
}

void FpsOverlay::Stamp(std::uint8_t* pixels, int width, int height, int pitch, PixelLayout layout) {
  // Forgets any earlier save, so Restore does nothing if this call returns early.
  savedAt_ = nullptr;
  if (text_.empty() || !pixels || width <= 0 || height <= 0) return;
  const std::vector<std::string> lines = Lines(text_);
  std::size_t longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, l.size());
  // For a frame 768 pixels high the scale is 2 and the margin 8. "Load: 23.4%" has 11 characters,
  // so the box is 11 * 6 * 2 + 2 = 134 wide and 2 * 9 * 2 + 2 = 38 high, and top is 768 - 8 - 38 =
  // 722.
  const int scale = std::max(1, height / 300);
  const int margin = 4 * scale;
  // The text and its shadow, one scaled pixel down and right.
  const int boxWidth = static_cast<int>(longest) * kCellWidth * scale + scale;
  const int boxHeight = static_cast<int>(lines.size()) * kCellHeight * scale + scale;
  const int left = margin, top = height - margin - boxHeight;
  const int right = std::min(width, left + boxWidth), bottom = std::min(height, top + boxHeight);
  // top is negative when the frame is lower than the box and its margin; the rows above the frame
  // are cut off before any address is formed.
  const int clippedTop = std::max(0, top);
  if (right <= left || bottom <= clippedTop) return;

  const int bytes = layout == PixelLayout::X8R8G8B8 ? 4 : 2;
  savedAt_ = pixels + static_cast<std::size_t>(clippedTop) * pitch + static_cast<std::size_t>(left) * bytes;
  savedRows_ = bottom - clippedTop;
  savedRowBytes_ = (right - left) * bytes;
  savedPitch_ = pitch;
  saved_.resize(static_cast<std::size_t>(savedRows_) * savedRowBytes_);
  for (int r = 0; r < savedRows_; ++r)
    std::memcpy(saved_.data() + static_cast<std::size_t>(r) * savedRowBytes_,
                savedAt_ + static_cast<std::size_t>(r) * pitch, savedRowBytes_);

  // Draws one glyph pixel as a square of scale by scale, clipped to the saved rectangle, so that
  // nothing is written that Restore would not put back.
  auto block = [&](int x, int y, bool light) {
    for (int dy = 0; dy < scale; ++dy) {
      const int py = y + dy;
      if (py < clippedTop || py >= bottom) continue;
      std::uint8_t* row = pixels + static_cast<std::size_t>(py) * pitch;
      for (int dx = 0; dx < scale; ++dx) {
        const int px = x + dx;
        if (px < left || px >= right) continue;
        if (bytes == 4) {
          reinterpret_cast<std::uint32_t*>(row)[px] = light ? 0xFFFFFFFFu : 0xFF000000u;
        } else {
          reinterpret_cast<std::uint16_t*>(row)[px] = light ? 0xFFFF : 0x0000;
        }
      }
    }
  };
  for (int pass = 0; pass < 2; ++pass) {  // the shadow first, the text over it
    const int shift = pass == 0 ? scale : 0;
    for (std::size_t l = 0; l < lines.size(); ++l)
      for (std::size_t c = 0; c < lines[l].size(); ++c) {
        const std::uint8_t* rows = GlyphRows(lines[l][c]);
        if (!rows) continue;
        for (int gy = 0; gy < 7; ++gy)
          for (int gx = 0; gx < 5; ++gx)
            if (rows[gy] & (0x10 >> gx))
              block(left + (static_cast<int>(c) * kCellWidth + gx) * scale + shift,
                    top + (static_cast<int>(l) * kCellHeight + gy) * scale + shift, pass == 1);
      }
  }
}

void FpsOverlay::Restore() {
  if (!savedAt_) return;
  for (int r = 0; r < savedRows_; ++r)
    std::memcpy(savedAt_ + static_cast<std::size_t>(r) * savedPitch_,
                saved_.data() + static_cast<std::size_t>(r) * savedRowBytes_, savedRowBytes_);
  // Makes a second Restore without a new Stamp do nothing.
  savedAt_ = nullptr;
}

namespace {
std::unique_ptr<FpsOverlay>& Active() {
  static std::unique_ptr<FpsOverlay> overlay;
  return overlay;
}
}  // namespace

FpsOverlay* ActiveFpsOverlay() { return Active().get(); }

void EnableFpsOverlay() {
  // A second call keeps the existing overlay, its figures and the pointers already handed out.
  if (!Active()) Active() = std::make_unique<FpsOverlay>();
}

std::uint64_t ProcessCpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000u + static_cast<std::uint64_t>(t.tv_nsec) / 1000u;
}

}  // namespace dm::display
