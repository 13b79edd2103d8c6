/*
 * Checks how ParseLaunchOptions splits the arguments: platform options fill the fields of
 * LaunchOptions, and the rest is joined into commandLine behind the program name.
 */
#include <gtest/gtest.h>

#include "platform/display/launch_options.h"

namespace {

using dm::display::LaunchOptions;
using dm::display::ParseLaunchOptions;

// Mixes the accepted forms: one dash or two, a value after "=" or as the next argument, decimal or
// hex (0x10 is 16, 0x2a is 42).
TEST(LaunchOptions, PlatformOptionsAreTakenOff) {
  LaunchOptions o;
  std::string error;
  ASSERT_TRUE(ParseLaunchOptions({"--headless", "--seconds=2.5", "--record=/tmp/x", "--log=-", "--seed=0x10", "/p",
                                  "1234", "-window-id", "0x2a", "--fps", "--max-fps=30"},
                                 &o, &error))
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_DOUBLE_EQ(o.seconds, 2.5);
  EXPECT_EQ(o.recordDir, "/tmp/x");
  EXPECT_EQ(o.logTarget, "-");
  EXPECT_EQ(o.seed, 16u);
  EXPECT_EQ(o.hostWindowId, 42u);
  EXPECT_TRUE(o.showFps);
  EXPECT_EQ(o.maxFps, 30);
  EXPECT_EQ(o.commandLine, "duskmoor /p 1234");
}

TEST(LaunchOptions, NoSwitchLeavesTheProgramNameOnly) {
  LaunchOptions o;
  std::string error;
  ASSERT_TRUE(ParseLaunchOptions({"--windowed", "-root"}, &o, &error));
  EXPECT_TRUE(o.windowed);
  EXPECT_TRUE(o.hostRoot);
  EXPECT_EQ(o.commandLine, "duskmoor");
}

// Covers unknown names, empty, negative and non-numeric values, and an option whose value is
// missing because the arguments end. Each refusal must also explain itself in error.
TEST(LaunchOptions, BadOptionsAreRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {"--frobnicate"}, {"--seconds=abc"}, {"--seconds=-1"}, {"--record="}, {"--seed=-3"}, {"-window-id"},
      {"--window-id", "xyz"}, {"--max-fps=0"}, {"--max-fps=1001"}, {"--max-fps=fast"}, {"--max-fps=-5"},
  };
  for (const auto& args : bad) {
    LaunchOptions o;
    std::string error;
    EXPECT_FALSE(ParseLaunchOptions(args, &o, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
