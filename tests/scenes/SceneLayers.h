// Reads a traced frame as a list of layers: each draw named by what it is
// (the stage-0 picture of a sprite, or "mesh", "particle", "rain" for the 3D
// draws), runs of the same name counted, so a whole frame's order is one
// comparison.
#pragma once

#include <string>
#include <vector>

#include "effects/Particle.h"
#include "tests/scenes/SceneFixture.h"

namespace scenetest {

inline std::string DrawName(const dm::ddraw::TraceCall& draw, const CSaverApp& app,
                            const std::vector<std::string>& pictures) {
  if (draw.kind == dm::ddraw::TraceKind::DrawIndexedPrimitive) return "mesh";
  if (!(draw.vertexFormat & D3DFVF_XYZRHW)) return draw.vertexFormat == kParticleVertexFormat ? "particle" : "rain";
  const IDirect3DTexture2* texture = draw.state.stages[0].texture;
  if (!texture) return "untextured";
  for (const std::string& name : pictures)
    if (app.textures.GetTexture(name.c_str()) == texture) return name;
  return "unknown picture";
}

// "name" for a single draw, "name x3" for a run of three.
inline std::vector<std::string> Layers(const dm::ddraw::DeviceTrace& trace, const CSaverApp& app,
                                       const std::vector<std::string>& pictures) {
  std::vector<std::string> names;
  for (const dm::ddraw::TraceCall* draw : trace.Draws()) names.push_back(DrawName(*draw, app, pictures));
  std::vector<std::string> layers;
  for (size_t i = 0; i < names.size();) {
    size_t j = i;
    while (j < names.size() && names[j] == names[i]) ++j;
    layers.push_back(j - i == 1 ? names[i] : names[i] + " x" + std::to_string(j - i));
    i = j;
  }
  return layers;
}

// The draws whose stage-0 picture is `texture`, in order.
inline std::vector<const dm::ddraw::TraceCall*> DrawsWith(const dm::ddraw::DeviceTrace& trace,
                                                          const IDirect3DTexture2* texture) {
  std::vector<const dm::ddraw::TraceCall*> found;
  for (const dm::ddraw::TraceCall* draw : trace.Draws())
    if ((draw->vertexFormat & D3DFVF_XYZRHW) && draw->state.stages[0].texture == texture) found.push_back(draw);
  return found;
}

}  // namespace scenetest
