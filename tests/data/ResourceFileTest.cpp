/*
 * Exercises the archive reader on hand-built images in memory and on real files. The lookup tests
 * fix how a requested name is folded, split and matched; the navigation tests move the cursor
 * through the chunk tree directly; the malformed tests feed wrong sizes and cut images; the open
 * tests cover sharing, refusal and later changes to the file. Most in-memory cases go through
 * MemoryArchive, whose Find turns a lookup into an optional string and checks that the result lies
 * inside the image.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "data/ArchiveWriter.h"
#include "data/CResourceFile.h"
#include "tests/data/ArchiveFixtures.h"
#include "tests/data/TempDir.h"

using namespace fixtures;

namespace {

// An archive image in a heap block of exactly its size, so AddressSanitizer
// reports any read past its end.
class MemoryArchive {
 public:
  // An empty image still gets a block of length zero, so OpenMemory is called with a real pointer.
  // The copy is skipped then because data() of an empty vector may be null.
  explicit MemoryArchive(const Bytes& image) : size_(image.size()), bytes_(new BYTE[image.size()]) {
    if (!image.empty()) std::memcpy(bytes_.get(), image.data(), image.size());
    opened_ = archive_.OpenMemory(bytes_.get(), static_cast<DWORD>(size_));
  }
  bool opened() const { return opened_; }
  CResourceFile& archive() { return archive_; }

  // Keeps a missing entry (nullopt) apart from one of length zero (an empty string). The bounds
  // use EXPECT because ASSERT cannot be used in a function that returns a value.
  std::optional<std::string> Find(const char* name) {
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (!archive_.FindEntry(name, &data, &size)) return std::nullopt;
    EXPECT_GE(data, bytes_.get());
    EXPECT_LE(data + size, bytes_.get() + size_);
    return std::string(reinterpret_cast<const char*>(data), size);
  }

 private:
  std::size_t size_;
  std::unique_ptr<BYTE[]> bytes_;
  // Declared after bytes_, so it is destroyed first, while the image it reads from still exists.
  CResourceFile archive_;
  bool opened_ = false;
};

// "scene01" is both a folder and a root file, and one file has an empty name, so a lookup that
// confuses the two kinds or drops empty names gives a visibly wrong result. Counted by kind, the
// root holds folders 0 to 1 and files 0 to 2.
Bytes SampleArchive() {
  return Root({
      Folder("scene01", {File("bg.jpg", "background"), Folder("deep", {File("x.bin", "deep x")})}),
      File("splash_small.jpg", "splash"),
      File("scene01", "a root file named like the folder"),
      File("", "the file with an empty name"),
      Folder("onlyfolder", {}),
  });
}

// Requests match regardless of case and of which separator they use. For "\/Scene01//\bg.jpg" the
// leading separators are skipped, "scene01" selects the folder, the next run of separators counts
// as one, and "bg.jpg" is the last component, so it must be a file.
TEST(ResourceFileLookup, FindsEntriesAsTheProgramWritesTheirNames) {
  MemoryArchive archive(SampleArchive());
  ASSERT_TRUE(archive.opened());
  const struct {
    const char* request;
    std::optional<std::string> expected;
  } cases[] = {
      {"Scene01/bg.jpg", "background"},
      {"scene01/bg.jpg", "background"},
      {"SCENE01\\BG.JPG", "background"},
      {"/Scene01/bg.jpg", "background"},
      {"\\/Scene01//\\bg.jpg", "background"},
      {"Scene01/bg.jpg//", "background"},
      {"scene01/deep/X.bin", "deep x"},
      {"splash_small.jpg", "splash"},
      // One component: only files directly inside the root.
      {"bg.jpg", std::nullopt},
      {"scene01/splash_small.jpg", std::nullopt},
      // A folder name with only a separator after it names a root file.
      {"Scene01/", "a root file named like the folder"},
      {"Scene01", "a root file named like the folder"},
      // Empty and separator-only names ask for the file with the empty name.
      {"", "the file with an empty name"},
      {"//\\", "the file with an empty name"},
      // Folder components match folders only, last components files only.
      {"splash_small.jpg/x", std::nullopt},
      {"onlyfolder", std::nullopt},
      {"scene01/deep", std::nullopt},
      {"nothing/bg.jpg", std::nullopt},
      {"scene01/bg.jp", std::nullopt},
      {"scene01/bg.jpgx", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(archive.Find(c.request), c.expected) << '"' << c.request << '"';
}

// Only the request is folded to lower case, not the stored name: "Up.txt" is searched as "up.txt"
// and differs from the stored bytes. A request for "a\b" is split into folder "a" and file "b", so
// a stored name containing a separator cannot match either. Whoever writes an archive must
// therefore store lower-case names without separators.
TEST(ResourceFileLookup, StoredUpperCaseOrSeparatorsCanNeverBeFound) {
  MemoryArchive archive(Root({File("Up.txt", "u"), Folder("Dir", {File("a", "a")}), File("a\\b", "s")}));
  for (const char* request : {"Up.txt", "up.txt", "UP.TXT", "Dir/a", "dir/a", "a\\b", "a/b"})
    EXPECT_FALSE(archive.Find(request)) << request;
}

// The first match is final at each level. "d/other" exists only in the second "d", and the search
// does not go back to try it. Inside the "multi" file the unknown chunk is passed over, then the
// first name and the first data chunk count.
TEST(ResourceFileLookup, FirstOfDuplicatesAndOfSeveralNamesAndDataWins) {
  MemoryArchive archive(Root({
      Chunk(99, Text("an unknown chunk kind is skipped")),
      Folder("d", {File("same", "first")}),
      Folder("d", {File("same", "second"), File("other", "o")}),
      File("same", "first root"),
      File("same", "second root"),
      Chunk(CHUNK_FILE, Join({Chunk(7, Text("??")), Name("multi"), Name("ignored"), Data("one"), Data("two")})),
  }));
  EXPECT_EQ(archive.Find("d/same"), "first");
  // Only the first folder named "d" is ever entered.
  EXPECT_FALSE(archive.Find("d/other"));
  EXPECT_EQ(archive.Find("same"), "first root");
  EXPECT_EQ(archive.Find("multi"), "one");
  EXPECT_FALSE(archive.Find("ignored"));
}

TEST(ResourceFileLookup, EmptyDataChunkIsAValidEntryOfLengthZero) {
  MemoryArchive archive(Root({File("empty", "")}));
  const BYTE* data = nullptr;
  // A nonzero start value shows that the lookup really wrote the zero length.
  DWORD size = 123;
  ASSERT_TRUE(archive.archive().FindEntry("empty", &data, &size));
  EXPECT_NE(data, nullptr);
  EXPECT_EQ(size, 0u);
}

// Callers may rely on their variables keeping their values after a failed lookup, here a sentinel
// pointer and 77.
TEST(ResourceFileLookup, FailedLookupLeavesOutputsAndTheNextLookupAlone) {
  MemoryArchive archive(SampleArchive());
  const BYTE* data = reinterpret_cast<const BYTE*>("sentinel");
  const BYTE* const before = data;
  DWORD size = 77;
  EXPECT_FALSE(archive.archive().FindEntry("scene01/deep/missing", &data, &size));
  EXPECT_EQ(data, before);
  EXPECT_EQ(size, 77u);
  // The failure left the cursor deep inside a folder; the next lookup starts over.
  EXPECT_EQ(archive.Find("splash_small.jpg"), "splash");
  EXPECT_FALSE(archive.Find("scene01/nope"));
  EXPECT_EQ(archive.Find("scene01/deep/x.bin"), "deep x");
  EXPECT_EQ(archive.Find("scene01/bg.jpg"), "background");
}

// With its terminator a name of 259 bytes takes 260. The limit covers the whole request and not
// just one component: "/" plus the 259-byte name is 260 bytes and is refused, although the name
// alone is found.
TEST(ResourceFileLookup, NamesOf260BytesOrMoreAreRefusedNotCut) {
  const std::string longest(259, 'n');
  MemoryArchive archive(Root({File(longest, "longest"), File(std::string(259, 'm'), "m")}));
  EXPECT_EQ(archive.Find(longest.c_str()), "longest");
  // Cut to 259 bytes this request would find "mmm...m".
  EXPECT_FALSE(archive.Find(std::string(260, 'm').c_str()));
  EXPECT_FALSE(archive.Find(("/" + longest).c_str()));
  EXPECT_FALSE(archive.Find(std::string(100000, 'm').c_str()));
}

// Damage met on the way stops the search instead of being stepped over. The nameless folder comes
// before "named" and hides it. The first "nodata" matches by name but has no data chunk, so the
// complete sibling behind it is not tried.
TEST(ResourceFileLookup, MalformedTreesEndTheLookup) {
  MemoryArchive archive(Root({
      Chunk(CHUNK_FOLDER, Join({File("x", "folder without a name")})),
      Folder("named", {File("x", "not reached")}),
      Chunk(CHUNK_FILE, Join({Name("nodata")})),
      File("nodata", "a later sibling is not searched"),
  }));
  EXPECT_FALSE(archive.Find("named/x"));
  EXPECT_FALSE(archive.Find("nodata"));
}

// An archive that is not open answers failure and leaves the outputs as they were, so the pointer
// is still null and the size still 5. Close brings it back to that state.
TEST(ResourceFileLookup, BeforeOpenAndAfterCloseEveryLookupFails) {
  CResourceFile archive;
  const BYTE* data = nullptr;
  DWORD size = 5;
  EXPECT_FALSE(archive.FindEntry("splash_small.jpg", &data, &size));
  EXPECT_FALSE(archive.FindEntry("", &data, &size));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(archive.CurrentPayload(), nullptr);
  EXPECT_EQ(archive.CurrentPayloadSize(), 0u);
  EXPECT_FALSE(archive.EnterChild(CHUNK_FILE, 0));
  EXPECT_FALSE(archive.LeaveChild());

  Bytes image = SampleArchive();
  ASSERT_TRUE(archive.OpenMemory(image.data(), static_cast<DWORD>(image.size())));
  EXPECT_TRUE(archive.FindEntry("splash_small.jpg", &data, &size));
  archive.Close();
  EXPECT_FALSE(archive.FindEntry("splash_small.jpg", &data, &size));
}

// The index counts only children of the requested kind: folder 1 is "onlyfolder", though it is the
// root's fifth child, and folder 2 does not exist. A failed move leaves the cursor where it was,
// so the next EnterChild still starts from the root.
TEST(ResourceFileNavigation, EnterAndLeaveKeepTheRoot) {
  MemoryArchive archive(SampleArchive());
  CResourceFile& file = archive.archive();
  EXPECT_FALSE(file.LeaveChild());
  EXPECT_FALSE(file.EnterChild(CHUNK_FILE, -1));
  EXPECT_FALSE(file.EnterChild(CHUNK_FOLDER, 2));
  ASSERT_TRUE(file.EnterChild(CHUNK_FOLDER, 1));  // "onlyfolder"
  ASSERT_TRUE(file.EnterChild(CHUNK_NAME, 0));
  EXPECT_STREQ(reinterpret_cast<const char*>(file.CurrentPayload()), "onlyfolder");
  // Ten letters and the terminating zero.
  EXPECT_EQ(file.CurrentPayloadSize(), 11u);
  // From the name chunk to the folder, then to the root, which cannot be left.
  EXPECT_TRUE(file.LeaveChild());
  EXPECT_TRUE(file.LeaveChild());
  EXPECT_FALSE(file.LeaveChild());
  // ResetToRoot has to leave a file that was entered; the failing LeaveChild afterwards proves the
  // cursor is at the top again.
  ASSERT_TRUE(file.EnterChild(CHUNK_FILE, 2));
  file.ResetToRoot();
  EXPECT_FALSE(file.LeaveChild());
}

// The rest starts after the whole run of separators, so "a\b/c" gives "a" and "b/c". Separators at
// the end do not make another component: "a//" gives "a" and null, not an empty rest.
TEST(ResourceFileNavigation, NextPathComponentSplitsOnEitherSeparator) {
  const struct {
    const char* path;
    const char* component;
    const char* rest;  // null: last component
  } cases[] = {
      {"a/b", "a", "b"},    {"a\\b/c", "a", "b/c"}, {"//a//b", "a", "b"},
      {"a/\\/b", "a", "b"}, {"a", "a", nullptr},    {"a//", "a", nullptr},
      {"", "", nullptr},    {"/\\/", "", nullptr},  {"\\a\\", "a", nullptr},
  };
  for (const auto& c : cases) {
    char component[RESOURCE_NAME_BUFFER];
    const char* rest = CResourceFile::NextPathComponent(c.path, component);
    EXPECT_STREQ(component, c.component) << c.path;
    if (c.rest)
      EXPECT_STREQ(rest, c.rest) << c.path;
    else
      EXPECT_EQ(rest, nullptr) << c.path;
  }
}

// Damaged sizes: every lookup ends, reads nothing outside the image (the
// exact-size heap block makes AddressSanitizer watch), and what is still
// intact is still found.
TEST(ResourceFileMalformed, BadSizesEndTheSearchWithoutReadingOutside) {
  // A chunk's size includes its own 6-byte header, so sizes below 6 are impossible and a size of 0
  // would never move the search forward. This file takes 27 bytes: 6 for its header, 11 for the
  // name chunk and 10 for the data chunk. A good file ahead of the damage is found, one behind a
  // bad size is not. A root that claims too much is limited to the bytes present, and a damaged
  // folder with a correct outer size is simply passed by.
  const Bytes good = File("good", "fine");
  const struct {
    const char* what;
    Bytes image;
    bool goodFound;
  } cases[] = {
      {"child of size 0 after the good file", Root({good, Header(CHUNK_FILE, 0), File("later", "x")}), true},
      {"child of size 0 first", Root({Header(CHUNK_FILE, 0), good}), false},
      {"child of size 5", Root({Header(CHUNK_FOLDER, 5), good}), false},
      {"child past the root's end", Join({Header(CHUNK_ROOT, 6 + 12), Header(CHUNK_FILE, 13), Text("abcdefg"), good}),
       false},
      {"entry after the root's end", Join({Root({}), good}), false},
      {"child past the file's end", Root({good, Header(CHUNK_FILE, 0xFFFFFFFFu)}), true},
      {"data past its file chunk", Root({Chunk(CHUNK_FILE, Join({Name("good"), Header(CHUNK_DATA, 100)}))}), false},
      {"name past its folder", Root({Chunk(CHUNK_FOLDER, Header(CHUNK_NAME, 50)), good}), true},
      {"root size beyond the file", Join({Header(CHUNK_ROOT, 0x7FFFFFFFu), good}), true},
      {"root size 0", Join({Header(CHUNK_ROOT, 0), good}), false},
      {"root size 5", Join({Header(CHUNK_ROOT, 5), good}), false},
      {"half a header at the root's end",
       Join({Header(CHUNK_ROOT, static_cast<std::uint32_t>(6 + good.size() + 3)), good, Bytes{1, 0, 9}}), true},
      {"unterminated name at the end",
       Join({Header(CHUNK_ROOT, 30), Header(CHUNK_FILE, 24), Data("abc"), Header(CHUNK_NAME, 9), Text("goo")}), false},
  };
  for (const auto& c : cases) {
    MemoryArchive archive(c.image);
    // Opening does not judge the tree; even a root of size 0 opens, and the damage shows only in
    // lookups.
    ASSERT_TRUE(archive.opened()) << c.what;
    EXPECT_EQ(archive.Find("good").has_value(), c.goodFound) << c.what;
    // The results do not matter here. These names lead the search into the damaged places, such as
    // "goo", whose stored name ends at the last byte of the image without a terminator.
    for (const char* name : {"later", "x", "a/b", "good/x", "goo", ""}) archive.Find(name);
  }
}

// Tries each length from 0 to the full image, so the cut falls at every position within headers,
// names and data. The only requirement for opening is a complete 6-byte root header.
TEST(ResourceFileMalformed, EveryTruncationOfAnArchiveIsSafe) {
  Bytes image = SampleArchive();
  for (std::size_t length = 0; length <= image.size(); ++length) {
    MemoryArchive archive(Bytes(image.begin(), image.begin() + static_cast<long>(length)));
    EXPECT_EQ(archive.opened(), length >= 6) << length;
    for (const char* name : {"scene01/bg.jpg", "scene01/deep/x.bin", "splash_small.jpg", "", "onlyfolder/x"})
      archive.Find(name);
  }
  // Confirms that the uncut image is a valid one, since the loop ignores what its lookups return.
  MemoryArchive whole(image);
  EXPECT_EQ(whole.Find("scene01/deep/x.bin"), "deep x");
}

TEST(ResourceFileOpen, MapsTheFileAndSharesItWithOtherProcesses) {
  TempDir dir;
  std::string path = dir / "resource.dat";
  std::string error;
  // The entry is written as "Scene01/bg.jpg" yet found below, so the writer must store it in lower
  // case.
  ASSERT_TRUE(dm::WriteArchive({{"Scene01/bg.jpg", {'j', 'p', 'g'}}, {"splash_small.jpg", {0, 1, 2, 0}}}, path, &error))
      << error;
  {
    CResourceFile archive;
    ASSERT_TRUE(archive.Open(path.c_str()));
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(archive.FindEntry("splash_small.jpg", &data, &size));
    // The explicit length keeps the zeros; built from the literal alone, the string would be
    // empty.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), std::string("\0\1\2\0", 4));
    ASSERT_TRUE(archive.FindEntry("scene01\\BG.jpg", &data, &size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "jpg");

    // Another process (a second monitor's run, a preview) reads it too.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code, 0 only if it opened the file and found the 3-byte
    // entry. _exit skips destructors and exit handlers, so the child does not tear down objects
    // that belong to the parent's test run.
    if (child == 0) {
      archive.Close();  // what fork copied of this process's archive
      CResourceFile other;
      const BYTE* d = nullptr;
      DWORD n = 0;
      _exit(other.Open(path.c_str()) && other.FindEntry("scene01/bg.jpg", &d, &n) && n == 3 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has not exited normally, so a crash counts as failure too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Inside one process the mapping's fixed name allows one archive.
    CResourceFile second;
    EXPECT_FALSE(second.Open(path.c_str()));
    EXPECT_FALSE(second.FindEntry("splash_small.jpg", &data, &size));
    // The first keeps working while the second was refused.
    EXPECT_TRUE(archive.FindEntry("splash_small.jpg", &data, &size));
  }
  // The first archive went out of scope above, and its destructor must have freed the name for
  // this Open to succeed.
  CResourceFile again;
  EXPECT_TRUE(again.Open(path.c_str()));
}

// Both files use the same entry name with different contents, so bytes taken from the wrong
// mapping would show up as '1' instead of '2'. It also shows that an object whose Open was refused
// can be opened later, once the other archive is closed.
TEST(ResourceFileOpen, ASecondArchiveNeverServesTheFirstOnesBytes) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(dm::WriteArchive({{"a", {'1'}}}, dir / "one.dat", &error));
  ASSERT_TRUE(dm::WriteArchive({{"a", {'2'}}}, dir / "two.dat", &error));
  CResourceFile one;
  ASSERT_TRUE(one.Open((dir / "one.dat").c_str()));
  CResourceFile two;
  EXPECT_FALSE(two.Open((dir / "two.dat").c_str()));
  const BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_FALSE(two.FindEntry("a", &data, &size));
  one.Close();
  // Windows-style paths work as the program builds them.
  ASSERT_TRUE(two.Open((dir.path().string() + "\\two.dat").c_str()));
  ASSERT_TRUE(two.FindEntry("a", &data, &size));
  EXPECT_EQ(data[0], '2');
}

// Covers a missing file, an empty one, one of 5 bytes (a byte short of a root header) and a
// directory. The final check makes sure that opening a missing path did not create it.
TEST(ResourceFileOpen, UnusableFilesFailAndNothingIsCreated) {
  TempDir dir;
  WriteBytes(dir / "empty.dat", {});
  WriteBytes(dir / "short.dat", {0, 0, 9, 0, 0});
  const std::string cases[] = {dir / "missing.dat", dir / "empty.dat", dir / "short.dat", dir.path().string()};
  for (const std::string& path : cases) {
    CResourceFile archive;
    EXPECT_FALSE(archive.Open(path.c_str())) << path;
    const BYTE* data = nullptr;
    DWORD size = 0;
    EXPECT_FALSE(archive.FindEntry("", &data, &size)) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.dat"));
}

// The entry is compared through the pointer obtained before the file was cut, so the archive has
// to hold its own copy of the bytes. The replacement of 5 bytes would not even open as an archive.
TEST(ResourceFileOpen, WhatBecomesOfTheFileAfterOpenNeverReachesItsEntries) {
  TempDir dir;
  std::string path = dir / "resource.dat";
  std::string error;
  const std::vector<BYTE> bytes(100000, 'x');
  ASSERT_TRUE(dm::WriteArchive({{"scene01/bg.jpg", bytes}}, path, &error)) << error;
  CResourceFile archive;
  ASSERT_TRUE(archive.Open(path.c_str()));
  const BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(archive.FindEntry("scene01/bg.jpg", &data, &size));
  // Cut short, then written over as cp does: a mapped view would fault.
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
  WriteBytes(path, {0, 0, 9, 0, 0});
  EXPECT_EQ(std::vector<BYTE>(data, data + size), bytes);
  ASSERT_TRUE(archive.FindEntry("scene01/bg.jpg", &data, &size));
  EXPECT_EQ(size, bytes.size());
}

// Two of the lengths would look harmless if cut to 32 bits: 2^32 becomes 0 and 2^32 + 1000 becomes
// 1000. The message must therefore contain the full 64-bit length.
TEST(ResourceFileOpen, AFileLargerThanAPackMayBeIsRefusedWithItsSize) {
  TempDir dir;
  for (std::uint64_t length :
       {kMaxArchiveBytes + 1, std::uint64_t(1) << 32, (std::uint64_t(1) << 32) + 1000, (std::uint64_t(1) << 32) - 1}) {
    const std::string path = dir / "huge.dat";
    // A valid empty root, so that the size alone is the reason for the refusal.
    WriteBytes(path, {0, 0, 6, 0, 0, 0});
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(length)), 0);  // sparse: no disk used
    CResourceFile archive;
    EXPECT_FALSE(archive.Open(path.c_str())) << length;
    EXPECT_NE(archive.Damage().find("it is " + std::to_string(length) + " bytes, more than"), std::string::npos)
        << archive.Damage();
  }
}

}  // namespace
