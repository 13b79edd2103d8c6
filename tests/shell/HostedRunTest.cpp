// Whole runs of the built program inside a screensaver daemon's window: an X
// window of the test's own on a private Xvfb, handed over by -window-id or
// by XSCREENSAVER_WINDOW with -root.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/display/SilentXServer.h"
#include "tests/platform/display/XvfbServer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
// Daemons expect a saver gone within a second (the program cuts itself short
// 0.9 s after SIGTERM); a sanitizer build sharing two busy cores with other
// tests gets some slack.
constexpr auto kPromptly = std::chrono::milliseconds(2000);
using dm::test::WaitFor;
using dm::test::WindowPixel;

class HostedRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new dm::test::XvfbServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    if (server->Display().empty()) GTEST_SKIP() << server->why();
    const fs::path pack = fs::path(DUSKMOOR_BUILD_DIR) / "resource.dat";
    if (!fs::exists(pack)) GTEST_SKIP() << "no pack in the build directory";
    dir = fs::temp_directory_path() / ("dm-hosted-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    for (const char* sub : {"install", "registry", "runtime"}) fs::create_directories(dir / sub);
    // A private installation: each test's runs have their own pack and settings.
    fs::copy_file(pack, dir / "install" / "resource.dat");
    std::ofstream(dir / "install" / "settings.xml")
        << "<grimvale><videomode value=\"0\"><mode width=\"640\" height=\"480\" colordepth=\"32\" />"
           "</videomode><scene><index value=\"1\" /></scene></grimvale>\n";
    std::ofstream(dir / "registry" / "machine.ini")
        << "[SOFTWARE\\VarnockDesign\\Duskmoor]\nInstallPath=" << (dir / "install").string() << "\n";

    x = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(x, nullptr);
    // The daemon's window: white, so whatever is not white was painted by the program.
    host = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 320, 200, 0, 0, WhitePixel(x, DefaultScreen(x)));
    XMapWindow(x, host);
    XSync(x, False);
  }
  void TearDown() override {
    for (pid_t p : launched) {
      if (kill(p, SIGKILL) == 0) waitpid(p, nullptr, 0);
    }
    if (x) XCloseDisplay(x);
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Starts the program on the private server as `pid`; `extra` are added to
  // its environment.
  // A sanitizer build's leak check at exit scans the whole heap, which takes
  // longer than the program's own ending: runs whose ending is timed go without it.
  void Start(const std::vector<std::string>& args, const std::vector<std::string>& extra = {}, bool timedEnd = true) {
    pid = Launch("", args, extra, timedEnd);
  }

  // One more run beside it; its log, stderr and sound (with the disk audio
  // driver) are `name` + "run.log", "stderr" and "audio.raw".
  pid_t Launch(const std::string& name, const std::vector<std::string>& args,
               const std::vector<std::string>& extra = {}, bool timedEnd = true) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string v = *e;
      // No session bus either: the private server has none.
      if (v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
          v.rfind("XSCREENSAVER_", 0) == 0 || v.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0)
        continue;
      env.push_back(v);
    }
    // Replaces any value the test's own environment has.
    auto set = [&env](const std::string& entry) {
      const std::string key = entry.substr(0, entry.find('=') + 1);
      env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& v) { return v.rfind(key, 0) == 0; }),
                env.end());
      env.push_back(entry);
    };
    // SDL's video start-up leaves the D-Bus library a block it never frees;
    // the leak check of a sanitizer build is about our code.
    std::ofstream(dir / "lsan.supp") << "leak:libdbus-1.so\n";
    set("LSAN_OPTIONS=print_suppressions=0:suppressions=" + (dir / "lsan.supp").string());
    if (timedEnd) set("ASAN_OPTIONS=detect_leaks=0");
    set("DISPLAY=" + server->Display());
    set("SDL_AUDIODRIVER=dummy");
    // Where SDL_AUDIODRIVER=disk writes the sound: which runs opened a sound
    // device shows in the files.
    set("SDL_DISKAUDIOFILE=" + (dir / (name + "audio.raw")).string());
    set("XDG_RUNTIME_DIR=" + (dir / "runtime").string());
    set("DUSKMOOR_REGISTRY_DIR=" + (dir / "registry").string());
    for (const std::string& e : extra) set(e);
    std::vector<std::string> argv = {DUSKMOOR_BUILD_DIR "/duskmoor", "--log=" + (dir / (name + "run.log")).string()};
    argv.insert(argv.end(), args.begin(), args.end());

    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    std::string err = (dir / (name + "stderr")).string();
    pid_t child = fork();
    if (child == 0) {
      FILE* f = std::freopen(err.c_str(), "w", stderr);
      (void)f;
      execve(cargv[0], cargv.data(), cenv.data());
      _exit(127);
    }
    if (child > 0) launched.push_back(child);
    return child;
  }

  // Waits up to `timeout` for the program (`pid`, or `which`) to end; its
  // exit status, or -1.
  int WaitExit(std::chrono::milliseconds timeout, pid_t which = 0) {
    pid_t& run = which ? which : pid;
    int status = 0;
    bool ended = WaitFor([&] { return waitpid(run, &status, WNOHANG) == run; }, timeout);
    if (!ended) return -1;
    launched.erase(std::remove(launched.begin(), launched.end(), run), launched.end());
    run = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // True once the scene is being drawn into `window` (the host by default)
  // by the run `name`: its log says so and the picture's middle is neither
  // the host's white nor black.
  bool Animating(Window window = 0, const std::string& name = "") {
    if (Read(dir / (name + "run.log")).find("Application rendering cycle") == std::string::npos) return false;
    int painted = 0;
    for (int i = 0; i < 10; ++i) {
      std::uint32_t p = WindowPixel(x, window ? window : host, 40 + 24 * i, 60 + 8 * i);
      painted += p != 0xFFFFFF && p != 0x000000;
    }
    return painted >= 5;
  }

  // Waits until the picture in `window` changes: the run is animating, not
  // just showing a frame.
  bool Changes(Window window) {
    std::vector<std::uint32_t> before;
    for (int i = 0; i < 10; ++i) before.push_back(WindowPixel(x, window, 40 + 24 * i, 60 + 8 * i));
    return WaitFor(
        [&] {
          for (int i = 0; i < 10; ++i)
            if (WindowPixel(x, window, 40 + 24 * i, 60 + 8 * i) != before[i]) return true;
          return false;
        },
        std::chrono::seconds(20));
  }

  // Another daemon window beside the first (a second monitor).
  Window SecondHost() {
    Window w = XCreateSimpleWindow(x, DefaultRootWindow(x), 320, 0, 320, 200, 0, 0, WhitePixel(x, DefaultScreen(x)));
    XMapWindow(x, w);
    XSync(x, False);
    return w;
  }

  static dm::test::XvfbServer* server;
  fs::path dir;
  ::Display* x = nullptr;
  Window host = 0;
  pid_t pid = -1;
  std::vector<pid_t> launched;  // every run started, killed at the end if still there
};

dm::test::XvfbServer* HostedRun::server = nullptr;

TEST_F(HostedRun, DrawsIntoTheWindowKeepsRunningWithoutFocusAndEndsOnSigterm) {
  Start({"-window-id", std::to_string(host)});
  ASSERT_TRUE(WaitFor([&] { return Animating(); }, std::chrono::seconds(60))) << Read(dir / "stderr");
  // 640 × 480 in 320 × 200: the mode takes the window's shape (768 × 480),
  // so once the scene shows (the splash before it stands between bars) it
  // reaches both sides.
  EXPECT_TRUE(WaitFor([&] { return WindowPixel(x, host, 2, 100) != 0 && WindowPixel(x, host, 317, 100) != 0; },
                      std::chrono::seconds(30)));

  // Another window takes the focus, as a daemon's unlock dialog would.
  Window other = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 50, 50, 0, 0, 0);
  XMapWindow(x, other);
  XSync(x, False);
  XSetInputFocus(x, other, RevertToParent, CurrentTime);
  XSync(x, False);
  EXPECT_EQ(WaitExit(std::chrono::milliseconds(1500)), -1)
      << "ended without being asked: " << Read(dir / "stderr") << Read(dir / "run.log");
  EXPECT_EQ(Read(dir / "run.log").find("Focus is lost"), std::string::npos);
  EXPECT_EQ(Read(dir / "run.log").find("disactivated"), std::string::npos);

  ASSERT_GT(pid, 0);  // never a group or every process
  auto asked = Clock::now();
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(std::chrono::seconds(5)), 0) << Read(dir / "stderr");
  EXPECT_LT(Clock::now() - asked, kPromptly);
  // The daemon's window is the daemon's: still there and shown.
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(x, host, &attributes));
  EXPECT_EQ(attributes.map_state, IsViewable);
}

TEST_F(HostedRun, EndsWhenTheDaemonsWindowGoes) {
  char id[32];
  std::snprintf(id, sizeof id, "0x%lX", host);  // as XScreenSaver sets it
  Start({"-root"}, {std::string("XSCREENSAVER_WINDOW=") + id});
  ASSERT_TRUE(WaitFor([&] { return Animating(); }, std::chrono::seconds(60))) << Read(dir / "stderr");
  auto gone = Clock::now();
  XDestroyWindow(x, host);
  XSync(x, False);
  EXPECT_EQ(WaitExit(std::chrono::seconds(5)), 0) << Read(dir / "stderr");
  EXPECT_LT(Clock::now() - gone, kPromptly);
}

TEST_F(HostedRun, GoneWithinASecondOfSigtermAlsoWhileLoading) {
  Start({"-window-id", std::to_string(host)});
  ASSERT_TRUE(
      WaitFor([&] { return Read(dir / "run.log").find("Loading") != std::string::npos; }, std::chrono::seconds(30)));
  ASSERT_GT(pid, 0);
  auto asked = Clock::now();
  kill(pid, SIGTERM);
  int status = WaitExit(std::chrono::seconds(5));
  EXPECT_LT(Clock::now() - asked, kPromptly);
  EXPECT_TRUE(status == 0 || status == 128 + SIGTERM) << status;  // ended by itself, or cut short
}

// Before the loop starts, too: a signal while the display and the sound are
// being opened once waited for the splash to end.
TEST_F(HostedRun, GoneWithinASecondOfSigtermAtAnyMomentOfTheStart) {
  for (int delayMs : {5, 15, 30, 45, 60, 80, 100, 120, 160, 250, 500}) {
    Start({"/s"});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    auto asked = Clock::now();
    kill(pid, SIGTERM);
    int status = WaitExit(std::chrono::seconds(10));
    EXPECT_LT(Clock::now() - asked, kPromptly) << "after " << delayMs << " ms";
    EXPECT_TRUE(status == 0 || status == 128 + SIGTERM) << "after " << delayMs << " ms: " << status;
  }
}

TEST_F(HostedRun, EveryMonitorAnimatesAndExactlyOneRunPlaysSound) {
  // As XScreenSaver 6 starts them: one process per monitor, no index.
  const Window second = SecondHost();
  const pid_t a = Launch("a-", {"-window-id", std::to_string(host)}, {"SDL_AUDIODRIVER=disk"});
  const pid_t b = Launch("b-", {"-window-id", std::to_string(second)}, {"SDL_AUDIODRIVER=disk"});
  ASSERT_TRUE(WaitFor([&] { return Animating(host, "a-") && Animating(second, "b-"); }, std::chrono::seconds(90)))
      << Read(dir / "a-stderr") << Read(dir / "b-stderr");
  EXPECT_TRUE(Changes(host));
  EXPECT_TRUE(Changes(second));

  const bool aPlays = fs::exists(dir / "a-audio.raw");
  ASSERT_NE(aPlays, fs::exists(dir / "b-audio.raw")) << "exactly one run opens a sound device";
  const std::string silent = aPlays ? "b-" : "a-";
  EXPECT_NE(Read(dir / (silent + "run.log")).find("sound: silent: another run on this display plays the sound"),
            std::string::npos);

  // The one that plays ends (its monitor went to sleep, say): the other
  // goes on, and stays silent.
  const pid_t owner = aPlays ? a : b;
  kill(owner, SIGTERM);
  EXPECT_EQ(WaitExit(std::chrono::seconds(5), owner), 0);
  EXPECT_TRUE(Changes(aPlays ? second : host));
  EXPECT_FALSE(fs::exists(dir / (silent + "audio.raw")));
}

TEST_F(HostedRun, WithTheDaemonsMonitorIndexMonitorZeroPlays) {
  const Window second = SecondHost();
  // Monitor 1 first: being first does not make it the one.
  Launch("one-", {"-window-id", std::to_string(second)}, {"XSCREENSAVER_SAVER_INDEX=1", "SDL_AUDIODRIVER=disk"});
  ASSERT_TRUE(WaitFor([&] { return Animating(second, "one-"); }, std::chrono::seconds(60))) << Read(dir / "one-stderr");
  Launch("zero-", {"-window-id", std::to_string(host)}, {"XSCREENSAVER_SAVER_INDEX=0", "SDL_AUDIODRIVER=disk"});
  ASSERT_TRUE(WaitFor([&] { return Animating(host, "zero-"); }, std::chrono::seconds(60))) << Read(dir / "zero-stderr");
  EXPECT_TRUE(fs::exists(dir / "zero-audio.raw"));
  EXPECT_FALSE(fs::exists(dir / "one-audio.raw"));
}

TEST_F(HostedRun, HostedRunsAndTheOwnFullScreenRunLeaveEachOtherAlone) {
  Start({"-window-id", std::to_string(host)});
  ASSERT_TRUE(WaitFor([&] { return Animating(); }, std::chrono::seconds(60))) << Read(dir / "stderr");
  // The program's own full-screen run is not refused by a hosted one...
  const pid_t own = Launch("own-", {"/s"});
  ASSERT_TRUE(
      WaitFor([&] { return Read(dir / "own-run.log").find("Application rendering cycle") != std::string::npos; },
              std::chrono::seconds(60)))
      << Read(dir / "own-stderr");
  // ...but a second one ends at once, before touching anything.
  const pid_t again = Launch("again-", {"/s"}, {}, false);
  EXPECT_EQ(WaitExit(std::chrono::seconds(20), again), 0);
  EXPECT_EQ(Read(dir / "again-run.log"), "");
  EXPECT_EQ(WaitExit(std::chrono::milliseconds(100), own), -1) << "the first own run goes on";
  EXPECT_EQ(WaitExit(std::chrono::milliseconds(100)), -1) << "the hosted run goes on";
}

TEST_F(HostedRun, AnOwnFullScreenRunGoesOnUntilThePointerMoves) {
  // The pointer rests away from the corner: its first report in the new
  // window must agree with where the run found it at the start, also when
  // the mode is letterboxed and no window manager places the window.
  XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 300, 200);
  XSync(x, False);
  const pid_t own = Launch("own-", {"/s", "--mode=1024x576x32"});
  ASSERT_TRUE(
      WaitFor([&] { return Read(dir / "own-run.log").find("Application rendering cycle") != std::string::npos; },
              std::chrono::seconds(60)))
      << Read(dir / "own-stderr");
  // Longer than the exit sequence would take, had anything started it.
  EXPECT_EQ(WaitExit(std::chrono::milliseconds(4000), own), -1) << Read(dir / "own-run.log");
  EXPECT_EQ(Read(dir / "own-run.log").find("EXIT:"), std::string::npos) << Read(dir / "own-run.log");
  XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 340, 200);
  XSync(x, False);
  EXPECT_EQ(WaitExit(std::chrono::seconds(20), own), 0) << Read(dir / "own-run.log");
  EXPECT_NE(Read(dir / "own-run.log").find("EXIT: Mouse move"), std::string::npos) << Read(dir / "own-run.log");
}

// A bare X session (no window manager, as a kiosk has): nobody answers the
// full-screen request, so the run must cover the screen by itself.
TEST_F(HostedRun, WithoutAWindowManagerTheOwnFullScreenRunCoversTheScreen) {
  dm::test::XvfbServer bare(1024, 768);
  if (bare.Display().empty()) GTEST_SKIP() << bare.why();
  ::Display* screen = XOpenDisplay(bare.Display().c_str());
  ASSERT_NE(screen, nullptr);
  // Magenta behind everything: where it shows, the run did not paint.
  const Window root = DefaultRootWindow(screen);
  XSetWindowBackground(screen, root, 0xFF00FF);
  XClearWindow(screen, root);
  XSync(screen, False);
  const pid_t own = Launch("own-", {"/s"}, {"DISPLAY=" + bare.Display()});
  ASSERT_TRUE(
      WaitFor([&] { return Read(dir / "own-run.log").find("Application rendering cycle") != std::string::npos; },
              std::chrono::seconds(60)))
      << Read(dir / "own-stderr");

  Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(XQueryTree(screen, root, &rootReturn, &parent, &children, &count));
  std::vector<Window> mapped;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(screen, children[i], &a) && a.map_state == IsViewable && a.width > 1) {
      mapped.push_back(children[i]);
      EXPECT_EQ(a.x, 0);
      EXPECT_EQ(a.y, 0);
      EXPECT_EQ(a.width, 1024);
      EXPECT_EQ(a.height, 768);
    }
  }
  if (children) XFree(children);
  EXPECT_EQ(mapped.size(), 1u);
  // The screen's picture: painted from corner to corner.
  int unpainted = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        unpainted = 0;
        for (int row = 0; row < 6; ++row)
          for (int col = 0; col < 8; ++col)
            unpainted += WindowPixel(screen, root, 4 + col * 145, 4 + row * 151) == 0xFF00FFu;
        return unpainted == 0;
      },
      std::chrono::seconds(10)))
      << unpainted << " of 48 points show the root window";
  XCloseDisplay(screen);
  kill(own, SIGTERM);
  WaitExit(std::chrono::seconds(5), own);
}

// Processes of D-Bus's autolaunch (dbus-launch and its bus daemon) started
// for `display`.
std::vector<std::string> BusHelpersFor(const std::string& display) {
  std::vector<std::string> found;
  for (auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || (name != "dbus-launch" && name != "dbus-daemon")) continue;
    std::ifstream environment(entry.path() / "environ");
    for (std::string variable; std::getline(environment, variable, '\0');)
      if (variable == "DISPLAY=" + display) found.push_back(entry.path().filename().string() + " " + name);
  }
  return found;
}

TEST_F(HostedRun, ARunWithNoSessionBusStartsNoBusThatOutlivesIt) {
  if (std::system("command -v dbus-launch >/dev/null") != 0)
    GTEST_SKIP() << "dbus-launch (dbus-x11) is needed: without it nothing could be autolaunched";
  Start({"--windowed", "--seconds=0.2"});
  ASSERT_EQ(WaitExit(std::chrono::seconds(60)), 0) << Read(dir / "stderr");
  EXPECT_EQ(BusHelpersFor(server->Display()), std::vector<std::string>{});
}

TEST_F(HostedRun, ARecordingAskedOfARunOnADisplaySaysItIsNotMade) {
  Start({"--windowed", "--seconds=0.2", "--record=" + (dir / "run.webm").string()});
  ASSERT_EQ(WaitExit(std::chrono::seconds(60)), 0) << Read(dir / "stderr");
  EXPECT_NE(Read(dir / "stderr").find("only headless runs are recorded (add --headless)"), std::string::npos)
      << Read(dir / "stderr");
  EXPECT_FALSE(fs::exists(dir / "run.webm"));
}

TEST_F(HostedRun, WithoutASoundDeviceOneLineSaysSoAndTheSoundLibrarySaysNothing) {
  // ALSA with a card that no machine has: every probe fails, as on a machine
  // without sound.
  Start({"-window-id", std::to_string(host)}, {"SDL_AUDIODRIVER=alsa", "ALSA_CARD=DuskmoorNoSuchCard"});
  ASSERT_TRUE(WaitFor([&] { return Animating(); }, std::chrono::seconds(60))) << Read(dir / "stderr");
  kill(pid, SIGTERM);
  const int status = WaitExit(std::chrono::seconds(5));
  EXPECT_TRUE(status == 0 || status == 128 + SIGTERM) << status;  // ended by itself, or cut short
  const std::string err = Read(dir / "stderr");
  EXPECT_EQ(err.rfind("duskmoor: no sound device (", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
}

TEST_F(HostedRun, AWindowIdOfNoWindowEndsTheRunWithAMessage) {
  Start({"-window-id", "0x7fffff0"}, {}, false);
  EXPECT_EQ(WaitExit(std::chrono::seconds(30)), 1);
  EXPECT_NE(Read(dir / "stderr").find("no X window 0x7fffff0"), std::string::npos) << Read(dir / "stderr");
  EXPECT_EQ(WindowPixel(x, host, 160, 100), 0xFFFFFFu);
}

TEST_F(HostedRun, AnOwnFullScreenRunEndsWhenItsXServerDies) {
  dm::test::XvfbServer own;
  if (own.Display().empty()) GTEST_SKIP() << own.why();
  Start({"/s"}, {"DISPLAY=" + own.Display()});
  ASSERT_TRUE(WaitFor([&] { return Read(dir / "run.log").find("Application rendering cycle") != std::string::npos; },
                      std::chrono::seconds(60)))
      << Read(dir / "stderr");
  auto gone = Clock::now();
  own.Kill();
  EXPECT_EQ(WaitExit(std::chrono::seconds(5)), 1) << "still running (or spinning) after its X server died";
  EXPECT_LT(Clock::now() - gone, kPromptly);
  EXPECT_NE(Read(dir / "stderr").find("duskmoor: the connection to the X server was lost"), std::string::npos)
      << Read(dir / "stderr");
}

// A DISPLAY naming a server that is not there, or one that takes the
// connection and never answers: the run says so and ends, neither waiting for
// ever nor running unseen.
TEST_F(HostedRun, ADisplayThatDoesNotAnswerEndsTheRunWithAMessage) {
  const dm::test::SilentXServer silent(40);
  ASSERT_FALSE(silent.Display().empty()) << "no free port for a silent server";
  struct Case {
    std::string display;
    const char* said;
  };
  for (const Case& c : {Case{silent.Display(), "does not answer"}, Case{":4077", "no X server answers"}}) {
    auto started = Clock::now();
    Start({"/s"}, {"DISPLAY=" + c.display}, false);
    EXPECT_EQ(WaitExit(std::chrono::seconds(30)), 1) << c.display;
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(15)) << c.display;
    EXPECT_NE(Read(dir / "stderr").find(c.said), std::string::npos) << c.display << ": " << Read(dir / "stderr");
  }
}

// The time a run spends stopped (SIGSTOP, as daemons stop a saver while the
// screen is off) is not time of the run: its --seconds count on afterwards.
TEST_F(HostedRun, TimeWhileStoppedDoesNotCount) {
  Start({"/s", "--seconds=3"});
  ASSERT_TRUE(WaitFor([&] { return Read(dir / "run.log").find("Application rendering cycle") != std::string::npos; },
                      std::chrono::seconds(60)))
      << Read(dir / "stderr");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_GT(pid, 0);
  kill(pid, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::seconds(4));
  kill(pid, SIGCONT);
  const auto continued = Clock::now();
  // About 2.7 s of the run were left, then the exit sequence of about 3 s;
  // had the stop counted, the exit sequence alone.
  EXPECT_EQ(WaitExit(std::chrono::seconds(30)), 0) << Read(dir / "stderr");
  EXPECT_GT(Clock::now() - continued, std::chrono::milliseconds(4500));
}

// A second full-screen run of its own ends at once, and never opens the sound
// device the first one plays on.
TEST_F(HostedRun, ASecondOwnFullScreenRunEndsWithoutOpeningTheSoundDevice) {
  const pid_t first = Launch("first-", {"/s"}, {"SDL_AUDIODRIVER=disk"});
  ASSERT_TRUE(
      WaitFor([&] { return Read(dir / "first-run.log").find("Application rendering cycle") != std::string::npos; },
              std::chrono::seconds(60)))
      << Read(dir / "first-stderr");
  EXPECT_TRUE(fs::exists(dir / "first-audio.raw"));
  const pid_t second = Launch("second-", {"/s"}, {"SDL_AUDIODRIVER=disk"}, false);
  EXPECT_EQ(WaitExit(std::chrono::seconds(30), second), 0);
  EXPECT_NE(Read(dir / "second-stderr").find("already running"), std::string::npos) << Read(dir / "second-stderr");
  EXPECT_FALSE(fs::exists(dir / "second-audio.raw"));
  kill(first, SIGTERM);
  EXPECT_NE(WaitExit(std::chrono::seconds(10), first), -1);
}

}  // namespace
