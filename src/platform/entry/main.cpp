// The process entry: takes the platform's own options off the command line,
// chooses the display backend (and the window a screensaver daemon hands
// over), gives users of a shared installation their own settings folder,
// rebuilds the Windows-style command line from the rest and calls WinMain.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/ddraw/DisplayModes.h"
#include "platform/display/Backend.h"
#include "platform/display/FpsOverlay.h"
#include "platform/display/Signals.h"
#include "platform/display/headless/HeadlessBackend.h"
#include "platform/display/sdl/SdlBackend.h"
#include "platform/entry/LaunchOptions.h"
#include "platform/entry/SessionBus.h"
#include "platform/entry/SoundOwner.h"
#include "platform/entry/UserSettings.h"
#include "platform/entry/VideoRecording.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Process.h"
#include "platform/win32/winmain.h"

namespace {

constexpr double kDefaultHeadlessSeconds = 20.0;

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return (x && *x) || (wayland && *wayland) || (driver && *driver);
}

std::unique_ptr<dm::display::Backend> MakeHeadless(const dm::entry::LaunchOptions& o,
                                                   std::unique_ptr<dm::entry::VideoRecording>* video) {
  dm::display::HeadlessOptions h;
  h.startMicroseconds = o.seed * 1000;
  // A capped run's virtual clock takes bigger steps: the same animation, fewer frames.
  if (o.maxFps > 0) h.frameStepMicroseconds = 1'000'000 / static_cast<std::uint64_t>(o.maxFps);
  const bool toVideo = dm::display::IsVideoPath(o.recordDir);
  if (toVideo) {
    *video = dm::entry::VideoRecording::Start(o.recordDir, h.frameStepMicroseconds);
    if (!*video) return nullptr;
  }
  dm::entry::VideoRecording* recording = video->get();
  if (recording) {
    h.frameSink = [recording](const std::uint32_t* pixels, int width, int height, std::uint64_t at) {
      return recording->AddFrame(pixels, width, height, at);
    };
  } else if (!toVideo) {
    h.recordDir = o.recordDir;
  }
  double seconds = o.seconds >= 0 ? o.seconds : kDefaultHeadlessSeconds;
  h.keyPressAfterFirstFrameMicroseconds = static_cast<std::int64_t>(seconds * 1e6);
  // "/p N" paints into a stand-in for the control panel's preview area, which
  // closes after the same time.
  h.hostWidth = 152;
  h.hostHeight = 112;
  h.hostLifetimeMicroseconds = h.keyPressAfterFirstFrameMicroseconds;
  if (!h.recordDir.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(h.recordDir, ignored);
  }
  auto backend = std::make_unique<dm::display::HeadlessBackend>(h);
  // The mixer follows the virtual clock, and is recorded with the frames.
  dm::audio::SoundListener listener;
  if (recording)
    listener = [recording](const std::int16_t* samples, std::size_t frames) { recording->AddSound(samples, frames); };
  dm::audio::OpenVirtualOutput(h.recordDir.empty() ? std::string() : h.recordDir + "/audio.wav", std::move(listener));
  backend->SetClockListener([](std::uint64_t step) { dm::audio::AdvanceVirtual(step); });
  return backend;
}

// A display mode from --mode that the display does not offer fails before
// anything starts, with the range it does offer (the screen's own size is
// found later, from the screen).
bool CheckMode(const dm::win32::SettingsOverride& s, std::string* error) {
  using namespace dm::ddraw;
  if (!s.width || IsOffered(*s.width, *s.height, *s.colorDepth)) return true;
  if (*s.width == 0 && *s.height == 0) return true;  // the screen's own size
  *error = "--mode=" + std::to_string(*s.width) + "x" + std::to_string(*s.height) + "x" +
           std::to_string(*s.colorDepth) + " is not a display mode of this program; it takes " +
           std::to_string(kMinModeWidth) + "x" + std::to_string(kMinModeHeight) + " to " +
           std::to_string(kMaxModeWidth) + "x" + std::to_string(kMaxModeHeight) + ", in 16 or 32 bits";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dm::display;
  using namespace dm::entry;
  // First of all: a daemon may stop the run at any moment of its start.
  InstallTerminationHandlers();
  LaunchOptions options;
  std::string error;
  if (!ParseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error) ||
      !CheckMode(options.settings, &error)) {
    std::fprintf(stderr, "duskmoor: %s\n\n%s", error.c_str(), UsageText());
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("duskmoor 0.1.0");
    return 0;
  }
  dm::entry::UsePerUserSettingsWhenNeeded();
  dm::entry::NoSessionBusAutolaunch();
  if (!dm::win32::RouteDebugOutput(options.logTarget.c_str()))
    std::fprintf(stderr, "duskmoor: cannot open log file %s; logging is off\n", options.logTarget.c_str());

  const HostChoice host = ChooseHost(options, std::getenv("XSCREENSAVER_WINDOW"));
  if (!host.note.empty()) std::fprintf(stderr, "duskmoor: %s\n", host.note.c_str());
  const bool daemonWindow = host.kind == HostKind::Window || host.kind == HostKind::Root;

  std::unique_ptr<Backend> backend;
  std::unique_ptr<dm::entry::VideoRecording> video;
  bool hosted = false;  // drawing into a daemon's window
  if (!options.headless) {
    if (DisplayAvailable()) {
      SdlOptions sdl;
      sdl.windowed = options.windowed || host.kind == HostKind::OwnWindow;
      sdl.keyPressAfterFirstFrameMs = options.seconds >= 0 ? options.seconds * 1000.0 : -1.0;
      sdl.x11 = daemonWindow;
      sdl.maxFps = options.maxFps;
      std::unique_ptr<SdlBackend> sdlBackend = SdlBackend::Create(sdl, &error);
      if (sdlBackend && daemonWindow) {
        hosted = sdlBackend->HostIn(host.windowId, &error);
        if (!hosted && host.kind == HostKind::Window) {
          // The daemon's screen is not ours to cover with a window of our own.
          std::fprintf(stderr, "duskmoor: %s\n", error.c_str());
          return 1;
        }
        if (!hosted) std::fprintf(stderr, "duskmoor: %s; using a full-screen window instead\n", error.c_str());
      }
      backend = std::move(sdlBackend);
      if (!backend) {
        // A display was named: a run nobody sees is not what was asked for.
        std::fprintf(stderr, "duskmoor: cannot use the display: %s\n", error.c_str());
        return 1;
      }
    } else {
      error = "no DISPLAY or WAYLAND_DISPLAY set";
    }
    if (!backend) std::fprintf(stderr, "duskmoor: no display available (%s); running headless\n", error.c_str());
  }
  if (!backend && host.kind != HostKind::None)
    std::fprintf(stderr, "duskmoor: headless runs ignore -root, -window and -window-id\n");
  if (backend && !options.recordDir.empty())
    std::fprintf(stderr, "duskmoor: only headless runs are recorded (add --headless); --record is ignored\n");
  // A hosted run is one of many (one per monitor): the single-instance rule
  // is not between them.
  if (hosted) dm::win32::KeepNamedObjectsPrivate();
  if (backend) {
    std::string silent;
    if (options.settings.sound == 0) {
      // Asked to keep quiet: no device, and no claim on the sound.
    } else if (!dm::entry::PlaysSound(hosted, std::getenv("XSCREENSAVER_SAVER_INDEX"), std::getenv("DISPLAY"),
                                      &silent)) {
      OutputDebugStringA(("sound: silent: " + silent).c_str());
    } else {
      dm::audio::OpenDeviceOutputWhenFirstUsed();
    }
  } else {
    backend = MakeHeadless(options, &video);
    if (!backend) return 1;
  }
  if (options.showFps) dm::display::EnableFpsOverlay();
  dm::win32::SetSettingsOverride(options.settings);
  SetCurrent(std::move(backend));

  dm::win32::SetCommandLine(options.commandLine.c_str());
  int code = WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), 1);

  dm::audio::CloseOutput();
  SetCurrent(nullptr);
  if (video && !video->Finish() && code == 0) code = 1;
  dm::win32::RouteDebugOutput("");
  return code;
}
