// Whole runs of the built program inside a screensaver daemon's window: an X
// window of the test's own on a private Xvfb, handed over by -window-id or
// by XSCREENSAVER_WINDOW with -root.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/XvfbServer.h"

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
    // A private installation: the pack is opened for exclusive use.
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
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (x) XCloseDisplay(x);
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Starts the program on the private server; `extra` are added to its environment.
  // A sanitizer build's leak check at exit scans the whole heap, which takes
  // longer than the program's own ending: runs whose ending is timed go without it.
  void Start(const std::vector<std::string>& args, const std::vector<std::string>& extra = {},
             bool timedEnd = true) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string v = *e;
      if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
          v.rfind("XSCREENSAVER_", 0) == 0 || v.rfind("LSAN_OPTIONS=", 0) == 0 ||
          (timedEnd && v.rfind("ASAN_OPTIONS=", 0) == 0))
        continue;
      env.push_back(v);
    }
    // SDL's video start-up leaves the D-Bus library a block it never frees;
    // the leak check of a sanitizer build is about our code.
    std::ofstream(dir / "lsan.supp") << "leak:libdbus-1.so\n";
    env.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" + (dir / "lsan.supp").string());
    if (timedEnd) env.push_back("ASAN_OPTIONS=detect_leaks=0");
    env.push_back("DISPLAY=" + server->Display());
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("XDG_RUNTIME_DIR=" + (dir / "runtime").string());
    env.push_back("DUSKMOOR_REGISTRY_DIR=" + (dir / "registry").string());
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<std::string> argv = {DUSKMOOR_BUILD_DIR "/duskmoor", "--log=" + (dir / "run.log").string()};
    argv.insert(argv.end(), args.begin(), args.end());

    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    std::string err = (dir / "stderr").string();
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FILE* f = std::freopen(err.c_str(), "w", stderr);
      (void)f;
      execve(cargv[0], cargv.data(), cenv.data());
      _exit(127);
    }
  }

  // Waits up to `timeout` for the program to end; its exit status, or -1.
  int WaitExit(std::chrono::milliseconds timeout) {
    int status = 0;
    bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
    if (!ended) return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // True once the scene is being drawn: the log says so and the picture's
  // middle is neither the host's white nor black.
  bool Animating() {
    if (Read(dir / "run.log").find("Application rendering cycle") == std::string::npos) return false;
    int painted = 0;
    for (int i = 0; i < 10; ++i) {
      std::uint32_t p = WindowPixel(x, host, 40 + 24 * i, 60 + 8 * i);
      painted += p != 0xFFFFFF && p != 0x000000;
    }
    return painted >= 5;
  }

  static dm::test::XvfbServer* server;
  fs::path dir;
  ::Display* x = nullptr;
  Window host = 0;
  pid_t pid = -1;
};

dm::test::XvfbServer* HostedRun::server = nullptr;

TEST_F(HostedRun, DrawsIntoTheWindowKeepsRunningWithoutFocusAndEndsOnSigterm) {
  Start({"-window-id", std::to_string(host)});
  ASSERT_TRUE(WaitFor([&] { return Animating(); }, std::chrono::seconds(60))) << Read(dir / "stderr");
  // 640 × 480 in 320 × 200: a 266-pixel-wide picture with bars of 27 pixels.
  EXPECT_EQ(WindowPixel(x, host, 5, 100), 0x000000u);
  EXPECT_EQ(WindowPixel(x, host, 315, 100), 0x000000u);

  // Another window takes the focus, as a daemon's unlock dialog would.
  Window other = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 50, 50, 0, 0, 0);
  XMapWindow(x, other);
  XSync(x, False);
  XSetInputFocus(x, other, RevertToParent, CurrentTime);
  XSync(x, False);
  EXPECT_EQ(WaitExit(std::chrono::milliseconds(1500)), -1) << "ended without being asked: " << Read(dir / "stderr") << Read(dir / "run.log");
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
  ASSERT_TRUE(WaitFor([&] { return Read(dir / "run.log").find("Loading") != std::string::npos; },
                      std::chrono::seconds(30)));
  ASSERT_GT(pid, 0);
  auto asked = Clock::now();
  kill(pid, SIGTERM);
  int status = WaitExit(std::chrono::seconds(5));
  EXPECT_LT(Clock::now() - asked, kPromptly);
  EXPECT_TRUE(status == 0 || status == 128 + SIGTERM) << status;  // ended by itself, or cut short
}

TEST_F(HostedRun, AWindowIdOfNoWindowEndsTheRunWithAMessage) {
  Start({"-window-id", "0x7fffff0"}, {}, false);
  EXPECT_EQ(WaitExit(std::chrono::seconds(30)), 1);
  EXPECT_NE(Read(dir / "stderr").find("no X window 0x7fffff0"), std::string::npos) << Read(dir / "stderr");
  EXPECT_EQ(WindowPixel(x, host, 160, 100), 0xFFFFFFu);
}

}  // namespace
