// One frame: clocks, depth clear, ambient loops, the chosen scene; and the
// passes every scene shares (clouds, bats, rain, bolt, creature, brightening,
// exit fade).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/d3dx/d3dx.h"
#include "scenes/CSaverApp.h"
#include "scenes/Sprites.h"
#include "scenes/WidePictures.h"

using sprite::Addressing;
using sprite::Blend;
using sprite::Setup;

HRESULT CSaverApp::ProcessFrame() {
  // This comes before the drawing because it also sets the stage, from which the passes take their
  // pixel positions.
  UpdateCamera();
  Update(elapsedTime);
  sceneClock += elapsedTime;
  D3DRECT all{0, 0, width, height};
  // Only depth is cleared. The colours of the last frame are covered by DrawBackground, which
  // fills the whole back buffer.
  HRESULT hr = viewport->Clear2(1, &all, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  if (FAILED(hr)) {
    Log("ERROR: can't clear viewport");
    DescribeError(hr);
    return hr;
  }
  if (rain) rainSound.Play(0.8f);
  if (bats > 10) batsSound.Play(0.8f);
  if (sceneIndex == 3) {
    witchSound.Play(0.8f);
    boilerSound.Play(0.8f);
  }
  switch (sceneIndex) {
    case 1: hr = RenderScene1(); break;
    case 2: hr = RenderScene2(); break;
    case 3: hr = RenderScene3(); break;
    default: hr = 0; break;
  }
  return FAILED(hr) ? hr : 0;
}

namespace {

// The name a picture's wide version is loaded under, without allocating.
struct WideName {
  // The buffer holds names of up to 42 characters plus the suffix and the terminator; snprintf
  // cuts longer ones short. The text lives only as long as the object, so a temporary serves for a
  // single lookup expression.
  explicit WideName(const char* name) { std::snprintf(text, sizeof text, "%s_wide", name); }
  char text[48];
};

// Rounds to the nearest whole pixel before limiting, so -0.4 becomes 0 and a value just past the
// edge lands on the edge.
LONG Clamped(double v, LONG low, LONG high) {
  const LONG r = static_cast<LONG>(std::lround(v));
  return r < low ? low : r > high ? high : r;
}

}  // namespace

HRESULT CSaverApp::DrawBackground(const char* backgroundName) {
  // Without space beyond the canvas the whole picture is simply stretched over the whole screen,
  // whatever its own size.
  if (!stage.beyondCanvas) {
    RECT destination{0, 0, width, height};
    RECT source{0, 0, textures.GetWidth(backgroundName), textures.GetHeight(backgroundName)};
    return backBuffer->Blt(&destination, textures.GetSurface(backgroundName), &source, DDBLT_WAIT, nullptr);
  }
  const WideName wideName(backgroundName);
  const bool wide = textures.GetSurface(wideName.text) != nullptr;
  const char* name = wide ? wideName.text : backgroundName;
  // The extent says which layout units the picture covers. A classic picture standing in for a
  // missing wide one covers just the 1024 by 768 canvas.
  const wide::Extent e = wide ? wide::kBackground : wide::Extent{0, 0, 1024, 768};
  const double pw = textures.GetWidth(name), ph = textures.GetHeight(name);
  const double ew = e.right - e.left, eh = e.bottom - e.top;
  // The part of the picture the screen shows, in whole source pixels, and
  // where those pixels land.
  const double l = std::max<double>(e.left, stage.leftUnits), r = std::min<double>(e.right, stage.rightUnits);
  const double t = std::max<double>(e.top, stage.topUnits), b = std::min<double>(e.bottom, stage.bottomUnits);
  // Layout units become source pixels by the picture's own scale. With a classic picture 512
  // pixels wide, a left edge at unit 100 gives 100 * 512 / 1024 = pixel 50.
  RECT source{Clamped((l - e.left) * pw / ew, 0, LONG(pw)), Clamped((t - e.top) * ph / eh, 0, LONG(ph)),
              Clamped((r - e.left) * pw / ew, 0, LONG(pw)), Clamped((b - e.top) * ph / eh, 0, LONG(ph))};
  // The destination is worked out back from the rounded source pixels, not from l, t, r and b.
  // Each edge thus lands where its source pixel belongs, and rounding doesn't shift the background
  // against the layers placed over it.
  auto atX = [&](LONG px) { return Clamped(stage.X(static_cast<float>(e.left + px * ew / pw)), 0, width); };
  auto atY = [&](LONG py) { return Clamped(stage.Y(static_cast<float>(e.top + py * eh / ph)), 0, height); };
  RECT destination{atX(source.left), atY(source.top), atX(source.right), atY(source.bottom)};
  // When the picture leaves a margin, the whole screen is blacked first and the picture goes on
  // top; otherwise the extra fill is saved. The zeroed structure gives the fill colour 0.
  if (destination.left > 0 || destination.top > 0 || destination.right < width || destination.bottom < height) {
    DDBLTFX black{};
    black.dwSize = sizeof black;
    RECT all{0, 0, width, height};
    HRESULT hr = backBuffer->Blt(&all, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &black);
    if (FAILED(hr)) return hr;
  }
  // If the picture and the visible area don't overlap, there is nothing to copy. That counts as
  // success, and the black fill stands as the background.
  if (source.right <= source.left || source.bottom <= source.top) return 0;
  return backBuffer->Blt(&destination, textures.GetSurface(name), &source, DDBLT_WAIT, nullptr);
}

// On success the 3D scene is open and the caller must finish with EndSceneFrame. On failure it
// isn't open, so the scenes return at once without ending it.
HRESULT CSaverApp::BeginSceneFrame(const char* backgroundName) {
  HRESULT hr = DrawBackground(backgroundName);
  if (FAILED(hr)) {
    Log("ERROR: can't blit background");
    DescribeError(hr);
    return hr;
  }
  hr = device->BeginScene();
  if (FAILED(hr)) {
    Log("ERROR: can't start scene drawing");
    DescribeError(hr);
    return hr;
  }
  // Device states persist from frame to frame, so the common ones are set again here. Stage 0
  // reads the first set of texture coordinates and stage 1 the second, which lets the two-texture
  // passes scroll one picture while the other stays put.
  device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_NONE);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  sprite::SetBlend(device, Blend::Alpha);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  sprite::SetSetup(device, Setup::Masked);
  return 0;
}

void CSaverApp::DrawCloudLayer(const char* cloudsName, const char* maskName, float tvTop) {
  if (!clouds) return;
  const float w = static_cast<float>(width);
  sprite::SetSetup(device, Setup::Masked);
  sprite::SetBlend(device, Blend::Alpha);
  sprite::SetAddressing(device, Addressing::Wrap);
  device->SetTexture(0, textures.GetTexture(cloudsName));
  // The clouds move one picture width in 50,000 ms (1 / 0.00002).
  const float u = sprite::WrapOffset(sceneClock * 0.00002);
  // The mask is null both on the classic stage and when no wide mask is loaded, so the branch
  // below serves both cases.
  IDirect3DTexture2* mask = stage.beyondCanvas ? textures.GetTexture(WideName(maskName).text) : nullptr;
  if (!mask) {
    device->SetTexture(1, textures.GetTexture(maskName));
    sprite::TexRange scroll{u, u + 1, tvTop, tvTop + 1};
    // Without a wide mask the clouds stay over the canvas.
    sprite::DrawDual(device, {stage.X(0), stage.Y(0), stage.beyondCanvas ? stage.X(1024) : w, stage.Y(512)}, scroll);
    return;
  }
  // The sky of the wide mask over the whole screen; the clouds keep their
  // size and speed in layout units.
  device->SetTexture(1, mask);
  const wide::Extent e = wide::kCloudMask;
  const float l = std::max(e.left, stage.leftUnits), r = std::min(e.right, stage.rightUnits);
  const float t = std::max(e.top, stage.topUnits);
  // One picture width spans 1024 units, so unit 0 gets u just as in the classic branch, and a left
  // edge at -128 starts at u - 0.125. Widening the view uncovers more sky without shifting the
  // clouds.
  const sprite::TexRange scroll{u + l / 1024, u + r / 1024, tvTop + t / 512, tvTop + 1};
  const sprite::TexRange fixed{(l - e.left) / (e.right - e.left), (r - e.left) / (e.right - e.left),
                               (t - e.top) / (e.bottom - e.top), 1};
  sprite::DrawDual(device, {stage.X(l), stage.Y(t), stage.X(r), stage.Y(512)}, scroll, fixed);
}

// The wide picture and its place are chosen together, since each picture fits only its own
// rectangle. Setup, addressing and blend are left to the caller.
void CSaverApp::DrawStanding(const char* texture, const standing::Rect& place, const standing::Rect& widePlace) {
  IDirect3DTexture2* wide = stage.beyondCanvas ? textures.GetTexture(WideName(texture).text) : nullptr;
  device->SetTexture(0, wide ? wide : textures.GetTexture(texture));
  sprite::DrawPlain(device, stage.Place(wide ? widePlace : place));
}

void CSaverApp::DrawBatPass() {
  // With the depth test off, the bats cover whatever was drawn before them, so the place of this
  // call in a scene decides what they fly in front of.
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
  device->SetTexture(0, textures.GetTexture("bat"));
  // The 500 ms period is folded in half, so the wings beat once in 250 ms. At t = 300, p is 0.6,
  // folds to 0.1 and gives a phase of 0.2.
  const int t = static_cast<int>(std::fmod(std::trunc(currentTime), 500.0));
  float p = static_cast<float>(t) * 0.002f;
  if (p >= 0.5f) p -= 0.5f;
  CMeshFile* const frames[3] = {batFrames[0].get(), batFrames[1].get(), batFrames[2].get()};
  // The flock shares one mesh, morphed once before the loop, so its bats beat in unison.
  // DrawFlyingCreature's swarm later draws the same mesh in this pose.
  MorphMesh(batMesh.get(), frames, 2 * p);
  if (batFlock && batMesh) {
    for (int i = 0; i < batFlock->Count(); ++i) {
      D3DMATRIX matrix;
      (*batFlock)[i].Update(elapsedTime, &matrix);
      device->SetTransform(D3DTRANSFORMSTATE_WORLD, &matrix);
      batMesh->Render(device, nullptr);
    }
  }
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
}

void CSaverApp::DrawSparks(const char* texture) {
  sprite::SetSetup(device, Setup::Glow);
  sprite::SetBlend(device, Blend::Add);
  sprite::SetAddressing(device, Addressing::Wrap);
  device->SetTexture(0, textures.GetTexture(texture));
  if (sparkField) {
    sparkField->Update(elapsedTime);
    sparkField->Render(device);
  }
}

void CSaverApp::DrawGlider(float& x, float& speed, float& direction, const char* first, const char* second, float top,
                           float breadth, float bottom) {
  using dm::crt::rand;
  const float unit = stage.unit;
  const double glide = GetProgress(5);
  // While event 5 shows no progress, the else branch picks a new start, direction and speed every
  // frame. The last pick then holds for the whole flight, which keeps the glider from jumping.
  if (glide > 0) {
    sprite::SetSetup(device, Setup::CrossFade);
    sprite::SetAddressing(device, Addressing::Wrap, true);
    sprite::SetBlend(device, Blend::Add);
    DWORD t = GetTickCount() % 1000;
    // Folds the second into a triangle wave: 700 becomes 299, so the blend factor between the two
    // pictures rises for half a second and falls for the other half.
    if (t > 500) t = 999 - t;
    device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, static_cast<DWORD>(t * 0.002f * 255) << 24);
    device->SetTexture(0, textures.GetTexture(first));
    device->SetTexture(1, textures.GetTexture(second));
    // x is already in pixels while speed is in layout units for the whole flight, so only speed is
    // scaled by unit. A direction of -1 flies right and mirrors the picture through negative u,
    // which needs the wrap addressing set above.
    const float left = static_cast<float>(x - speed * unit * direction * glide);
    const sprite::TexRange facing{0, direction, 0, 1};
    sprite::DrawDual(device, {left, stage.Y(top), left + breadth * unit, stage.Y(bottom)}, facing, facing);
  } else {
    x = stage.X(static_cast<float>(200 + (rand() % 600)));
    direction = (rand() % 2) ? 1.0f : -1.0f;
    speed = static_cast<float>(50 + (rand() % 150));
  }
}

int CSaverApp::RainCopiesEachSide() const {
  if (!stage.beyondCanvas) return 0;
  const double aspect = CameraAspect(width, height);
  const double halfWidth =
      std::tan(StageFieldOfViewY(stage, static_cast<float>(aspect)) / 2.0) * aspect * kRainFarthest;
  // The centre box already covers half its width to each side, so only the rest needs copies,
  // rounded up. If the box were 10 wide and the half view 17, (17 - 5) / 10 = 1.2 would give 2.
  // The result stays between 0 and 3.
  const int copies = static_cast<int>(std::ceil((halfWidth - kRainBoxWidth / 2) / kRainBoxWidth));
  return std::max(0, std::min(copies, 3));
}

// Closes the scene BeginSceneFrame opened. The order of passes is the order of layers: the flare
// brightens everything before it, and the exit fade comes last so that it covers the lot.
HRESULT CSaverApp::EndSceneFrame(BoltState& bolt) {
  const float w = static_cast<float>(width), h = static_cast<float>(height), unit = stage.unit;
  // Rain.
  if (rain && rainEffect) {
    const D3DVECTOR axis = MakeVector(0, 0, 1);
    D3DXMatrixRotationAxis(&world, &axis, -0.25f);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    // The rain is advanced once but rendered once per box, so the copies show the same drops and
    // don't speed up the fall.
    rainEffect->Update(elapsedTime);
    rainEffect->Render(device);
    // Beyond the canvas the rain's box repeats side by side, as wide as the
    // view at the box's far end, so the same rain falls over the whole width.
    const int copies = RainCopiesEachSide();
    for (int i = -copies; i <= copies; ++i) {
      if (i == 0) continue;
      D3DMATRIX shifted, shiftedWorld;
      D3DXMatrixTranslation(&shifted, kRainBoxWidth * static_cast<float>(i), 0, 0);
      // The shift is applied before the tilt, so the boxes line up along the tilted axis and join
      // edge to edge.
      D3DXMatrixMultiply(&shiftedWorld, &shifted, &world);
      device->SetTransform(D3DTRANSFORMSTATE_WORLD, &shiftedWorld);
      rainEffect->Render(device);
    }
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
  }
  // Lightning bolt, for the first 100 ms of every storm step.
  const double stormElapsed = GetElapsed(3);
  // Outside these 100 ms a new place and side are picked every frame; inside them the last pick
  // holds, so the bolt stands still while it shows.
  if (stormElapsed > 0 && stormElapsed < 100) {
    sprite::SetSetup(device, Setup::Faded);
    sprite::SetAddressing(device, Addressing::Wrap);
    device->SetTexture(0, textures.GetTexture("flash"));
    sprite::TexRange mirror{0, bolt.sign, 0, 1};
    sprite::DrawPlain(device, {bolt.x, stage.Y(0), bolt.x + 200 * unit, stage.Y(200)}, mirror);
  } else {
    bolt.x = stage.X(static_cast<float>(200 + (dm::crt::rand() % 600)));
    bolt.sign = (dm::crt::rand() % 2) ? 1.0f : -1.0f;
  }
  // The creature flies at the viewer throughout the exit sequence.
  if (GetRemaining(10) > 0 || GetRemaining(11) > 0) DrawFlyingCreature();
  // The whole picture flares up at every storm step.
  if (stormElapsed > 0 && stormElapsed < 300) {
    const double f = stormElapsed * (1.0 / 300);
    // The flare fades slowly at first and then faster: at 150 ms f is 0.5 and c is 0.75 * 255, cut
    // to 191.
    const DWORD c = static_cast<DWORD>((1 - f * f) * 255);
    sprite::SetBlend(device, Blend::Brighten);
    // Colour comes from the vertices alone here, so no texture left over from an earlier pass can
    // tint the flare.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTexture(0, nullptr);
    sprite::DrawUntextured(device, {0, 0, w, h}, (c << 16) | (c << 8) | c);
  }
  DrawExitFade();
  HRESULT hr = device->EndScene();
  if (FAILED(hr)) {
    Log("ERROR: can't end scene redrawing");
    DescribeError(hr);
    return hr;
  }
  return 0;
}

HRESULT CSaverApp::DrawExitFade() {
  // The frame in which event 11 fires is still presented; it shows the fade's end.
  const double p = exitFaded ? 1.0 : GetProgress(11);
  if (p <= 0) return 0;
  D3DCOLOR colour;
  // Past 0.6 the screen is opaque and its red sinks to black: at 0.8, d is 0.5 and red is 44. It
  // starts from 176, the same red (0xB0) the first part ends on, so the change of branch doesn't
  // show.
  if (p > 0.6) {
    const double d = 1 - (p - 0.6) * 2.5;
    const DWORD red = static_cast<DWORD>(d * d * 176);
    colour = 0xFF000000u | (red << 16);
  } else {
    // Up to 0.6 the red veil thickens, quickly at first: at 0.3, d is about 0.5 and alpha about
    // 191.
    const double d = 1 - p * 1.66666;
    const DWORD alpha = static_cast<DWORD>((1 - d * d) * 255);
    colour = (alpha << 24) | 0x00B00000u;
  }
  sprite::SetBlend(device, Blend::Alpha);
  sprite::SetSetup(device, Setup::Solid);
  device->SetTexture(0, nullptr);
  sprite::DrawUntextured(device, {0, 0, static_cast<float>(width), static_cast<float>(height)}, colour);
  return 0;
}
