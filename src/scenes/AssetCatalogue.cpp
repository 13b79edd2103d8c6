// Which archive entry is loaded under which name, for which scene, and how;
// the device objects of a run.
#include <string>
#include <vector>

#include "data/CResourceFile.h"
#include "scenes/CSaverApp.h"

namespace {

// One texture to load: the name it is later asked for by, and its path in the archive. The two are
// kept apart so that scenes can share a file: "01_clouds", "02_clouds" and "03_clouds" all load
// Scene01/clouds.dds.
struct PictureEntry {
  const char* name;
  const char* entry;
  bool screenFormat;  // a picture in the screen's own format; otherwise the largest alpha format
  std::int32_t flags;
};

// The scene prefix follows the scene, not the folder: scene 2 shows the
// pictures of Scene03 and scene 3 those of Scene02.
const std::vector<PictureEntry> kScene1Pictures = {
    {"01_bg", "Scene01/bg.jpg", true, TEX_PLAIN},
    {"01_bg_new", "Scene01/bg_new.dds", false, 0},
    {"01_clouds", "Scene01/clouds.dds", false, 0},
    {"01_clouds_bg", "Scene01/clouds_bg.dds", false, 0},
    {"01_grave", "Scene01/grave.dds", false, 0},
    {"01_oldtree", "Scene01/oldtree.dds", false, 0},
    {"01_monster01", "Scene01/monster01.dds", false, 0},
    {"01_monster02_1", "Scene01/monster02_1.dds", false, 0},
    {"01_monster02_2", "Scene01/monster02_2.dds", false, 0},
    {"01_bulb", "Scene01/bulb.dds", false, 0},
    {"01_spark", "Scene01/spark.dds", false, 0},
};

const std::vector<PictureEntry> kScene2Pictures = {
    {"02_bg", "Scene03/bg.jpg", true, TEX_PLAIN},
    {"02_clouds", "Scene01/clouds.dds", false, 0},
    {"02_clouds_bg", "Scene03/clouds_bg.dds", false, 0},
    {"02_grave01", "Scene03/grave01.dds", false, 0},
    {"02_grave02", "Scene03/grave02.dds", false, 0},
    {"02_grave03", "Scene03/grave03.dds", false, 0},
    {"02_crypt", "Scene03/crypt.dds", false, 0},
    {"02_monster02_1", "Scene01/monster02_1.dds", false, 0},
    {"02_monster02_2", "Scene01/monster02_2.dds", false, 0},
    {"02_phantom01", "Scene03/phantom01.dds", false, 0},
    {"02_phantom02", "Scene03/phantom02.dds", false, 0},
    {"02_window01", "Scene03/window01.dds", false, 0},
    {"02_window02", "Scene03/window02.dds", false, 0},
    {"02_pumpkin", "Scene03/pumpkin.dds", false, 0},
    {"02_spark", "Scene01/spark.dds", false, 0},
};

const std::vector<PictureEntry> kScene3Pictures = {
    {"03_bg", "Scene02/bg.jpg", true, TEX_PLAIN},
    {"03_clouds", "Scene01/clouds.dds", false, 0},
    {"03_clouds_bg", "Scene02/clouds_bg.dds", false, 0},
    {"03_witch_head", "Scene02/witch_head.dds", false, 0},
    {"03_eye", "Scene02/eye.dds", false, 0},
    {"03_cell", "Scene02/cell.dds", false, 0},
    {"03_pumpkin_light", "Scene02/pumpkin_light.jpg", true, 0},
    {"03_pumpkin_a", "Scene02/pumpkin_a.dds", false, 0},
    {"03_pumpkin_flash", "Scene02/pumpkin_flash.dds", false, 0},
    {"03_fireplace", "Scene02/fireplace.dds", false, 0},
    {"03_steam", "Scene02/steam.dds", false, 0},
    {"03_fire", "Scene02/fire.dds", false, 0},
    {"03_bg_light", "Scene02/bg_light.jpg", true, 0},
};

// The wide versions, for screens that show beyond the canvas; optional.
const std::vector<PictureEntry> kScene1WidePictures = {
    {"01_bg_wide", "Scene01/bg_wide.jpg", true, TEX_PLAIN},
    {"01_clouds_bg_wide", "Scene01/clouds_bg_wide.dds", false, 0},
    {"01_oldtree_wide", "Scene01/oldtree_wide.dds", false, 0},
};

// An entry missing from the pack costs only a log line here, while in the classic lists it fails
// the run.
const std::vector<PictureEntry> kScene2WidePictures = {
    {"02_bg_wide", "Scene03/bg_wide.jpg", true, TEX_PLAIN},
    {"02_clouds_bg_wide", "Scene03/clouds_bg_wide.dds", false, 0},
    {"02_crypt_wide", "Scene03/crypt_wide.dds", false, 0},
    {"02_grave01_wide", "Scene03/grave01_wide.dds", false, 0},
    {"02_grave02_wide", "Scene03/grave02_wide.dds", false, 0},
};

const std::vector<PictureEntry> kScene3WidePictures = {
    {"03_bg_wide", "Scene02/bg_wide.jpg", true, TEX_PLAIN},
    {"03_clouds_bg_wide", "Scene02/clouds_bg_wide.dds", false, 0},
};

const std::vector<PictureEntry> kCommonPictures = {
    {"bat", "bat.dds", false, 0},         {"bat_full", "bat_full.dds", false, 0}, {"flash", "flash.dds", false, 0},
    {"witch", "witch.dds", false, 0},     {"skull", "skull.dds", false, 0},       {"mask", "mask.dds", false, 0},
    {"vampire", "vampire.dds", false, 0},
};

}  // namespace

// Only an unknown screen format, a failed splash blit or a refused DirectSound cooperative level
// returns an error. A missing archive entry does not: FindAsset marks the run as failed and
// loading goes on.
HRESULT CSaverApp::InitDeviceObjects() {
  Log(">> Init Device Objects...");
  // Which pictures apply and where the effects stand depend on the stage.
  stage = StageFor(width, height, wideStage);
  textures.Initialize(directDraw4, device);

  DDSURFACEDESC2 desc{};
  // DirectDraw checks dwSize to learn which structure it was given and refuses a wrong one, so it
  // is set before the call; 124 is the size of DDSURFACEDESC2 in a 32-bit build.
  desc.dwSize = 124;
  primary->GetSurfaceDesc(&desc);
  const PixelType screen = textures.IdentifyPixelFormat(&desc.ddpfPixelFormat);
  if (screen == PIXEL_UNKNOWN) {
    Log("ERROR: while Primary surface format recognizing");
    return E_FAIL;
  }
  Log("Surface type selected:");
  Log(textures.PixelTypeName(screen));

  LoadTexture("splash", "splash.jpg", screen, PLACE_MANAGED, TEX_PLAIN);
  RECT source{0, 0, textures.GetWidth("splash"), textures.GetHeight("splash")};
  const LONG halfW = width / 2, halfH = height / 2;
  // The splash is stretched to 640 by 480 around the middle of the screen: at 1024 by 768 it
  // covers 192 to 832 across and 144 to 624 down.
  RECT destination{halfW - 320, halfH - 240, halfW + 320, halfH + 240};
  // Drawn straight onto the primary surface, so it shows at once, without a flip, while the rest
  // loads. DDBLT_WAIT keeps trying while the blitter is busy.
  HRESULT hr = primary->Blt(&destination, textures.GetSurface("splash"), &source, DDBLT_WAIT, nullptr);
  if (FAILED(hr)) {
    Log("ERROR: can't blit splash");
    DescribeError(hr);
    return hr;
  }

  if (sound) {
    // Having no sound device is not an error: the pointer stays null, the sounds are skipped and
    // the run goes on.
    if (FAILED(DirectSoundCreate(nullptr, &directSound, nullptr))) directSound = nullptr;
  }
  if (directSound) {
    hr = directSound->SetCooperativeLevel(window, DSSCL_NORMAL);
    if (FAILED(hr)) {
      Log("ERROR: can't set cooperative level (DirectSound)");
      DescribeError(hr);
      return hr;
    }
  }
  Log("");
  Log("-- Loading Sounds");
  if (directSound) LoadSounds();

  Log("");
  Log("-- Loading Textures----------------");
  LoadScenePictures(screen);
  for (const PictureEntry& p : kCommonPictures) LoadTexture(p.name, p.entry, REQ_LARGEST_ALPHA, PLACE_MANAGED, p.flags);

  UpdateCamera();
  Log("");
  Log(">> Init Device Objects...done");
  sceneClock = 0.0;
  // The splash stays up a moment after loading (on the run's clock).
  Sleep(3000);
  return 0;
}

// Slots do not follow the file names: the scene03 monster clips go to slots 2 and 3, because 0 and
// 1 belong to those of scene01. Clips that the current scene does not use are left unloaded.
void CSaverApp::LoadSounds() {
  LoadSound("rain.ogg", rainSound, 1);
  LoadSound("thunder01.ogg", thunderSounds[0], 1);
  LoadSound("thunder02.ogg", thunderSounds[1], 1);
  LoadSound("thunder03.ogg", thunderSounds[2], 1);
  LoadSound("wind.ogg", windSound, 1);
  // exitVariant, drawn once per run from 0 to 4, picks the slot that StartExitSequence plays, so a
  // change in the number of clips must change that draw too.
  const char* exits[] = {"exit01.ogg", "exit02.ogg", "exit03.ogg", "exit04.ogg", "exit05.ogg"};
  for (int i = 0; i < 5; ++i) LoadSound(exits[i], exitSounds[i], 1);
  const char* animals[] = {"cat.ogg", "owl.ogg", "hawk.ogg", "wolf.ogg", "crow.ogg"};
  for (int i = 0; i < 5; ++i) LoadSound(animals[i], animalSounds[i], 1);
  LoadSound("bats.ogg", batsSound, 1);
  if (sceneIndex == 1) LoadSound("scene01/monster01.ogg", monsterSounds[0], 1);
  if (sceneIndex != 3) LoadSound("scene01/monster02.ogg", monsterSounds[1], 1);
  // Scene 2 takes its own sounds from scene03 and scene 3 from scene02, the same swap as with the
  // pictures.
  if (sceneIndex == 2) {
    LoadSound("scene03/monster01.ogg", monsterSounds[2], 1);
    LoadSound("scene03/monster02.ogg", monsterSounds[3], 1);
    LoadSound("scene03/bloodwindow01.ogg", bloodWindowSounds[0], 1);
    LoadSound("scene03/bloodwindow02.ogg", bloodWindowSounds[1], 1);
  }
  if (sceneIndex == 3) {
    LoadSound("scene02/boiler.ogg", boilerSound, 1);
    LoadSound("scene02/witchbla.ogg", witchSound, 1);
  }
}

void CSaverApp::LoadScenePictures(std::int32_t screenRequest) {
  const std::vector<PictureEntry>* pictures = sceneIndex == 1   ? &kScene1Pictures
                                              : sceneIndex == 2 ? &kScene2Pictures
                                              : sceneIndex == 3 ? &kScene3Pictures
                                                                : nullptr;
  // Another index loads no scene pictures and builds no effects. LoadWidePictures relies on this,
  // as it takes any index but 1 and 2 for scene 3.
  if (!pictures) return;
  for (const PictureEntry& p : *pictures)
    LoadTexture(p.name, p.entry, p.screenFormat ? screenRequest : REQ_LARGEST_ALPHA, PLACE_MANAGED, p.flags);
  if (stage.beyondCanvas) LoadWidePictures(screenRequest);
  BuildSceneEffects();
}

void CSaverApp::LoadWidePictures(std::int32_t screenRequest) {
  const std::vector<PictureEntry>& pictures = sceneIndex == 1   ? kScene1WidePictures
                                              : sceneIndex == 2 ? kScene2WidePictures
                                                                : kScene3WidePictures;
  for (const PictureEntry& p : pictures) {
    const BYTE* data = nullptr;
    DWORD size = 0;
    // Asked here first because LoadTexture goes through FindAsset, which fails the run on a
    // missing entry. The bytes found are not used; LoadTexture looks the entry up again.
    if (TheResourceFile().FindEntry(p.entry, &data, &size))
      LoadTexture(p.name, p.entry, p.screenFormat ? screenRequest : REQ_LARGEST_ALPHA, PLACE_MANAGED, p.flags);
    else
      Log((std::string("no wide picture ") + p.entry + " in the pack: that layer is drawn as on 4:3").c_str());
  }
}

// The factors are layout units over 1024: 0.37109375 is 380 / 1024 and 0.48828125 is 500 / 1024.
// On a canvas 800 wide with its top at 0, scene 1's band runs from 296 to 390, the casts cutting
// off the fractions; scene 2's, from 357 and 550, runs from 278 to 429.
void CSaverApp::BuildSceneEffects() {
  // The sparks drift over the field's band across the whole screen.
  const float w = stage.CanvasWidth(), top = stage.top;
  const auto right = static_cast<std::int32_t>(stage.width);
  if (sceneIndex == 1)
    sparkField =
        std::make_unique<CSparkField>(20, w * 0.0029296875f, 0, static_cast<std::int32_t>(top + w * 0.37109375f), right,
                                      static_cast<std::int32_t>(top + w * 0.48828125f), 1.0f, 0.2f);
  else if (sceneIndex == 2)
    sparkField =
        std::make_unique<CSparkField>(40, w * 0.0029296875f, 0, static_cast<std::int32_t>(top + w * 0.3486328125f),
                                      right, static_cast<std::int32_t>(top + w * 0.537109375f), 1.0f, 0.2f);
  else if (sceneIndex == 3)
    BuildFire();
}

// Sets up the fire of scene 3: the boiler's triangles become a collision mesh for the particles,
// and one emitter is added. It must run after the scene's pictures are loaded, since it takes the
// fire texture from the manager by name.
void CSaverApp::BuildFire() {
  LoadMesh("Scene02/boiler.x", &boilerMesh);
  particleSystem.SetDevice(device, textures.GetTexture("03_fire"));
  D3DVERTEX* vertices = nullptr;
  DWORD vertexCount = 0, indexCount = 0;
  WORD* indices = nullptr;
  // Without the boiler mesh the counts stay 0 and the pointers null, so the collision mesh is
  // built from no vertices and no triangles.
  if (boilerMesh) boilerMesh->GetMeshGeometry("", &vertices, &vertexCount, &indices, &indexCount);
  std::vector<D3DVECTOR> positions(vertexCount);
  // Build takes bare positions, so they are copied out of the full vertices. The indices still
  // hold because no vertex is dropped or moved.
  for (DWORD i = 0; i < vertexCount; ++i) positions[i] = MakeVector(vertices[i].x, vertices[i].y, vertices[i].z);
  const Matrix3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  // Three indices make a triangle, so 36 indices give 12. The identity matrix leaves the mesh
  // unturned.
  particleSystem.AddCollisionMesh().Build(identity, MakeVector(-2.2f, -0.2f, 10.0f), positions.data(), vertexCount,
                                          indices, indexCount / 3);
  ParticleEmitter emitter;
  emitter.position = MakeVector(-2.2f, -1.5f, 10.0f);
  emitter.rate = 1000.0f;
  emitter.carry = 0.0f;
  particleSystem.AddEmitter(emitter);
}
