/*
 * Static initialisers fill one table of stage paintings, which is handed out as a sorted copy and
 * painted on request. One painter serves both extents, because the frame passed with the canvas
 * tells it which layout rectangle the pixels cover.
 */
#include "Stage.h"

#include <algorithm>
#include <cmath>

namespace artgen {
namespace {
// A local static is built on the first call, so registrations that run while other files' statics
// initialise find it ready.
std::vector<StagePainting>& Table() {
  static std::vector<StagePainting> table;
  return table;
}
}  // namespace

bool RegisterStagePainting(const StagePainting& p) {
  Table().push_back(p);
  return true;
}

std::vector<StagePainting> AllStagePaintings() {
  std::vector<StagePainting> all = Table();
  std::sort(all.begin(), all.end(), [](const StagePainting& a, const StagePainting& b) { return a.name < b.name; });
  return all;
}

paint::Canvas PaintStage(const StagePainting& p, bool wide, float scale) {
  const int w = static_cast<int>(std::lround(p.width * scale)), h = static_cast<int>(std::lround(p.height * scale));
  const float left = wide ? kWideLeft : 0, right = wide ? kWideRight : 1024;
  const float top = wide ? std::min(p.top, wide::kBackground.top) : p.top;
  // A painting that stops above the stage's foot keeps its own lower edge even when wide.
  const float bottom = wide && p.bottom >= 768 ? wide::kBackground.bottom : p.bottom;
  const int width = static_cast<int>(std::lround(w * (right - left) / 1024));
  const int height = static_cast<int>(std::lround(h * (bottom - top) / (p.bottom - p.top)));
  paint::Canvas c(width, height, {0, 0, 0, 1});
  p.paint(c, paint::Frame::Of(width, height, left, top, right, bottom));
  return c;
}

paint::Canvas PaintWideTexture(const StagePainting& p) {
  const paint::Canvas wide = PaintStage(p, true);
  // Rounds the exponent, not the size: 1400 (log2 about 10.45) becomes 1024, but 1500 (about
  // 10.55) becomes 2048.
  auto nearest = [](int v) { return 1 << static_cast<int>(std::lround(std::log2(static_cast<double>(v)))); };
  return paint::Resize(wide, nearest(wide.Width()), nearest(wide.Height()));
}

}  // namespace artgen
