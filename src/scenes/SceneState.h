// What each scene renderer keeps from one frame to the next.
#pragma once

#include <cstdint>

// Where the lightning bolt shows next: re-drawn on every frame it is not shown.
struct BoltState {
  float x = 0.0f;
  float sign = 1.0f;
};

struct Scene1State {
  double mistScroll = 0.0;
  float gliderX = 0.0f;
  float gliderSpeed = 0.0f;
  float gliderDirection = 1.0f;
  std::int32_t lurkerX = 0;
  std::int32_t lurkerDirection = 1;
  float bulbX = 0.0f;
  float bulbY = 0.0f;
  BoltState bolt;
};

struct Scene2State {
  BoltState bolt;
};

struct Scene3State {
  BoltState bolt;
};
