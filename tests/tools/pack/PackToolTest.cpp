/*
 * Runs the built duskmoor-pack executable through the shell and judges it by exit status, standard
 * output and standard error. Each test fills a TempDir of its own with a small tree, has the tool
 * build an archive from it, and then checks what later commands report or leave on disk. Pack() is
 * the one way into the tool; its calls reuse the same two capture files, so each Result carries
 * its own text and outlives the next call.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "data/CResourceFile.h"
#include "tests/data/TempDir.h"

namespace {

struct Result {
  // The tool's exit code, or -1 when the shell could not be started or did not exit normally.
  int status;
  std::string out;
  std::string err;
};

// Inside single quotes the shell leaves spaces and backslashes alone. A single quote in the text
// has to close the string, add an escaped quote and reopen it: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Result Pack(const TempDir& dir, const std::vector<std::string>& args) {
  std::string command = Quote(DUSKMOOR_BUILD_DIR "/duskmoor-pack");
  for (const std::string& arg : args) command += " " + Quote(arg);
  // The captures lie beside the "tree" folder, not in it, so they never become part of the archive
  // being built.
  command += " >" + Quote(dir / "stdout") + " 2>" + Quote(dir / "stderr");
  // system() returns a wait status, which must be decoded before it can be compared with an exit
  // code.
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(dir / "stdout"), ReadText(dir / "stderr")};
}

std::string Lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

TEST(PackTool, BuildListCatRoundTripsEveryFile) {
  TempDir dir;
  // A fixed seed gives the same file contents on every run.
  std::mt19937 random(1234);
  std::map<std::string, std::string> files;  // as written on disk
  // Scene02 and scene02 differ only in case, so their files share one folder name once
  // lower-cased, without colliding.
  const std::pair<const char*, std::size_t> shapes[] = {
      {"Scene01/bg.jpg", 70001}, {"Scene01/Sub/Deeper/tiny.bin", 1},
      {"scene02/empty.ogg", 0},  {"splash_small.jpg", 4096},
      {"with space.txt", 17},    {"Scene02/boiler.x", 333},
  };
  for (const auto& [name, size] : shapes) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    files[name] = bytes;
    WriteText(dir / ("tree/" + std::string(name)), bytes);
  }
  std::string archive = dir / "resource.dat";
  Result build = Pack(dir, {"build", dir / "tree", archive});
  ASSERT_EQ(build.status, 0) << build.err;

  Result list = Pack(dir, {"list", archive});
  ASSERT_EQ(list.status, 0) << list.err;
  std::map<std::string, std::size_t> listed;
  std::istringstream lines(list.out);
  std::string line;
  while (std::getline(lines, line)) {
    // Splitting at the last tab leaves a tab inside a name intact.
    std::size_t tab = line.rfind('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    listed[line.substr(0, tab)] = std::stoul(line.substr(tab + 1));
  }
  std::map<std::string, std::size_t> expected;
  for (const auto& [name, bytes] : files) expected[Lowered(name)] = bytes.size();
  EXPECT_EQ(listed, expected);

  for (const auto& [name, bytes] : files) {
    Result cat = Pack(dir, {"cat", archive, name});
    EXPECT_EQ(cat.status, 0) << name << ": " << cat.err;
    // Compared as a bool so that a mismatch prints two sizes, not up to 70001 raw bytes.
    EXPECT_TRUE(cat.out == bytes) << name << ": " << cat.out.size() << " bytes instead of " << bytes.size();
  }
  // The tool looks up as the program does: any case, either separator.
  Result cat = Pack(dir, {"cat", archive, "\\SCENE01\\sub//deeper\\TINY.BIN"});
  EXPECT_EQ(cat.status, 0);
  EXPECT_EQ(cat.out, files["Scene01/Sub/Deeper/tiny.bin"]);
}

TEST(PackTool, FailuresSayWhatWentWrong) {
  TempDir dir;
  WriteText(dir / "tree/a.txt", "a");
  std::string archive = dir / "resource.dat";
  ASSERT_EQ(Pack(dir, {"build", dir / "tree", archive}).status, 0);

  // Status 2 marks a wrong command line, 1 a well-formed command that failed.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{}, 2, "usage"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"cat", archive}, 2, "cat takes"},
      {{"list", archive, "extra"}, 2, "list takes"},
      {{"cat", archive, "b.txt"}, 1, "no entry \"b.txt\""},
      {{"cat", archive, "a.txt/"}, 0, ""},
      {{"list", dir / "missing.dat"}, 1, "no such file"},
      {{"cat", dir.path().string(), "a.txt"}, 1, "cannot open"},
      {{"build", dir / "no-such-folder", dir / "x.dat"}, 1, "not a folder"},
  };
  for (const auto& c : cases) {
    Result result = Pack(dir, c.args);
    std::string shown = c.args.empty() ? "(no arguments)" : c.args[0];
    EXPECT_EQ(result.status, c.status) << shown << ": " << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << shown << ": " << result.err;
  }
  EXPECT_EQ(Pack(dir, {"--help"}).status, 0);
}

TEST(PackTool, CollidingNamesAreRefusedAndTheOldArchiveKept) {
  TempDir dir;
  WriteText(dir / "tree/Scene01/BG.jpg", "one");
  WriteText(dir / "tree/Scene01/bg.JPG", "two");
  // Not a real archive, just known bytes that show whether the refused build touched the file.
  WriteText(dir / "resource.dat", "old");
  Result build = Pack(dir, {"build", dir / "tree", dir / "resource.dat"});
  EXPECT_EQ(build.status, 1);
  EXPECT_NE(build.err.find("lower-cased"), std::string::npos) << build.err;
  EXPECT_EQ(ReadText(dir / "resource.dat"), "old");
}

// The archive is only ever read, so a running screensaver (one per monitor)
// does not keep the tool, or another run, from reading it.
TEST(PackTool, ArchiveHeldByAnotherProcessCanStillBeRead) {
  TempDir dir;
  WriteText(dir / "tree/a.txt", "a");
  std::string archive = dir / "resource.dat";
  ASSERT_EQ(Pack(dir, {"build", dir / "tree", archive}).status, 0);
  // The test process itself is the other holder: the archive stays open here while the tool runs
  // as a child.
  CResourceFile held;
  ASSERT_TRUE(held.Open(archive.c_str()));
  Result cat = Pack(dir, {"cat", archive, "a.txt"});
  EXPECT_EQ(cat.status, 0) << cat.err;
  EXPECT_EQ(cat.out, "a");
  held.Close();
}

}  // namespace
