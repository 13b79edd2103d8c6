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

struct AssetEntry {
  std::string name;  // archive path, '/' separated, as the program asks for it
  AssetFunction make;
};

// Registration order does not matter; AllAssets() is sorted by name.
bool RegisterAsset(const char* name, AssetFunction make);
std::vector<AssetEntry> AllAssets();

}  // namespace artgen

#define ARTGEN_ASSET(name, function) \
  static const bool artgen_registered_##function = ::artgen::RegisterAsset(name, function)
