// The built program on the command line, end to end: it finds the
// installation through the registry as the screensaver does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/Settings.h"
#include "tests/data/TempDir.h"
#include "tests/platform/display/SilentXServer.h"
#include "tools/settings/SettingsFile.h"

namespace {

// Runs the built settings program as a separate process and judges it by its exit status, its two
// output streams and the settings file it leaves behind. Each test makes its own Installation,
// whose temporary folder holds both a registry and the folder that registry points to. Run hands
// the registry folder to the program through the environment, waits for it to end and returns a
// Result. What was saved is then read back through LoadSettings, so the checks don't lean on the
// program's own reading of its file.
struct Result {
  // The program's exit status, or -1 when the command did not end by a normal exit.
  int status;
  std::string out;
  std::string err;
};

// Makes one shell word that is taken literally. A single quote can't be escaped inside single
// quotes, so it closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
// An empty text gives '' and so still counts as an argument.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// An installation folder named by the registry, away from the program's own.
class Installation {
 public:
  // Creates the folders and the registry entry but no settings file, so a test can also start from
  // an installation without one.
  Installation() {
    std::filesystem::create_directories(dir_ / "install");
    // InstallPath is the folder, without a trailing slash: the file name is cut off Settings() at
    // its last slash. The doubled backslashes are C++ escapes; the section name holds single ones.
    WriteText(dir_ / "registry/machine.ini",
              "[SOFTWARE\\VarnockDesign\\Duskmoor]\nInstallPath=" + Settings().substr(0, Settings().rfind('/')) + "\n");
  }
  std::string Settings() const { return dir_ / "install/settings.xml"; }

  std::string Registry() const { return dir_ / "registry"; }

  // `name` tells apart the output of runs at the same time.
  Result Run(const std::vector<std::string>& args, const std::string& environment = "",
             const std::string& name = "") const {
    // The environment text goes in unquoted on purpose: it may hold a whole command prefix such as
    // "timeout 60 env -u DISPLAY", which the shell has to split into words. The registry variable
    // stands before it and is inherited through that prefix.
    std::string command = "DUSKMOOR_REGISTRY_DIR=" + Quote(dir_ / "registry") + " " + environment + " " +
                          Quote(DUSKMOOR_BUILD_DIR "/settings.dat");
    for (const std::string& arg : args) command += " " + Quote(arg);
    // The output files lie beside the install folder, not in it, so a test that lists the install
    // folder doesn't count them.
    command += " >" + Quote(dir_ / (name + "stdout")) + " 2>" + Quote(dir_ / (name + "stderr"));
    // Blocks until the command is done, so both output files are complete when they are read
    // below.
    const int raw = std::system(command.c_str());
    // system() returns a wait status, not the exit code, so it must be unpacked first.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(dir_ / (name + "stdout")),
            ReadText(dir_ / (name + "stderr"))};
  }

 private:
  TempDir dir_;
};

SaverSettings ReadAsScreensaver(const std::string& path) {
  SaverSettings settings;
  LoadSettings(path.c_str(), &settings);
  return settings;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Three runs work on the same file, one after the other. A value set by an earlier run and not
// named in a later one must survive, which is why bats and the scene are checked again further
// down.
TEST(SettingsCommandLine, ChangesAndSavesOnlyWhatIsAsked) {
  Installation install;
  WriteText(install.Settings(), settingsapp::DefaultSettingsText());
  Result r = install.Run({"--scene=2", "--rain=off", "--bats=30", "--mode=1"});
  ASSERT_EQ(r.status, 0) << r.err;
  SaverSettings read = ReadAsScreensaver(install.Settings());
  EXPECT_EQ(read.sceneIndex, 2);
  EXPECT_EQ(read.rain, 0);
  EXPECT_EQ(read.bats, 30);
  // The command line counts modes from 1, so --mode=1 is the first in the list, 640 x 480 with 16
  // bits.
  EXPECT_EQ(read.width, 640);
  EXPECT_EQ(read.height, 480);
  EXPECT_EQ(read.colorDepth, 16);
  EXPECT_EQ(read.clouds, 1);
  EXPECT_EQ(read.sound, 1);

  // Other spellings: names, a size for the mode, values after a space.
  r = install.Run({"--scene", "graveyard", "--mode=1024x768", "--sound=no", "--clouds=OFF"});
  ASSERT_EQ(r.status, 0) << r.err;
  read = ReadAsScreensaver(install.Settings());
  EXPECT_EQ(read.sceneIndex, 1);
  EXPECT_EQ(read.width, 1024);
  EXPECT_EQ(read.colorDepth, 32);  // the deepest listed
  EXPECT_EQ(read.sound, 0);
  EXPECT_EQ(read.clouds, 0);
  EXPECT_EQ(read.bats, 30);
  // No run has named the stage so far, so this is still the default.
  EXPECT_EQ(read.stage, kStageWide);

  // The stage and the screen's own size, written the way the screensaver reads them.
  r = install.Run({"--stage=classic", "--mode=screen"});
  ASSERT_EQ(r.status, 0) << r.err;
  read = ReadAsScreensaver(install.Settings());
  EXPECT_EQ(read.stage, kStageClassic);
  EXPECT_EQ(read.width, kScreenOwnSize);
  EXPECT_EQ(read.height, kScreenOwnSize);
  EXPECT_EQ(read.sceneIndex, 1);
}

// The file counts modes from 0 and the listing from 1, so the stored value 1 is shown as number 2,
// with the star that marks the choice.
TEST(SettingsCommandLine, ShowPrintsTheSettingsAndWritesNothing) {
  Installation install;
  WriteText(install.Settings(),
            "<grimvale><videomode value=\"1\"><mode width=\"640\" height=\"480\" colordepth=\"16\"/>"
            "<mode width=\"1280\" height=\"1024\" colordepth=\"32\"/></videomode>"
            "<scene><index value=\"1\"/><rain value=\"0\"/><bats value=\"64\"/></scene></grimvale>");
  // The whole text is compared, so a rewrite with equal values but other spacing would be noticed
  // too.
  const std::string before = ReadText(install.Settings());
  Result r = install.Run({"--show"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, install.Settings())) << r.out;
  EXPECT_TRUE(Has(r.out, "1  Graveyard")) << r.out;
  EXPECT_TRUE(Has(r.out, "*  2  1280 x 1024, 32-bit")) << r.out;
  EXPECT_TRUE(Has(r.out, "rain          off")) << r.out;
  EXPECT_TRUE(Has(r.out, "bats          64")) << r.out;
  EXPECT_EQ(ReadText(install.Settings()), before);

  // With no file yet: the defaults, and still nothing written.
  std::filesystem::remove(install.Settings());
  r = install.Run({"--show"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "the defaults")) << r.out;
  EXPECT_TRUE(Has(r.out, "Witch's kitchen")) << r.out;
  EXPECT_FALSE(std::filesystem::exists(install.Settings()));

  r = install.Run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "--bats=N")) << r.out;
}

// Covers values just outside each range (bats 0 to 100, scenes 1 to 3, modes 1 to 10), words that
// are no value, missing values, unknown options, a stray argument, and sizes or depths the list
// doesn't have. In the case with two options the first is valid, and it must not be saved either.
TEST(SettingsCommandLine, BadUsageExitsWithTwoAndChangesNothing) {
  Installation install;
  WriteText(install.Settings(), settingsapp::DefaultSettingsText());
  const std::vector<std::vector<std::string>> cases = {
      {"--bats=101"},         {"--bats=-1"},
      {"--bats=ten"},         {"--bats"},
      {"--scene=4"},          {"--scene=0"},
      {"--rain=maybe"},       {"--frobnicate"},
      {"settings.xml"},       {"--mode=0"},
      {"--mode=11"},          {"--mode=333x444"},
      {"--mode=1024x768x24"}, {"--scene=2", "--sound=loud"},
      {"--stage=tall"},       {"--stage"},
  };
  // Read once for all cases: none may change the file, so the same text holds to the end.
  const std::string before = ReadText(install.Settings());
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    Result r = install.Run(args);
    // Status 2 stands for wrong usage; a file that can't be used gives 1, as the next test shows.
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, "settings.dat: ")) << r.err;
    EXPECT_EQ(ReadText(install.Settings()), before);
  }
  Result r = install.Run({"--bats=500"});
  EXPECT_TRUE(Has(r.err, "0 to 100")) << r.err;
}

TEST(SettingsCommandLine, AMalformedFileIsReportedAndLeftAlone) {
  Installation install;
  // The closing tag of the root is missing, though the bats value itself could be read.
  const std::string broken = "<grimvale><scene><bats value=\"20\"/></scene>";
  WriteText(install.Settings(), broken);
  Result r = install.Run({"--bats=40"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "not a well-formed XML file")) << r.err;
  EXPECT_EQ(ReadText(install.Settings()), broken);
  // Showing fails as well: a broken file is not treated like a missing one, for which the defaults
  // are shown.
  r = install.Run({"--show"});
  EXPECT_EQ(r.status, 1);
}

TEST(SettingsCommandLine, AMissingFileIsCreatedWithTheChange) {
  Installation install;
  // Zero is a valid number of bats and must not be mistaken for an option that wasn't given. The
  // other values come from the defaults.
  Result r = install.Run({"--bats=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  SaverSettings read = ReadAsScreensaver(install.Settings());
  EXPECT_EQ(read.bats, 0);
  EXPECT_EQ(read.sceneIndex, 3);
  EXPECT_EQ(read.width, 800);
}

// Started without options and without a display, it shows the settings
// instead of waiting on a window nobody sees.
TEST(SettingsCommandLine, WithoutADisplayItShowsTheSettings) {
  Installation install;
  WriteText(install.Settings(), settingsapp::DefaultSettingsText());
  // env -u takes the variables out for this one process. If the program did wait on a window,
  // timeout would end it with status 124 and the test would fail rather than hang.
  Result r = install.Run({},
                         "timeout 60 env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY "
                         "ASAN_OPTIONS=detect_leaks=0");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "Witch's kitchen")) << r.out;
  EXPECT_TRUE(Has(r.err, "no display")) << r.err;
}

// The command line run twice at once, again and again: no change is lost.
TEST(SettingsCommandLine, TwoSavesAtOnceKeepBothChanges) {
  Installation install;
  for (int round = 0; round < 40; ++round) {
    // Starting each round from the defaults keeps a change of the round before from passing for
    // one of this round.
    WriteText(install.Settings(), settingsapp::DefaultSettingsText());
    const std::string bats = "--bats=" + std::to_string(round + 1);
    // Neither scene is the default 3, so a lost scene change is noticed in every round.
    const std::string scene = round % 2 ? "--scene=1" : "--scene=2";
    // The prefix gives this run its own output files; without it both runs would write to the same
    // two.
    std::thread other([&] { EXPECT_EQ(install.Run({bats}, "", "other-").status, 0); });
    EXPECT_EQ(install.Run({scene}).status, 0);
    // Both runs must be over before the file is read, and the thread uses this round's locals by
    // reference.
    other.join();
    const SaverSettings read = ReadAsScreensaver(install.Settings());
    EXPECT_EQ(read.bats, round + 1) << "round " << round;
    EXPECT_EQ(read.sceneIndex, round % 2 ? 1 : 2) << "round " << round;
  }
}

// Saves killed at any moment leave the file whole, and no temporary piles up.
TEST(SettingsCommandLine, KilledSavesLeaveTheFileWholeAndNoTemporaries) {
  Installation install;
  const std::string folder = install.Settings().substr(0, install.Settings().rfind('/'));
  WriteText(install.Settings(), settingsapp::DefaultSettingsText());
  for (int round = 0; round < 60; ++round) {
    // Forks directly instead of calling Run, so that pid is the program itself and not a shell
    // around it.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string bats = "--bats=" + std::to_string(round);
      setenv("DUSKMOOR_REGISTRY_DIR", install.Registry().c_str(), 1);
      execl(DUSKMOOR_BUILD_DIR "/settings.dat", "settings.dat", bats.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit ends the child at once, without running the exit
      // handlers it inherited from the test program.
      _exit(127);
    }
    // The delay runs from 0 to 9.5 ms in steps of 0.5 ms, three times over in 60 rounds, so that
    // the kill falls at different points of the run.
    std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 20)));
    kill(pid, SIGKILL);
    // Waits until the process is really gone before the file is read, and frees its entry.
    waitpid(pid, nullptr, 0);
    std::string problem;
    SaverSettings read;
    LoadSettings(install.Settings().c_str(), &read, &problem);
    // Which bats value is found is left open, since the kill may come before or after the save;
    // the file just has to load without a problem.
    ASSERT_EQ(problem, "") << "round " << round;
  }
  int temporaries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    temporaries += entry.path().filename() != "settings.xml";
  EXPECT_LE(temporaries, 1);  // one killed between naming it and the rename, at most
  // A save that runs to its end must also clear away what a killed one left.
  ASSERT_EQ(install.Run({"--bats=7"}).status, 0);
  temporaries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    temporaries += entry.path().filename() != "settings.xml";
  EXPECT_EQ(temporaries, 0);
}

// A DISPLAY whose server takes the connection and never answers: the window
// is given up after a while, and the settings are shown instead.
TEST(SettingsCommandLine, ADisplayThatNeverAnswersIsGivenUp) {
  Installation install;
  WriteText(install.Settings(), settingsapp::DefaultSettingsText());
  const dm::test::SilentXServer silent(140);
  ASSERT_FALSE(silent.Display().empty()) << "no free port for a silent server";
  // SDL_VIDEODRIVER is removed so that a driver set for the tests doesn't keep SDL from trying
  // this display. The program has to give up by itself well before timeout steps in.
  const Result r = install.Run({}, "timeout 60 env -u SDL_VIDEODRIVER DISPLAY=" + silent.Display());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "does not answer")) << r.err;
  EXPECT_TRUE(Has(r.out, "Witch's kitchen")) << r.out;
}
