// Rectangle copies between surfaces of any channel-mask layout, stretched
// when the rectangles differ in size. Stretching filters bilinearly (source
// sample points at pixel centres, edges clamped to the source rectangle).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/raster/PixelFormat.h"
#include "platform/raster/RasterTypes.h"

namespace dm::raster {

class Renderer;

struct SurfaceView {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  PixelFormat format;
};

// Both rectangles must lie inside their surfaces and be non-empty. `rows`
// may be null (single thread). Overlapping source and destination in the
// same memory are not supported (the caller copies first).
void StretchBlit(const SurfaceView& src, Rect srcRect, const SurfaceView& dst, Rect dstRect, Renderer* rows);

// The same copy recorded into the renderer's batch (Renderer::DeferRows), so
// its rows are written band by band with the draws that follow; done at
// once where the source is not in A8R8G8B8 words (it is converted first).
void DeferStretchBlit(const SurfaceView& src, Rect srcRect, const SurfaceView& dst, Rect dstRect, Renderer& rows);

// The pixels of the last copy stretched from one source, kept while the same
// copy is asked for again from the unchanged source: a picture stretched
// under every frame (a background) is worked out once, then its rows are
// copied. It remembers a copy the second time alike, so a copy made once
// costs no memory.
class StretchMemo {
 private:
  friend void DeferStretchBlit(const SurfaceView&, Rect, const SurfaceView&, Rect, Renderer&, StretchMemo&,
                               std::uint64_t);
  struct Key {
    std::uint64_t version = 0;
    const std::uint8_t* source = nullptr;
    Rect sourceRect;
    int width = 0, height = 0;
    PixelFormat format;
    bool operator==(const Key& o) const;
  };
  Key last_;
  bool seen_ = false;
  std::shared_ptr<const std::vector<std::uint8_t>> rows_;  // width × height pixels of `format`
};

// DeferStretchBlit from a source whose `version` changes whenever its pixels
// may have changed (by work still pending in the renderer too), remembering
// the result in `memo` (one per source).
void DeferStretchBlit(const SurfaceView& src, Rect srcRect, const SurfaceView& dst, Rect dstRect, Renderer& rows,
                      StretchMemo& memo, std::uint64_t version);

// Fills a rectangle with a raw pixel value of the surface's layout.
void FillRect(const SurfaceView& dst, Rect rect, std::uint32_t pixel);

}  // namespace dm::raster
