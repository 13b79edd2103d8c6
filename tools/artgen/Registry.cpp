/*
 * Collects assets in one table and hands out copies sorted by name.
 */
#include "Registry.h"

#include <algorithm>

namespace artgen {
namespace {
// Built on first call, so registrations made during static initialisation find it ready whatever
// the file order.
std::vector<AssetEntry>& Table() {
  static std::vector<AssetEntry> table;
  return table;
}
}  // namespace

bool RegisterAsset(const char* name, AssetFunction make, Cost cost) {
  Table().push_back({name, make, cost});
  return true;
}

std::vector<AssetEntry> AllAssets() {
  std::vector<AssetEntry> all = Table();
  std::sort(all.begin(), all.end(), [](const AssetEntry& a, const AssetEntry& b) { return a.name < b.name; });
  return all;
}

}  // namespace artgen
