// Previews for the painter's eye: every picture as a PNG over a checker. The
// scenes themselves are judged in the program's own recorded frames
// (scripts/scene-previews).
#pragma once

#include <string>

#include "Registry.h"

namespace artgen {

void WritePreview(const std::string& name, const Bytes& bytes, const std::string& dir);

}  // namespace artgen
