/*
 * Checks how lstrcmpA orders strings that differ in case or length, hold a non-ASCII byte, or are
 * null.
 */
#include <gtest/gtest.h>

#include "platform/win32/Strings.h"

namespace {

TEST(Win32Strings, LstrcmpA) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"bg.jpg", "bg.jpg", 0}, {"bg.jpg", "BG.jpg", 1}, {"a", "ab", -1},  {"ab", "a", 1},   {"", "", 0},
      {nullptr, nullptr, 0},   {nullptr, "", -1},       {"", nullptr, 1}, {"\xe9", "e", 1},
  };
  for (const auto& c : cases) {
    int result = lstrcmpA(c.a, c.b);
    // Reduces the result to -1, 0 or 1, as only its sign matters.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
  }
}

}  // namespace
