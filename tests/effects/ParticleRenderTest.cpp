// Drawing the fire through a real device, read back from the device trace.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/CParticleSystem.h"
#include "platform/ddraw/DeviceTrace.h"
#include "platform/ddraw/interfaces.h"
#include "platform/win32/Crt.h"
#include "tests/effects/ParticleRenderTarget.h"

namespace {

using particle_test::RenderTarget;

// Runs the fire for a while, records one Render call and compares each recorded draw with the
// particle it came from.
TEST(ParticleRender, AdditiveTrianglesOnePerParticle) {
  RenderTarget rt;
  ASSERT_TRUE(rt.ok);
  dm::crt::srand(42);
  CParticleSystem fire;
  fire.SetDevice(rt.device, rt.texture);
  ParticleEmitter emitter;
  emitter.position = MakeVector(0, 0, 5);
  emitter.rate = 1000.0f;
  fire.AddEmitter(emitter);
  // 40 steps of 1/60 s are two thirds of a second. The check of sawFading below depends on this
  // being long enough for some colours to change.
  for (int frame = 0; frame < 40; ++frame) fire.Update(1.0f / 60.0f);  // some are fading by now
  ASSERT_FALSE(fire.Particles().empty());

  dm::ddraw::DeviceTrace trace;
  {
    // Recording lasts until the end of this block, so the trace holds only the scene and the
    // updates above stay out of it.
    dm::ddraw::ScopedTrace on(trace);
    ASSERT_EQ(rt.device->BeginScene(), D3D_OK);
    fire.Render(1.0f / 60.0f);
    ASSERT_EQ(rt.device->EndScene(), D3D_OK);
  }

  std::vector<const dm::ddraw::TraceCall*> draws = trace.Draws();
  // The loop steps through draws and particles side by side. This must stop the test on a
  // mismatch, or the iterator could run past the end of the list.
  ASSERT_EQ(draws.size(), fire.Particles().size());
  auto particle = fire.Particles().begin();
  bool sawFading = false;
  for (const dm::ddraw::TraceCall* d : draws) {
    EXPECT_EQ(d->kind, dm::ddraw::TraceKind::DrawPrimitive);
    EXPECT_EQ(d->primitive, D3DPT_TRIANGLELIST);
    EXPECT_EQ(d->vertexFormat, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    ASSERT_EQ(d->vertices.size(), 3u);
    EXPECT_EQ(d->result, D3D_OK);
    const dm::ddraw::TraceState& s = d->state;
    EXPECT_EQ(s.Render(D3DRENDERSTATE_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(s.Render(D3DRENDERSTATE_ZWRITEENABLE), static_cast<DWORD>(FALSE));
    // One plus one adds the triangle to what is already there, so a particle fades by getting
    // darker. Its diffuse colour scales the texture through the modulate stage below.
    EXPECT_EQ(s.Render(D3DRENDERSTATE_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(s.Render(D3DRENDERSTATE_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(s.stages[0].Get(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(s.stages[0].Get(D3DTSS_COLORARG1), D3DTA_TEXTURE);
    EXPECT_EQ(s.stages[0].Get(D3DTSS_COLORARG2), D3DTA_DIFFUSE);
    EXPECT_EQ(s.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_SELECTARG1));
    EXPECT_EQ(s.stages[0].Get(D3DTSS_ALPHAARG1), D3DTA_DIFFUSE);
    EXPECT_EQ(s.stages[0].texture, rt.texture);
    // Each particle's own place and turn, and its colour in every corner.
    EXPECT_EQ(s.world._41, particle->position.x);
    EXPECT_EQ(s.world._42, particle->position.y);
    EXPECT_EQ(s.world._43, particle->position.z);
    EXPECT_EQ(s.world._11, particle->orientation.m[0]);
    // The orientation is stored by rows of three, so m[7] is row 2, column 1 counted from zero,
    // which is _32 in the world matrix.
    EXPECT_EQ(s.world._32, particle->orientation.m[7]);
    EXPECT_EQ(s.world._44, 1.0f);
    for (const dm::ddraw::TraceVertex& v : d->vertices) EXPECT_EQ(v.diffuse, particle->Colour());
    // Corner 1 is the tip: it lies at the particle's size along local z, halfway across the
    // texture.
    EXPECT_EQ(d->vertices[1].z, particle->size);
    EXPECT_EQ(d->vertices[1].tu[0], 0.5f);
    // Any other colour than this one counts as fading, and one such particle is enough.
    if (particle->Colour() != 0x00202020u) sawFading = true;
    ++particle;
  }
  EXPECT_TRUE(sawFading);

  // Afterwards the texture is gone, blending off and depth writes back on.
  const std::vector<dm::ddraw::TraceCall>& calls = trace.Calls();
  // The calls are picked by counting back from the end, so at least four must exist. The expected
  // order is texture unbound, blending off, depth writes on, EndScene.
  ASSERT_GE(calls.size(), 4u);
  const dm::ddraw::TraceCall& unbind = calls[calls.size() - 4];
  EXPECT_EQ(unbind.kind, dm::ddraw::TraceKind::SetTexture);
  EXPECT_EQ(unbind.texture, nullptr);
  const dm::ddraw::TraceCall& blendOff = calls[calls.size() - 3];
  EXPECT_EQ(blendOff.arg0, static_cast<DWORD>(D3DRENDERSTATE_ALPHABLENDENABLE));
  EXPECT_EQ(blendOff.arg1, static_cast<DWORD>(FALSE));
  const dm::ddraw::TraceCall& zOn = calls[calls.size() - 2];
  EXPECT_EQ(zOn.arg0, static_cast<DWORD>(D3DRENDERSTATE_ZWRITEENABLE));
  EXPECT_EQ(zOn.arg1, static_cast<DWORD>(TRUE));
  EXPECT_EQ(calls.back().kind, dm::ddraw::TraceKind::EndScene);
  // One world transform per particle.
  EXPECT_EQ(trace.OfKind(dm::ddraw::TraceKind::SetTransform).size(), fire.Particles().size());
}

// Without an emitter Update creates no particles, so the states read back afterwards come from
// Render's own set-up and clean-up.
TEST(ParticleRender, NothingToDrawStillSetsAndResetsStates) {
  RenderTarget rt;
  ASSERT_TRUE(rt.ok);
  CParticleSystem fire;
  fire.SetDevice(rt.device, rt.texture);
  dm::ddraw::DeviceTrace trace;
  {
    dm::ddraw::ScopedTrace on(trace);
    fire.Update(1.0f / 60.0f);
    fire.Render(0.0f);
  }
  EXPECT_TRUE(trace.Draws().empty());
  DWORD value = 0;
  rt.device->GetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(FALSE));
  rt.device->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(TRUE));
  // Starts as the real texture, so a GetTexture that wrote nothing would fail the check instead of
  // passing by luck.
  IDirect3DTexture2* bound = rt.texture;
  rt.device->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);
  // GetTexture hands out a reference of its own. EXPECT_EQ does not stop the test, so a texture
  // that is still bound has to be released here.
  if (bound) bound->Release();
}

}  // namespace
