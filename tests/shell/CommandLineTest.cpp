#include <gtest/gtest.h>

#include "shell/CSaverShell.h"

namespace {

struct Case {
  const char* commandLine;
  SaverMode mode;
  int windowArg;
};

TEST(ParseCommandLine, SwitchTable) {
  const Case cases[] = {
      {"saver.scr", FullScreen, 0},
      {"saver.scr ", FullScreen, 0},
      {"saver.scr /s", FullScreen, 0},
      {"saver.scr /S", FullScreen, 0},
      {"saver.scr -s", FullScreen, 0},
      {"saver.scr /x", FullScreen, 0},
      {"saver.scr /", FullScreen, 0},
      {"saver.scr /5", FullScreen, 0},
      {"saver.scr / p", FullScreen, 0},
      {"saver.scr /c", Configure, 0},
      {"saver.scr /c:1234", Configure, 1234},
      {"saver.scr /C", Configure, 0},
      {"saver.scr /p 5678", Preview, 5678},
      {"saver.scr /p", Preview, 0},
      {"saver.scr /p 1234", Preview, 1234},
      {"saver.scr /P:1234", Preview, 1234},
      {"saver.scr -p1234", Preview, 1234},
      {"saver.scr /p abc1234", Preview, 1234},
      {"saver.scr /t", ModeT, 0},
      {"saver.scr /t 55", ModeT, 0},
      {"saver.scr /m", ModeM, 0},
      {"saver.scr /a 99", SaverMode::ChangePassword, 99},
      // The switch may stand inside a later word.
      {"saver.scr word-c", Configure, 0},
      // A quoted program path with a hyphen and a slash is skipped as a whole.
      {"\"C:\\my-saver/dir\\x.scr\" /p 42", Preview, 42},
      // An unterminated quote swallows the whole line.
      {"\"C:\\x.scr /p 42", FullScreen, 0},
      {"", FullScreen, 0},
  };
  for (const Case& c : cases) {
    CSaverShell shell;
    shell.windowArg = 777;  // always reset by the parse
    EXPECT_EQ(shell.ParseCommandLine(c.commandLine), c.mode) << c.commandLine;
    EXPECT_EQ(shell.windowArg, c.windowArg) << c.commandLine;
  }
}

TEST(ParseCommandLine, HugeWindowNumberWrapsInsteadOfOverflowing) {
  CSaverShell shell;
  EXPECT_EQ(shell.ParseCommandLine("x /p 4294967297"), Preview);
  EXPECT_EQ(shell.windowArg, 1);
}

}  // namespace
