/*
 * Turns DirectDraw result codes into English sentences by means of one constant table that pairs
 * each code with its text. The lookup by code walks that table from the top and gives null when no
 * row matches, while the count and the lookup by index let a caller step through the same rows
 * without seeing the table itself. All three functions read the table and nothing else, so they
 * keep no state, need no set-up and can be called in any order and from any thread. A new row is
 * picked up by all of them without a further change, provided it is put in its place by value.
 */
#include "framework/ErrorText.h"

#include "platform/ddraw/errors.h"

namespace {

// One line of the table. Both members are plain values, so the whole table can be constexpr: it is
// ready before any code runs and can be used even while other static objects are still being
// constructed. The initialisers give the members by position, so the code has to stay first and
// the text second.
struct ErrorRow {
  // The full 32-bit result, not just its low part: DDERR_SURFACELOST is 0x887601C2, and a bare
  // 0x1C2 would not match it. A few rows, such as DDERR_GENERIC and DDERR_OUTOFMEMORY, have the
  // same values as the general COM codes E_FAIL and E_OUTOFMEMORY, so those codes get a DirectDraw
  // text too, wherever they came from.
  HRESULT code;
  // Points to a string literal, so it stays valid for the whole run and must be neither freed nor
  // written to. The space after the full stop belongs to the text: a caller can append something
  // directly, and one that compares or trims texts has to allow for it. No row holds null here,
  // which keeps null free to mean that a code is unknown.
  const char* text;
};

// In ascending order of the code value.
// One row a line, as the texts are looked up by eye.
// clang-format off
constexpr ErrorRow kRows[] = {
    {DDERR_UNSUPPORTED, "The operation is not supported. "},
    {DDERR_GENERIC, "There is an undefined error condition. "},
    {DDERR_NOTINITIALIZED, "An attempt was made to call an interface method of a DirectDraw object created by CoCreateInstance before the object was initialized. "},
    {DDERR_OUTOFMEMORY, "DirectDraw does not have enough memory to perform the operation. "},
    {DDERR_INVALIDPARAMS, "One or more of the parameters passed to the method are incorrect. "},
    {DDERR_ALREADYINITIALIZED, "The object has already been initialized. "},
    {DDERR_CANNOTATTACHSURFACE, "A surface cannot be attached to another requested surface. "},
    {DDERR_CANNOTDETACHSURFACE, "A surface cannot be detached from another requested surface. "},
    {DDERR_CURRENTLYNOTAVAIL, "No support is currently available. "},
    {DDERR_EXCEPTION, "An exception was encountered while performing the requested operation. "},
    {DDERR_HEIGHTALIGN, "The height of the provided rectangle is not a multiple of the required alignment. "},
    {DDERR_INCOMPATIBLEPRIMARY, "The primary surface creation request does not match with the existing primary surface. "},
    {DDERR_INVALIDCAPS, "One or more of the capability bits passed to the callback function are incorrect. "},
    {DDERR_INVALIDCLIPLIST, "DirectDraw does not support the provided clip list. "},
    {DDERR_INVALIDMODE, "DirectDraw does not support the requested mode. "},
    {DDERR_INVALIDOBJECT, "DirectDraw received a pointer that was an invalid DirectDraw object. "},
    {DDERR_INVALIDPIXELFORMAT, "The pixel format was invalid as specified. "},
    {DDERR_INVALIDRECT, "The provided rectangle was invalid. "},
    {DDERR_LOCKEDSURFACES, "One or more surfaces are locked, preventing the operation. "},
    {DDERR_NO3D, "No 3-D hardware or emulation is present. "},
    {DDERR_NOALPHAHW, "No alpha acceleration hardware is present or available, causing the failure of the requested operation. "},
    {DDERR_NOCLIPLIST, "No clip list is available. "},
    {DDERR_NOCOLORCONVHW, "The operation cannot be carried out because no color-conversion hardware is present or available. "},
    {DDERR_NOCOOPERATIVELEVELSET, "A create function is called without the IDirectDraw4::SetCooperativeLevel method being called. "},
    {DDERR_NOCOLORKEY, "The surface does not currently have a color key. "},
    {DDERR_NOCOLORKEYHW, "The operation cannot be carried out because there is no hardware support for the destination color key. "},
    {DDERR_NODIRECTDRAWSUPPORT, "DirectDraw support is not possible with the current display driver. "},
    {DDERR_NOEXCLUSIVEMODE, "The operation requires the application to have exclusive mode, but the application does not have exclusive mode. "},
    {DDERR_NOFLIPHW, "Flipping visible surfaces is not supported. "},
    {DDERR_NOGDI, "No GDI is present. "},
    {DDERR_NOMIRRORHW, "The operation cannot be carried out because no mirroring hardware is present or available. "},
    {DDERR_NOTFOUND, "The requested item was not found. "},
    {DDERR_NOOVERLAYHW, "The operation cannot be carried out because no overlay hardware is present or available. "},
    {DDERR_OVERLAPPINGRECTS, "The operation could not be carried out because the source and destination rectangles are on the same surface and overlap each other. "},
    {DDERR_NORASTEROPHW, "The operation cannot be carried out because no appropriate raster operation hardware is present or available. "},
    {DDERR_NOROTATIONHW, "The operation cannot be carried out because no rotation hardware is present or available. "},
    {DDERR_NOSTRETCHHW, "The operation cannot be carried out because there is no hardware support for stretching. "},
    {DDERR_NOT4BITCOLOR, "The DirectDrawSurface object is not using a 4-bit color palette and the requested operation requires a 4-bit color palette. "},
    {DDERR_NOT4BITCOLORINDEX, "The DirectDrawSurface object is not using a 4-bit color index palette and the requested operation requires a 4-bit color index palette. "},
    {DDERR_NOT8BITCOLOR, "The DirectDrawSurface object is not using an 8-bit color palette and the requested operation requires an 8-bit color palette. "},
    {DDERR_NOTEXTUREHW, "The operation cannot be carried out because no texture-mapping hardware is present or available. "},
    {DDERR_NOVSYNCHW, "The operation cannot be carried out because there is no hardware support for vertical blank synchronized operations. "},
    {DDERR_NOZBUFFERHW, "The operation to create a z-buffer in display memory or to perform a blit using a z-buffer cannot be carried out because there is no hardware support for z-buffers. "},
    {DDERR_NOZOVERLAYHW, "The overlay surfaces cannot be z-layered based on the z-order because the hardware does not support z-ordering of overlays. "},
    {DDERR_OUTOFCAPS, "The hardware needed for the requested operation has already been allocated. "},
    {DDERR_OUTOFVIDEOMEMORY, "DirectDraw does not have enough display memory to perform the operation. "},
    {DDERR_OVERLAYCANTCLIP, "The hardware does not support clipped overlays. "},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE, "An attempt was made to have more than one color key active on an overlay. "},
    {DDERR_PALETTEBUSY, "Access to this palette is refused because the palette is locked by another thread. "},
    {DDERR_COLORKEYNOTSET, "No source color key is specified for this operation. "},
    {DDERR_SURFACEALREADYATTACHED, "An attempt was made to attach a surface to another surface to which it is already attached. "},
    {DDERR_SURFACEALREADYDEPENDENT, "An attempt was made to make a surface a dependency of another surface to which it is already dependent. "},
    {DDERR_SURFACEBUSY, "Access to the surface is refused because the surface is locked by another thread. "},
    {DDERR_CANTLOCKSURFACE, "Access to this surface is refused because an attempt was made to lock the primary surface without DCI support. "},
    {DDERR_SURFACEISOBSCURED, "Access to the surface is refused because the surface is obscured. "},
    {DDERR_SURFACELOST, "Access to the surface is refused because the surface memory is gone. Call the IDirectDrawSurface4::Restore method on this surface to restore the memory associated with it. "},
    {DDERR_SURFACENOTATTACHED, "The requested surface is not attached. "},
    {DDERR_TOOBIGHEIGHT, "The height requested by DirectDraw is too large. "},
    {DDERR_TOOBIGSIZE, "The size requested by DirectDraw is too large. However, the individual height and width are valid sizes. "},
    {DDERR_TOOBIGWIDTH, "The width requested by DirectDraw is too large. "},
    {DDERR_UNSUPPORTEDFORMAT, "The pixel format requested is not supported by DirectDraw. "},
    {DDERR_UNSUPPORTEDMASK, "The bitmask in the pixel format requested is not supported by DirectDraw. "},
    {DDERR_INVALIDSTREAM, "The specified stream contains invalid data. "},
    {DDERR_VERTICALBLANKINPROGRESS, "A vertical blank is in progress. "},
    {DDERR_WASSTILLDRAWING, "The previous blit operation that is transferring information to or from this surface is incomplete. "},
    {DDERR_XALIGN, "The provided rectangle was not horizontally aligned on a required boundary. "},
    {DDERR_INVALIDDIRECTDRAWGUID, "The globally unique identifier (GUID) passed to the DirectDrawCreate function is not a valid DirectDraw driver identifier. "},
    {DDERR_DIRECTDRAWALREADYCREATED, "A DirectDraw object representing this driver has already been created for this process. "},
    {DDERR_NODIRECTDRAWHW, "Hardware-only DirectDraw object creation is not possible; the driver does not support any hardware. "},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "This process has already created a primary surface. "},
    {DDERR_NOEMULATION, "Software emulation is not available. "},
    {DDERR_REGIONTOOSMALL, "The region passed to the IDirectDrawClipper::GetClipList method is too small. "},
    {DDERR_CLIPPERISUSINGHWND, "An attempt was made to set a clip list for a DirectDrawClipper object that is already monitoring a window handle. "},
    {DDERR_NOCLIPPERATTACHED, "No DirectDrawClipper object is attached to the surface object. "},
    {DDERR_NOHWND, "Clipper notification requires a window handle, or no window handle has been previously set as the cooperative level window handle. "},
    {DDERR_HWNDSUBCLASSED, "DirectDraw is prevented from restoring state because the DirectDraw cooperative level window handle has been subclassed. "},
    {DDERR_HWNDALREADYSET, "The DirectDraw cooperative level window handle has already been set. It cannot be reset while the process has surfaces or palettes created. "},
    {DDERR_NOPALETTEATTACHED, "No palette object is attached to this surface. "},
    {DDERR_NOPALETTEHW, "There is no hardware support for 16- or 256-color palettes. "},
    {DDERR_BLTFASTCANTCLIP, "A DirectDrawClipper object is attached to a source surface that has passed into a call to the IDirectDrawSurface4::BltFast method. "},
    {DDERR_NOBLTHW, "No blitter hardware is present. "},
    {DDERR_NODDROPSHW, "No DirectDraw raster operation (ROP) hardware is available. "},
    {DDERR_OVERLAYNOTVISIBLE, "The IDirectDrawSurface4::GetOverlayPosition method is called on a hidden overlay. "},
    {DDERR_NOOVERLAYDEST, "The IDirectDrawSurface4::GetOverlayPosition method is called on an overlay that the IDirectDrawSurface4::UpdateOverlay method has not been called on to establish a destination. "},
    {DDERR_INVALIDPOSITION, "The position of the overlay on the destination is no longer legal. "},
    {DDERR_NOTAOVERLAYSURFACE, "An overlay component is called for a non-overlay surface. "},
    {DDERR_EXCLUSIVEMODEALREADYSET, "An attempt was made to set the cooperative level when it was already set to exclusive. "},
    {DDERR_NOTFLIPPABLE, "An attempt has been made to flip a surface that cannot be flipped. "},
    {DDERR_CANTDUPLICATE, "Primary and 3-D surfaces, or surfaces that are implicitly created, cannot be duplicated. "},
    {DDERR_NOTLOCKED, "An attempt is made to unlock a surface that was not locked. "},
    {DDERR_CANTCREATEDC, "Windows cannot create any more device contexts (DCs), or a DC was requested for a palette-indexed surface when the surface had no palette and the display mode was not palette-indexed. "},
    {DDERR_NODC, "No DC has ever been created for this surface. "},
    {DDERR_WRONGMODE, "This surface cannot be restored because it was created in a different mode. "},
    {DDERR_IMPLICITLYCREATED, "The surface cannot be restored because it is an implicitly created surface. "},
    {DDERR_NOTPALETTIZED, "The surface being used is not a palette-based surface. "},
    {DDERR_UNSUPPORTEDMODE, "The display is currently in an unsupported mode. "},
    {DDERR_NOMIPMAPHW, "The operation cannot be carried out because no mipmap capable texture mapping hardware is present or available. "},
    {DDERR_INVALIDSURFACETYPE, "The requested operation could not be performed because the surface was of the wrong type. "},
    {DDERR_NOOPTIMIZEHW, "The device does not support optimized surfaces. "},
    {DDERR_NOTLOADED, "The surface is an optimized surface, but it has not yet been allocated any memory. "},
    {DDERR_NOFOCUSWINDOW, "An attempt was made to create or set a device window without first setting the focus window. "},
    {DDERR_DCALREADYCREATED, "A device context (DC) has already been returned for this surface. Only one DC can be retrieved for each surface. "},
    {DDERR_NONONLOCALVIDMEM, "An attempt was made to allocate non-local video memory from a device that does not support non-local video memory. "},
    {DDERR_CANTPAGELOCK, "An attempt to page lock a surface failed. Page lock will not work on a display-memory surface or an emulated primary surface. "},
    {DDERR_CANTPAGEUNLOCK, "An attempt to page unlock a surface failed. Page unlock will not work on a display-memory surface or an emulated primary surface. "},
    {DDERR_NOTPAGELOCKED, "An attempt was made to page unlock a surface with no outstanding page locks. "},
    {DDERR_MOREDATA, "There is more data available than the specified buffer size can hold. "},
    {DDERR_EXPIRED, "The data has expired and is therefore no longer valid. "},
    {DDERR_VIDEONOTACTIVE, "The video port is not active. "},
    {DDERR_DEVICEDOESNTOWNSURFACE, "Surfaces created by one DirectDraw device cannot be used directly by another DirectDraw device. "},
};
// clang-format on

}  // namespace

// Callers must test the result before using it as a string, since null is the normal answer for a
// code outside the table. That includes success: S_OK has no row, so it gives null as well and not
// an empty text. The pointer returned is the table's own, so nothing is copied or allocated, which
// lets the function work even when the failure being described is a lack of memory.
const char* DirectDrawErrorText(HRESULT code) {
  // A plain scan that stops at the first match: DDERR_OUTOFMEMORY is compared with three other
  // codes and found in the fourth row, while an unknown code is compared with every row. The scan
  // does not rely on the ascending order, so a misplaced row would still be found here; the order
  // matters to DirectDrawErrorCode. If two rows had the same code, the lower one would never be
  // reached.
  for (const ErrorRow& row : kRows)
    if (row.code == code) return row.text;
  // Reached only after the whole table has been compared. Null leaves it to the caller to print
  // nothing or the bare number, where a made-up text could be mistaken for a real description.
  return nullptr;
}

// Derived from the size of the array, so it follows the table when rows are added or removed and
// there is no number to keep in step. The division gives an unsigned size; the cast to int lets
// callers loop with the same signed type that DirectDrawErrorCode takes, from 0 up to but not
// including this count.
int DirectDrawErrorCount() { return static_cast<int>(sizeof kRows / sizeof kRows[0]); }

// Gives the codes back by position, so that a loop over the count can pass each one to
// DirectDrawErrorText and get a text for every row. The index is only a place in the table: adding
// a row shifts the index of those after it, so it should not be stored as a lasting name for an
// error.
HRESULT DirectDrawErrorCode(int index) {
  // Both bounds are tested before the table is read, the lower one because index is signed. Index
  // 0 gives DDERR_UNSUPPORTED and 1 gives DDERR_GENERIC, while -1 or the count itself gives S_OK.
  // As S_OK is in no row, it cannot be confused with an entry, and a loop may also use it as its
  // end mark.
  return index >= 0 && index < DirectDrawErrorCount() ? kRows[index].code : S_OK;
}
