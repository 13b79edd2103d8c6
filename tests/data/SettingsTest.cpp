/*
 * Checks how an XML settings file becomes a SaverSettings value, and how a run's own overrides are
 * then laid over it. The loader tests write a file into a temporary directory, pass its path to
 * LoadSettings and compare the result with a value built by With, so a field left unnamed there is
 * expected at its default. Several of them also compare bytes, file identity or directory entries
 * afterwards, because loading must leave the disk as it was. The override test passes its values
 * through process-wide state, a registry key and an environment variable, and clears both at its
 * end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "data/Settings.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SettingsOverride.h"
#include "tests/data/TempDir.h"

// Found by argument lookup, so beside SaverSettings in the global namespace.
static bool operator==(const SaverSettings& a, const SaverSettings& b) { return SameSettings(a, b); }

// GoogleTest prints a failed comparison through this operator. A field added to SaverSettings
// belongs here too, or two values that differ only in it would print alike.
static std::ostream& operator<<(std::ostream& out, const SaverSettings& s) {
  return out << s.width << "x" << s.height << "x" << s.colorDepth << " scene " << s.sceneIndex << " clouds " << s.clouds
             << " sound " << s.sound << " rain " << s.rain << " bats " << s.bats << " stage " << s.stage;
}

namespace {

// Starts from the defaults and writes each value through its member pointer, in list order, so a
// field named twice keeps the later value. Values are stored as given, without the limits that
// loading applies.
SaverSettings With(std::initializer_list<std::pair<LONG SaverSettings::*, LONG>> changes) {
  SaverSettings settings;
  for (const auto& [field, value] : changes) settings.*field = value;
  return settings;
}

// Modes count from 0, so value 2 picks 1280x1024x32. The %s is a plain marker that ThreeModes
// replaces, not a printf format.
const char kThreeModes[] =
    "<videomode value=\"%s\">"
    "<mode width=\"640\" height=\"480\" colordepth=\"16\"/>"
    "<mode width=\"1024\" height=\"768\" colordepth=\"16\"/>"
    "<mode width=\"1280\" height=\"1024\" colordepth=\"32\"/>"
    "</videomode>";

// An empty value leaves the attribute present but empty. The text goes in unescaped, so a quote in
// it would end the attribute.
std::string ThreeModes(const std::string& value) {
  std::string text = kThreeModes;
  return text.replace(text.find("%s"), 2, value);
}

// Each call makes a separate scene element, which is how the duplicate case below gets two of
// them.
std::string Scene(const std::string& inner) { return "<scene>" + inner + "</scene>"; }

// With starts from these same defaults, so expected values elsewhere move along when a default
// changes; the literal numbers here are what catches such a change.
TEST(Settings, DefaultsForANewUser) {
  EXPECT_EQ(SaverSettings(), With({{&SaverSettings::width, 800},
                                   {&SaverSettings::height, 600},
                                   {&SaverSettings::colorDepth, 32},
                                   {&SaverSettings::sceneIndex, 3},
                                   {&SaverSettings::clouds, 1},
                                   {&SaverSettings::sound, 1},
                                   {&SaverSettings::rain, 1},
                                   {&SaverSettings::bats, 20}}));
}

// A number may have leading blanks, a plus sign and trailing letters: "1024abc" gives 1024 and
// "+700" gives 700, while "abc" leaves the width at 800. A mode index that is empty or negative
// picks the first mode, but 3, one past the last, leaves 800x600x32. Scenes run from 1 to 3, and 0
// or 4 falls back to 3. Bats are clamped instead: -5 becomes 0 and 100000 becomes kMaxBats.
TEST(Settings, ReadsWhatTheFileGives) {
  using S = SaverSettings;
  const struct {
    const char* what;
    std::string xml;
    // The whole value is compared, so a case also fails when loading alters a field its XML does
    // not mention.
    SaverSettings expected;
  } cases[] = {
      {"full file",
       "<grimvale>" + ThreeModes("2") +
           Scene(
               "<index value=\"1\"/><clouds value=\"0\"/><sound value=\"0\"/><rain value=\"0\"/><bats value=\"7\"/>") +
           "</grimvale>",
       With({{&S::width, 1280},
             {&S::height, 1024},
             {&S::colorDepth, 32},
             {&S::sceneIndex, 1},
             {&S::clouds, 0},
             {&S::sound, 0},
             {&S::rain, 0},
             {&S::bats, 7}})},
      {"root in another case", "<Grimvale>" + ThreeModes("1") + Scene("<index value=\"1\"/>") + "</Grimvale>", S()},
      {"second of three modes", "<grimvale>" + ThreeModes("1") + "</grimvale>",
       With({{&S::width, 1024}, {&S::height, 768}, {&S::colorDepth, 16}})},
      {"no mode index: the first mode", "<grimvale>" + ThreeModes("") + "</grimvale>",
       With({{&S::width, 640}, {&S::height, 480}, {&S::colorDepth, 16}})},
      {"negative mode index: the first mode", "<grimvale>" + ThreeModes("-4") + "</grimvale>",
       With({{&S::width, 640}, {&S::height, 480}, {&S::colorDepth, 16}})},
      {"mode index beyond the list", "<grimvale>" + ThreeModes("3") + "</grimvale>", S()},
      {"digits then letters", "<grimvale><videomode value=\" 0\"><mode width=\"1024abc\"/></videomode></grimvale>",
       With({{&S::width, 1024}})},
      {"letters only", "<grimvale><videomode value=\"0\"><mode width=\"abc\" height=\"+700\"/></videomode></grimvale>",
       With({{&S::height, 700}})},
      {"partial mode", "<grimvale><videomode value=\"0\"><mode width=\"1152\"/></videomode></grimvale>",
       With({{&S::width, 1152}})},
      {"scene without index", "<grimvale>" + Scene("<rain value=\"0\"/>") + "</grimvale>", With({{&S::rain, 0}})},
      {"first of duplicate elements",
       "<grimvale>" + Scene("<index value=\"2\"/><index value=\"1\"/>") + Scene("<index value=\"1\"/>") + "</grimvale>",
       With({{&S::sceneIndex, 2}})},
      {"unlisted elements ignored",
       "<grimvale><extra/>" + Scene("<bats value=\"12\" colour=\"red\"/><moon value=\"1\"/>") + "</grimvale>",
       With({{&S::bats, 12}})},
      {"scene 0 shows the default scene", "<grimvale>" + Scene("<index value=\"0\"/>") + "</grimvale>", S()},
      {"scene 4 shows the default scene", "<grimvale>" + Scene("<index value=\"4\"/>") + "</grimvale>", S()},
      {"negative bats: none", "<grimvale>" + Scene("<bats value=\"-5\"/>") + "</grimvale>", With({{&S::bats, 0}})},
      {"huge bats: capped", "<grimvale>" + Scene("<bats value=\"100000\"/>") + "</grimvale>",
       With({{&S::bats, kMaxBats}})},
      {"cap itself", "<grimvale>" + Scene("<bats value=\"100\"/>") + "</grimvale>", With({{&S::bats, 100}})},
      {"classic stage", "<grimvale>" + Scene("<stage value=\"classic\"/>") + "</grimvale>",
       With({{&S::stage, kStageClassic}})},
      {"wide stage", "<grimvale>" + Scene("<stage value=\"wide\"/>") + "</grimvale>", S()},
      {"a stage of no known kind: wide", "<grimvale>" + Scene("<stage value=\"1\"/>") + "</grimvale>", S()},
      {"a screen's own size",
       "<grimvale><videomode value=\"0\"><mode width=\"0\" height=\"0\" colordepth=\"32\"/>"
       "</videomode></grimvale>",
       With({{&S::width, kScreenOwnSize}, {&S::height, kScreenOwnSize}})},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string path = dir / "settings.xml";
    WriteText(path, c.xml);
    // Made anew for each case, so a value read for one case cannot pass for the next one's
    // default.
    SaverSettings settings;
    LoadSettings(path.c_str(), &settings);
    EXPECT_EQ(settings, c.expected) << c.what;
  }
}

TEST(Settings, TheFileIsNeverRewritten) {
  // A run changes no setting: the user's bytes, line ends, links and time stay.
  TempDir dir;
  std::string path = dir / "settings.xml";
  // Holds what an XML writer could easily change or drop: CRLF line ends, a comment, an escaped
  // ampersand and an element the settings do not use.
  const std::string content = "<?xml version=\"1.0\"?>\r\n<grimvale><!-- note -->\r\n" + ThreeModes("2") +
                              Scene("<index value=\"2\"/><clouds value=\"0\"/><bats value=\"33\"/>") +
                              "<other a=\"&amp;\">text</other></grimvale>\r\n";
  WriteText(path, content);
  ::chmod(path.c_str(), 0640);
  // A second hard link exposes replacement by rename: the path would then have a new inode and a
  // link count of 1, even with identical bytes.
  ASSERT_EQ(::link(path.c_str(), (dir / "link.xml").c_str()), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  SaverSettings settings;
  std::string problem;
  LoadSettings(path.c_str(), &settings, &problem);
  // The unused element is no reason for a message.
  EXPECT_EQ(problem, "");
  EXPECT_EQ(settings, With({{&SaverSettings::width, 1280},
                            {&SaverSettings::height, 1024},
                            {&SaverSettings::colorDepth, 32},
                            {&SaverSettings::sceneIndex, 2},
                            {&SaverSettings::clouds, 0},
                            {&SaverSettings::bats, 33}}));
  EXPECT_EQ(ReadText(path), content);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  // Seconds and nanoseconds are both compared, since a rewrite with the same bytes may show only
  // in the modification time.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  // The two entries are settings.xml and link.xml, so no temporary or backup file was left beside
  // them.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(Settings, BadFilesAreReadAsNothingAndNeverTouched) {
  TempDir dir;
  // Scene 1 differs from the default 3, so a file that is rejected only after part of it was
  // applied fails the comparison.
  const std::string good = "<grimvale>" + Scene("<index value=\"1\"/>") + "</grimvale>\n";
  // These elements are never closed, so the text is malformed as well as deep. The expected
  // message names the depth, which means that check must speak before the parser's error does.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  // Well-formed and shallow, so only the count can reject it: 5000 empty elements plus the root,
  // scene and index make 5003, over the limit of 4096.
  std::string wide = "<grimvale>";
  for (int i = 0; i < 5000; ++i) wide += "<x/>";
  wide += Scene("<index value=\"1\"/>") + "</grimvale>";
  const struct {
    const char* name;
    // A std::string, because some cases contain NUL bytes, at which a C string would end.
    std::string content;  // "-": no file
    const char* problem;  // what the message says; "" for none
  } cases[] = {
      {"missing.xml", "-", ""},
      {"malformed.xml", "<grimvale><scene><index value=\"1\"></scene>", "not a well-formed XML file"},
      {"empty.xml", "", "not a well-formed XML file"},
      {"not-xml.xml", "width=1024", "not a well-formed XML file"},
      // TinyXML stops at these without an error, before the root element.
      {"stray.xml", "<?xml version=\"1.0\" ?>x\n" + good, "unreadable text at line 1"},
      {"doctype.xml", "<?xml version=\"1.0\" ?>\n<!DOCTYPE grimvale [ <!ENTITY e \"1\"> ]>\n" + good,
       "unreadable text at line 2"},
      {"nul.xml", good + std::string(1, '\0') + "<x/>", "NUL"},
      {"deep.xml", "<grimvale>" + deep, "deeper than 64 levels"},
      {"quoted-deep.xml",
       "<grimvale>" +
           [&] {
             std::string t;
             // The "/>" inside the quotes does not close the tag, so this nests 100 levels. A
             // depth count that ignored quotes would take each element as closed at once and miss
             // the limit of 64.
             for (int i = 0; i < 100; ++i) t += "<a b=\"/>\">";
             return t;
           }(),
       "deeper than 64 levels"},
      {"wide.xml", wide, "more than 4096 elements"},
      {"huge.xml", good + std::string(kMaxSettingsBytes, ' '), "larger than 1 MiB"},
      // Beyond 32 bits TinyXML would wrap these into scene 1 and 0 bats.
      {"wide-scene.xml", "<grimvale>" + Scene("<index value=\"4294967297\"/>") + "</grimvale>",
       "value=\"4294967297\" is beyond the integers"},
      {"wide-negative.xml", "<grimvale>" + Scene("<bats value=\" -2147483649x\"/>") + "</grimvale>",
       "is beyond the integers"},
      // A UTF-8 lead byte as the last byte: TinyXML reads the whole character.
      {"utf8-cut.xml", "<grimvale/>\r\n<a\xDC", "not a well-formed XML file"},
      {"utf16.xml", std::string("<\0g\0>\0", 6), "UTF-16"},
      {"other-root.xml", "<Grimvale>" + Scene("<index value=\"1\"/>") + "</Grimvale>",
       "its root element is not <grimvale>"},
  };
  for (const auto& c : cases) {
    std::string path = dir / c.name;
    if (c.content != "-") WriteText(path, c.content);
    SaverSettings settings;
    // Starts non-empty so that the missing file, which expects no message, proves that loading
    // clears the string.
    std::string problem = "stale";
    LoadSettings(path.c_str(), &settings, &problem);
    EXPECT_EQ(settings, SaverSettings()) << c.name;
    // No message needs its own exact check, because searching for an empty string succeeds in any
    // text.
    if (*c.problem)
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    else
      EXPECT_EQ(problem, "") << c.name;
    if (c.content != "-")
      EXPECT_EQ(ReadText(path), c.content) << c.name;
    else
      EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
  }
  // All cases share one directory, and each but the missing file wrote one entry; a higher count
  // means loading created something.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), std::size(cases) - 1);
}

TEST(Settings, APathThatIsNoReadableFileGivesTheDefaultsAndSaysWhy) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.xml");
  // Opening a FIFO for reading normally blocks until a writer appears, so a loader that simply
  // opened the path would hang here.
  ASSERT_EQ(::mkfifo((dir / "fifo.xml").c_str(), 0600), 0);
  WriteText(dir / "locked.xml", "<grimvale>" + Scene("<index value=\"1\"/>") + "</grimvale>");
  ::chmod((dir / "locked.xml").c_str(), 0);
  const struct {
    const char* name;
    const char* problem;
  } cases[] = {
      {"folder.xml", "is a folder"},
      {"fifo.xml", "is not a regular file"},  // must not wait for a writer
      {"locked.xml", ::geteuid() == 0 ? "" : "cannot read"},
  };
  for (const auto& c : cases) {
    SaverSettings settings;
    std::string problem;
    LoadSettings((dir / c.name).c_str(), &settings, &problem);
    // For root the load still runs, but it would yield scene 1 rather than the defaults, so
    // nothing is compared.
    if (!*c.problem) continue;  // root reads any file
    EXPECT_EQ(settings, SaverSettings()) << c.name;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    // The message must also carry the full path, so that the user can tell which file is meant.
    EXPECT_NE(problem.find(dir / c.name), std::string::npos) << c.name << ": " << problem;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.xml"));
}

TEST(Settings, FileTinyXmlWouldRewriteUnreadablyIsLeftAsItWas) {
  // An unquoted value of stray bytes is accepted, but written back quoted it
  // no longer parses: rewriting would lose the user's scene on the next run.
  TempDir dir;
  std::string path = dir / "settings.xml";
  // The stray bytes contain no digits, so clouds keeps its default of 1 and the expected value
  // names the scene alone.
  const std::string content =
      "<?xml version=\"1.0\" ?>\n<grimvale><scene><index value=\"2\"/><clouds value=\xe8\xce\xdd\xdf/>"
      "</scene></grimvale>\n";
  WriteText(path, content);
  SaverSettings first, second;
  LoadSettings(path.c_str(), &first);
  EXPECT_EQ(first, With({{&SaverSettings::sceneIndex, 2}}));
  EXPECT_EQ(ReadText(path), content);
  // Loading a second time shows that the first load left a file which still parses to the same
  // settings.
  LoadSettings(path.c_str(), &second);
  EXPECT_EQ(second, first);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Settings, ReadOnlyFileIsReadButNotRewritten) {
  // Permission bits do not stop root from writing, so the test would prove nothing there.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write read-only files";
  TempDir dir;
  std::string path = dir / "settings.xml";
  const std::string text = "<grimvale>" + Scene("<index value=\"1\"/>") + "</grimvale>";
  WriteText(path, text);
  ::chmod(path.c_str(), 0444);
  SaverSettings settings;
  LoadSettings(path.c_str(), &settings);
  // The default is 3, so 1 shows that the file was really read.
  EXPECT_EQ(settings.sceneIndex, 1);
  EXPECT_EQ(ReadText(path), text);
}

TEST(Settings, TakesThePathInTheProgramsForm) {
  TempDir dir;
  WriteText(dir / "settings.xml", "<grimvale>" + Scene("<index value=\"2\"/>") + "</grimvale>");
  SaverSettings settings;
  // On POSIX a backslash is an ordinary file name character, so the loader has to convert it to
  // reach the file written above. Without that the file would count as missing, which silently
  // gives scene 3.
  LoadSettings((dir.path().string() + "\\settings.xml").c_str(), &settings);
  EXPECT_EQ(settings.sceneIndex, 2);
}

TEST(Settings, ShippedFileGivesTheDefaults) {
  TempDir dir;
  std::string path = dir / "settings.xml";
  // Works on a copy, so the build directory's own file is not involved in the load.
  std::filesystem::copy_file(DUSKMOOR_BUILD_DIR "/settings.xml", path);
  SaverSettings settings;
  // Two fields start away from their defaults, so for them a load that did nothing cannot pass.
  settings.sceneIndex = 1;
  settings.bats = 0;
  LoadSettings(path.c_str(), &settings);
  EXPECT_EQ(settings, SaverSettings());
}

// The entry hands the command line's settings over through the registry; the
// program puts them over what it read, field by field.
TEST(Settings, TheRunsOwnSettingsGoOverTheFilesAndNoFileStandsInForThem) {
  using O = dm::win32::SettingsOverride;
  O all;
  all.sceneIndex = 2;
  all.clouds = 0;
  all.sound = 0;
  all.rain = 0;
  all.bats = 7;
  all.width = 1024;
  all.height = 768;
  all.colorDepth = 16;
  O batsOnly;
  // Zero is a value that was given, not an absent one: it must replace the file's 50 bats, while
  // the unset scene lets the file's 1 through.
  batsOnly.bats = 0;
  const SaverSettings fromFile = With({{&SaverSettings::sceneIndex, 1}, {&SaverSettings::bats, 50}});
  const struct {
    const char* what;
    O given;
    SaverSettings expected;
  } cases[] = {
      {"nothing given", O{}, fromFile},
      {"everything given", all,
       With({{&SaverSettings::sceneIndex, 2},
             {&SaverSettings::clouds, 0},
             {&SaverSettings::sound, 0},
             {&SaverSettings::rain, 0},
             {&SaverSettings::bats, 7},
             {&SaverSettings::width, 1024},
             {&SaverSettings::height, 768},
             {&SaverSettings::colorDepth, 16}})},
      {"the bats alone", batsOnly, With({{&SaverSettings::sceneIndex, 1}, {&SaverSettings::bats, 0}})},
  };
  // A user's registry file naming the same key must change nothing.
  TempDir dir;
  // Were this file consulted, the case with nothing given would show scene 3 instead of 1.
  WriteText(dir / "user.ini", "[SOFTWARE\\VarnockDesign\\Duskmoor\\Run]\nScene=dword:3\nBats=dword:99\n");
  setenv("DUSKMOOR_REGISTRY_DIR", dir.path().c_str(), 1);
  for (const auto& c : cases) {
    // Each call must replace the previous override entirely: the bats-only case follows the full
    // one and expects none of its other values to linger.
    dm::win32::SetSettingsOverride(c.given);
    SaverSettings settings = fromFile;
    ApplySettingsOverride(&settings);
    EXPECT_EQ(settings, c.expected) << c.what;
  }
  // The key and the variable outlive this test within the process, so both are removed before
  // other tests run.
  dm::win32::DeleteVolatileKey(HKEY_CURRENT_USER, "SOFTWARE\\VarnockDesign\\Duskmoor\\Run");
  unsetenv("DUSKMOOR_REGISTRY_DIR");
}

}  // namespace
