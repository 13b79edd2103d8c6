// Timing of the fire in its steady state: ~700 live particles rising into a
// closed cauldron-sized mesh, as scene 3 has it. Disabled by default (it only
// measures); run with --gtest_also_run_disabled_tests --gtest_filter='*Bench*'
// in a build without sanitizers for meaningful figures.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "effects/CParticleSystem.h"
#include "platform/d3dx/d3dx.h"
#include "platform/ddraw/interfaces.h"
#include "platform/win32/Crt.h"
#include "tests/effects/ParticleRenderTarget.h"

namespace {

// A lathed pot about 1.2 units in radius: closed at the bottom and the top.
void BuildPot(std::vector<D3DVECTOR>* positions, std::vector<std::uint16_t>* indices) {
  // Each pair is (radius, height) for one ring, listed from the bottom up. The first and last
  // radius are 0, so those rings shrink to a point and close the pot. The lid's centre, at 0.4,
  // lies a little below the rim at 0.45.
  const float profile[][2] = {{0.0f, -1.08f}, {0.45f, -1.03f}, {0.8f, -0.87f}, {1.04f, -0.62f}, {1.17f, -0.32f},
                              {1.2f, -0.08f}, {1.14f, 0.13f},  {1.02f, 0.28f}, {1.07f, 0.45f},  {0.0f, 0.4f}};
  // Ten rings of 36 points give 360 vertices, and nine bands of 36 quads give 648 triangles, so
  // indices and counts fit in 16 bits.
  const int rings = sizeof profile / sizeof profile[0];
  const int segments = 36;
  for (int i = 0; i < rings; ++i)
    for (int s = 0; s < segments; ++s) {
      float a = 6.2831853f * s / segments;
      positions->push_back(MakeVector(profile[i][0] * std::cos(a), profile[i][1], profile[i][0] * std::sin(a)));
    }
  for (int i = 0; i + 1 < rings; ++i)
    for (int s = 0; s < segments; ++s) {
      // The remainder joins the last column to the first: at(2, 36) is 2 * 36 + 0 = 72, the same
      // vertex as at(2, 0).
      auto at = [&](int ring, int seg) { return static_cast<std::uint16_t>(ring * segments + seg % segments); };
      // Each quad is split along the diagonal from at(i + 1, s) to at(i, s + 1), with the corners
      // ordered so that both face normals point out of the pot. In the first and last bands one
      // triangle of each pair has two corners in the same point; it has no area but still counts
      // as a triangle.
      indices->insert(indices->end(), {at(i, s), at(i + 1, s), at(i, s + 1)});
      indices->insert(indices->end(), {at(i, s + 1), at(i + 1, s), at(i + 1, s + 1)});
    }
}

// Counts calls and draws nothing: the cost of the simulation and of feeding
// the device, without the rasteriser.
struct NullDevice final : IDirect3DDevice3 {
  // Stepped by the state setters, SetTransform, SetTexture and DrawPrimitive; the other methods
  // leave it alone.
  long calls = 0;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The device lives on the test's stack, so the reference count is a constant and Release never
  // deletes anything.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT AddViewport(LPDIRECT3DVIEWPORT3) override { return D3D_OK; }
  HRESULT DeleteViewport(LPDIRECT3DVIEWPORT3) override { return D3D_OK; }
  HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT3) override { return D3D_OK; }
  HRESULT GetCurrentViewport(LPDIRECT3DVIEWPORT3*) override { return D3D_OK; }
  HRESULT BeginScene() override { return D3D_OK; }
  HRESULT EndScene() override { return D3D_OK; }
  HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE4*) override { return D3D_OK; }
  HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return ++calls, D3D_OK; }
  // Like the other getters here, it reports success without writing its output, so a caller must
  // not rely on a value read back.
  HRESULT GetRenderState(D3DRENDERSTATETYPE, LPDWORD) override { return D3D_OK; }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE, LPD3DMATRIX) override { return ++calls, D3D_OK; }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE, LPD3DMATRIX) override { return D3D_OK; }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE, DWORD, LPVOID, DWORD, DWORD) override { return ++calls, D3D_OK; }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, DWORD, LPVOID, DWORD, LPWORD, DWORD, DWORD) override { return D3D_OK; }
  HRESULT GetTexture(DWORD, LPDIRECT3DTEXTURE2*) override { return D3D_OK; }
  HRESULT SetTexture(DWORD, LPDIRECT3DTEXTURE2) override { return ++calls, D3D_OK; }
  HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, LPDWORD) override { return D3D_OK; }
  HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return ++calls, D3D_OK; }
  HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK, LPVOID) override { return D3D_OK; }
};

// ASSERT_TRUE leaves only this function, before the emitter is added. The failure is recorded, but
// the calling test goes on.
void SetUpFire(CParticleSystem* fire, IDirect3DDevice3* device) {
  std::vector<D3DVECTOR> positions;
  std::vector<std::uint16_t> indices;
  BuildPot(&positions, &indices);
  fire->SetDevice(device, nullptr);
  // With this offset the pot spans y from -1.28 to 0.25. The emitter below sits at y = -1.5 on the
  // same axis, 0.22 under the bottom, so rising particles run into the mesh.
  ASSERT_TRUE(fire->AddCollisionMesh().Build(IdentityMatrix3(), MakeVector(-2.2f, -0.2f, 10.0f), positions.data(),
                                             positions.size(), indices.data(), indices.size() / 3));
  ParticleEmitter emitter;
  emitter.position = MakeVector(-2.2f, -1.5f, 10.0f);
  emitter.rate = 1000.0f;
  fire->AddEmitter(emitter);
}

TEST(ParticleBench, DISABLED_UpdateAndRenderSteadyFire) {
  // A fixed seed restarts the random sequence, so runs can be compared.
  dm::crt::srand(1);
  // Declared before the fire, so it is destroyed after it and the fire's device pointer stays
  // valid.
  NullDevice device;
  CParticleSystem fire;
  SetUpFire(&fire, &device);
  const float frame = 1.0f / 60.0f;
  // 120 steps of 1/60 s are two simulated seconds, run before the clock starts so that the
  // build-up is not measured.
  for (int i = 0; i < 120; ++i) fire.Update(frame);  // reach the steady state

  const int frames = 600;
  // Sum of the particle counts after each frame; dividing by the frame count gives the average.
  size_t live = 0;
  int attached = 0;
  // This clock spans the whole loop, so the total also holds the inner clock reads and the
  // counting, while updateSeconds holds Update alone.
  auto start = std::chrono::steady_clock::now();
  double updateSeconds = 0;
  for (int i = 0; i < frames; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    fire.Update(frame);
    updateSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fire.Render(frame);
    live += fire.Particles().size();
  }
  double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Taken once after the last frame, so this is a snapshot and not an average like the live count.
  for (const Particle& p : fire.Particles()) attached += p.attachedMesh != nullptr;
  std::printf("fire: %.0f live particles on average, %d of %zu sliding at the end, %zu triangles\n",
              static_cast<double>(live) / frames, attached, fire.Particles().size(),
              static_cast<size_t>(fire.Meshes().front().TriangleCount()));
  std::printf("fire: Update %.3f ms/frame, Update+Render (calls only) %.3f ms/frame over %d frames\n",
              updateSeconds * 1000 / frames, total * 1000 / frames, frames);
  // If no particle touched the pot, the figures would leave out the cost of sliding along
  // triangles.
  EXPECT_GT(attached, 0);  // the pot is really in the way
}

// The same fire through the software device at 800 × 600 with the scenes'
// camera: what a frame of scene 3 pays for its particles.
TEST(ParticleBench, DISABLED_UpdateAndRenderThroughTheDevice) {
  particle_test::RenderTarget rt(800, 600);
  ASSERT_TRUE(rt.ok);
  dm::crt::srand(1);
  CParticleSystem fire;
  SetUpFire(&fire, rt.device);
  // SetUpFire passes a null texture, so the device is set again together with the real one.
  fire.SetDevice(rt.device, rt.texture);
  D3DXMATRIX projection, view;
  // The aspect is 1 / 0.75 = 1.333, which makes the vertical field of view 3.141592 / 4, about 45
  // degrees.
  float aspect = 1.0f / (600.0f / 800.0f);
  D3DXMatrixPerspectiveFovLH(&projection, 3.141592f / (aspect * 3), aspect, 1.0f, 1000.0f);
  // The view direction is (0, -1, 10), almost along this up vector but not parallel to it. Their
  // cross product still gives +X as right, and the picture stands upright along Y. An eye level
  // with the target would leave no usable right axis.
  D3DXVECTOR3 eye(0, 4, -10), target(0, 3, 0), up(0, 0, 1);
  D3DXMatrixLookAtLH(&view, &eye, &target, &up);
  rt.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
  rt.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  const float frame = 1.0f / 60.0f;
  for (int i = 0; i < 120; ++i) fire.Update(frame);

  const int frames = 120;
  size_t live = 0;
  double updateSeconds = 0, renderSeconds = 0;
  for (int i = 0; i < frames; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    fire.Update(frame);
    auto t1 = std::chrono::steady_clock::now();
    // The scene calls lie between t1 and t2, so their cost counts as rendering.
    rt.device->BeginScene();
    fire.Render(frame);
    rt.device->EndScene();
    auto t2 = std::chrono::steady_clock::now();
    updateSeconds += std::chrono::duration<double>(t1 - t0).count();
    renderSeconds += std::chrono::duration<double>(t2 - t1).count();
    live += fire.Particles().size();
  }
  // The total here is the sum of the two timed parts, so the counting after t2 is left out.
  std::printf("fire through the device at 800x600: %.0f live, Update %.3f ms, Render %.3f ms, total %.3f ms/frame\n",
              static_cast<double>(live) / frames, updateSeconds * 1000 / frames, renderSeconds * 1000 / frames,
              (updateSeconds + renderSeconds) * 1000 / frames);
  EXPECT_GT(live, 0u);
}

}  // namespace
