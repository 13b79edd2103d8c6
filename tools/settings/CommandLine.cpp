/*
 * Turns argument strings into a Request and carries that request out on a SettingsFile.
 * ParseArguments checks whatever the text alone can settle; a display mode depends on the list in
 * the file, so its text travels unchecked in the Request until RunRequest resolves it with
 * FindMode. RunRequest expects a file on which Load has already run: it copies the current
 * choices, overlays the named ones, and hands the result to Apply and then Save. The small parsers
 * report failure by their return value alone, which leaves the wording of errors to their callers.
 */
#include "tools/settings/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace settingsapp {

namespace {

std::string Lower(std::string text) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, which a plain char can hold for non-ASCII bytes.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Whole-text decimal number within [low, high]; nothing else is accepted.
bool ParseNumber(const std::string& text, int low, int high, int* value) {
  // Nine digits at most, so the largest result is 999999999 and the sum below cannot overflow a
  // 32-bit int. Signs and spaces fail the digit test, and *value stays untouched on every failure.
  if (text.empty() || text.size() > 9) return false;
  int result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  if (result < low || result > high) return false;
  *value = result;
  return true;
}

bool ParseSwitch(const std::string& text, bool* value) {
  const std::string t = Lower(text);
  // The comma operator stores the result and then returns true; text that matches neither list
  // leaves *value alone.
  if (t == "on" || t == "yes" || t == "true" || t == "1") return *value = true, true;
  if (t == "off" || t == "no" || t == "false" || t == "0") return *value = false, true;
  return false;
}

bool ParseScene(const std::string& text, int* scene) {
  const std::string t = Lower(text);
  // Numbers are tried first; "4" fails the range here, matches no name below and is refused.
  if (ParseNumber(t, 1, 3, scene)) return true;
  if (t == "graveyard") return *scene = 1, true;
  if (t == "crypt") return *scene = 2, true;
  if (t == "kitchen" || t == "witch's kitchen" || t == "witchs-kitchen") return *scene = 3, true;
  return false;
}

std::string ModeText(const VideoMode& mode) {
  if (mode.ScreenOwnSize()) return "the screen's own size, " + std::to_string(mode.colorDepth) + "-bit";
  return std::to_string(mode.width) + " x " + std::to_string(mode.height) + ", " + std::to_string(mode.colorDepth) +
         "-bit";
}

// A mode given as its number in --show's list, or as WIDTHxHEIGHT[xDEPTH]
// (without a depth the deepest listed one). -1 when the list has no match.
int FindMode(const std::vector<VideoMode>& modes, const std::string& text) {
  int number = 0;
  // An empty list makes the range 1 to 0, so no number matches. "5" gives index 4, while "1024"
  // with ten modes falls through and fails below as a size with only one part.
  if (ParseNumber(text, 1, static_cast<int>(modes.size()), &number)) return number - 1;
  if (Lower(text) == "screen") {
    // The screen's own size needs this word, because the size parser below refuses 0 as a width or
    // height.
    const auto screen = std::find_if(modes.begin(), modes.end(), [](const VideoMode& m) { return m.ScreenOwnSize(); });
    return screen == modes.end() ? -1 : static_cast<int>(screen - modes.begin());
  }
  std::vector<int> parts;
  std::istringstream fields(Lower(text));
  for (std::string field; std::getline(fields, field, 'x');) {
    // An empty field, as in "1024xx768", fails here too.
    if (!ParseNumber(field, 1, 100000, &number)) return -1;
    parts.push_back(number);
  }
  if (parts.size() != 2 && parts.size() != 3) return -1;
  int found = -1;
  for (int i = 0; i < static_cast<int>(modes.size()); ++i) {
    const VideoMode& m = modes[i];
    if (m.width != parts[0] || m.height != parts[1]) continue;
    if (parts.size() == 3) {
      if (m.colorDepth == parts[2]) return i;
    } else if (found < 0 || m.colorDepth > modes[found].colorDepth) {
      // With 1024x768 listed at index 3 (16-bit) and index 4 (32-bit), "1024x768" ends at 4 and
      // "1024x768x16" returns 3 above. Equal depths keep the earlier entry.
      found = i;
    }
  }
  return found;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, Request* request, std::string* error) {
  // Filled locally and copied out only at the end, so a failure leaves *request as it was. An
  // option given twice keeps its last value.
  Request r;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--help" || arg == "-h") {
      r.help = true;
      continue;
    }
    if (arg == "--show") {
      r.show = true;
      continue;
    }
    std::string name = arg, value;
    const size_t equals = arg.find('=');
    // Only the first '=' splits; any later one belongs to the value.
    if (equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    static const char* const kValued[] = {"--scene", "--mode", "--clouds", "--sound", "--rain", "--bats", "--stage"};
    bool known = false;
    // Checked before a value is fetched, so an unknown last option is reported as unknown and not
    // as lacking a value. "--show=1" also ends up here, since --show takes no value.
    for (const char* option : kValued) known = known || name == option;
    if (!known) {
      *error = (arg.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") + arg + "'";
      return false;
    }
    // Tests for the '=' itself, not for an empty value: "--bats=" goes on to the number check with
    // empty text and does not consume the next argument.
    if (equals == std::string::npos) {
      // "--bats 30" as well as "--bats=30".
      if (i + 1 >= args.size()) {
        *error = name + " needs a value";
        return false;
      }
      // Advancing i here keeps the loop from reading the value again as an option.
      value = args[++i];
    }
    bool on = false;
    int number = 0;
    if (name == "--scene") {
      if (!ParseScene(value, &number)) {
        *error = "--scene wants 1 (graveyard), 2 (crypt) or 3 (kitchen), not '" + value + "'";
        return false;
      }
      r.scene = number;
    } else if (name == "--mode") {
      if (value.empty()) {
        *error = "--mode wants a number from --show's list or a size such as 1024x768x32";
        return false;
      }
      r.mode = value;
    } else if (name == "--bats") {
      if (!ParseNumber(value, kMinBats, kMaxBats, &number)) {
        *error = "--bats wants a number from " + std::to_string(kMinBats) + " to " + std::to_string(kMaxBats) +
                 ", not '" + value + "'";
        return false;
      }
      r.bats = number;
    } else if (name == "--stage") {
      // Compared exactly, so "Wide" is refused, unlike scene names and switches, which ignore
      // case.
      if (value != "wide" && value != "classic") {
        *error = "--stage wants wide or classic, not '" + value + "'";
        return false;
      }
      r.wideStage = value == "wide";
    } else {
      // Only --clouds, --sound and --rain reach this branch; a new entry in kValued needs its own
      // branch above or it is treated as --rain.
      if (!ParseSwitch(value, &on)) {
        *error = name + " wants on or off, not '" + value + "'";
        return false;
      }
      (name == "--clouds" ? r.clouds : name == "--sound" ? r.sound : r.rain) = on;
    }
  }
  *request = r;
  return true;
}

// The bats range and the exit statuses are plain text here, so a change to kMinBats, kMaxBats or
// the kExit constants must be repeated by hand.
std::string UsageText(const std::string& program) {
  return "Usage: " + program +
         " [options]\n"
         "Chooses how the Duskmoor screensaver looks and sounds. Without options it\n"
         "opens the settings window; without a display it shows the settings.\n"
         "\n"
         "  --show           print the current settings and the display modes\n"
         "  --scene=N        1 graveyard, 2 crypt, 3 witch's kitchen (or the name)\n"
         "  --mode=N         display mode N from --show's list, WIDTHxHEIGHT[xDEPTH], or\n"
         "                   screen (the screen's own size)\n"
         "  --stage=wide|classic\n"
         "                   fill any screen shape, or the original 4:3 placement\n"
         "  --clouds=on|off  drifting clouds\n"
         "  --sound=on|off   sounds\n"
         "  --rain=on|off    rain\n"
         "  --bats=N         bats in the flock, 0 to 100\n"
         "  --help           this text\n"
         "\n"
         "Only the settings named are changed. Exit status: 0 done, 1 the settings\n"
         "file could not be read or written, 2 bad usage.\n";
}

std::string DescribeSettings(const SettingsFile& file) {
  const Choices& c = file.current();
  std::ostringstream out;
  out << "Settings in " << file.path();
  if (file.state() == SettingsFile::State::Missing) out << " (no file yet: the defaults)";
  out << "\n";
  out << "  scene         " << c.scene << "  " << SceneName(c.scene) << "\n";
  out << "  display mode  ";
  // With index -1, Mode() returns the default 800 x 600, 32-bit.
  if (c.modeIndex >= 0)
    out << c.modeIndex + 1 << "  " << ModeText(c.Mode()) << "\n";
  else
    out << "-  " << ModeText(c.Mode()) << " (none of the list is chosen)\n";
  out << "  clouds        " << (c.clouds ? "on" : "off") << "\n";
  out << "  sound         " << (c.sound ? "on" : "off") << "\n";
  out << "  rain          " << (c.rain ? "on" : "off") << "\n";
  out << "  bats          " << c.bats << "\n";
  out << "  stage         " << (c.wideStage ? "wide" : "classic") << "\n";
  out << "Display modes:\n";
  for (size_t i = 0; i < c.modes.size(); ++i) {
    // An index of -1 equals no position, so no row gets the star.
    out << (static_cast<int>(i) == c.modeIndex ? "  * " : "    ");
    std::string number = std::to_string(i + 1);
    // Right-aligns numbers to two columns. The size test guards the unsigned subtraction, which
    // would wrap for a three-digit number.
    out << std::string(number.size() < 2 ? 2 - number.size() : 0, ' ') << number << "  " << ModeText(c.modes[i])
        << "\n";
  }
  return out.str();
}

int RunRequest(const Request& request, SettingsFile& file, const std::string& program, std::ostream& out,
               std::ostream& err) {
  // Answered before the file's state is looked at, so help works even with an unusable file.
  if (request.help) {
    out << UsageText(program);
    return kExitOk;
  }
  // Stops --show as well: after a failed load current() holds built-in defaults, not the user's
  // settings.
  if (file.state() == SettingsFile::State::Unusable) {
    err << program << ": " << file.error() << "\n"
        << program << ": the file is left as it is; repair or remove it to start afresh.\n";
    return kExitFailed;
  }
  if (request.Changes()) {
    Choices wanted = file.current();
    if (request.mode) {
      // Resolved before Apply, so a bad mode leaves the document unedited even when other options
      // were valid. The index fits because Apply counts in the same list that was copied here.
      int index = FindMode(wanted.modes, *request.mode);
      if (index < 0) {
        err << program << ": --mode=" << *request.mode << " is not one of the " << wanted.modes.size()
            << " display modes (see " << program << " --show)\n";
        return kExitBadUsage;
      }
      wanted.modeIndex = index;
    }
    // These test whether an option was given, not its value, so --clouds=off and --bats=0 still
    // take effect.
    if (request.scene) wanted.scene = *request.scene;
    if (request.clouds) wanted.clouds = *request.clouds;
    if (request.sound) wanted.sound = *request.sound;
    if (request.rain) wanted.rain = *request.rain;
    if (request.bats) wanted.bats = *request.bats;
    if (request.wideStage) wanted.wideStage = *request.wideStage;
    // Apply edits only the document in memory; Save writes it. If the values equal the current
    // ones, a loaded file is not rewritten, yet Save succeeds.
    file.Apply(wanted);
    if (!file.Save()) {
      err << program << ": " << file.error() << "\n" << program << ": the settings were not changed.\n";
      return kExitFailed;
    }
  }
  // Runs after the save, which may have merged another program's changes, so the listing shows the
  // merged result. A request without changes never reaches Save and creates no file.
  if (request.show || !request.Changes())
    out << DescribeSettings(file);
  else
    out << "Saved in " << file.path() << "\n";
  return kExitOk;
}

}  // namespace settingsapp
