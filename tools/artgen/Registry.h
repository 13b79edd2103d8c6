// Every asset of the pack is made by one named function, registered here under
// its archive name ("Scene01/bg.jpg"). A missing or misspelled entry then shows
// up as a difference between this table and the program's catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

using Bytes = std::vector<std::uint8_t>;
using AssetFunction = Bytes (*)();

// How long an asset takes to make, roughly: slow ones are started first so
// the workers finish together, and quick checks may leave them out.
enum class Cost { Quick, Slow };

struct AssetEntry {
  std::string name;  // archive path, '/' separated, as the program asks for it
  AssetFunction make;
  Cost cost;
};

// Registration order does not matter; AllAssets() is sorted by name.
bool RegisterAsset(const char* name, AssetFunction make, Cost cost);
std::vector<AssetEntry> AllAssets();

}  // namespace artgen

#define ARTGEN_ASSET(name, function) \
  static const bool artgen_registered_##function = ::artgen::RegisterAsset(name, function, ::artgen::Cost::Quick)
// A painting that takes seconds (the full-screen backgrounds and the largest sprites).
#define ARTGEN_SLOW_ASSET(name, function) \
  static const bool artgen_registered_##function = ::artgen::RegisterAsset(name, function, ::artgen::Cost::Slow)
