// Sounds draw from the generator's one random helper.
#pragma once

#include "Randomness.h"

namespace synth {

using Rng = artgen::Random;

}  // namespace synth
