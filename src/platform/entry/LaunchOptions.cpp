/*
 * Walks the arguments once from left to right and fills a LaunchOptions; words it does not claim
 * are joined into the command line for the program. The number helpers must match the whole text
 * and write their result only on success, so a refused value leaves the target as it was. A
 * repeated option overwrites the earlier one. ChooseHost runs afterwards on the parsed result and
 * on the daemon's window variable, which the caller reads and passes in.
 */
#include "platform/entry/LaunchOptions.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace dm::entry {
namespace {

// Bounds both sources of a window id: the option fails the parse beyond it, while the environment
// variable is only ignored with a note.
constexpr std::uint64_t kMaxWindowId = 0xFFFFFFFFu;

// Negatives are refused because main takes a value below zero to mean that --seconds was not
// given. The upper limit keeps main's conversion to microseconds small: 1e7 seconds become 1e13,
// well inside 64 bits.
bool ParseNumber(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a stale value would
  // refuse a good number.
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  if (errno || *end || !(v >= 0 && v <= 1e7)) return false;  // "nan" compares false with everything
  *out = v;
  return true;
}

// Decimal, or hex after 0x; a leading zero is no octal mark (010 is ten).
bool ParseUnsigned(const std::string& text, std::uint64_t* out) {
  // strtoull skips leading blanks and takes a sign, so "-1" would wrap to the largest 64-bit value
  // instead of failing.
  if (text.empty() || text[0] == '-' || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0])))
    return false;
  // A bare "0x" is too short to count as hex; it is read as decimal, stops at the x and is
  // refused.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // The prefix is stepped over below, so strtoull would accept a sign or blank after it, as in
  // "0x-1".
  if (hex && (text[2] == '-' || text[2] == '+' || std::isspace(static_cast<unsigned char>(text[2])))) return false;
  char* end = nullptr;
  errno = 0;
  // "0x1F" is passed on as "1F" in base 16 and gives 31.
  unsigned long long v = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  if (errno || *end) return false;
  *out = v;
  return true;
}

// Whole-text decimal number within [low, high].
bool ParseRange(const std::string& text, long low, long high, LONG* out) {
  // Nine digits are at most 999999999, which fits a 32-bit long, so strtol cannot overflow and
  // needs no errno check.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < low || v > high) return false;
  *out = static_cast<LONG>(v);
  return true;
}

// WIDTHxHEIGHTxDEPTH, as 1024x768x32; "screen" is the screen's own size.
bool ParseMode(const std::string& text, dm::win32::SettingsOverride* s) {
  // Zero by zero stands for the screen's size; CheckMode in main lets that pair through without
  // asking whether it is offered.
  if (text == "screen") {
    s->width = 0;
    s->height = 0;
    s->colorDepth = 32;
    return true;
  }
  const size_t a = text.find('x');
  // Without a first x, a + 1 would wrap to 0 and search from the start; passing npos on lets one
  // test below cover both separators.
  const size_t b = a == std::string::npos ? a : text.find('x', a + 1);
  LONG width = 0, height = 0, depth = 0;
  // For "1024x768x32", a is 4 and b is 8, which cuts out "1024", "768" and "32". A further x lands
  // in the depth and fails the digit test. These ranges only bound the numbers; CheckMode decides
  // whether the mode is offered.
  if (b == std::string::npos || !ParseRange(text.substr(0, a), 1, 100000, &width) ||
      !ParseRange(text.substr(a + 1, b - a - 1), 1, 100000, &height) || !ParseRange(text.substr(b + 1), 1, 64, &depth))
    return false;
  s->width = width;
  s->height = height;
  s->colorDepth = depth;
  return true;
}

// --name=VALUE of the settings a run can be given; false with *error for a
// bad value, and for an option that is not one of them.
bool ParseSetting(const std::string& arg, dm::win32::SettingsOverride* s, std::string* error, bool* known) {
  const size_t equals = arg.find('=');
  // With no equals sign the count is npos and the name is the whole argument. "--clouds" alone
  // therefore gets the on-or-off message, not the one for an unknown option.
  const std::string name = arg.substr(0, equals);
  const std::string v = equals == std::string::npos ? std::string() : arg.substr(equals + 1);
  LONG n = 0;
  *known = true;
  if (name == "--scene") {
    // The comma expression stores the message and then yields false as the return value.
    if (!ParseRange(v, 1, 3, &n)) return *error = "--scene needs 1, 2 or 3, not '" + v + "'", false;
    s->sceneIndex = n;
  } else if (name == "--clouds" || name == "--sound" || name == "--rain") {
    if (v != "on" && v != "off") return *error = name + " needs on or off, not '" + v + "'", false;
    (name == "--clouds" ? s->clouds : name == "--sound" ? s->sound : s->rain) = v == "on" ? 1 : 0;
  } else if (name == "--bats") {
    // The settings file's own limit.
    if (!ParseRange(v, 0, 100, &n)) return *error = "--bats needs a number from 0 to 100, not '" + v + "'", false;
    s->bats = n;
  } else if (name == "--mode") {
    if (!ParseMode(v, s))
      return *error = "--mode needs WIDTHxHEIGHTxDEPTH such as 1024x768x32, or screen, not '" + v + "'", false;
  } else if (name == "--stage") {
    if (v != "wide" && v != "classic") return *error = "--stage needs wide or classic, not '" + v + "'", false;
    s->stage = v == "wide" ? 1 : 0;
  } else {
    *known = false;
  }
  // Also reached for an unknown name, so the caller must look at *known before taking true as
  // success.
  return true;
}

// A video format other than WebM: those would need patent-licensed codecs,
// and a folder of that name is far more likely a mistake than meant.
bool NamesOtherVideo(const std::string& path) {
  const size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a folder: "clips.mp4/night" has no
  // extension of its own.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* other : {"mp4", "m4v", "mkv", "mov", "avi", "ogv", "gif", "mpg", "mpeg"})
    if (extension == other) return true;
  return false;
}

// "-name" or "--name".
bool IsHostOption(const std::string& arg, const char* name) {
  // Compares the whole argument, so "window" matches neither -window-id nor --windowed.
  return arg == std::string("-") + name || arg == std::string("--") + name;
}

}  // namespace

// The limits in this text are typed by hand and must be changed together with the checks in the
// parser.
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
         "  --record=FILE.webm\n"
         "                    (headless) record the picture and the sound as a WebM video\n"
         "  --record=DIR      (headless) write each frame as DIR/frame-NNNNN.png, the sound as DIR/audio.wav\n"
         "  --log=FILE|-      write the log to FILE, or to stderr with -\n"
         "  --seed=N          start the virtual clock (and the random sequence) at N ms\n"
         "  --max-fps=N       show at most N frames a second (default: the display's rate)\n"
         "  -root, -window, -window-id N, -fps\n"
         "                    screensaver daemon options (one or two dashes)\n"
         "\n"
         "settings for this run only, over those of settings.xml (which is left as it is):\n"
         "  --scene=1|2|3     graveyard, crypt or witch's kitchen\n"
         "  --clouds=on|off   drifting clouds\n"
         "  --sound=on|off    sounds\n"
         "  --rain=on|off     rain\n"
         "  --bats=N          bats in the flock, 0 to 100\n"
         "  --mode=WxHxD      display mode, such as 1024x768x32 (16 or 32 bits); a 4:3 mode on a\n"
         "                    screen of another shape is widened to it on the wide stage\n"
         "  --mode=screen     draw at the screen's own size, never scaled\n"
         "  --stage=wide|classic\n"
         "                    wide fills any screen shape edge to edge; classic keeps the\n"
         "                    original 4:3 placement\n";
}

// On failure the options may already be partly filled from earlier arguments, so they should not
// be used.
bool ParseLaunchOptions(const std::vector<std::string>& args, LaunchOptions* o, std::string* error) {
  std::string rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The prefix includes the equals sign: "--seconds" without one does not match and ends as an
    // unknown option.
    auto value = [&](const char* prefix, std::string* out) {
      size_t n = std::char_traits<char>::length(prefix);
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
      // An empty recordDir means no recording, so an empty value would otherwise be dropped
      // silently.
      if (v.empty()) {
        *error = "--record needs a folder or a .webm file";
        return false;
      }
      if (NamesOtherVideo(v)) {
        *error = "--record writes WebM videos only (their codecs need no licence): name a .webm file, not '" + v + "'";
        return false;
      }
      o->recordDir = v;
    } else if (value("--log=", &v)) {
      o->logTarget = v;
    } else if (value("--max-fps=", &v)) {
      std::uint64_t fps = 0;
      // Zero is refused because maxFps uses it for the display's own rate.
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
      // The id is the next argument, not part of this one, so the option cannot come last.
      if (i + 1 >= args.size() || !ParseUnsigned(args[i + 1], &o->hostWindowId)) {
        *error = "-window-id needs a window id (decimal or 0x hex)";
        return false;
      }
      // X ids are 32 bits: a larger number would be cut to another window.
      if (o->hostWindowId > kMaxWindowId) {
        *error = "-window-id " + args[i + 1] + " is no X window id (they are at most 32 bits)";
        return false;
      }
      o->hostWindowIdGiven = true;
      // Steps over the id, which would otherwise end up in the program's command line.
      ++i;
    } else if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-') {
      // Unknown words with two dashes are errors, while "--" alone and single-dash words such as
      // "-x" go through to the program.
      bool known = false;
      if (!ParseSetting(arg, &o->settings, error, &known)) return false;
      if (!known) {
        *error = "unknown option " + arg;
        return false;
      }
    } else {
      // Rejoins a switch and its number: "/p" and "1234" become "/p 1234".
      if (!rest.empty()) rest += ' ';
      rest += arg;
    }
  }
  o->commandLine = rest.empty() ? "duskmoor" : "duskmoor " + rest;
  return true;
}

// Tries the explicit id, then the environment's window, then the plain -root or -window fallback.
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
  // Keeps the note about a zero id, if there is one, with the kind still None.
  if (!o.hostRoot && !o.hostWindow) return choice;
  if (environmentWindow && *environmentWindow) {
    std::uint64_t id = 0;
    if (ParseUnsigned(environmentWindow, &id) && id != 0 && id <= kMaxWindowId) {
      choice.kind = HostKind::Window;
      choice.windowId = id;
      return choice;
    }
    // The note may already hold the zero id message.
    if (!choice.note.empty()) choice.note += "; ";
    choice.note += std::string("XSCREENSAVER_WINDOW='") + environmentWindow + "' is not a window id; ignored";
  }
  // -root wins when both options were given.
  choice.kind = o.hostRoot ? HostKind::Root : HostKind::OwnWindow;
  return choice;
}

}  // namespace dm::entry
