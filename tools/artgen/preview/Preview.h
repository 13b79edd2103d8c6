// Previews for the painter's eye: every picture as a PNG, and each scene
// composed roughly from its background and sprites in their layout rectangles
// with their blends, so misplaced layers show at a glance.
#pragma once

#include <string>

#include "registry.h"

namespace artgen {

void WritePreview(const std::string& name, const Bytes& bytes, const std::string& dir);
void WriteScenePreviews(const std::string& assetDir, const std::string& dir);

}  // namespace artgen
