// The preview mode: one still picture, the archive's "splash_small.jpg",
// stretched over a child window of the display settings' preview area until
// that area closes it.
#pragma once

#include "platform/ole/ole.h"
#include "platform/win32/win32.h"

class CPicture {
 public:
  CPicture() = default;
  CPicture(const CPicture&) = delete;
  CPicture& operator=(const CPicture&) = delete;
  virtual ~CPicture();

  // Decodes a picture from bytes (its type recognised from them); true when
  // a picture was obtained.
  bool Load(const BYTE* data, DWORD size);
  // Draws the picture stretched to width + its pixel width × widthFactor by
  // height + its pixel height × heightFactor at (x, y); with factors of 0 the
  // destination is exactly width × height. True when drawn.
  bool Render(HDC dc, int x, int y, int width, int height, int widthFactor, int heightFactor);

  IPicture* picture = nullptr;  // owned reference; null when nothing is loaded
};

// The preview's one picture; null when there is none.
extern CPicture* g_previewPicture;

// Runs the preview window inside `parent`; returns when the window is gone,
// or at once when it could not be made (no parent, no picture).
void RunPreview(HINSTANCE instance, HWND parent);
LRESULT PreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
