/*
 * Fills the process-wide resource budget to its last byte and checks that further requests are
 * refused without changing the total.
 */
#include <gtest/gtest.h>

#include "framework/ResourceBudget.h"

namespace {

TEST(ResourceBudget, ReservationsAddUpToTheBudgetAndNoFurther) {
  const std::uint64_t before = dm::ReservedResourceMemory();
  const std::uint64_t room = dm::kResourceBudgetBytes - before;
  std::string why;
  ASSERT_TRUE(dm::ReserveResourceMemory(room - 10, "first", &why)) << why;
  EXPECT_TRUE(dm::ReserveResourceMemory(10, "exactly the rest", &why)) << why;
  EXPECT_FALSE(dm::ReserveResourceMemory(1, "one byte more", &why));
  // A single byte is reported as 1 MB, so the text rounds the requested size up.
  EXPECT_EQ(why, "one byte more needs 1 MB, and the pack's pictures and clips have 384 MB of the 384 MB they may take");
  EXPECT_FALSE(dm::ReserveResourceMemory(~std::uint64_t(0), "everything", &why));  // no wrap past the total
  EXPECT_EQ(dm::ReservedResourceMemory(), dm::kResourceBudgetBytes);
  // Gives back room - 10 and 10 in one call; the refused requests added nothing to release.
  dm::ReleaseResourceMemory(room);
  EXPECT_EQ(dm::ReservedResourceMemory(), before);
}

}  // namespace
