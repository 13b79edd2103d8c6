// Scene 2, the churchyard (pack folder Scene03), cut from its renders
// (art/blender/scenes/churchyard.py): the background and sky mask, the grave
// row, the crypt, the chest tomb with its pumpkin, the corner graves, the
// chapel's two lit windows and the pumpkin's light.
#include "pictures/Common.h"
#include "pictures/Renders.h"
#include "scenes/WidePictures.h"

namespace artgen {
namespace {

using renders::CutFrom;
using renders::Dds;
using renders::Jpeg;

const standing::Rect kStage{0, 0, 1024, 768};
const standing::Rect kCloudStage{0, 0, 1024, 512};
// Where the program sets the lit windows and the pumpkin's light.
const standing::Rect kSmallWindow{366, 170, 430, 234};
const standing::Rect kBigWindow{135, 228, 335, 398};
const standing::Rect kPumpkin{832, 475, 1002, 615};

// The render holds how open the sky is as grey; the mask carries it as alpha.
Canvas SkyMask(const standing::Rect& part, int w, int h) {
  Canvas c = CutFrom("Scene03/clouds_bg.png", part, w, h);
  for (Rgba& p : c.Data()) p = {1, 1, 1, p.r};
  return c;
}

Bytes MakeBackground() { return Jpeg(CutFrom("Scene03/bg.jpg", kStage, 2048, 1536)); }
Bytes MakeWideBackground() { return Jpeg(CutFrom("Scene03/bg.jpg", wide::kBackground, 5472, 1664)); }
Bytes MakeCloudMask() { return Dds(SkyMask(kCloudStage, 512, 256)); }
Bytes MakeWideCloudMask() { return Dds(SkyMask(wide::kCloudMask, 1024, 256)); }
Bytes MakeCrypt() { return Dds(CutFrom("Scene03/crypt.png", standing::kCrypt, 1024, 2048)); }
Bytes MakeWideCrypt() { return Dds(CutFrom("Scene03/crypt.png", wide::kCrypt, 2048, 1024), DdsFormat::Dxt5); }
Bytes MakeChestTomb() { return Dds(CutFrom("Scene03/grave01.png", standing::kChestTomb, 512, 512)); }
Bytes MakeWideChestTomb() { return Dds(CutFrom("Scene03/grave01.png", wide::kChestTomb, 2048, 512), DdsFormat::Dxt5); }
Bytes MakeCornerGraves() { return Dds(CutFrom("Scene03/grave02.png", standing::kCornerGraves, 1024, 512)); }
Bytes MakeWideCornerGraves() {
  return Dds(CutFrom("Scene03/grave02.png", wide::kCornerGraves, 2048, 512), DdsFormat::Dxt5);
}
Bytes MakeGraveRow() { return Dds(CutFrom("Scene03/grave03.png", standing::kGraveRow, 1024, 512)); }
Bytes MakeSmallWindow() { return Dds(CutFrom("Scene03/window01.png", kSmallWindow, 128, 128)); }
Bytes MakeBigWindow() { return Dds(CutFrom("Scene03/window02.png", kBigWindow, 512, 512)); }
Bytes MakePumpkin() { return Dds(CutFrom("Scene03/pumpkin.png", kPumpkin, 512, 512)); }

}  // namespace

ARTGEN_SLOW_ASSET("Scene03/bg.jpg", MakeBackground);
ARTGEN_SLOW_ASSET("Scene03/bg_wide.jpg", MakeWideBackground);
ARTGEN_ASSET("Scene03/clouds_bg.dds", MakeCloudMask);
ARTGEN_ASSET("Scene03/clouds_bg_wide.dds", MakeWideCloudMask);
ARTGEN_SLOW_ASSET("Scene03/crypt.dds", MakeCrypt);
ARTGEN_SLOW_ASSET("Scene03/crypt_wide.dds", MakeWideCrypt);
ARTGEN_ASSET("Scene03/window01.dds", MakeSmallWindow);
ARTGEN_ASSET("Scene03/window02.dds", MakeBigWindow);
ARTGEN_ASSET("Scene03/pumpkin.dds", MakePumpkin);
ARTGEN_ASSET("Scene03/grave01.dds", MakeChestTomb);
ARTGEN_ASSET("Scene03/grave01_wide.dds", MakeWideChestTomb);
ARTGEN_ASSET("Scene03/grave02.dds", MakeCornerGraves);
ARTGEN_ASSET("Scene03/grave02_wide.dds", MakeWideCornerGraves);
ARTGEN_ASSET("Scene03/grave03.dds", MakeGraveRow);

}  // namespace artgen
