// The scenes' one perspective camera. Its state is CSaverApp's (world, view,
// projection, eye, target); CSaverApp::UpdateCamera (Camera.cpp) refreshes it
// every frame from the fixed points and lens of SceneCamera.h. The flying
// creature's swarm looks through the same lens from a camera of its own.
#pragma once

#include <cstdint>

#include "effects/CMeshFile.h"
#include "scenes/Stage.h"

// The display's aspect ratio (width / height) as the camera takes it.
float CameraAspect(std::int32_t width, std::int32_t height);

// The vertical field of view for a stage: the 4:3 lens wherever the screen
// shows beyond the canvas, so the world inside the canvas projects where it
// does on 4:3 and more of it shows around (widened up and down on screens
// taller than 4:3); otherwise the lens the aspect ratio gives.
float StageFieldOfViewY(const Stage& stage, float aspect);

// Blends the drawn mesh's vertex positions between the three key frames (the
// bats' wing beat).
void MorphMesh(CMeshFile* target, CMeshFile* const frames[3], float phase);
