/*
 * Checks how ParseLaunchOptions divides an argument list between the fields of LaunchOptions and a
 * command line made of what is left. The lists leave out the program name, which the parser puts
 * at the front of commandLine itself. Accepted lists are checked field by field; refused ones must
 * return false and leave a message that names the option.
 */
#include <gtest/gtest.h>

#include "platform/entry/LaunchOptions.h"

namespace {

using dm::entry::LaunchOptions;
using dm::entry::ParseLaunchOptions;

// The plain arguments "/p" and "1234" stand among the options on purpose: they must survive in
// their order, joined by spaces, while the value after "-window-id" must be consumed with its
// option.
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
  // The seed accepts hexadecimal too: 0x10 is 16.
  EXPECT_EQ(o.seed, 16u);
  EXPECT_EQ(o.hostWindowId, 42u);
  EXPECT_TRUE(o.showFps);
  EXPECT_EQ(o.maxFps, 30);
  EXPECT_EQ(o.commandLine, "duskmoor /p 1234");
}

// "010" must give 10, where a parser that guesses the base from a leading zero would give 8.
// 4294967295 is the largest id that fits 32 bits, and a zero id still parses here.
TEST(LaunchOptions, WindowIdsAreDecimalOrHexNeverOctal) {
  const struct {
    const char* text;
    std::uint64_t id;
  } cases[] = {{"010", 10}, {"0x10", 16}, {"0X1f", 31}, {"4294967295", 0xFFFFFFFFu}, {"00", 0}};
  for (const auto& c : cases) {
    LaunchOptions o;
    std::string error;
    ASSERT_TRUE(ParseLaunchOptions({"-window-id", c.text}, &o, &error)) << c.text << ": " << error;
    EXPECT_EQ(o.hostWindowId, c.id) << c.text;
  }
}

TEST(LaunchOptions, NoSwitchLeavesTheProgramNameOnly) {
  LaunchOptions o;
  std::string error;
  ASSERT_TRUE(ParseLaunchOptions({"--windowed", "-root"}, &o, &error));
  EXPECT_TRUE(o.windowed);
  EXPECT_TRUE(o.hostRoot);
  EXPECT_EQ(o.commandLine, "duskmoor");
}

TEST(LaunchOptions, SettingsForTheRunAreTakenOffAndOnlyThoseGivenAreSet) {
  LaunchOptions o;
  std::string error;
  ASSERT_TRUE(ParseLaunchOptions({"--scene=2", "--clouds=off", "--sound=on", "--bats=0", "--mode=1024x768x16", "/s"},
                                 &o, &error))
      << error;
  EXPECT_EQ(o.settings.sceneIndex, 2);
  EXPECT_EQ(o.settings.clouds, 0);
  EXPECT_EQ(o.settings.sound, 1);
  EXPECT_FALSE(o.settings.rain);
  EXPECT_EQ(o.settings.bats, 0);
  EXPECT_EQ(o.settings.width, 1024);
  EXPECT_EQ(o.settings.height, 768);
  EXPECT_EQ(o.settings.colorDepth, 16);
  EXPECT_EQ(o.commandLine, "duskmoor /s");

  LaunchOptions none;
  ASSERT_TRUE(ParseLaunchOptions({"--rain=on", "--bats=100"}, &none, &error));
  EXPECT_EQ(none.settings.rain, 1);
  EXPECT_EQ(none.settings.bats, 100);
  // Joined with ||, so a single setting filled in without being asked for fails the check.
  EXPECT_FALSE(none.settings.sceneIndex || none.settings.width || none.settings.clouds || none.settings.stage);

  LaunchOptions screen;
  ASSERT_TRUE(ParseLaunchOptions({"--mode=screen", "--stage=classic"}, &screen, &error)) << error;
  // "screen" stands for no fixed size: width and height become 0, while the colour depth is still
  // set, to 32.
  EXPECT_EQ(screen.settings.width, 0);
  EXPECT_EQ(screen.settings.height, 0);
  EXPECT_EQ(screen.settings.colorDepth, 32);
  EXPECT_EQ(screen.settings.stage, 0);
  // Parsing again into the same struct replaces the stage, 0 for classic, with 1 for wide.
  ASSERT_TRUE(ParseLaunchOptions({"--stage=wide"}, &screen, &error)) << error;
  EXPECT_EQ(screen.settings.stage, 1);
}

TEST(LaunchOptions, BadOptionsAreRefused) {
  // Several rows sit just outside a range: 0 and 1001 for --max-fps, 0 and 4 for --scene, -1 and
  // 101 for --bats. The nan rows matter because NaN makes every ordered comparison false, so a
  // plain test for a negative value lets it pass.
  const std::vector<std::vector<std::string>> bad = {
      {"--frobnicate"},
      {"--seconds=abc"},
      {"--seconds=-1"},
      {"--seconds=nan"},
      {"--seconds=-nan"},
      {"--seconds=inf"},
      {"--record="},
      {"--record=run.MP4"},
      {"--seed=-3"},
      {"-window-id"},
      {"--window-id", "xyz"},
      {"--max-fps=0"},
      {"--max-fps=1001"},
      {"--max-fps=fast"},
      {"--max-fps=-5"},
      {"--scene=0"},
      {"--scene=4"},
      {"--scene=two"},
      {"--scene"},
      {"--clouds=yes"},
      {"--sound="},
      {"--rain"},
      {"--bats=101"},
      {"--bats=-1"},
      {"--bats=1e2"},
      {"--mode=800x600"},
      {"--mode=800x600x32x1"},
      {"--mode=x600x32"},
      {"--mode=800X600X32"},
      {"--mode=-800x600x32"},
      {"--mode=Screen"},
      {"--stage=tall"},
      {"--stage"},
      // 2^32 + 1 would be cut to window 1.
      {"-window-id", "4294967297"},
      {"-window-id", "0x100000001"},
      {"-window-id", "0x"},
      {"-window-id", "0x-5"},
      {"-window-id", " 5"},
  };
  for (const auto& args : bad) {
    LaunchOptions o;
    std::string error;
    EXPECT_FALSE(ParseLaunchOptions(args, &o, &error)) << args[0];
    // The message names the option.
    const std::string name = args[0].substr(0, args[0].find('='));
    // The leading dashes are dropped before the search, so the message may spell them either way:
    // "--seed=-3" is cut to "--seed" and then looked up as "seed".
    EXPECT_NE(error.find(name.substr(name.find_first_not_of('-'))), std::string::npos) << error;
  }
}

}  // namespace
