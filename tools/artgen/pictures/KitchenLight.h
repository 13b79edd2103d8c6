// The light of the witch's kitchen on whatever is modelled in relief there:
// the fire low on the left is the key, the window behind a cold fill.
#pragma once

#include "paint/Relief.h"
#include "pictures/Common.h"

namespace artgen {

inline paint::Rig KitchenFireRig(Rgba fireColour) {
  paint::Rig rig;
  rig.key = paint::Normalize({-0.7f, 0.45f, 0.55f});
  rig.keyColour = fireColour;
  rig.fill = paint::Normalize({0.6f, -0.6f, 0.4f});
  rig.fillColour = paint::Hex(0x404e80);
  rig.ambient = paint::Hex(0x281c2c);
  rig.rimColour = paint::Hex(0xffb060);
  rig.rimPower = 2.0f;
  return rig;
}

}  // namespace artgen
