#include "platform/win32/Window.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Backend.h"
#include "platform/display/WindowEvents.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Gdi.h"

namespace {

struct ClassRecord {
  std::string name;
  HINSTANCE instance;
  WNDPROC proc;
  HBRUSH background;
  UINT style;
};

// A window of another program that ours are placed into (a preview area
// handed over by its handle); the display backend vouches for it.
struct HostRecord {
  HWND handle;
  int width;
  int height;
};

struct WindowObject {
  std::string className;
  UINT classStyle = 0;
  HBRUSH background = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;
  RECT rect{};
  std::map<std::string, HANDLE> props;
  bool iconic = false;
  bool destroying = false;
  bool onScreen = false;  // the backend gave it a place
};

struct State {
  std::vector<ClassRecord> classes;
  std::vector<std::unique_ptr<WindowObject>> windows;  // live windows, creation order
  std::vector<HostRecord> hosts;
  std::deque<MSG> queue;
  bool quitPosted = false;
  int quitCode = 0;
  HWND active = nullptr;
  int cursorCount = 0;
};

State& S() {
  static State state;
  return state;
}

std::string Lower(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

WindowObject* Find(HWND window) {
  for (auto& w : S().windows)
    if (reinterpret_cast<HWND>(w.get()) == window) return w.get();
  return nullptr;
}

// A host window we know of, or one the backend recognises now.
const HostRecord* FindHost(HWND window) {
  if (!window || Find(window)) return nullptr;
  for (auto& h : S().hosts)
    if (h.handle == window) return &h;
  // Another program's handle reaches us as a 32-bit number (the command
  // line's); anything wider is an address of ours, such as a window that is
  // gone, and must not be taken for a host.
  if (reinterpret_cast<std::uintptr_t>(window) > 0xFFFFFFFFu) return nullptr;
  int width = 0, height = 0;
  if (!dm::display::Current().HostWindowSize(window, &width, &height)) return nullptr;
  S().hosts.push_back(HostRecord{window, width, height});
  return &S().hosts.back();
}

// Only hosts already adopted: asking the backend about any stale handle
// would make it one.
bool IsKnownHost(HWND window) {
  for (auto& h : S().hosts)
    if (h.handle == window) return true;
  return false;
}

bool Matches(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
  if (window && m.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return m.message >= filterMin && m.message <= filterMax;
}

// Takes the first matching message off the queue (or only looks at it).
bool TakeMessage(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  auto& q = S().queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    if (msg) *msg = *it;
    if (remove) q.erase(it);
    return true;
  }
  if (S().quitPosted && (filterMin == 0 || (WM_QUIT >= filterMin && WM_QUIT <= filterMax))) {
    if (msg) *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(S().quitCode), 0, GetTickCount(), {0, 0}};
    if (remove) S().quitPosted = false;
    return true;
  }
  return false;
}

LRESULT Call(WindowObject* w, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = w->proc ? w->proc : DefWindowProcA;
  return proc(window, message, wParam, lParam);
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  auto& classes = S().classes;
  std::string name = Lower(wc->lpszClassName);
  for (auto& c : classes)
    if (c.name == name && c.instance == wc->hInstance) return 0;  // already registered
  classes.push_back({name, wc->hInstance, wc->lpfnWndProc, wc->hbrBackground, wc->style});
  return static_cast<ATOM>(0xC000 + classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  auto& classes = S().classes;
  std::string name = Lower(className);
  auto it = std::find_if(classes.begin(), classes.end(),
                         [&](const ClassRecord& c) { return c.name == name && c.instance == instance; });
  if (it == classes.end()) return FALSE;
  classes.erase(it);
  return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  std::string name = Lower(className);
  const ClassRecord* cls = nullptr;
  for (auto& c : S().classes)
    if (c.name == name) cls = &c;
  if (!cls) return nullptr;
  // A parent that is neither ours nor a host window does not exist.
  if (parent && !Find(parent) && !FindHost(parent)) return nullptr;
  auto object = std::make_unique<WindowObject>();
  object->className = name;
  object->classStyle = cls->style;
  object->background = cls->background;
  object->proc = cls->proc;
  object->style = style;
  object->exStyle = exStyle;
  object->parent = parent;
  object->rect = RECT{x, y, x + width, y + height};
  WindowObject* w = object.get();
  HWND window = reinterpret_cast<HWND>(w);
  S().windows.push_back(std::move(object));

  CREATESTRUCTA cs{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                   windowName, className, exStyle};
  if (Call(w, window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  // Only visible top-level windows get a place on screen; a popup of the
  // screen's size is a full-screen window.
  if (!(style & WS_CHILD) && (style & WS_VISIBLE)) {
    bool fullScreen = (style & WS_POPUP) != 0;
    w->onScreen = dm::display::Current().OpenWindow(window, width, height, fullScreen);
    // A window nobody can see, click or close would leave its program
    // waiting for messages forever: the creation fails instead.
    if (!w->onScreen) {
      DestroyWindow(window);
      return nullptr;
    }
  }
  return window;
}

BOOL DestroyWindow(HWND window) {
  WindowObject* w = Find(window);
  if (!w || w->destroying) return FALSE;
  w->destroying = true;
  // Children go first, as their parent's WM_DESTROY may rely on them being gone.
  std::vector<HWND> children;
  for (auto& c : S().windows)
    if (c->parent == window) children.push_back(reinterpret_cast<HWND>(c.get()));
  for (HWND c : children) DestroyWindow(c);
  Call(w, window, WM_DESTROY, 0, 0);
  dm::win32::ForgetWindowPixels(window);
  if (w->onScreen) dm::display::Current().CloseWindow(window);
  auto& q = S().queue;
  q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd == window; }), q.end());
  if (S().active == window) S().active = nullptr;
  auto& ws = S().windows;
  ws.erase(std::remove_if(ws.begin(), ws.end(), [&](const auto& p) { return p.get() == w; }), ws.end());
  return TRUE;
}

BOOL IsWindow(HWND window) { return Find(window) != nullptr || IsKnownHost(window); }

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_ERASEBKGND: {
      // The class brush paints the background when a paint context is given.
      WindowObject* w = Find(window);
      RECT client{};
      if (w && wParam && w->background && GetClientRect(window, &client))
        FillRect(reinterpret_cast<HDC>(wParam), &client, w->background);
      return 1;
    }
    default: return 0;
  }
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowObject* w = Find(window);
  return w ? Call(w, window, message, wParam, lParam) : 0;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !Find(window)) return FALSE;
  POINT pt{0, 0};
  S().queue.push_back(MSG{window, message, wParam, lParam, GetTickCount(), pt});
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  S().quitPosted = true;
  S().quitCode = exitCode;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  auto& backend = dm::display::Current();
  backend.PumpEvents(false, 0);
  while (!TakeMessage(msg, window, filterMin, filterMax, true)) {
    // A filtered wait on a window that no longer exists would never end.
    if (window && !Find(window)) return -1;
    backend.PumpEvents(true, 100);
  }
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
  dm::display::Current().PumpEvents(false, 0);
  return TakeMessage(msg, window, filterMin, filterMax, (removeMessage & PM_REMOVE) != 0) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  WindowObject* w = Find(msg->hwnd);
  return w ? Call(w, msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }  // no WM_CHAR: nothing here reads text input

BOOL SetPropA(HWND window, LPCSTR name, HANDLE data) {
  WindowObject* w = Find(window);
  if (!w || !name) return FALSE;
  w->props[Lower(name)] = data;
  return TRUE;
}

HANDLE GetPropA(HWND window, LPCSTR name) {
  WindowObject* w = Find(window);
  if (!w || !name) return nullptr;
  auto it = w->props.find(Lower(name));
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND window, LPCSTR name) {
  WindowObject* w = Find(window);
  if (!w || !name) return nullptr;
  auto it = w->props.find(Lower(name));
  if (it == w->props.end()) return nullptr;
  HANDLE data = it->second;
  w->props.erase(it);
  return data;
}

HWND GetActiveWindow() { return S().active; }

BOOL IsIconic(HWND window) {
  WindowObject* w = Find(window);
  return w && w->iconic ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  if (!rect) return FALSE;
  if (const HostRecord* h = FindHost(window)) {
    *rect = RECT{0, 0, h->width, h->height};
    return TRUE;
  }
  WindowObject* w = Find(window);
  if (!w) return FALSE;
  *rect = w->rect;
  return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  if (!rect) return FALSE;
  if (const HostRecord* h = FindHost(window)) {
    *rect = RECT{0, 0, h->width, h->height};
    return TRUE;
  }
  WindowObject* w = Find(window);
  if (!w) return FALSE;
  *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  if (!Find(window)) return FALSE;
  for (const MSG& m : S().queue)
    if (m.hwnd == window && m.message == WM_PAINT) return TRUE;  // one pending paint is enough
  return PostMessageA(window, WM_PAINT, 0, 0);
}

BOOL UpdateWindow(HWND window) {
  if (!Find(window)) return FALSE;
  auto& q = S().queue;
  auto it = std::find_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd == window && m.message == WM_PAINT; });
  if (it != q.end()) {
    q.erase(it);
    SendMessageA(window, WM_PAINT, 0, 0);
  }
  return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
  WindowObject* w = Find(window);
  if (!w) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  if (command == SW_HIDE) {
    w->style &= ~WS_VISIBLE;
  } else {
    w->style |= WS_VISIBLE;
    if (!wasVisible) InvalidateRect(window, nullptr, TRUE);
  }
  return wasVisible;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  WindowObject* w = Find(window);
  if (!w) return FALSE;
  int oldWidth = w->rect.right - w->rect.left, oldHeight = w->rect.bottom - w->rect.top;
  w->rect = RECT{x, y, x + width, y + height};
  SendMessageA(window, WM_SIZE, 0, MAKELPARAM(width, height));
  // CS_HREDRAW / CS_VREDRAW: a change of width / height repaints everything.
  bool redraw =
      ((w->classStyle & CS_HREDRAW) && width != oldWidth) || ((w->classStyle & CS_VREDRAW) && height != oldHeight);
  if (repaint && redraw && (w->style & WS_VISIBLE)) InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  // Only the system's own cursors exist; the handle names the cursor.
  if (reinterpret_cast<std::uintptr_t>(name) != reinterpret_cast<std::uintptr_t>(IDC_ARROW)) return nullptr;
  return reinterpret_cast<HCURSOR>(reinterpret_cast<std::uintptr_t>(name));
}

int ShowCursor(BOOL show) {
  int& count = S().cursorCount;
  count += show ? 1 : -1;
  dm::display::Current().ShowCursor(count >= 0);
  return count;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = dm::display::Current().CursorPos();
  return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  // Brushes only paint backgrounds nobody sees here; the colour is the handle.
  return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(color) + 1);
}

namespace dm::win32 {

bool GetWindowInfo(HWND window, WindowInfo* info) {
  WindowObject* w = Find(window);
  if (!w || !info) return false;
  info->style = w->style;
  info->exStyle = w->exStyle;
  info->parent = w->parent;
  info->rect = w->rect;
  return true;
}

HBRUSH ClassBackground(HWND window) {
  WindowObject* w = Find(window);
  return w ? w->background : nullptr;
}

HWND HostOf(HWND window, POINT* offset) {
  POINT at{0, 0};
  for (WindowObject* w = Find(window); w; w = Find(w->parent)) {
    if (!(w->style & WS_CHILD)) return nullptr;  // one of our top-level windows
    at.x += w->rect.left;
    at.y += w->rect.top;
    if (IsKnownHost(w->parent)) {
      if (offset) *offset = at;
      return w->parent;
    }
  }
  return nullptr;
}

void DestroyHostWindow(HWND host) {
  std::vector<HWND> children;
  for (auto& c : S().windows)
    if (c->parent == host) children.push_back(reinterpret_cast<HWND>(c.get()));
  for (HWND c : children) DestroyWindow(c);
  auto& hosts = S().hosts;
  hosts.erase(std::remove_if(hosts.begin(), hosts.end(), [&](const HostRecord& h) { return h.handle == host; }),
              hosts.end());
}

void CloseHostedWindows() {
  for (auto& w : S().windows)
    if (w->parent && IsKnownHost(w->parent)) PostMessageA(reinterpret_cast<HWND>(w.get()), WM_CLOSE, 0, 0);
}

void SetActiveWindowState(HWND window) { S().active = Find(window) ? window : nullptr; }

void SetIconicState(HWND window, bool iconic) {
  if (WindowObject* w = Find(window)) w->iconic = iconic;
}

int TopLevelWindowCount() {
  int n = 0;
  for (auto& w : S().windows)
    if (!(w->style & WS_CHILD)) ++n;
  return n;
}

HWND TopLevelWindow(int index) {
  for (auto& w : S().windows)
    if (!(w->style & WS_CHILD) && index-- == 0) return reinterpret_cast<HWND>(w.get());
  return nullptr;
}

namespace {
// The display backends' input and window-state changes arrive here. Kept in
// the file of the message queue: a program that links the queue receives them.
class WindowManagerEvents final : public dm::display::WindowEvents {
 public:
  WindowManagerEvents() { dm::display::SetWindowEvents(this); }
  // A backend shut down after the queue at exit finds nobody to tell.
  ~WindowManagerEvents() { dm::display::SetWindowEvents(nullptr); }
  void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    PostMessageA(window, message, wParam, lParam);
  }
  void SetActiveWindowState(HWND window) override { dm::win32::SetActiveWindowState(window); }
  void SetIconicState(HWND window, bool iconic) override { dm::win32::SetIconicState(window, iconic); }
  void DestroyHostWindow(HWND host) override { dm::win32::DestroyHostWindow(host); }
  void CloseAllWindows() override {
    for (int i = 0; i < TopLevelWindowCount(); ++i) PostMessageA(TopLevelWindow(i), WM_CLOSE, 0, 0);
    CloseHostedWindows();
  }
};
WindowManagerEvents g_windowManagerEvents;
}  // namespace

void ResetWindowState() {
  State& s = S();
  s.windows.clear();
  s.hosts.clear();
  dm::win32::ForgetAllWindowPixels();
  s.classes.clear();
  s.queue.clear();
  s.quitPosted = false;
  s.active = nullptr;
  s.cursorCount = 0;
}

}  // namespace dm::win32
