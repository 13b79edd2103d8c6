// A screensaver application on the headless backend with its display device
// built and small stand-in pictures and meshes, so a single scene frame can be
// drawn and read back through the device trace.
#pragma once

#include <IL/il.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ddraw/DeviceTrace.h"
#include "platform/display/Backend.h"
#include "platform/display/headless/HeadlessBackend.h"
#include "scenes/CSaverApp.h"
#include "tests/scenes/AppDevice.h"

namespace scenetest {

// An uncompressed A8R8G8B8 DDS picture of one colour.
inline std::vector<BYTE> MakeDds(int width, int height, std::uint32_t argb) {
  std::vector<BYTE> file(128 + static_cast<size_t>(width) * height * 4, 0);
  auto put = [&](size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
  std::memcpy(file.data(), "DDS ", 4);
  put(4, 124);
  put(8, 0x1 | 0x2 | 0x4 | 0x1000);  // caps, height, width, pixel format
  put(12, static_cast<std::uint32_t>(height));
  put(16, static_cast<std::uint32_t>(width));
  put(20, static_cast<std::uint32_t>(width * 4));
  put(76, 32);    // pixel format size
  put(80, 0x41);  // RGB with alpha
  put(88, 32);
  put(92, 0x00FF0000);
  put(96, 0x0000FF00);
  put(100, 0x000000FF);
  put(104, 0xFF000000);
  put(108, 0x1000);  // texture
  for (size_t i = 128; i < file.size(); i += 4) std::memcpy(&file[i], &argb, 4);
  return file;
}

// One triangle as a .x text mesh.
inline std::string TriangleMesh(float spread) {
  return "xof 0303txt 0032\nMesh bat {\n 3;\n 0.0;0.0;0.0;,\n " + std::to_string(spread) + ";0.0;0.0;,\n 0.0;" +
         std::to_string(spread) + ";0.0;;\n 1;\n 3;0,1,2;;\n}\n";
}

class SceneApp : public CSaverApp {
 public:
  std::vector<std::string> pictureNames;
  std::vector<std::string> log;
  void Log(const char* text) override { log.emplace_back(text); }
  HRESULT InitDeviceObjects() override {
    // As OneTimeSceneInit does before any picture is decoded: DevIL used
    // uninitialised gives a later initialisation's image slot away.
    ilInit();
    textures.Initialize(directDraw4, device);
    for (const std::string& name : pictureNames) {
      std::vector<BYTE> dds = MakeDds(8, 8, 0x80FFFFFF);
      textures.LoadTextureFromResource(name.c_str(), dds.data(), static_cast<DWORD>(dds.size()), REQ_LARGEST_ALPHA, 0,
                                       name.size() > 3 && name.compare(name.size() - 3, 3, "_bg") == 0 ? TEX_PLAIN : 0);
    }
    UpdateCamera();
    return 0;
  }
  void OnEventForTest(int id) { OnEvent(id, 0); }
};

class SceneFrame : public ::testing::Test {
 protected:
  void StartApp(int scene, std::vector<std::string> pictures, int width = 1024, int height = 768) {
    dm::win32::ResetWindowState();
    dm::display::HeadlessOptions options;
    options.startMicroseconds = 1'000'000'000;
    dm::display::SetCurrent(std::make_unique<dm::display::HeadlessBackend>(options));
    app = std::make_unique<SceneApp>();
    app->pictureNames = std::move(pictures);
    app->width = width;
    app->height = height;
    app->sceneIndex = scene;
    app->clouds = 1;
    app->rain = 1;
    app->bats = 3;
    app->eye = MakeVector(0, 4, -10);
    app->target = MakeVector(0, 3, 0);
    LoadMeshText(TriangleMesh(1.0f), &app->batFrames[0]);
    LoadMeshText(TriangleMesh(1.5f), &app->batFrames[1]);
    LoadMeshText(TriangleMesh(2.0f), &app->batFrames[2]);
    LoadMeshText(TriangleMesh(1.0f), &app->batMesh);
    app->batFlock = std::make_unique<CBatFlock>(3, MakeVector(0, 0, 0));
    app->rainEffect = std::make_unique<CRain>(200, 0.02f, 0.0f, 10.0f, 20.0f, 20.0f, 10.0f, -10.0f);

    BuildDevice(*app);
  }
  void TearDown() override {
    if (app) TearDownDevice(*app);
    app.reset();
    dm::win32::ResetWindowState();
  }
  static void LoadMeshText(const std::string& text, std::unique_ptr<CMeshFile>* mesh) {
    *mesh = std::make_unique<CMeshFile>();
    (*mesh)->LoadFromMemory(text.data(), static_cast<DWORD>(text.size()));
  }
  // Runs one frame with the trace on.
  void Frame(double elapsedMs) {
    app->elapsedTime = elapsedMs;
    app->currentTime += elapsedMs;
    trace.Clear();
    dm::ddraw::ScopedTrace on(trace);
    ASSERT_EQ(app->ProcessFrame(), 0);
  }
  IDirect3DTexture2* Texture(const char* name) const { return app->textures.GetTexture(name); }

  std::unique_ptr<SceneApp> app;
  dm::ddraw::DeviceTrace trace;
};

// The draws of a frame, with a readable check of one draw's rectangle.
inline void ExpectRect(const dm::ddraw::TraceCall& draw, float left, float top, float right, float bottom,
                       const char* what) {
  float l, t, r, b;
  draw.Bounds(&l, &t, &r, &b);
  EXPECT_NEAR(l, left, 0.01) << what;
  EXPECT_NEAR(t, top, 0.01) << what;
  EXPECT_NEAR(r, right, 0.01) << what;
  EXPECT_NEAR(b, bottom, 0.01) << what;
}

}  // namespace scenetest
