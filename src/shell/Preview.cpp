#include "shell/Preview.h"

#include <cstring>

#include "data/CResourceFile.h"
#include "platform/win32/Gdi.h"

CPicture* g_previewPicture = nullptr;

namespace {

constexpr char kClassName[] = "VARNOCKSAVER";
constexpr char kPictureEntry[] = "splash_small.jpg";

void DestroyPicture() {
  delete g_previewPicture;
  g_previewPicture = nullptr;
}

}  // namespace

CPicture::~CPicture() {
  if (picture) picture->Release();
  picture = nullptr;
}

bool CPicture::Load(const BYTE* data, DWORD size) {
  if (picture) picture->Release();  // a new load replaces the old picture
  picture = nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return false;
  void* bytes = GlobalLock(block);
  if (bytes && size) std::memcpy(bytes, data, size);
  GlobalUnlock(block);
  IStream* stream = nullptr;
  if (SUCCEEDED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
    OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture, reinterpret_cast<LPVOID*>(&picture));
    stream->Release();  // frees the block
  } else {
    GlobalFree(block);  // the stream would have owned it
  }
  return picture != nullptr;
}

bool CPicture::Render(HDC dc, int x, int y, int width, int height, int widthFactor, int heightFactor) {
  if (!dc || !picture) return false;
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  picture->get_Width(&w);
  picture->get_Height(&h);
  int pixelWidth = MulDiv(w, GetDeviceCaps(dc, LOGPIXELSX), 2540);
  int pixelHeight = MulDiv(h, GetDeviceCaps(dc, LOGPIXELSY), 2540);
  RECT bounds{x, y, x + width, y + height};
  // Source (0, h) with extent (w, -h): the whole picture, the right way up.
  if (FAILED(picture->Render(dc, x, y, width + pixelWidth * widthFactor, height + pixelHeight * heightFactor, 0, h, w,
                             -h, &bounds))) {
    MessageBoxA(nullptr, "Can not allocate enough memory\t", "CPicture Error", MB_ICONERROR);
    return false;
  }
  return true;
}

LRESULT PreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      DestroyPicture();  // a picture left from an earlier window is not this one's
      g_previewPicture = new CPicture;
      const BYTE* data = nullptr;
      DWORD size = 0;
      if (!TheResourceFile().FindEntry(kPictureEntry, &data, &size) || !g_previewPicture->Load(data, size)) {
        DestroyPicture();
        return -1;  // no picture: the window is not created
      }
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      if (GetClientRect(window, &client) && g_previewPicture)
        g_previewPicture->Render(dc, 0, 0, client.right - client.left, client.bottom - client.top, 0, 0);
      EndPaint(window, &paint);
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_DESTROY:
      DestroyPicture();
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

void RunPreview(HINSTANCE instance, HWND parent) {
  OleInitialize(nullptr);
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = PreviewWndProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  windowClass.lpszClassName = kClassName;
  RegisterClassA(&windowClass);
  // A parent that does not exist (no number after /p) could hold no child:
  // end here rather than make a window nobody can see or close.
  RECT rect{};
  if (GetWindowRect(parent, &rect)) {
    HWND window = CreateWindowExA(0, kClassName, "", WS_CHILD, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                                  parent, nullptr, instance, nullptr);
    if (window) {
      ShowWindow(window, SW_SHOWNORMAL);
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    }
  }
  OleUninitialize();
}
