// The exit creatures, cut from their renders (art/blender/scenes/creatures.py):
// each modelled bust over a smoky aura in its colours, standing off it by a
// soft shadow, fading to nothing at its square's edges. The renders are lit
// to read through the red veil by value alone (deep shadow, a strong key,
// glowing eyes), so they are taken as they are. The big bat, which turns and slides as it swells,
// keeps no aura: its outline is the render's.
#include "pictures/ExitArt.h"
#include "pictures/Renders.h"

namespace artgen {
namespace {

using namespace exitart;

struct Creature {
  const char* render;
  bool aura;
  Rgba inner, outer;
  std::uint32_t seed;
};

// The square the renders cover, as their frames say: 768 units in the middle
// of the stage.
constexpr standing::Rect kSquare{128, 0, 896, 768};

Bytes Make(const Creature& k) {
  Canvas figure = renders::CutFrom(k.render, kSquare, kSize, kSize);
  if (!figure.Width()) return {};
  Canvas c(kSize, kSize);
  if (k.aura) {
    c = Aura(k.inner, k.outer, k.seed);
    DropShadow(c, figure.Alpha(), 24, 0.65f);
  }
  c.Over(figure);
  if (k.aura) FadeEdges(c);
  return Finish(c, k.seed + 1);
}

const Creature kWitch{"Exit/witch.png", true, Hex(0x40205a), Hex(0x08040f), 631};
const Creature kSkull{"Exit/skull.png", true, Hex(0x1c3038), Hex(0x04070c), 641};
const Creature kVampire{"Exit/vampire.png", true, Hex(0x581020), Hex(0x0a0208), 651};
const Creature kMask{"Exit/mask.png", true, Hex(0x2e1a50), Hex(0x06040e), 662};
const Creature kBigBat{"Exit/bat_full.png", false, {}, {}, 615};

Bytes MakeWitch() { return Make(kWitch); }
Bytes MakeSkull() { return Make(kSkull); }
Bytes MakeVampire() { return Make(kVampire); }
Bytes MakeMask() { return Make(kMask); }
Bytes MakeBigBat() { return Make(kBigBat); }

}  // namespace

ARTGEN_SLOW_ASSET("witch.dds", MakeWitch);
ARTGEN_SLOW_ASSET("skull.dds", MakeSkull);
ARTGEN_SLOW_ASSET("vampire.dds", MakeVampire);
ARTGEN_SLOW_ASSET("mask.dds", MakeMask);
ARTGEN_SLOW_ASSET("bat_full.dds", MakeBigBat);

}  // namespace artgen
