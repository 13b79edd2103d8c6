// The DirectDraw 4 and Direct3D 3 interfaces, as abstract C++ classes with
// COM-style reference counting, declared from the published documentation.
// Emulates: IDirectDraw, IDirectDraw4, IDirectDrawSurface4, IDirect3D3,
//   IDirect3DDevice3, IDirect3DViewport3, IDirect3DTexture2 and the methods of
//   them that a full-screen Direct3D program of this kind calls; the interface
//   ids; DirectDrawCreate.
// Leaves out: clippers, palettes, overlays, GDI device contexts, execute
//   buffers, lights and materials, vertex buffers, the older interface
//   versions other than IDirectDraw. Methods not declared here do not exist.
#pragma once

#include "platform/ddraw/d3dtypes.h"
#include "platform/ddraw/ddtypes.h"
#include "platform/ddraw/errors.h"
#include "platform/win32/types.h"

using REFCLSID = const GUID&;

// Being extern, these ids have external linkage and need exactly one definition in the program.
// QueryInterface compares them with the requested id by value.
extern const IID IID_IDirectDraw;
extern const IID IID_IDirectDraw4;
extern const IID IID_IDirectDrawSurface4;
extern const IID IID_IDirect3D3;
extern const IID IID_IDirect3DDevice3;
extern const IID IID_IDirect3DViewport3;
extern const IID IID_IDirect3DTexture2;
// Device type ids for IDirect3D3::CreateDevice and EnumZBufferFormats.
extern const IID IID_IDirect3DHALDevice;
extern const IID IID_IDirect3DRGBDevice;

// Direct3D result codes (the DirectDraw facility, numbers 700 and up).
constexpr HRESULT D3D_OK = S_OK;
// The number fills the low word below the failure bit and the facility: 761 is 0x2F9, giving
// 0x887602F9, which is negative as an HRESULT and so fails a SUCCEEDED test.
constexpr HRESULT D3DERR_INVALIDVERTEXTYPE = MakeDDHResult(761);
constexpr HRESULT D3DERR_INVALIDPRIMITIVETYPE = MakeDDHResult(753);
constexpr HRESULT D3DERR_SCENE_IN_SCENE = MakeDDHResult(780);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = MakeDDHResult(781);
constexpr HRESULT D3DERR_NOVIEWPORTS = MakeDDHResult(792);
// Viewport::Clear2 returns this while the viewport belongs to no device.
constexpr HRESULT D3DERR_VIEWPORTHASNODEVICE = MakeDDHResult(794);
constexpr HRESULT D3DERR_NOCURRENTVIEWPORT = MakeDDHResult(795);

// Declared ahead because the interfaces below take pointers to one another before the definitions
// appear.
struct IDirectDrawSurface4;
struct IDirect3DDevice3;
struct IDirect3DViewport3;
struct IDirect3DTexture2;

using LPDIRECTDRAWSURFACE4 = IDirectDrawSurface4*;
using LPDIRECT3DDEVICE3 = IDirect3DDevice3*;
using LPDIRECT3DVIEWPORT3 = IDirect3DViewport3*;
using LPDIRECT3DTEXTURE2 = IDirect3DTexture2*;

// Since undeclared methods are left out, the virtual table slots do not match those of the
// system's own interface. Callers have to be compiled against this header.
struct IDirectDraw : IUnknown {
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
};
using LPDIRECTDRAW = IDirectDraw*;

// Not derived from IDirectDraw, so one pointer cannot be cast to the other; a program moves
// between them with QueryInterface. SetDisplayMode also takes two more arguments here.
struct IDirectDraw4 : IUnknown {
  virtual HRESULT CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE4* surface, IUnknown* outer) = 0;
  // The callback gets `context` back unchanged and returns DDENUMRET_OK to continue or
  // DDENUMRET_CANCEL to stop.
  virtual HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 filter, LPVOID context,
                                   LPDDENUMMODESCALLBACK2 callback) = 0;
  virtual HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate, DWORD flags) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
};
using LPDIRECTDRAW4 = IDirectDraw4*;

// Surface implements this together with IDirect3DTexture2 on one object with one reference count.
// Both bases bring their own IUnknown, so a cast from Surface straight to IUnknown is ambiguous
// and must go through one of the two interfaces.
struct IDirectDrawSurface4 : IUnknown {
  virtual HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE4 surface) = 0;
  virtual HRESULT DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE4 surface) = 0;
  // For fills the value comes from `effects`, as a raw pixel or depth value in the destination's
  // own format rather than as a D3DCOLOR.
  virtual HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE4 source, LPRECT sourceRect, DWORD flags,
                      LPDDBLTFX effects) = 0;
  virtual HRESULT Flip(LPDIRECTDRAWSURFACE4 target, DWORD flags) = 0;
  virtual HRESULT GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE4* surface) = 0;
  virtual HRESULT GetCaps(LPDDSCAPS2 caps) = 0;
  virtual HRESULT GetPixelFormat(LPDDPIXELFORMAT format) = 0;
  virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) = 0;
  // Returns a result code, not a truth value: success is 0 and means the surface is not lost.
  virtual HRESULT IsLost() = 0;
  // The address and lPitch come back through `desc`. Step from row to row by lPitch, not by width
  // times pixel size, since rows may be padded. Pair a successful call with Unlock.
  virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT Unlock(LPRECT rect) = 0;
};

struct IDirect3DTexture2 : IUnknown {
  virtual HRESULT GetHandle(LPDIRECT3DDEVICE3 device, DWORD* handle) = 0;
  virtual HRESULT PaletteChanged(DWORD start, DWORD count) = 0;
  virtual HRESULT Load(LPDIRECT3DTEXTURE2 source) = 0;
};

struct IDirect3DViewport3 : IUnknown {
  virtual HRESULT SetViewport2(LPD3DVIEWPORT2 data) = 0;
  virtual HRESULT GetViewport2(LPD3DVIEWPORT2 data) = 0;
  // `count` is the number of rectangles in `rects`. Viewport passes the other arguments to its
  // device but drops `stencil`.
  virtual HRESULT Clear2(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) = 0;
};

struct IDirect3D3 : IUnknown {
  virtual HRESULT CreateDevice(REFCLSID deviceType, LPDIRECTDRAWSURFACE4 target, LPDIRECT3DDEVICE3* device,
                               LPUNKNOWN outer) = 0;
  virtual HRESULT CreateViewport(LPDIRECT3DVIEWPORT3* viewport, LPUNKNOWN outer) = 0;
  virtual HRESULT EnumZBufferFormats(REFCLSID deviceType, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) = 0;
};
using LPDIRECT3D3 = IDirect3D3*;

struct IDirect3DDevice3 : IUnknown {
  // The device holds a reference to an added viewport, while the viewport keeps a bare pointer
  // back, which avoids a reference cycle. Add a viewport before making it current.
  virtual HRESULT AddViewport(LPDIRECT3DVIEWPORT3 viewport) = 0;
  virtual HRESULT DeleteViewport(LPDIRECT3DVIEWPORT3 viewport) = 0;
  virtual HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT3 viewport) = 0;
  virtual HRESULT GetCurrentViewport(LPDIRECT3DVIEWPORT3* viewport) = 0;
  // Draws between this and EndScene may be recorded and rendered later, so code that touches
  // surface memory has to settle them first (see Surface::SettleDrawing).
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE4* target) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) = 0;
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) = 0;
  // `vertexFormat` fixes the distance between vertices (see MakeLayout): XYZ with a normal and one
  // coordinate set takes 12 + 12 + 8 = 32 bytes, so three vertices span 96.
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, LPVOID vertices, DWORD vertexCount,
                                DWORD flags) = 0;
  // `indexCount` counts indices, not primitives: a quad drawn as a triangle list has 4 vertices
  // and 6 indices. Indices are 16 bits wide, so they reach no further than vertex 65535.
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, LPVOID vertices, DWORD vertexCount,
                                       LPWORD indices, DWORD indexCount, DWORD flags) = 0;
  // By COM convention the texture handed back carries a reference that the caller must release.
  virtual HRESULT GetTexture(DWORD stage, LPDIRECT3DTEXTURE2* texture) = 0;
  virtual HRESULT SetTexture(DWORD stage, LPDIRECT3DTEXTURE2 texture) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, LPDWORD value) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) = 0;
  virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) = 0;
};

// Creates the DirectDraw object. `driver` must be null (the display device);
// `outer` must be null (no aggregation).
HRESULT DirectDrawCreate(GUID* driver, LPDIRECTDRAW* directDraw, IUnknown* outer);
