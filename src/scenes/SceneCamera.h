// The one camera of the three scenes: where the eye stands and looks, and its
// lens. The asset generator paints the backgrounds to this same camera.
#pragma once

namespace scene_camera {

struct Point {
  float x, y, z;
};

constexpr Point kEye{0, 4, -10};
constexpr Point kTarget{0, 3, 0};
constexpr Point kUp{0, 0, 1};
constexpr float kNear = 1.0f, kFar = 1000.0f;

// Vertical field of view for an aspect ratio (width / height): π/4 on 4:3.
constexpr float FieldOfViewY(float aspect) { return 3.141592f / (aspect * 3); }

}  // namespace scene_camera
