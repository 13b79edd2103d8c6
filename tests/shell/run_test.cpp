// Whole runs of the built program, as a screensaver host would start it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kProgram = DUSKMOOR_BUILD_DIR "/duskmoor";

// Gives each test a fresh folder holding a lock folder, a registry and an installation, and
// removes it afterwards. Run starts the program from inside that folder, so relative names such as
// --record=frames land where Frames and Read look for them.
class WholeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests running at the same moment in separate processes
    // out of each other's folders.
    dir = fs::temp_directory_path() / ("dm-run-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "runtime");
    fs::create_directories(dir / "registry");
    // A private installation: each test's runs have their own pack and settings.
    fs::create_directories(dir / "install");
    const fs::path pack = fs::path(DUSKMOOR_BUILD_DIR) / "resource.dat";
    // The pack is optional, so expectations on frame counts must hold both with and without the
    // splash.
    if (fs::exists(pack)) fs::copy_file(pack, dir / "install" / "resource.dat");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before a run can read it.
    std::ofstream(dir / "install" / "settings.xml")
        << "<grimvale><videomode value=\"0\"><mode width=\"640\" height=\"480\" colordepth=\"32\" />"
           "</videomode><scene><index value=\"1\" /></scene></grimvale>\n";
    std::ofstream(dir / "registry" / "machine.ini")
        << "[SOFTWARE\\VarnockDesign\\Duskmoor]\nInstallPath=" << (dir / "install").string() << "\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the program with a private lock folder and registry; returns its
  // exit status. `wrapper` (such as "env -u VAR") goes before the program.
  int Run(const std::string& args, const std::string& wrapper = "") {
    // The wrapper follows the variable assignments, so an env in it can undo or add to them. Paths
    // are quoted but args is not, so the shell splits it into separate options. Each run
    // overwrites stdout and stderr, so a test must read them before its next run.
    std::string command = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR='" + (dir / "runtime").string() +
                          "' DUSKMOOR_REGISTRY_DIR='" + (dir / "registry").string() + "' " + wrapper + " '" + kProgram + "' " + args +
                          " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
    int status = std::system(command.c_str());
    // -1 marks a shell that did not start or did not exit normally; it can't equal a real exit
    // status, which lies between 0 and 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A file that can't be opened reads as an empty string, so a test expecting "" accepts a log
  // that was never created as well as an empty one.
  std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int Frames(const fs::path& folder) {
    int n = 0;
    if (fs::exists(folder))
      for (auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png") ++n;
    return n;
  }
  fs::path dir;
};

TEST_F(WholeRun, HeadlessRunRecordsFramesAndEndsByItself) {
  ASSERT_EQ(Run("--headless --seconds=2 --record=frames --log=run.log"), 0) << Read(dir / "stderr");
  // 2 s of frames and the exit sequence's 2.8 s at 60 frames a second, with
  // the splash before them when the pack is there.
  int frames = Frames(dir / "frames");
  // 4.8 s at 60 frames a second make 288 frames; the bounds accept 281 to 299. The upper one also
  // shows that the run ended on time.
  EXPECT_GT(frames, 280);
  EXPECT_LT(frames, 300);
  std::string log = Read(dir / "run.log");
  size_t first = log.find("> Device initializing...\n");
  size_t last = log.find("> Device deleting... done\n");
  // npos is the largest size_t, so without these two checks a missing last line would satisfy the
  // order comparison below.
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(last, std::string::npos) << log;
  EXPECT_LT(first, last);
  EXPECT_NE(log.find("> ========= Application rendering cycle =========="), std::string::npos);
}

TEST_F(WholeRun, SecondFullScreenRunEndsAtOnce) {
  // Hold the single-instance lock the way a running screensaver does.
  std::string lock = (dir / "runtime" / "duskmoor-Mutex_Varnocksaver.lock").string();
  // The lock belongs to this open of the file, so a separate open of the same path by the program
  // conflicts with it until the descriptor is closed.
  int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Run("--headless --record=frames --log=run.log /s"), 0);
  EXPECT_EQ(Frames(dir / "frames"), 0);
  EXPECT_EQ(Read(dir / "run.log"), "");
  close(fd);
}

TEST_F(WholeRun, ALockFolderPlantedInTheSharedTemporaryFolderStopsTheRun) {
  // No XDG_RUNTIME_DIR: the lock goes to <temp>/duskmoor-<uid>, where
  // someone else was first.
  const fs::path temp = dir / "tmp";
  const fs::path elsewhere = dir / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(temp);
  // Mode 1777, as a shared temporary folder usually has: everyone may create entries, but not
  // remove those of others.
  fs::permissions(temp, fs::perms::all | fs::perms::sticky_bit);
  const fs::path planted = temp / ("duskmoor-" + std::to_string(geteuid()));
  // Run sets XDG_RUNTIME_DIR ahead of the wrapper, so the wrapper has to take it away again.
  const std::string wrapper = "env -u XDG_RUNTIME_DIR TMPDIR='" + temp.string() + "'";
  fs::create_directory_symlink(elsewhere, planted);
  EXPECT_EQ(Run("--headless --record=frames --log=run.log /s", wrapper), 0);
  EXPECT_EQ(Frames(dir / "frames"), 0);
  EXPECT_NE(Read(dir / "stderr").find("duskmoor: cannot take the lock Mutex_Varnocksaver: " + planted.string() +
                                      " is not a folder"),
            std::string::npos)
      << Read(dir / "stderr");
  EXPECT_TRUE(fs::is_empty(elsewhere));

  if (geteuid() == 0) {  // only root can give a folder to another user
    fs::remove(planted);
    fs::create_directory(planted);
    // This time the path is a real folder, so its foreign owner is what must stop the run, with a
    // message of its own.
    ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
    EXPECT_EQ(Run("--headless --record=frames --log=run.log /s", wrapper), 0);
    EXPECT_EQ(Frames(dir / "frames"), 0);
    EXPECT_NE(Read(dir / "stderr").find("is not a folder of this user's own"), std::string::npos)
        << Read(dir / "stderr");
  }

  // Gone: the run makes the folder for itself, and runs.
  fs::remove_all(planted);
  EXPECT_EQ(Run("--headless --seconds=0.1 --record=frames --log=run.log /s", wrapper), 0) << Read(dir / "stderr");
  EXPECT_GT(Frames(dir / "frames"), 0);
  // The mask drops special bits such as setgid, which a folder may inherit, and leaves 0700:
  // access for the owner alone.
  EXPECT_EQ(fs::status(planted).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(WholeRun, SettingsGivenForARunActAsTheFileWouldAndLeaveItAsItWas) {
  // The same run twice: once told by options, once by the file.
  const std::string options = "--scene=2 --mode=800x600x32 --clouds=off --rain=off --bats=0 --sound=off";
  // The fixed seed is given to both runs so that their logs and frames can be compared byte for
  // byte. Scene and mode differ from those in the file, so an ignored option would show.
  ASSERT_EQ(Run("--headless --seconds=0.2 --seed=7 --record=by-options --log=options.log " + options), 0)
      << Read(dir / "stderr");
  // Unchanged but for TinyXML's layout: the scene, mode and switches are the file's own.
  const std::string after = Read(dir / "install" / "settings.xml");
  EXPECT_NE(after.find("<index value=\"1\" />"), std::string::npos) << after;
  EXPECT_NE(after.find("width=\"640\""), std::string::npos) << after;
  EXPECT_EQ(after.find("clouds"), std::string::npos) << after;

  // Rewritten only after the first run, which had to start from scene 1 and 640x480 for its
  // options to have something to override.
  std::ofstream(dir / "install" / "settings.xml")
      << "<grimvale><videomode value=\"0\"><mode width=\"800\" height=\"600\" colordepth=\"32\" /></videomode>"
         "<scene><index value=\"2\" /><clouds value=\"0\" /><sound value=\"0\" /><rain value=\"0\" />"
         "<bats value=\"0\" /></scene></grimvale>\n";
  ASSERT_EQ(Run("--headless --seconds=0.2 --seed=7 --record=by-file --log=file.log"), 0) << Read(dir / "stderr");
  EXPECT_EQ(Read(dir / "options.log"), Read(dir / "file.log"));
  const int frames = Frames(dir / "by-file");
  // 0.2 s alone would be 12 frames; with the 2.8 s exit sequence it is about 180, so more than 100
  // shows that the exit was recorded too.
  ASSERT_GT(frames, 100);
  EXPECT_EQ(Frames(dir / "by-options"), frames);
  // Frame names count from 1 with five digits, as in frame-00001.png; the first, middle and last
  // stand for the whole run.
  for (int i : {1, frames / 2, frames}) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", i);
    EXPECT_EQ(Read(dir / "by-options" / name), Read(dir / "by-file" / name)) << name;
  }
}

TEST_F(WholeRun, BadSettingsForARunEndItBeforeAnythingStarts) {
  const std::string settings = Read(dir / "install" / "settings.xml");
  const std::pair<const char*, const char*> cases[] = {
      {"--bats=500", "--bats needs a number from 0 to 100, not '500'"},
      {"--scene=kitchen", "--scene needs 1, 2 or 3"},
      {"--mode=1000x700x32", "--mode=1000x700x32 is not a display mode of this program; it has 640x480, 800x600"},
      {"--mode=800x600x24", "--mode=800x600x24 is not a display mode"},
  };
  for (const auto& [option, message] : cases) {
    EXPECT_EQ(Run(std::string("--headless --record=frames --log=run.log ") + option), 2) << option;
    EXPECT_NE(Read(dir / "stderr").find(std::string("duskmoor: ") + message), std::string::npos)
        << Read(dir / "stderr");
    EXPECT_EQ(Frames(dir / "frames"), 0) << option;
  }
  EXPECT_EQ(Read(dir / "install" / "settings.xml"), settings);
}

TEST_F(WholeRun, ConfigureStartsTheSettingsProgramWithoutWaiting) {
  fs::path install = dir / "install";
  fs::create_directories(install);
  std::ofstream(dir / "registry" / "machine.ini")
      << "[SOFTWARE\\VarnockDesign\\Duskmoor]\nInstallPath=" << install.string() << "\n";
  fs::path marker = dir / "configured";
  {
    // The inner block closes the script before it is run. The script sleeps for a second and then
    // writes its argument count, so the marker shows both that it ran and what it was given.
    std::ofstream script(install / "settings.dat");
    script << "#!/bin/sh\nsleep 1\necho \"$#\" > '" << marker.string() << "'\n";
  }
  fs::permissions(install / "settings.dat", fs::perms::owner_all);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run("/c"), 0);
  // Had the program waited for the script, the run would have taken at least the script's one
  // second.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));  // did not wait
  for (int i = 0; i < 50 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(marker));
  EXPECT_EQ(Read(marker), "0\n");  // no arguments
}

TEST_F(WholeRun, SwitchesWithoutActionDoNothing) {
  for (const char* sw : {"/t", "/m", "/a 99", "-T"}) {
    EXPECT_EQ(Run(std::string("--headless --record=frames ") + sw), 0) << sw;
    EXPECT_EQ(Frames(dir / "frames"), 0) << sw;
  }
}

TEST_F(WholeRun, PlatformOptions) {
  EXPECT_EQ(Run("--help"), 0);
  for (const char* option : {"--seconds=S", "--scene=1|2|3", "--clouds=on|off", "--sound=on|off", "--rain=on|off",
                             "--bats=N", "--mode=WxHxD"})
    EXPECT_NE(Read(dir / "stdout").find(option), std::string::npos) << option;
  EXPECT_EQ(Run("--frobnicate"), 2);
  EXPECT_NE(Read(dir / "stderr").find("unknown option --frobnicate"), std::string::npos);
  EXPECT_NE(Read(dir / "stderr").find("usage:"), std::string::npos);
  EXPECT_EQ(Run("--version"), 0);
}

TEST_F(WholeRun, NoDisplayFallsBackToHeadlessWithAMessage) {
  // Without --headless the program has to look for a display, and Run has removed the variables
  // that would name one.
  EXPECT_EQ(Run("--seconds=0.5 --record=frames"), 0);  // ctest gives no DISPLAY
  EXPECT_NE(Read(dir / "stderr").find("running headless"), std::string::npos);
  EXPECT_GT(Frames(dir / "frames"), 0);
}

}  // namespace
