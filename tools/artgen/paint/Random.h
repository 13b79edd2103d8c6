// The generator's one random helper, its seed scattered first so that pictures
// seeded with neighbouring numbers draw unrelated ones.
#pragma once

#include "Randomness.h"

namespace artgen::paint {

class Random : public artgen::Random {
 public:
  explicit Random(std::uint64_t seed) : artgen::Random(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
};

}  // namespace artgen::paint
