#include "platform/win32/Crt.h"

#include <cstdint>

namespace dm::crt {
namespace {
std::uint32_t g_state = 1;  // the runtime's state before any srand
}

int rand() {
  g_state = g_state * 214013u + 2531011u;
  return static_cast<int>((g_state >> 16) & 0x7FFF);
}

void srand(unsigned int seed) { g_state = seed; }

}  // namespace dm::crt
