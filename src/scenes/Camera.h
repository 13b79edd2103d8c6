// The scenes' one perspective camera. Its state is CSaverApp's (world, view,
// projection, eye, target); CSaverApp::UpdateCamera (Camera.cpp) refreshes it
// every frame from the fixed points and lens of SceneCamera.h. The flying
// creature's swarm looks through the same lens from a camera of its own.
#pragma once

#include <cstdint>

#include "effects/CMeshFile.h"

// The display's aspect ratio (width / height) as the camera takes it.
float CameraAspect(std::int32_t width, std::int32_t height);

// Blends the drawn mesh's vertex positions between the three key frames (the
// bats' wing beat).
void MorphMesh(CMeshFile* target, CMeshFile* const frames[3], float phase);
