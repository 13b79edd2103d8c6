/*
 * Builds archives from lists of paths and bytes, or from a directory tree, and checks them in two
 * ways: byte for byte against hand-made chunks, and by looking entries up again with
 * CResourceFile. The cases cover the order and lower-casing of names, the names that must be
 * refused, and what stays on disk when a write fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "data/ArchiveWriter.h"
#include "data/CResourceFile.h"
#include "tests/data/ArchiveFixtures.h"
#include "tests/data/TempDir.h"

using fixtures::Bytes;

namespace {

// The expectation does not stop the test, so after a failed build the caller still goes on with
// whatever the image holds.
Bytes Build(const std::vector<dm::ArchiveFile>& files) {
  Bytes image;
  std::string error;
  EXPECT_TRUE(dm::BuildArchive(files, &image, &error)) << error;
  return image;
}

// Failures come back as marker texts, so one EXPECT_EQ shows whether opening, finding or the
// content went wrong.
std::string Lookup(const Bytes& image, const char* name) {
  CResourceFile archive;
  if (!archive.OpenMemory(image.data(), static_cast<DWORD>(image.size()))) return "(not open)";
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!archive.FindEntry(name, &data, &size)) return "(not found)";
  return std::string(reinterpret_cast<const char*>(data), size);
}

TEST(ArchiveWriter, WritesTheChunkLayoutByteForByte) {
  using namespace fixtures;
  // Folders before files, siblings by their lower-cased bytes.
  Bytes expected = Root({
      Folder("a", {File("z", "1")}),
      File("b.txt", "22"),
      File("c", ""),
  });
  // The input is in neither the expected order nor the expected case: "A/Z" has to come out as
  // file "z" in folder "a". With no files at all, the archive is just the root's 6-byte header.
  EXPECT_EQ(Build({{"c", {}}, {"B.txt", {'2', '2'}}, {"A/Z", {'1'}}}), expected);
  EXPECT_EQ(Build({}), Root({}));
}

TEST(ArchiveWriter, OutputDoesNotDependOnInputOrder) {
  std::vector<dm::ArchiveFile> files = {
      {"Scene01/bg.jpg", {1}},   {"scene01/monster01.ogg", {2}}, {"splash_small.jpg", {3}},
      {"Scene02/boiler.x", {4}}, {"Scene01/Sub/x", {5}},
  };
  Bytes forward = Build(files);
  std::reverse(files.begin(), files.end());
  EXPECT_EQ(Build(files), forward);
  // Folder spellings that differ in case are one folder.
  EXPECT_EQ(Lookup(forward, "Scene01/bg.jpg"), "\x01");
  EXPECT_EQ(Lookup(forward, "scene01/monster01.ogg"), "\x02");
  EXPECT_EQ(Lookup(forward, "SCENE01/SUB/X"), "\x05");
}

// The NUL case passes its length of 3, since a plain literal would end at "a". The clashing pairs
// come in both orders, so a refusal cannot depend on which entry is seen first.
TEST(ArchiveWriter, RefusesNamesTheReaderCouldNotFindOrTellApart) {
  const struct {
    const char* why;
    std::vector<dm::ArchiveFile> files;
  } cases[] = {
      {"empty path", {{"", {}}}},
      {"empty component", {{"a//b", {}}}},
      {"leading separator", {{"/a", {}}}},
      {"trailing separator", {{"a/", {}}}},
      {"backslash", {{"a\\b", {}}}},
      {"NUL byte", {{std::string("a\0b", 3), {}}}},
      {"260 bytes", {{std::string(260, 'x'), {}}}},
      {"same once lowered", {{"Scene01/BG.jpg", {1}}, {"scene01/bg.JPG", {2}}}},
      {"same path twice", {{"a", {1}}, {"a", {1}}}},
      {"file, then folder", {{"a", {}}, {"A/b", {}}}},
      {"folder, then file", {{"a/b", {}}, {"A", {}}}},
  };
  for (const auto& c : cases) {
    Bytes image = {9, 9};
    std::string error;
    EXPECT_FALSE(dm::BuildArchive(c.files, &image, &error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
  }
  // The longest name the reader can find is accepted.
  Bytes image = Build({{std::string(259, 'x'), {7}}});
  // Asking in upper case shows that lower-casing also holds at the full 259 bytes.
  EXPECT_EQ(Lookup(image, std::string(259, 'X').c_str()), "\x07");
}

TEST(ArchiveWriter, FailedWriteKeepsTheOldArchive) {
  TempDir dir;
  std::string path = dir / "resource.dat";
  WriteText(path, "old archive");
  std::string error;
  // "a" and "A" are the same name once lowered, so the write must fail without touching the file
  // already there.
  EXPECT_FALSE(dm::WriteArchive({{"a", {}}, {"A", {}}}, path, &error));
  EXPECT_NE(error.find("\"A\""), std::string::npos) << error;
  EXPECT_EQ(ReadText(path), "old archive");
  EXPECT_FALSE(dm::WriteArchive({{"a", {}}}, dir / "no/such/folder/resource.dat", &error));
  EXPECT_TRUE(dm::WriteArchive({{"a", {'n', 'e', 'w'}}}, path, &error)) << error;
  EXPECT_EQ(Lookup(ReadBytes(path), "a"), "new");
  // No ".partial" file may be left beside the finished archive.
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

TEST(ArchiveWriter, FromDirectoryKeepsEmptyFoldersAndSkipsItsOwnOutput) {
  using namespace fixtures;
  TempDir dir;
  WriteText(dir / "tree/Scene01/bg.jpg", "bg");
  std::filesystem::create_directories(dir.path() / "tree/empty");
  WriteText(dir / "tree/resource.dat", "the previous archive");
  std::string error;
  // The output lies inside the tree being packed, and the earlier resource.dat there must not
  // become an entry of the new one.
  ASSERT_TRUE(dm::WriteArchiveFromDirectory(dir / "tree", dir / "tree/resource.dat", &error)) << error;
  EXPECT_EQ(ReadBytes(dir / "tree/resource.dat"),
            Root({Folder("empty", {}), Folder("scene01", {File("bg.jpg", "bg")})}));

  Bytes image;
  EXPECT_FALSE(dm::BuildArchiveFromDirectory(dir / "missing", &image, &error));
  // Needs a case-sensitive file system, where this is a second file beside bg.jpg and both lower
  // to the same name.
  WriteText(dir / "tree/Scene01/BG.JPG", "clash");
  EXPECT_FALSE(dm::BuildArchiveFromDirectory(dir / "tree", &image, &error));
  EXPECT_NE(error.find("lower-cased"), std::string::npos) << error;
}

}  // namespace
