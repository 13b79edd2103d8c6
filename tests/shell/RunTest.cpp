// Whole runs of the built program, as a screensaver host would start it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Starts the built program as a separate process and judges it from outside, by exit status,
// captured stdout and stderr, the log and the PNG frames it records. The fixture builds a private
// folder tree for each test: a lock folder, an installation with pack and settings, and a registry
// file whose InstallPath leads the program to that installation. Tests alter the tree, call Run(),
// which blocks until the program ends, and then look at what was left behind. A later run in the
// same test overwrites stdout and stderr, so they have to be read in between. The signal test
// forks and executes the program itself, because it needs the process id.
const std::string kProgram = DUSKMOOR_BUILD_DIR "/duskmoor";

class WholeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart, and the test name does the
    // same for tests within one process.
    dir = fs::temp_directory_path() / ("dm-run-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that was killed before its TearDown may have left a folder
    // of this very name.
    fs::remove_all(dir);
    fs::create_directories(dir / "runtime");
    fs::create_directories(dir / "registry");
    // A private installation: each test's runs have their own pack and settings.
    fs::create_directories(dir / "install");
    const fs::path pack = fs::path(DUSKMOOR_BUILD_DIR) / "resource.dat";
    // Without a pack in the build folder the installation simply lacks one. A test that cannot do
    // without it has to check for itself.
    if (fs::exists(pack)) fs::copy_file(pack, dir / "install" / "resource.dat");
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // test starts the program.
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
    // The cd makes relative options such as --record=frames and --log=run.log land in the test's
    // folder. `args` stays unquoted so that the shell splits it into separate arguments. `wrapper`
    // stands after the variable assignments, so it can still unset or replace what they set.
    // Clearing the display variables keeps a run off the desktop of whoever starts the tests.
    std::string command =
        "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR='" +
        (dir / "runtime").string() + "' DUSKMOOR_REGISTRY_DIR='" + (dir / "registry").string() + "' " + wrapper + " '" +
        kProgram + "' " + args + " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
    int status = std::system(command.c_str());
    // A program killed by a signal is never taken for a success: the shell reports it as 128 plus
    // the signal number, or the result is -1 if the shell's own process ended that way.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A file that does not exist reads as an empty string, so callers can poll for a log not yet
  // written, but cannot tell a missing file from an empty one.
  std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A missing folder counts as 0 frames, which is how the tests see that a run never began to
  // record.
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
  // (2 + 2.8) s at 60 frames a second is 288 frames; the bounds accept 281 to 299.
  EXPECT_GT(frames, 280);
  EXPECT_LT(frames, 300);
  std::string log = Read(dir / "run.log");
  size_t first = log.find("> Device initializing...\n");
  size_t last = log.find("> Device deleting... done\n");
  ASSERT_NE(first, std::string::npos) << log;
  // Both positions must be checked before they are compared: npos is the largest size_t, so a
  // missing last line would pass the order check below.
  ASSERT_NE(last, std::string::npos) << log;
  EXPECT_LT(first, last);
  EXPECT_NE(log.find("> ========= Application rendering cycle =========="), std::string::npos);
}

// The width and height a PNG's header gives.
std::pair<int, int> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  auto at = [&](int i) { return header[i] << 24 | header[i + 1] << 16 | header[i + 2] << 8 | header[i + 3]; };
  return {at(16), at(20)};
}

TEST_F(WholeRun, TheScreensOwnSizeIsTheSizeFramesAreDrawnAt) {
  ASSERT_EQ(Run("--headless --seconds=0.05 --record=frames --mode=screen"), 0) << Read(dir / "stderr");
  ASSERT_GT(Frames(dir / "frames"), 0);
  // The headless screen is 1024 x 768.
  EXPECT_EQ(PngSize(dir / "frames" / "frame-00001.png"), std::make_pair(1024, 768));
}

// What ffprobe says of `file`: "key=value" lines of its streams and format.
std::string Probe(const fs::path& file, const fs::path& out) {
  std::system(("ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,r_frame_rate:"
               "format=duration '" +
               file.string() + "' >'" + out.string() + "' 2>&1")
                  .c_str());
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Raw RGB frames of a video or of a PNG sequence, as ffmpeg decodes them.
std::string DecodeRgb(const std::string& input, const fs::path& out) {
  std::system(("ffmpeg -v error -threads 1 -y -i '" + input + "' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 '" +
               out.string() + "'")
                  .c_str());
  std::ifstream in(out, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

double Psnr(const char* a, const char* b, size_t bytes) {
  double sum = 0;
  for (size_t i = 0; i < bytes; ++i) {
    const double d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    sum += d * d;
  }
  return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(bytes)));
}

TEST_F(WholeRun, AVideoRecordingHoldsTheFramesAFolderRecordingDoesAndTheSound) {
  if (std::system("command -v ffprobe >/dev/null && command -v ffmpeg >/dev/null") != 0)
    GTEST_SKIP() << "ffprobe and ffmpeg (Debian's ffmpeg) are needed to read the video";
  ASSERT_EQ(Run("--headless --seconds=0.5 --seed=7 --record=frames"), 0) << Read(dir / "stderr");
  ASSERT_EQ(Run("--headless --seconds=0.5 --seed=7 --record=run.webm"), 0) << Read(dir / "stderr");
  const int frames = Frames(dir / "frames");
  ASSERT_GT(frames, 100);
  EXPECT_NE(Read(dir / "stderr").find("recorded "), std::string::npos) << Read(dir / "stderr");
  EXPECT_NE(Read(dir / "stderr").find(" into run.webm"), std::string::npos) << Read(dir / "stderr");

  const std::string probe = Probe(dir / "run.webm", dir / "probe");
  for (const char* line : {"codec_name=vp9", "codec_type=video", "width=640", "height=480", "r_frame_rate=60/1",
                           "codec_name=vorbis", "codec_type=audio"})
    EXPECT_NE(probe.find(line), std::string::npos) << line << "\n" << probe;
  const size_t at = probe.find("duration=");
  ASSERT_NE(at, std::string::npos) << probe;
  // Frames are timed as presented: the splash stays 3 s before the animation.
  const double seconds = std::stod(probe.substr(at + 9));
  EXPECT_GT(seconds, frames / 60.0 + 2.9) << probe;
  EXPECT_LT(seconds, frames / 60.0 + 3.1) << probe;

  // Frame for frame the pictures of the folder, but for the lossy coding.
  const std::string video = DecodeRgb((dir / "run.webm").string(), dir / "video.rgb");
  const std::string pngs = DecodeRgb((dir / "frames" / "frame-%05d.png").string(), dir / "pngs.rgb");
  const size_t frameBytes = 640 * 480 * 3;
  ASSERT_EQ(pngs.size(), frameBytes * frames);
  ASSERT_EQ(video.size(), pngs.size());
  for (int i = 0; i < frames; i += 7)
    EXPECT_GT(Psnr(video.data() + i * frameBytes, pngs.data() + i * frameBytes, frameBytes), 30.0) << "frame " << i;

  // The sound of the WAV, all of it (also what played before the first
  // frame) and in step with it, but for the codec's last block.
  std::system(("ffmpeg -v error -threads 1 -y -i '" + (dir / "run.webm").string() +
               "' -map 0:a -f s16le -ac 2 -ar 44100 '" + (dir / "sound.raw").string() + "'")
                  .c_str());
  const std::string decoded = Read(dir / "sound.raw");
  const std::string wav = Read(dir / "frames" / "audio.wav");
  ASSERT_GT(wav.size(), 44u + 44100 * 4);
  const std::string pcm = wav.substr(44);
  EXPECT_NEAR(static_cast<double>(decoded.size()) / 4, static_cast<double>(pcm.size()) / 4, 2048);
  double signal = 0, noise = 0;
  for (size_t i = 0; i + 1 < std::min(decoded.size(), pcm.size()); i += 2) {
    std::int16_t original = 0, coded = 0;
    std::memcpy(&original, pcm.data() + i, 2);
    std::memcpy(&coded, decoded.data() + i, 2);
    signal += double(original) * original;
    noise += double(original - coded) * (original - coded);
  }
  ASSERT_GT(signal, 0);
  EXPECT_GT(10 * std::log10(signal / std::max(noise, 1.0)), 10.0);
}

TEST_F(WholeRun, WhereNoVideoCanBeMadeNoFileIsLeft) {
  const std::pair<const char*, int> cases[] = {
      {"--record=run.mp4", 2},           // a format with licensed codecs
      {"--record=missing/run.webm", 1},  // no such folder
  };
  for (const auto& [option, status] : cases) {
    EXPECT_EQ(Run(std::string("--headless --seconds=0.1 ") + option), status) << option;
    EXPECT_NE(Read(dir / "stderr").find("duskmoor: "), std::string::npos) << option;
  }
  EXPECT_FALSE(fs::exists(dir / "run.mp4"));
  EXPECT_FALSE(fs::exists(dir / "missing"));

  // A run that shows nothing leaves no video, and that is no failure.
  EXPECT_EQ(Run("--headless --record=run.webm /t"), 0) << Read(dir / "stderr");
  EXPECT_FALSE(fs::exists(dir / "run.webm"));
}

TEST_F(WholeRun, SecondFullScreenRunEndsAtOnce) {
  // Hold the single-instance lock the way a running screensaver does.
  std::string lock = (dir / "runtime" / "duskmoor-Mutex_Varnocksaver.lock").string();
  int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // The lock belongs to this open file and lasts until the close at the end, so it is held for the
  // whole of the run below. LOCK_NB makes a lock that is already taken fail the test instead of
  // hanging it.
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  // Finding another instance is no error: the status is 0, and only the line on stderr tells why
  // nothing was drawn.
  EXPECT_EQ(Run("--headless --record=frames --log=run.log /s"), 0);
  EXPECT_EQ(Frames(dir / "frames"), 0);
  EXPECT_EQ(Read(dir / "run.log"), "");
  EXPECT_EQ(Read(dir / "stderr"), "duskmoor: already running\n");
  close(fd);
}

TEST_F(WholeRun, ALockFolderPlantedInTheSharedTemporaryFolderStopsTheRun) {
  // No XDG_RUNTIME_DIR: the lock goes to <temp>/duskmoor-<uid>, where
  // someone else was first.
  const fs::path temp = dir / "tmp";
  const fs::path elsewhere = dir / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(temp);
  // World-writable with the sticky bit, as a shared temporary folder usually is.
  fs::permissions(temp, fs::perms::all | fs::perms::sticky_bit);
  const fs::path planted = temp / ("duskmoor-" + std::to_string(geteuid()));
  // Run() sets XDG_RUNTIME_DIR itself; the wrapper comes later on the command line, so its unset
  // wins.
  const std::string wrapper = "env -u XDG_RUNTIME_DIR TMPDIR='" + temp.string() + "'";
  // The link leads to a real folder of this user, so a check that followed links would find
  // nothing wrong with it.
  fs::create_directory_symlink(elsewhere, planted);
  EXPECT_EQ(Run("--headless --record=frames --log=run.log /s", wrapper), 0);
  EXPECT_EQ(Frames(dir / "frames"), 0);
  EXPECT_NE(Read(dir / "stderr")
                .find("duskmoor: cannot take the lock Mutex_Varnocksaver: " + planted.string() + " is not a folder"),
            std::string::npos)
      << Read(dir / "stderr");
  // Nothing may have been created through the link either.
  EXPECT_TRUE(fs::is_empty(elsewhere));

  if (geteuid() == 0) {  // only root can give a folder to another user
    // This removes the link itself, not the folder it points to, so a real folder can take its
    // name.
    fs::remove(planted);
    fs::create_directory(planted);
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
  // The mask keeps the permission, set-id and sticky bits, so this demands exactly 0700.
  EXPECT_EQ(fs::status(planted).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(WholeRun, SettingsGivenForARunActAsTheFileWouldAndLeaveItAsItWas) {
  // The same run twice: once told by options, once by the file.
  const std::string options = "--scene=2 --mode=800x600x32 --clouds=off --rain=off --bats=0 --sound=off";
  // Both runs get the same seed, without which their pictures could not be expected to match.
  ASSERT_EQ(Run("--headless --seconds=0.2 --seed=7 --record=by-options --log=options.log " + options), 0)
      << Read(dir / "stderr");
  // Unchanged but for TinyXML's layout: the scene, mode and switches are the file's own.
  const std::string after = Read(dir / "install" / "settings.xml");
  // The options asked for scene 2 at 800x600 without clouds, so any of these values in the file
  // would mean they had been saved. This has to be checked before the file is rewritten below.
  EXPECT_NE(after.find("<index value=\"1\" />"), std::string::npos) << after;
  EXPECT_NE(after.find("width=\"640\""), std::string::npos) << after;
  EXPECT_EQ(after.find("clouds"), std::string::npos) << after;

  std::ofstream(dir / "install" / "settings.xml")
      << "<grimvale><videomode value=\"0\"><mode width=\"800\" height=\"600\" colordepth=\"32\" /></videomode>"
         "<scene><index value=\"2\" /><clouds value=\"0\" /><sound value=\"0\" /><rain value=\"0\" />"
         "<bats value=\"0\" /></scene></grimvale>\n";
  ASSERT_EQ(Run("--headless --seconds=0.2 --seed=7 --record=by-file --log=file.log"), 0) << Read(dir / "stderr");
  EXPECT_EQ(Read(dir / "options.log"), Read(dir / "file.log"));
  const int frames = Frames(dir / "by-file");
  // By the arithmetic of the first test, 0.2 s and the 2.8 s exit sequence make about 180 frames.
  // The counts are checked first because two missing pictures would both read as empty and compare
  // equal.
  ASSERT_GT(frames, 100);
  EXPECT_EQ(Frames(dir / "by-options"), frames);
  // Numbering starts at 1, so 180 frames would give frame-00001, frame-00090 and frame-00180.
  for (int i : {1, frames / 2, frames}) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", i);
    EXPECT_EQ(Read(dir / "by-options" / name), Read(dir / "by-file" / name)) << name;
  }
}

TEST_F(WholeRun, BadSettingsForARunEndItBeforeAnythingStarts) {
  const std::string settings = Read(dir / "install" / "settings.xml");
  // Each message is searched for as a part of stderr, so a case may give only its beginning. The
  // sizes 639x480 and 800x479 each miss the smallest mode by one pixel, and 800x600x24 has a good
  // size with a refused depth.
  const std::pair<const char*, const char*> cases[] = {
      {"--bats=500", "--bats needs a number from 0 to 100, not '500'"},
      {"--scene=kitchen", "--scene needs 1, 2 or 3"},
      {"--mode=100x70x32", "--mode=100x70x32 is not a display mode of this program"},
      // The splash is drawn into a centred 640 x 480 area: a smaller mode could not start.
      {"--mode=639x480x32", "--mode=639x480x32 is not a display mode of this program; it takes 640x480 to 7680x4320"},
      {"--mode=800x479x16", "--mode=800x479x16 is not a display mode"},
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
    // The block closes the script before it is started: its text is then complete, and the system
    // can refuse to execute a file still open for writing.
    std::ofstream script(install / "settings.dat");
    // The pause delays the mark well past the return of a run that does not wait; "$#" records how
    // many arguments the script was given.
    script << "#!/bin/sh\nsleep 3\necho \"$#\" > '" << marker.string() << "'\n";
  }
  fs::permissions(install / "settings.dat", fs::perms::owner_all);
  EXPECT_EQ(Run("/c"), 0);
  // Had the run waited for the program, its mark would be there by now (the
  // program's own pause, not a clock on a loaded machine, tells).
  EXPECT_FALSE(fs::exists(marker)) << "the run waited for the settings program";
  // Waits up to 100 × 100 ms = 10 s for a mark due after about 3 s.
  for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(marker));
  EXPECT_EQ(Read(marker), "0\n");  // no arguments
}

TEST_F(WholeRun, SwitchesWithoutActionDoNothing) {
  // "/a 99" reaches the program as two arguments, since Run() leaves splitting to the shell.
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
  // Status 2 marks a command line the program refuses, as it does for bad setting values.
  EXPECT_EQ(Run("--frobnicate"), 2);
  EXPECT_NE(Read(dir / "stderr").find("unknown option --frobnicate"), std::string::npos);
  EXPECT_NE(Read(dir / "stderr").find("usage:"), std::string::npos);
  EXPECT_EQ(Run("--version"), 0);
}

TEST_F(WholeRun, NoDisplayFallsBackToHeadlessWithAMessage) {
  EXPECT_EQ(Run("--seconds=0.5 --record=frames"), 0);  // ctest gives no DISPLAY
  EXPECT_NE(Read(dir / "stderr").find("running headless"), std::string::npos);
  EXPECT_GT(Frames(dir / "frames"), 0);
}

TEST_F(WholeRun, TheSettingsFileIsLeftByteForByte) {
  // A file with Windows line ends, and one TinyXML would stop reading early
  // (it used to be replaced by an empty document). The settings are read
  // before the pack is needed, so runs without it are enough, and quick.
  fs::remove(dir / "install" / "resource.dat");
  const std::string crlf =
      "<?xml version=\"1.0\" ?>\r\n<grimvale>\r\n  <!-- mine -->\r\n  <videomode value=\"0\"><mode width=\"640\" "
      "height=\"480\" colordepth=\"32\" /></videomode>\r\n  <scene><index value=\"2\" /></scene>\r\n</grimvale>\r\n";
  const std::string stray = "<?xml version=\"1.0\" ?>x\n<grimvale><scene><index value=\"1\" /></scene></grimvale>\n";
  const fs::path settings = dir / "install" / "settings.xml";
  for (const std::string& content : {crlf, stray}) {
    fs::remove(settings);
    std::ofstream(settings, std::ios::binary) << content;
    // The link of the previous round has to go, because creating a hard link under an existing
    // name throws.
    fs::remove(dir / "linked.xml");
    // The link count exposes a file that was replaced by a new one with equal content: it would
    // fall from 2 to 1. The modification time is there for the other case, the same bytes written
    // again in place.
    fs::create_hard_link(settings, dir / "linked.xml");
    const auto written = fs::last_write_time(settings);
    ASSERT_EQ(Run("--headless --seconds=0 --log=run.log"), 0) << Read(dir / "stderr");
    // Shows that the run got far enough; one that ended earlier would leave the file alone as well
    // and prove nothing.
    EXPECT_NE(Read(dir / "run.log").find("> Device initializing..."), std::string::npos) << "the run read its settings";
    EXPECT_EQ(Read(settings), content);
    EXPECT_EQ(fs::hard_link_count(settings), 2u);
    EXPECT_EQ(fs::last_write_time(settings), written);
  }
  // stderr holds only the last run's output, so `stray` has to be the last in the list.
  EXPECT_NE(Read(dir / "stderr")
                .find("duskmoor: " + settings.string() +
                      " is not a well-formed XML file (unreadable text at line 1); using the "
                      "default settings\n"),
            std::string::npos)
      << Read(dir / "stderr");
}

TEST_F(WholeRun, StartUpFailuresAreSaidOnStderr) {
  // Each fails before any picture is decoded, so the runs are short.
  const fs::path install = dir / "install";
  const fs::path pack = install / "resource.dat";
  const std::string packBytes = Read(pack);
  ASSERT_FALSE(packBytes.empty());
  auto settingsWithMode = [&](const char* mode) {
    fs::remove_all(install / "settings.xml");
    std::ofstream(install / "settings.xml")
        << "<grimvale><videomode value=\"0\"><mode " << mode << " /></videomode></grimvale>";
  };
  const struct {
    const char* what;
    std::function<void()> arrange;
    const char* said;  // after "duskmoor: "; "" for nothing at all
  } cases[] = {
      {"no archive", [&] { fs::remove(pack); }, "cannot open resource.dat in $/install: no such file"},
      {"archive is a folder", [&] { fs::create_directory(pack); },
       "cannot open resource.dat in $/install: not a file this user may read"},
      {"archive is a link to itself",
       [&] {
         fs::remove_all(pack);
         fs::create_symlink(pack, pack);
       },
       "cannot open resource.dat in $/install: a link that leads round in a loop"},
      {"archive empty",
       [&] {
         fs::remove(pack);
         std::ofstream(pack, std::ios::binary);
       },
       "resource.dat is damaged (it is empty)"},
      {"archive cut short", [&] { std::ofstream(pack, std::ios::binary) << packBytes.substr(0, 1000); },
       "resource.dat is damaged (cut short: 1000 of "},
      {"archive larger than a pack may be",
       [&] {
         std::ofstream(pack, std::ios::binary) << packBytes;
         fs::resize_file(pack, (std::uintmax_t(1) << 32) + 1000);  // sparse
       },
       "resource.dat is damaged (it is 4294968296 bytes, more than the "},
      {"archive without the entry", [&] { std::ofstream(pack, std::ios::binary) << std::string("\0\0\x06\0\0\0", 6); },
       "resource.dat is damaged (no entry bat_frame00.x)"},
      {"settings is a folder",
       [&] {
         fs::remove_all(install / "settings.xml");
         fs::create_directory(install / "settings.xml");
       },
       "$/install/settings.xml is a folder, not a settings file; using the default settings"},
      {"unusable display mode", [&] { settingsWithMode("width=\"100\" height=\"100\" colordepth=\"24\""); },
       "display mode 100x100x24 is not available; using 800x600x32"},
      // Any sane size is a mode: it is drawn at that size and scaled.
      {"odd display mode", [&] { settingsWithMode("width=\"1234\" height=\"567\" colordepth=\"32\""); }, ""},
  };
  for (const auto& c : cases) {
    c.arrange();
    EXPECT_EQ(Run("--headless --seconds=0 --log=run.log"), 0) << c.what;
    const std::string err = Read(dir / "stderr");
    if (*c.said) {
      std::string said = c.said;
      if (said.find('$') != std::string::npos) said.replace(said.find('$'), 1, dir.string());
      EXPECT_NE(err.find("duskmoor: " + said), std::string::npos) << c.what << ": " << err;
    } else {
      EXPECT_EQ(err.find("not available"), std::string::npos) << c.what << ": " << err;
    }
    // Every failure is one line of its own.
    for (std::size_t at = 0; at < err.size(); at = err.find('\n', at) + 1)
      EXPECT_EQ(err.compare(at, 10, "duskmoor: "), 0) << c.what << ": " << err;
    EXPECT_EQ(Read(dir / "run.log").find("can't set display mode"), std::string::npos) << c.what;
  }
}

// A headless run of `seconds` started in the background, as Run() would start it.
pid_t StartRun(const fs::path& dir, const char* seconds = "--seconds=600") {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
    setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    setenv("DUSKMOOR_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    if (!std::freopen((dir / "stderr").c_str(), "w", stderr)) _exit(126);
    execl(kProgram.c_str(), "duskmoor", "--headless", seconds, "--log=run.log", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

TEST_F(WholeRun, LoggingToAClosedPipeDoesNotEndTheRun) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);  // nobody reads: every write fails
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
    setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    setenv("DUSKMOOR_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    dup2(ends[1], 2);
    execl(kProgram.c_str(), "duskmoor", "--headless", "--seconds=0.2", "--log=-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(WholeRun, APackCutShortAndCopiedOverWhileLoadingLeavesTheRunAlone) {
  const pid_t pid = StartRun(dir, "--seconds=1");
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (Read(dir / "run.log").find("Loading") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // As cp does: the same file, emptied, then written anew.
  const fs::path pack = dir / "install" / "resource.dat";
  ASSERT_EQ(truncate(pack.c_str(), 0), 0);
  std::ofstream(pack) << "not a pack";
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << Read(dir / "stderr");
  EXPECT_NE(Read(dir / "run.log").find("Application rendering cycle"), std::string::npos) << Read(dir / "run.log");
}

TEST_F(WholeRun, ARegistryFileThatIsAFifoIsSaidAndPassedOver) {
  fs::remove(dir / "registry" / "machine.ini");
  ASSERT_EQ(mkfifo((dir / "registry" / "machine.ini").c_str(), 0600), 0);
  // Read, the FIFO would block for ever; passed over, the run goes on with
  // the installation beside the program (a whole start on a busy machine).
  EXPECT_NE(Run("--headless --seconds=0 --log=run.log", "timeout 250"), 124) << "blocked on the FIFO";
  EXPECT_NE(Read(dir / "stderr").find("machine.ini is not read: not a regular file"), std::string::npos)
      << Read(dir / "stderr");
}

TEST_F(WholeRun, ALogThatCannotBeWrittenIsSaidOnceAndTheRunGoesOn) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(Run("--headless --seconds=0.2 --log=/dev/full"), 0);
  const std::string err = Read(dir / "stderr");
  EXPECT_EQ(err, "duskmoor: cannot write the log /dev/full (No space left on device); logging stops\n");
}

TEST_F(WholeRun, SighupEndsTheRunLikeSigterm) {
  const pid_t pid = StartRun(dir);
  ASSERT_GE(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (Read(dir / "run.log").find("Loading") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(pid, SIGHUP);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // It ends by itself, or is cut short by the watchdog as for SIGTERM: never
  // killed by the signal.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 128 + SIGHUP) << WEXITSTATUS(status);
}

}  // namespace
