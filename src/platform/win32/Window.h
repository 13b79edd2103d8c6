// Windows, window classes, window properties and the thread's message queue.
// Emulated: class registration, top-level and child windows, window procedures
// (WM_CREATE carries CREATESTRUCTA), posted messages with GetMessageA /
// PeekMessageA filters, properties, activation, iconic state, visibility and
// resizing with the class redraw styles, child windows inside another
// program's window (host windows). Input comes from the display backend, which
// posts WM_* messages. Not emulated: sent messages across threads, hooks,
// menus, non-client areas, Z-order, timers, update regions.
#pragma once

#include "platform/win32/messages.h"
#include "platform/win32/types.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// System cursors: the name is a small number.
#define IDC_ARROW (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(32512)))

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;

// PeekMessageA options.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
LRESULT DispatchMessageA(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);
BOOL SetPropA(HWND window, LPCSTR name, HANDLE data);
HANDLE GetPropA(HWND window, LPCSTR name);
HANDLE RemovePropA(HWND window, LPCSTR name);
HWND GetActiveWindow();
BOOL IsIconic(HWND window);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);
// Visibility only: showing a window asks it to paint; top-level windows get
// their place on screen at creation, not here.
BOOL ShowWindow(HWND window, int command);
// Sends WM_SIZE; the class styles CS_HREDRAW / CS_VREDRAW repaint the window.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
int ShowCursor(BOOL show);
BOOL GetCursorPos(LPPOINT point);
HBRUSH CreateSolidBrush(COLORREF color);

namespace dm::win32 {

// What the display backend needs to know of a window.
struct WindowInfo {
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;
  RECT rect{};  // screen coordinates
};
bool GetWindowInfo(HWND window, WindowInfo* info);

HBRUSH ClassBackground(HWND window);

// Host windows: windows of other programs that ours are placed into (the
// preview area of "/p N"). A handle that is not ours becomes a host when the
// display backend recognises it (Backend::HostWindowSize) as a parent or in
// GetWindowRect / GetClientRect. Child positions are relative to the parent.
// The host our child window sits in (through its chain of parents) and its
// position there; null when it is not inside a host.
HWND HostOf(HWND window, POINT* offset);
// The host went away: its children are destroyed (WM_DESTROY) and it is forgotten.
void DestroyHostWindow(HWND host);
// Posts WM_CLOSE to every window placed directly in a host (a termination
// request: hosted windows are top-level as far as this process goes).
void CloseHostedWindows();

// Backends report activation and minimising through these (they also post
// WM_ACTIVATEAPP themselves).
void SetActiveWindowState(HWND window);  // null: no window of ours is active
void SetIconicState(HWND window, bool iconic);

// Every live top-level window of the process, oldest first.
int TopLevelWindowCount();
HWND TopLevelWindow(int index);

// Forgets every window, class and queued message (tests start clean).
void ResetWindowState();

}  // namespace dm::win32
