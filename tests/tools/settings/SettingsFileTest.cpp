// The configuration program's file handling, checked against the
// screensaver's own reader: what the program writes is what the screensaver
// runs with, and the user's file is never lost or spoilt.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "data/Settings.h"
#include "platform/ddraw/DisplayModes.h"
#include "tests/data/TempDir.h"
#include "tools/settings/SettingsFile.h"

using settingsapp::Choices;
using settingsapp::SettingsFile;
using settingsapp::VideoMode;

namespace {

// Exercises SettingsFile directly, each time on a file in a temporary folder. Load reads a path
// and tells whether it is Loaded, Missing or Unusable; the test copies current(), changes some
// choices, hands them to Apply and calls Save, and nothing reaches the disk before that last step.
// The outcome is checked from three sides: the values LoadSettings reads, the raw text of the
// file, and the names left in the folder. When a step fails, error() holds the reason.
SaverSettings ReadAsScreensaver(const std::string& path) {
  SaverSettings settings;
  LoadSettings(path.c_str(), &settings);
  return settings;
}

// Returns bare names, hidden files included. They are sorted because a directory is listed in no
// fixed order, so expected lists must be written in byte order, with names that begin with a dot
// first.
std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A file with much that the program doesn't know: a comment, an extra attribute, the elements fog
// and extra, and a clouds value that is not a plain number. The mode value counts from 0, so 1
// selects 1024 x 768. Tests below search for pieces of this text, spacing included, so a change
// here must be matched there.
const char kOddFile[] =
    "<?xml version=\"1.0\" ?>\n"
    "<!-- kept by hand -->\n"
    "<grimvale>\n"
    "  <videomode value=\"1\" note=\"mine\">\n"
    "    <mode width=\"640\" height=\"480\" colordepth=\"16\" />\n"
    "    <mode width=\"1024\" height=\"768\" colordepth=\"32\" />\n"
    "    <mode width=\"1280\" height=\"1024\" colordepth=\"32\" />\n"
    "  </videomode>\n"
    "  <scene>\n"
    "    <index value=\"2\" />\n"
    "    <clouds value=\"7 clouds\" />\n"
    "    <sound value=\"0\" />\n"
    "    <rain value=\"1\" />\n"
    "    <bats value=\"12\" />\n"
    "    <fog value=\"thick\" />\n"
    "  </scene>\n"
    "  <extra colour=\"violet\"><deeper>text kept</deeper></extra>\n"
    "</grimvale>\n";

}  // namespace

// Every value the program can write reads back the same through LoadSettings,
// from the shipped defaults and from a hand-kept file with unknown parts.
TEST(SettingsFile, EveryWrittenValueReadsBackThroughTheScreensaver) {
  // modeIndex counts from 0 into the file's mode list, while scene counts from 1.
  struct Case {
    int modeIndex, scene;
    bool clouds, sound, rain;
    int bats;
  };
  // The mode index stays within 0 to 2 because the hand-kept file lists just three modes. Bats
  // take both ends, 0 and 100, their neighbours 1 and 99, and a middle value; each switch is seen
  // both on and off.
  const Case cases[] = {
      {0, 1, false, false, false, 0}, {1, 2, true, false, true, 100}, {2, 3, true, true, true, 1},
      {1, 1, false, true, false, 99}, {0, 3, true, true, false, 50},
  };
  for (const char* start : {settingsapp::DefaultSettingsText(), kOddFile}) {
    for (const Case& c : cases) {
      // A new folder for each case, so that no case starts from what another one saved.
      TempDir dir;
      const std::string path = dir / "settings.xml";
      WriteText(path, start);
      SettingsFile file;
      ASSERT_EQ(file.Load(path), SettingsFile::State::Loaded);
      // Starting from the loaded choices keeps what the case doesn't set, the mode list among it.
      Choices wanted = file.current();
      wanted.modeIndex = c.modeIndex;
      wanted.scene = c.scene;
      wanted.clouds = c.clouds;
      wanted.sound = c.sound;
      wanted.rain = c.rain;
      wanted.bats = c.bats;
      file.Apply(wanted);
      ASSERT_TRUE(file.Save()) << file.error();

      const SaverSettings read = ReadAsScreensaver(path);
      // The expected size is looked up in the list that was loaded, so one index fits both
      // starting files: index 1 of the hand-kept one means 1024 x 768 with 32 bits.
      const VideoMode mode = wanted.modes[c.modeIndex];
      // Comparing the pointers is enough to tell the two texts apart, since the loop holds the
      // address of the array itself.
      SCOPED_TRACE(std::string(start == kOddFile ? "odd file" : "defaults") + ", mode " + std::to_string(c.modeIndex) +
                   ", bats " + std::to_string(c.bats));
      EXPECT_EQ(read.width, mode.width);
      EXPECT_EQ(read.height, mode.height);
      EXPECT_EQ(read.colorDepth, mode.colorDepth);
      EXPECT_EQ(read.sceneIndex, c.scene);
      // The screensaver keeps switches as integers, the program as bool, so they are compared as
      // on or off.
      EXPECT_EQ(read.clouds != 0, c.clouds);
      EXPECT_EQ(read.sound != 0, c.sound);
      EXPECT_EQ(read.rain != 0, c.rain);
      EXPECT_EQ(read.bats, c.bats);

      // And the program itself reads back what it chose.
      SettingsFile again;
      ASSERT_EQ(again.Load(path), SettingsFile::State::Loaded);
      EXPECT_EQ(again.current().Mode(), mode);
      EXPECT_EQ(again.current().scene, c.scene);
      EXPECT_EQ(again.current().bats, c.bats);
      EXPECT_EQ(again.current().clouds, c.clouds);
    }
  }
}

// What the program shows is what the screensaver will run with, corrections
// and odd values included.
TEST(SettingsFile, ShowsWhatTheScreensaverReads) {
  // Scenes, bats and mode numbers out of range on both sides, sizes with letters behind them,
  // modes without some attributes, a comment among the modes, words where numbers belong, and an
  // empty root. All of them are well-formed XML, so Load must accept them.
  const char* const files[] = {
      kOddFile,
      "<grimvale><scene><index value=\"7\"/><bats value=\"-5\"/></scene></grimvale>",
      "<grimvale><scene><index value=\"0\"/><bats value=\"500\"/><rain value=\"0\"/></scene></grimvale>",
      "<grimvale><videomode value=\"9\"><mode width=\"640\" height=\"480\" colordepth=\"16\"/></videomode></grimvale>",
      "<grimvale><videomode value=\"-3\"><mode width=\"1024abc\"/><mode width=\"640\"/></videomode></grimvale>",
      "<grimvale><videomode value=\"1\"><!--mode--><mode width=\"1280\" height=\"720\"/></videomode></grimvale>",
      "<grimvale><videomode value=\"x\"><mode width=\"1280\" height=\"720\" colordepth=\"16\"/></videomode>"
      "<scene><clouds value=\"no\"/><sound value=\"0\"/></scene></grimvale>",
      "<grimvale/>",
  };
  for (const char* text : files) {
    SCOPED_TRACE(text);
    TempDir dir;
    const std::string path = dir / "settings.xml";
    WriteText(path, text);
    SettingsFile file;
    ASSERT_EQ(file.Load(path), SettingsFile::State::Loaded) << file.error();
    // The expected values come from the screensaver's reader and not from the test. What is pinned
    // is that both programs agree, whatever correction they make; a change to the rules in one
    // needs the same change in the other.
    const SaverSettings read = ReadAsScreensaver(path);
    const Choices& shown = file.current();
    EXPECT_EQ(shown.Mode().width, read.width);
    EXPECT_EQ(shown.Mode().height, read.height);
    EXPECT_EQ(shown.Mode().colorDepth, read.colorDepth);
    EXPECT_EQ(shown.scene, read.sceneIndex);
    EXPECT_EQ(shown.clouds, read.clouds != 0);
    EXPECT_EQ(shown.sound, read.sound != 0);
    EXPECT_EQ(shown.rain, read.rain != 0);
    EXPECT_EQ(shown.bats, read.bats);
  }
}

TEST(SettingsFile, ChangesOnlyWhatTheUserChangedAndKeepsEverythingElse) {
  TempDir dir;
  const std::string path = dir / "settings.xml";
  WriteText(path, kOddFile);
  SettingsFile file;
  ASSERT_EQ(file.Load(path), SettingsFile::State::Loaded);
  Choices wanted = file.current();
  // The single change. Everything else goes back to Apply just as it was loaded.
  wanted.bats = 33;
  file.Apply(wanted);
  ASSERT_TRUE(file.Save()) << file.error();

  const std::string text = ReadText(path);
  // "7 clouds" shows that an untouched switch is not written anew: it counts as on, and writing
  // that as a plain number would lose the user's text. The videomode piece has no closing bracket
  // because the note attribute follows it.
  for (const char* kept : {"<!-- kept by hand -->", "note=\"mine\"", "value=\"7 clouds\"", "<fog value=\"thick\" />",
                           "<extra colour=\"violet\">", "<deeper>text kept</deeper>", "<videomode value=\"1\"",
                           "<index value=\"2\" />", "<bats value=\"33\" />"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " missing from\n" << text;
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"settings.xml"}) << "a temporary file was left";
}

TEST(SettingsFile, UnusableFilesAreReportedAndNeverWritten) {
  const char* const files[] = {
      "<grimvale><scene><index value=\"1\"/></scene>",  // cut short
      "<grimvale><scene></grimvale>",
      "<Grimvale><scene><index value=\"1\"/></scene></Grimvale>",  // not our root
      "",
      "just words",
      // TinyXML stops quietly at these, before the root element.
      "<?xml version=\"1.0\" ?>x\n<grimvale><scene><index value=\"1\"/></scene></grimvale>",
      "<!DOCTYPE grimvale [ <!ENTITY e \"1\"> ]>\n<grimvale><scene><index value=\"1\"/></scene></grimvale>",
  };
  // Comes to 300,010 bytes, well below the 1 MiB limit, so its size is no ground to refuse it.
  // What it tries is depth: 100,000 open elements would take a parser that calls itself for each
  // level very deep into the stack.
  std::string deep = "<grimvale>";
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  // The opposite case: the XML is well-formed and tiny, but 2 MiB of spaces put it above the size
  // limit.
  const std::string huge = "<grimvale/>" + std::string(2 << 20, ' ');
  std::vector<std::string> texts(std::begin(files), std::end(files));
  texts.push_back(deep);
  texts.push_back(huge);
  for (const std::string& text : texts) {
    // Cut to 80 characters, or a failure would print the two large texts in full.
    SCOPED_TRACE(text.substr(0, 80));
    TempDir dir;
    const std::string path = dir / "settings.xml";
    WriteText(path, text);
    SettingsFile file;
    EXPECT_EQ(file.Load(path), SettingsFile::State::Unusable);
    EXPECT_NE(file.error().find(path), std::string::npos) << file.error();
    // The choices can be read and changed even after a failed Load. Changes are made here so that
    // Save has something to write and must refuse nevertheless.
    Choices wanted = file.current();
    wanted.scene = 1;
    wanted.bats = 99;
    file.Apply(wanted);
    EXPECT_FALSE(file.Save());
    // Compared byte for byte, and the folder after it, so a refused save leaves neither a change
    // nor a temporary file.
    EXPECT_EQ(ReadText(path), text);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"settings.xml"});
  }
}

TEST(SettingsFile, SavingWithoutAChangeLeavesTheFileAsItIs) {
  TempDir dir;
  const std::string path = dir / "settings.xml";
  std::string text = kOddFile;
  // Turns the line ends into CR LF. The first newline is at 22: the CR goes in there, the newline
  // moves to 23, and the search goes on at 24, past both; a smaller step would find the same
  // newline again. TinyXML reads CR LF as a plain newline, so a rewritten file would have lost
  // them.
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
  WriteText(path, text);
  // A second hard link to the same file. A save that puts a new file in its place by renaming
  // would leave this name with the old one, and the link count of the path would drop to 1.
  ASSERT_EQ(::link(path.c_str(), (dir / "other.xml").c_str()), 0);
  SettingsFile file;
  ASSERT_EQ(file.Load(path), SettingsFile::State::Loaded);
  file.Apply(file.current());
  // Having nothing to save counts as success.
  EXPECT_TRUE(file.Save()) << file.error();
  EXPECT_EQ(ReadText(path), text);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_nlink, 2u) << "the file was replaced";
}

TEST(SettingsFile, AFolderInPlaceOfTheFileIsNotTouched) {
  TempDir dir;
  std::filesystem::create_directories(dir / "settings.xml");
  SettingsFile file;
  // A folder must not be taken for a missing file, for then a save would try to create one at that
  // path.
  EXPECT_EQ(file.Load(dir / "settings.xml"), SettingsFile::State::Unusable);
  EXPECT_FALSE(file.Save());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "settings.xml"));
}

TEST(SettingsFile, AMissingFileIsCreatedFromTheDefaultsOnlyWhenSaved) {
  TempDir dir;
  const std::string path = dir / "settings.xml";
  SettingsFile file;
  ASSERT_EQ(file.Load(path), SettingsFile::State::Missing);
  // Loading by itself creates nothing, so looking at the settings leaves no trace.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(file.current().scene, 3);
  // The extra parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(file.current().Mode(), (VideoMode{800, 600, 32}));
  EXPECT_EQ(file.current().modes.size(), 10u);  // the last: the screen's own size
  EXPECT_TRUE(file.current().modes.back().ScreenOwnSize());

  Choices wanted = file.current();
  wanted.rain = false;
  file.Apply(wanted);
  ASSERT_TRUE(file.Save()) << file.error();
  const SaverSettings read = ReadAsScreensaver(path);
  // The one change is there together with the defaults that were not touched, so the new file
  // holds a full set of settings.
  EXPECT_EQ(read.rain, 0);
  EXPECT_EQ(read.bats, 20);
  EXPECT_EQ(read.width, 800);
  EXPECT_EQ(read.colorDepth, 32);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // Just the owner's rights are checked.
  EXPECT_TRUE(info.st_mode & S_IRUSR);
  EXPECT_TRUE(info.st_mode & S_IWUSR);
}

// The program's defaults are the file the screensaver ships with.
TEST(SettingsFile, DefaultsAreTheShippedFile) {
  // The text built into the program and the shipped file must be equal to the byte, so an edit to
  // one has to be made in the other.
  EXPECT_EQ(ReadText(DUSKMOOR_SOURCE_DIR "/data/settings.xml"), settingsapp::DefaultSettingsText());
}

TEST(SettingsFile, WithoutAModeListTheDisplaysModesAreOfferedAndWrittenWhenChosen) {
  TempDir dir;
  const std::string path = dir / "settings.xml";
  WriteText(path, "<grimvale><scene><index value=\"1\"/></scene></grimvale>");
  SettingsFile file;
  ASSERT_EQ(file.Load(path), SettingsFile::State::Loaded);
  const auto& offered = dm::ddraw::OfferedModes();
  ASSERT_EQ(file.current().modes.size(), offered.size());
  // The file names no mode, so none in the list counts as chosen. Mode() still answers with 800 x
  // 600 x 32, so code that uses modeIndex as an index has to expect -1.
  EXPECT_EQ(file.current().modeIndex, -1);
  EXPECT_EQ(file.current().Mode(), (VideoMode{800, 600, 32}));

  // An untouched mode writes no list.
  Choices wanted = file.current();
  wanted.bats = 5;
  file.Apply(wanted);
  ASSERT_TRUE(file.Save());
  EXPECT_EQ(ReadText(path).find("videomode"), std::string::npos);

  // Taken anew after the save, so the second change builds on the file that already has 5 bats.
  wanted = file.current();
  wanted.modeIndex = static_cast<int>(offered.size()) - 1;
  file.Apply(wanted);
  ASSERT_TRUE(file.Save());
  const SaverSettings read = ReadAsScreensaver(path);
  // Compared with the offered list itself, as its contents are not fixed here. Choosing a mode has
  // to write a list as well, or the screensaver would have nothing to select from.
  EXPECT_EQ(read.width, offered.back().width);
  EXPECT_EQ(read.height, offered.back().height);
  EXPECT_EQ(read.colorDepth, offered.back().bitsPerPixel);
  EXPECT_EQ(read.sceneIndex, 1);
  EXPECT_EQ(read.bats, 5);
}

TEST(SettingsFile, SavingKeepsPermissionsLinksAndReadOnlyFiles) {
  TempDir dir;
  // Permissions carry over.
  const std::string path = dir / "settings.xml";
  WriteText(path, settingsapp::DefaultSettingsText());
  // 0640 differs from the 0644 and 0600 that new files commonly get, so a replacement that didn't
  // copy the permissions would show.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  SettingsFile file;
  ASSERT_EQ(file.Load(path), SettingsFile::State::Loaded);
  Choices wanted = file.current();
  wanted.scene = 2;
  file.Apply(wanted);
  ASSERT_TRUE(file.Save()) << file.error();
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the bits for the file type and keeps the permissions.
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A link stays a link; the file it names gets the change.
  std::filesystem::create_directories(dir / "real");
  WriteText(dir / "real/settings.xml", settingsapp::DefaultSettingsText());
  std::filesystem::create_symlink(dir / "real/settings.xml", dir / "linked.xml");
  SettingsFile linked;
  ASSERT_EQ(linked.Load(dir / "linked.xml"), SettingsFile::State::Loaded);
  wanted = linked.current();
  wanted.bats = 77;
  linked.Apply(wanted);
  ASSERT_TRUE(linked.Save()) << linked.error();
  // Renaming a new file onto the link's own path would turn the link into a plain file and leave
  // the real one unchanged. The save has to follow the link first.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "linked.xml"));
  EXPECT_EQ(ReadAsScreensaver(dir / "real/settings.xml").bats, 77);

  // A read-only file is left as it is, and says so.
  const std::string locked = dir / "locked.xml";
  WriteText(locked, settingsapp::DefaultSettingsText());
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  SettingsFile readOnly;
  // Reading a locked file is fine; it is the save that must refuse.
  ASSERT_EQ(readOnly.Load(locked), SettingsFile::State::Loaded);
  wanted = readOnly.current();
  wanted.bats = 1;
  readOnly.Apply(wanted);
  // The refusal has to be made on purpose: replacing a file by renaming needs write permission for
  // the folder, not for the file, so the system would let it through.
  EXPECT_FALSE(readOnly.Save());
  EXPECT_NE(readOnly.error().find("read-only"), std::string::npos) << readOnly.error();
  EXPECT_EQ(ReadText(locked), settingsapp::DefaultSettingsText());
}

// Indented as TinyXML writes it, a deep file grows past the 1 MiB the reader
// takes: saved so, the user's settings would be lost to both programs.
TEST(SettingsFile, ASaveNeverWritesAFileTheScreensaverRefuses) {
  TempDir dir;
  const std::string path = dir / "settings.xml";
  std::string deep, closing;
  for (int i = 0; i < 62; ++i) {
    deep += "<d>";
    closing = "</d>" + closing;
  }
  std::string file = "<grimvale>" + deep;
  // About 40 KB as it stands. TinyXML indents by four spaces a level, and these elements lie 63
  // levels deep: 252 spaces, 11 characters and a newline make 264 bytes, and 4000 of them
  // 1,056,000, just above the 1,048,576 of 1 MiB. Fewer levels or elements would no longer reach
  // the limit.
  for (int i = 0; i < 4000; ++i) file += "<e a=\"1\"/>";
  file += closing + "<scene><index value=\"2\"/></scene></grimvale>\n";
  WriteText(path, file);
  SettingsFile settings;
  ASSERT_EQ(settings.Load(path), SettingsFile::State::Loaded) << settings.error();
  Choices wanted = settings.current();
  wanted.scene = 1;
  settings.Apply(wanted);
  // Refusing is not enough here: the save must succeed and still stay within the limit.
  ASSERT_TRUE(settings.Save()) << settings.error();
  EXPECT_LE(std::filesystem::file_size(path), kMaxSettingsBytes);
  std::string problem;
  SaverSettings read;
  LoadSettings(path.c_str(), &read, &problem);
  // An empty problem tells that the screensaver took the file.
  EXPECT_EQ(problem, "");
  EXPECT_EQ(read.sceneIndex, 1);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"settings.xml"});
}

// Two programs that read the same file and save a change each: both changes
// are in the file, whichever saves first.
TEST(SettingsFile, ASaveAfterAnotherKeepsBothChanges) {
  TempDir dir;
  const std::string path = dir / "settings.xml";
  WriteText(path, settingsapp::DefaultSettingsText());
  SettingsFile first, second;
  ASSERT_EQ(first.Load(path), SettingsFile::State::Loaded);
  // Both load before either saves, so the second doesn't know of the first one's change when it
  // comes to save.
  ASSERT_EQ(second.Load(path), SettingsFile::State::Loaded);
  Choices a = first.current(), b = second.current();
  a.scene = 1;
  a.modeIndex = 4;
  b.bats = 55;
  b.rain = false;
  first.Apply(a);
  second.Apply(b);
  ASSERT_TRUE(first.Save()) << first.error();
  // The deciding step: the file has changed since the second loaded it. Writing its own full set
  // of choices would put scene 3 back, so it must carry over just what its user changed, bats and
  // rain, onto what the file holds now.
  ASSERT_TRUE(second.Save()) << second.error();
  const SaverSettings read = ReadAsScreensaver(path);
  EXPECT_EQ(read.sceneIndex, 1);
  // Index 4 in the default list is 1024 wide.
  EXPECT_EQ(read.width, 1024);
  EXPECT_EQ(read.bats, 55);
  EXPECT_EQ(read.rain, 0);
  // The second now shows what the file holds.
  EXPECT_EQ(second.current().scene, 1);
}

TEST(SettingsFile, TemporariesOfKilledSavesAreRemovedAndOthersKept) {
  TempDir dir;
  const std::string path = dir / "settings.xml";
  WriteText(path, settingsapp::DefaultSettingsText());
  // Names of the temporary form: a dot, the file's name, another dot and six letters or digits.
  for (const char* name : {".settings.xml.Ab3dE9", ".settings.xml.zzzzzz"}) WriteText(dir / name, "<grimvale/>");
  // Near misses that must stay, as they may belong to someone else: an ending of four letters, a
  // name without the leading dot, and the temporary of another file.
  for (const char* name : {".settings.xml.keep", "settings.xml.Ab3dE9", ".other.xml.Ab3dE9"}) WriteText(dir / name, "");
  SettingsFile settings;
  ASSERT_EQ(settings.Load(path), SettingsFile::State::Loaded);
  Choices wanted = settings.current();
  // A real change is needed, since a save without one leaves the file as it is.
  wanted.bats = 3;
  settings.Apply(wanted);
  ASSERT_TRUE(settings.Save()) << settings.error();
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{".other.xml.Ab3dE9", ".settings.xml.keep", "settings.xml",
                                                           "settings.xml.Ab3dE9"}));
}
