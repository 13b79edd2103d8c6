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
  float gliderX = 0.0f;
  float gliderSpeed = 0.0f;
  float gliderDirection = 1.0f;
  float phantomX = 0.0f;
  float phantomDirection = 1.0f;
  std::int32_t phantomKind = 0;  // 0: the standing phantom, 1: the one that rushes at the viewer
  BoltState bolt;
};

struct Scene3State {
  // Centres of the two eyes of the current pair, layout units.
  std::int32_t eyeX1 = 0, eyeY1 = 0, eyeX2 = 0, eyeY2 = 0;
  std::int32_t flashLantern = 0;  // which jack-o'-lantern flashes at the next lightning
  float steamScroll = 0.0f;
  float lanternScroll = 0.0f;
  BoltState bolt;
};
