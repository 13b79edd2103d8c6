/*
 * Turns the program's arguments into LaunchOptions and then decides which window the run draws
 * into. ParseLaunchOptions stores recognised options and joins the remaining arguments into a
 * command line for the switches. ChooseHost works on that result plus a window id from the
 * environment, and reports ignored ids in a note instead of failing. Both read window ids through
 * ParseUnsigned, so the same number formats are accepted in either place.
 */
#include "platform/display/launch_options.h"

#include <cerrno>
#include <cstdlib>

namespace dm::display {
namespace {

bool ParseNumber(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod reports overflow through errno but does not clear it on success, so an old error would
  // reject a good number.
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  // *end must be the terminator, which turns down trailing text such as "5s".
  if (errno || *end || v < 0 || v > 1e7) return false;
  *out = v;
  return true;
}

bool ParseUnsigned(const std::string& text, std::uint64_t* out) {
  // strtoull accepts a minus sign and wraps the value, so "-1" would otherwise come out as the
  // largest 64-bit number.
  if (text.empty() || text[0] == '-') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);  // decimal or 0x… hex
  if (errno || *end) return false;
  *out = v;
  return true;
}

// "-name" or "--name".
bool IsHostOption(const std::string& arg, const char* name) {
  return arg == std::string("-") + name || arg == std::string("--") + name;
}

}  // namespace

const char* UsageText() {
  return "usage: duskmoor [options] [switch]\n"
         "\n"
         "switches (as a screensaver host passes them):\n"
         "  /s          run full screen (also the default without a switch)\n"
         "  /c          open the settings program\n"
         "  /p N        preview inside window N\n"
         "  /a N        change the password (owner window N)\n"
         "\n"
         "options:\n"
         "  --help            this text\n"
         "  --version         print the version\n"
         "  --windowed        a normal window instead of full screen\n"
         "  --headless        no display: render offscreen on a virtual clock\n"
         "  --seconds=S       press a key S seconds after the first frame (the exit sequence plays)\n"
         "  --record=DIR      write each frame as DIR/frame-NNNNN.png and the sound as DIR/audio.wav\n"
         "  --log=FILE|-      write the log to FILE, or to stderr with -\n"
         "  --seed=N          start the virtual clock (and the random sequence) at N ms\n"
         "  --max-fps=N       show at most N frames a second (default: the display's rate)\n"
         "  -root, -window, -window-id N, -fps\n"
         "                    screensaver daemon options (one or two dashes)\n";
}

// Stops at the first bad argument with *error set; options read before it are already stored in
// *o, so use *o only after a true result. --help does not end parsing, and a bad argument after it
// still fails.
bool ParseLaunchOptions(const std::vector<std::string>& args, LaunchOptions* o, std::string* error) {
  std::string rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](const char* prefix, std::string* out) {
      size_t n = std::char_traits<char>::length(prefix);
      // The prefix includes the equals sign: "--seed=7" gives "7", while a bare "--seed" matches
      // nothing here and ends up as an unknown option.
      if (arg.compare(0, n, prefix) != 0) return false;
      *out = arg.substr(n);
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      o->help = true;
    } else if (arg == "--version") {
      o->version = true;
    } else if (arg == "--windowed") {
      o->windowed = true;
    } else if (arg == "--headless") {
      o->headless = true;
    } else if (value("--seconds=", &v)) {
      if (!ParseNumber(v, &o->seconds)) {
        *error = "--seconds needs a number of seconds, not '" + v + "'";
        return false;
      }
    } else if (value("--record=", &v)) {
      if (v.empty()) {
        *error = "--record needs a folder";
        return false;
      }
      o->recordDir = v;
    } else if (value("--log=", &v)) {
      o->logTarget = v;
    } else if (value("--max-fps=", &v)) {
      std::uint64_t fps = 0;
      // The range is checked on the 64-bit value, before the cast to int could cut it down.
      if (!ParseUnsigned(v, &fps) || fps < 1 || fps > 1000) {
        *error = "--max-fps needs a number of frames a second from 1 to 1000, not '" + v + "'";
        return false;
      }
      o->maxFps = static_cast<int>(fps);
    } else if (value("--seed=", &v)) {
      if (!ParseUnsigned(v, &o->seed)) {
        *error = "--seed needs a whole number, not '" + v + "'";
        return false;
      }
      o->seedGiven = true;
    } else if (IsHostOption(arg, "root")) {
      o->hostRoot = true;
    } else if (IsHostOption(arg, "window")) {
      o->hostWindow = true;
    } else if (IsHostOption(arg, "fps")) {
      o->showFps = true;
    } else if (IsHostOption(arg, "window-id")) {
      if (i + 1 >= args.size() || !ParseUnsigned(args[i + 1], &o->hostWindowId)) {
        *error = "-window-id needs a window id (decimal or 0x hex)";
        return false;
      }
      o->hostWindowIdGiven = true;
      // Skips the id just read, which would otherwise be taken for an argument of its own and join
      // the command line.
      ++i;
    } else if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else {
      if (!rest.empty()) rest += ' ';
      // Arguments are rejoined with single spaces, so "/p" and "123" become "duskmoor /p 123".
      rest += arg;
    }
  }
  o->commandLine = rest.empty() ? "duskmoor" : "duskmoor " + rest;
  return true;
}

// An explicit nonzero window id wins, then the environment's id, then the root window or a window
// of our own.
HostChoice ChooseHost(const LaunchOptions& o, const char* environmentWindow) {
  HostChoice choice;
  if (o.hostWindowIdGiven) {
    if (o.hostWindowId != 0) {
      choice.kind = HostKind::Window;
      choice.windowId = o.hostWindowId;
      return choice;
    }
    choice.note = "-window-id 0 names no window; ignored";
  }
  // The environment is consulted only when -root or -window was given; otherwise the default
  // choice is returned, with any note about a zero id.
  if (!o.hostRoot && !o.hostWindow) return choice;
  if (environmentWindow && *environmentWindow) {
    std::uint64_t id = 0;
    if (ParseUnsigned(environmentWindow, &id) && id != 0) {
      choice.kind = HostKind::Window;
      choice.windowId = id;
      return choice;
    }
    if (!choice.note.empty()) choice.note += "; ";
    choice.note += std::string("XSCREENSAVER_WINDOW='") + environmentWindow + "' is not a window id; ignored";
  }
  // Root wins when both options were given. A rejected environment id also ends here, with its
  // note kept.
  choice.kind = o.hostRoot ? HostKind::Root : HostKind::OwnWindow;
  return choice;
}

}  // namespace dm::display
