/*
 * Carries the screensaver from its settings to its end: it finds and decodes archive entries,
 * plays sounds on timed events and turns input into an exit. OneTimeSceneInit settles the settings
 * before anything else that depends on them, such as the first events and the size of the bat
 * flock. The recurring events then keep themselves going by adding their own id again. Input
 * starts a chain of events that ends by setting quitRequested, while loss of focus sets it
 * directly. Missing archive entries set the shared flag `failed`.
 */
#include "scenes/CSaverApp.h"

#include <IL/il.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "data/CResourceFile.h"
#include "data/Settings.h"
#include "framework/UserMessage.h"
#include "platform/d3dx/d3dx.h"
#include "scenes/SceneCamera.h"
#include "shell/InstallDir.h"

CSaverApp::CSaverApp() {
  D3DXMatrixIdentity(&world);
  D3DXMatrixIdentity(&view);
  D3DXMatrixIdentity(&projection);
  // The entry point reads shell.mode as soon as the object exists, so the shell is set up here and
  // not in OneTimeSceneInit.
  shell.Init(nullptr);
}

// Clips go first, in reverse order; then the textures and the rest.
CSaverApp::~CSaverApp() {
  // The loop below releases only what this array lists, so a new clip member must be added here.
  // The clips go before directSound, the device they were loaded with.
  CSound6* clips[] = {&rainSound,
                      &thunderSounds[0],
                      &thunderSounds[1],
                      &thunderSounds[2],
                      &windSound,
                      &exitSounds[0],
                      &exitSounds[1],
                      &exitSounds[2],
                      &exitSounds[3],
                      &exitSounds[4],
                      &batsSound,
                      &monsterSounds[0],
                      &monsterSounds[1],
                      &monsterSounds[2],
                      &monsterSounds[3],
                      &bloodWindowSounds[0],
                      &bloodWindowSounds[1],
                      &boilerSound,
                      &witchSound,
                      &animalSounds[0],
                      &animalSounds[1],
                      &animalSounds[2],
                      &animalSounds[3],
                      &animalSounds[4]};
  for (int i = static_cast<int>(sizeof clips / sizeof clips[0]) - 1; i >= 0; --i) clips[i]->Release();
  textures.ReleaseTextures();
  if (directSound) directSound->Release();
  directSound = nullptr;
}

HRESULT CSaverApp::OneTimeSceneInit() {
  sceneIndex = 3;
  ilInit();
  // Must come before the first draw: the exit variant, the flyers and the first wind delay all use
  // this generator.
  dm::crt::srand(GetTickCount());
  // Windows keeps a display count for the cursor, which the ShowCursor(TRUE) in FinalCleanup
  // brings back up.
  ShowCursor(FALSE);
  exitVariant = dm::crt::rand() % 5;
  shell.LoadPasswordVerifier();
  if (shell.mode == SaverMode::ChangePassword) shell.ChangePassword();

  SaverSettings settings;
  settings.width = width;
  settings.height = height;
  settings.colorDepth = colorDepth;
  settings.sceneIndex = sceneIndex;
  std::string problem;
  LoadSettings(InstallPath(installDir, "settings.xml").c_str(), &settings, &problem);
  if (!problem.empty()) {
    problem += "; using the default settings";
    Log(problem.c_str());
    dm::TellUser(problem);
  }
  // Over what the file gives: options for this run never reach the file.
  ApplySettingsOverride(&settings);
  width = settings.width;
  height = settings.height;
  colorDepth = settings.colorDepth;
  sceneIndex = settings.sceneIndex;
  clouds = settings.clouds;
  sound = settings.sound;
  rain = settings.rain;
  bats = settings.bats;
  wideStage = settings.stage != kStageClassic;
  fitModeToScreen = wideStage;

  // A delay of 0 fires on the first update with any elapsed time; from then on events 3 and 16 add
  // themselves again.
  AddEvent(3, 0, 0);
  AddEvent(16, 0, 0);
  if (sceneIndex == 2) {
    AddEvent(7, 0, 0);
    AddEvent(8, 0, 0);
  }
  if (sceneIndex == 3) AddEvent(9, 0, 0);

  LoadMesh("bat_frame00.x", &batFrames[0]);
  LoadMesh("bat_frame01.x", &batFrames[1]);
  LoadMesh("bat_frame02.x", &batFrames[2]);
  LoadMesh("bat_frame00.x", &batMesh);

  if (sceneIndex == 3)
    batFlock = std::make_unique<CBatFlock>(bats / 3, MakeVector(0, 0, -10));
  else
    batFlock = std::make_unique<CBatFlock>(bats, MakeVector(0, 0, 0));
  rainEffect = std::make_unique<CRain>(200, 0.02f, 0.0f, 10.0f, kRainBoxWidth, 20.0f, 10.0f, -10.0f);
  eye = MakeVector(scene_camera::kEye.x, scene_camera::kEye.y, scene_camera::kEye.z);
  target = MakeVector(scene_camera::kTarget.x, scene_camera::kTarget.y, scene_camera::kTarget.z);

  for (D3DVECTOR& p : flyerPositions) {
    // Drawn into locals so that the order of the draws is fixed, z taking the first. z falls in
    // 0.5 to 5.495, x and y in -0.25 to 0.2495: a draw of 1234 leaves 234 and gives z 1.67.
    int a = dm::crt::rand(), b = dm::crt::rand(), c = dm::crt::rand();
    p.z = static_cast<float>((a % 1000) * 0.005 + 0.5);
    p.y = static_cast<float>((b % 1000) * 0.0005 - 0.25);
    p.x = static_cast<float>((c % 1000) * 0.0005 - 0.25);
  }
  // The wind has a handler but nothing ever started its cycle; a wind that
  // is never heard is no use, so it starts with the others.
  AddEvent(14, 10000 + 1000 * (dm::crt::rand() % 10), 0);
  return 0;
}

bool CSaverApp::FindAsset(const char* failure, const char* entry, const BYTE** data, DWORD* size) {
  CResourceFile& archive = TheResourceFile();
  if (archive.FindEntry(entry, data, size)) return true;
  Log(failure);
  Log(entry);
  // An archive that could not be opened was reported by the entry point.
  if (!failed && archive.IsOpen()) {
    // The archive's own account of its damage is preferred to the name of the entry that was not
    // found.
    const std::string why = archive.Damage().empty() ? std::string("no entry ") + entry : archive.Damage();
    dm::TellUser("resource.dat is damaged (" + why + ")");
  }
  failed = true;
  return false;
}

// False means that the entry is missing. One that does not decode is logged, but returns true and
// leaves `failed` as it was.
bool CSaverApp::LoadTexture(const char* name, const char* entry, std::int32_t request, std::int32_t placement,
                            std::int32_t flags) {
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!FindAsset("ERROR: Can't load texture:", entry, &data, &size)) return false;
  if (!textures.LoadTextureFromResource(name, data, size, request, placement, flags)) {
    Log("ERROR: Can't decode texture:");
    Log(entry);
  }
  return true;
}

bool CSaverApp::LoadMesh(const char* entry, std::unique_ptr<CMeshFile>* destination) {
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!FindAsset("ERROR: Can't load mesh:", entry, &data, &size)) return false;
  *destination = std::make_unique<CMeshFile>();
  (*destination)->LoadFromMemory(data, size);
  return true;
}

bool CSaverApp::LoadSound(const char* entry, CSound6& clip, int buffers) {
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!FindAsset("ERROR: Can't load sound:", entry, &data, &size)) return false;
  if (FAILED(clip.Load(directSound, data, size, buffers))) {
    Log("ERROR: Can't decode sound:");
    Log(entry);
  } else if (clip.Problem()) {
    Log((std::string("ERROR: sound ") + clip.Problem() + ":").c_str());
    Log(entry);
  }
  return true;
}

HRESULT CSaverApp::RestoreDeviceObjects() {
  textures.RestoreSurfaces();
  UpdateCamera();
  return 0;
}

HRESULT CSaverApp::DeleteDeviceObjects() {
  textures.ReleaseTextures();
  return 0;
}

HRESULT CSaverApp::FinalCleanup() {
  shell.VerifyPassword();
  shell.ReleasePasswordVerifier();
  ShowCursor(TRUE);
  batFlock.reset();
  return 0;
}

LRESULT CSaverApp::MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Tested only once the device is ready, since the window need not be active before that. This
  // way out skips the exit sequence and its fade.
  if (deviceReady && (GetActiveWindow() != window || IsIconic(window))) {
    quitRequested = true;
    Log("EXIT: Focus is lost");
    return CDX6App::MsgProc(hwnd, message, wParam, lParam);
  }
  if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
    StartExitSequence();
  } else if (message == WM_MOUSEMOVE) {
    std::int32_t x = LOWORD(lParam), y = HIWORD(lParam);
    // Every big move is logged, though only the first starts the sequence.
    if (std::abs(mouseX - x) > 5 || std::abs(mouseY - y) > 5) {
      StartExitSequence();
      Log("EXIT: Mouse move");
    }
  }
  return CDX6App::MsgProc(hwnd, message, wParam, lParam);
}

// The run ends about 2.8 seconds after the input: event 12 comes after 300 ms and adds event 11,
// which sets quitRequested 2500 ms later.
bool CSaverApp::StartExitSequence() {
  // Once it has begun, input changes nothing: re-adding event 10 after it has
  // fired would throw the creature in again and replay the clip.
  if (exitStarted) return false;
  exitStarted = true;
  AddEvent(10, 500, 0);
  AddEvent(12, 300, 0);
  exitSounds[exitVariant].Play(1.0f);
  return true;
}

// Update removes an event before calling this, so a case can add its own id again; were it still
// pending, AddEvent would drop the call.
void CSaverApp::OnEvent(std::int32_t id, std::int32_t) {
  using dm::crt::rand;
  switch (id) {
    case 3: {
      // Between 16000 and 23200 ms, in steps of 800.
      const double d = (20 + rand() % 10) * 800;
      AddEvent(3, d, 0);
      if (GetRemaining(4) < 0 && rand() % 10 > 4) AddEvent(4, 1000, 0);
      if (GetRemaining(5) < 0 && rand() % 10 > 3) {
        // Event 5 gets the same delay as the event 3 just added but stands behind it in the list.
        // With ordinary frames it is therefore still pending at the next storm, which then skips
        // this draw.
        AddEvent(5, d, 0);
        monsterSounds[1].Play(0.8f);
      }
      AddEvent(13, 1000, 0);
      break;
    }
    case 13: thunderSounds[rand() % 3].Play(0.8f); break;
    case 14:
      windSound.Play(0.8f);
      AddEvent(14, 10000 + 1000 * (rand() % 10), 0);
      break;
    case 16: {
      const int k = rand() % 5;
      animalSounds[k].Play(0.8f);
      AddEvent(16, 15000 + 1000 * (rand() % 5), 0);
      break;
    }
    case 7:
    // Each of the two ids adds itself again on its own, after 40000 to 79999 ms.
    case 8: AddEvent(id, 40000 + (rand() % 40000), 0); break;
    case 9: AddEvent(9, 10000, 0); break;
    case 12: AddEvent(11, 2500, 0); break;
    case 11:
      quitRequested = true;
      exitFaded = true;
      break;
    // Events 4, 5 and 10 end here with no action; they serve through their progress while pending.
    default: break;
  }
}
