// Which window a run started by a screensaver daemon draws into.
#include <gtest/gtest.h>

#include "platform/entry/LaunchOptions.h"

namespace {

using dm::entry::HostKind;

// Each row goes through ParseLaunchOptions and then ChooseHost. The environment value is handed
// over as an argument, so the rows need not change the process environment.
TEST(HostChoice, FromTheOptionsAndXScreenSaverWindow) {
  const struct {
    std::vector<std::string> args;
    const char* environment;  // XSCREENSAVER_WINDOW, null when unset
    HostKind kind;
    // Zero in every row whose kind is not Window. Decimal and hexadecimal are both read: "0x2a" is
    // 2 * 16 + 10 = 42, and 62914567 is the same id as 0x3C00007.
    std::uint64_t id;
    // True when a value was given but names no window, such as "garbage" or "0". An unset or empty
    // variable is ordinary and leaves the note empty.
    bool noted;
  } cases[] = {
      {{}, nullptr, HostKind::None, 0, false},
      {{}, "0x2a", HostKind::None, 0, false},  // only with -root or -window
      {{"-window-id", "0x2a"}, nullptr, HostKind::Window, 42, false},
      {{"--window-id", "42", "-root"}, "0x99", HostKind::Window, 42, false},  // the explicit id wins
      {{"-root"}, "0x3C00007", HostKind::Window, 0x3C00007, false},
      {{"-window"}, "62914567", HostKind::Window, 62914567, false},
      {{"-root"}, nullptr, HostKind::Root, 0, false},
      {{"-root"}, "", HostKind::Root, 0, false},
      {{"-root"}, "garbage", HostKind::Root, 0, true},
      {{"-root"}, "0", HostKind::Root, 0, true},
      {{"-window"}, nullptr, HostKind::OwnWindow, 0, false},
      {{"-window-id", "0"}, nullptr, HostKind::None, 0, true},
  };
  for (const auto& c : cases) {
    dm::entry::LaunchOptions o;
    std::string error;
    ASSERT_TRUE(dm::entry::ParseLaunchOptions(c.args, &o, &error)) << error;
    std::string name =
        (c.args.empty() ? std::string("(none)") : c.args[0]) + " / " + (c.environment ? c.environment : "unset");
    dm::entry::HostChoice choice = dm::entry::ChooseHost(o, c.environment);
    EXPECT_EQ(choice.kind, c.kind) << name;
    EXPECT_EQ(choice.windowId, c.id) << name;
    EXPECT_EQ(!choice.note.empty(), c.noted) << name << ": " << choice.note;
  }
}

}  // namespace
