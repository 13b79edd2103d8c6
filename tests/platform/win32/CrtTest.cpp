/*
 * Checks that seeding fixes the generator's sequence, by its first values for two seeds.
 */
#include <gtest/gtest.h>

#include "platform/win32/Crt.h"

namespace {

TEST(Crt, RandIsTheRuntimesGenerator) {
  dm::crt::srand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int e : expected) EXPECT_EQ(dm::crt::rand(), e);
  dm::crt::srand(0);
  EXPECT_EQ(dm::crt::rand(), 38);
}

}  // namespace
