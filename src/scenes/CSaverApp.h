// The screensaver application: the framework's virtual operations filled in
// with the scenes, the asset catalogue, and the event handler that drives
// storms, calls and the exit sequence.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "effects/CBatFlock.h"
#include "effects/CMeshFile.h"
#include "effects/CParticleSystem.h"
#include "effects/CRain.h"
#include "framework/CDX6App.h"
#include "platform/dsound/dsound.h"
#include "scenes/CEventTimer.h"
#include "scenes/CSparkField.h"
#include "scenes/Camera.h"
#include "scenes/SceneState.h"
#include "scenes/Stage.h"
#include "shell/CSaverShell.h"
#include "sound/CSound6.h"
#include "textures/CTexManager6.h"

class CSaverApp : public CDX6App, public CEventTimer {
 public:
  // Lifecycle, messages and events (CSaverApp.cpp; InitDeviceObjects is in
  // AssetCatalogue.cpp, ProcessFrame in FrameComposition.cpp).
  CSaverApp();
  ~CSaverApp() override;

  HRESULT OneTimeSceneInit() override;
  HRESULT InitDeviceObjects() override;
  HRESULT RestoreDeviceObjects() override;
  HRESULT InvalidateDeviceObjects() override { return 0; }
  HRESULT DeleteDeviceObjects() override;
  HRESULT FinalCleanup() override;
  HRESULT ProcessFrame() override;
  LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // Asset loading from the archive (CSaverApp.cpp; the catalogue itself is
  // AssetCatalogue.cpp). A missing entry is logged and fails the run.
  bool LoadTexture(const char* name, const char* entry, std::int32_t request, std::int32_t placement,
                   std::int32_t flags);
  bool LoadMesh(const char* entry, std::unique_ptr<CMeshFile>* destination);
  bool LoadSound(const char* entry, CSound6& clip, int buffers);
  // The entry's bytes; a missing one is logged after `failure`, fails the
  // run, and the first one tells the user the archive is damaged.
  bool FindAsset(const char* failure, const char* entry, const BYTE** data, DWORD* size);

  // The camera (Camera.h, Camera.cpp).
  HRESULT UpdateCamera();

  // The flying creature of the exit sequence (FlyingCreature.cpp).
  HRESULT DrawFlyingCreature();

  // The scenes (Scene1.cpp, Scene2.cpp, Scene3.cpp).
  HRESULT RenderScene1();
  HRESULT RenderScene2();
  HRESULT RenderScene3();

  // Frame composition (FrameComposition.cpp): ProcessFrame above, and the
  // frame skeleton and passes the scenes share.
  HRESULT BeginSceneFrame(const char* backgroundName);
  // The background over the whole screen: the wide picture where the screen
  // shows beyond the canvas and the pack holds one, else the classic one on
  // the canvas (black beyond it).
  HRESULT DrawBackground(const char* backgroundName);
  void DrawCloudLayer(const char* cloudsName, const char* maskName, float tvTop);
  void DrawBatPass();
  // The spark field of scenes 1 and 2 with its texture.
  void DrawSparks(const char* texture);
  // The gliding creature of scenes 1 and 2 (event 5): its two pictures
  // cross-faded, gliding over the storm cycle; while it is away its next
  // place, direction and speed are drawn anew. Sizes in layout units.
  void DrawGlider(float& x, float& speed, float& direction, const char* first, const char* second, float top,
                  float breadth, float bottom);
  HRESULT EndSceneFrame(BoltState& bolt);
  // The rain's box: 20 units across, its far side 30 units from the eye.
  static constexpr float kRainBoxWidth = 20, kRainFarthest = 30;
  // How many copies of the rain's box stand on each side of it (none on the
  // classic stage).
  int RainCopiesEachSide() const;
  // A standing layer at its place, from its wide picture where the screen
  // shows beyond the canvas and one is loaded.
  void DrawStanding(const char* texture, const standing::Rect& place, const standing::Rect& widePlace);
  void DrawStanding(const char* texture, const standing::Rect& place) { DrawStanding(texture, place, place); }
  HRESULT DrawExitFade();

  // The fields, in their fixed order (it is also the order of construction).
  // The shell and the settings.
  CSaverShell shell;
  std::int32_t clouds = 0;
  std::int32_t rain = 0;
  std::int32_t bats = 0;
  std::int32_t sound = 0;
  bool wideStage = true;
  // Effects and pictures.
  D3DVECTOR flyerPositions[20] = {};
  CParticleSystem particleSystem;
  std::unique_ptr<CRain> rainEffect;
  CTexManager6 textures;
  // The run: the exit variant and the scene's clock.
  std::int32_t exitVariant = 0;
  double sceneClock = 0.0;
  std::unique_ptr<CSparkField> sparkField;
  // The camera.
  D3DMATRIX world{}, view{}, projection{};
  D3DVECTOR eye{}, target{};
  // Where the layout canvas stands on the screen, set with the camera.
  Stage stage;
  // Meshes and the flock.
  std::unique_ptr<CMeshFile> batFrames[3];
  std::unique_ptr<CMeshFile> batMesh;
  std::unique_ptr<CMeshFile> boilerMesh;
  std::unique_ptr<CBatFlock> batFlock;
  // The scene shown: 1, 2 or 3.
  std::int32_t sceneIndex = 0;
  // Sounds.
  IDirectSound* directSound = nullptr;
  CSound6 rainSound;
  CSound6 thunderSounds[3];
  CSound6 windSound;
  CSound6 exitSounds[5];
  CSound6 batsSound;
  CSound6 monsterSounds[4];
  CSound6 bloodWindowSounds[2];
  CSound6 boilerSound;
  CSound6 witchSound;
  CSound6 animalSounds[5];
  // Where the run's files are.
  std::string installDir;

  // The exit sequence.
  bool exitStarted = false;
  // Event 11 has fired: the fade is complete, and the frame still drawn after
  // it stays black.
  bool exitFaded = false;

  // What each scene keeps across frames.
  Scene1State scene1;
  Scene2State scene2;
  Scene3State scene3;

 protected:
  void OnEvent(std::int32_t id, std::int32_t param) override;

 private:
  // Starts the exit sequence once per run; false when it had already started.
  bool StartExitSequence();
  // The catalogue's steps (AssetCatalogue.cpp).
  void LoadSounds();
  void LoadScenePictures(std::int32_t screenRequest);
  // The scene's wide pictures the pack holds; a missing one is said once.
  void LoadWidePictures(std::int32_t screenRequest);
  void BuildSceneEffects();
  void BuildFire();
};
