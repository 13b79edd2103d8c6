// duskmoor-pack: builds the resource archive from a folder, lists it, and
// prints one entry through the same lookup the screensaver uses.
#include <cstdio>
#include <cstring>
#include <string>

#include "data/ArchiveWriter.h"
#include "data/CResourceFile.h"
#include "platform/win32/Handles.h"

namespace {

const char kUsage[] =
    "usage: duskmoor-pack build DIR ARCHIVE   pack the files under DIR into ARCHIVE\n"
    "       duskmoor-pack list ARCHIVE        print every file's path and size\n"
    "       duskmoor-pack cat ARCHIVE NAME    write the entry NAME to standard output\n";

// Returns 2 so a caller can print the problem and end in one statement. A null problem leaves out
// the first line and prints the usage text by itself.
int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "duskmoor-pack: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

bool OpenArchive(CResourceFile* archive, const char* path) {
  // The last error is cleared first, so a code left by an earlier call can't be taken for the
  // reason of this failure. An Open that fails without setting one of the codes below is reported
  // as "not a resource archive".
  SetLastError(ERROR_SUCCESS);
  if (archive->Open(path)) return true;
  const char* reason = "not a resource archive";
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: reason = "no such file"; break;
    case ERROR_ACCESS_DENIED: reason = "permission denied, or not a file"; break;
    case ERROR_SHARING_VIOLATION: reason = "the file is in use by another program"; break;
    case ERROR_FILE_INVALID: reason = "the file is empty"; break;
  }
  std::fprintf(stderr, "duskmoor-pack: cannot open %s: %s\n", path, reason);
  return false;
}

// The current chunk's payload as a name, or false when it is not terminated
// inside the chunk.
bool CurrentName(const CResourceFile& archive, std::string* name) {
  const BYTE* payload = archive.CurrentPayload();
  DWORD size = archive.CurrentPayloadSize();
  // The search stops at the payload's size, so a name without its zero byte is refused here and
  // not read past the chunk's end. A null payload is refused the same way.
  const void* end = payload ? std::memchr(payload, 0, size) : nullptr;
  if (!end) return false;
  name->assign(reinterpret_cast<const char*>(payload), static_cast<const BYTE*>(end) - payload);
  return true;
}

// Enters the name chunk of the current folder or file and reads it.
bool ReadOwnName(CResourceFile& archive, std::string* name) {
  if (!archive.EnterChild(CHUNK_NAME, 0)) return false;
  // The result is held until the name chunk has been left: on a bad name too, the caller gets the
  // archive back at the folder or file it was on.
  bool ok = CurrentName(archive, name);
  archive.LeaveChild();
  return ok;
}

// Lists the current chunk's folders (depth first) and files, in stored order
// per kind. Returns false when some entry could not be shown.
bool ListCurrent(CResourceFile& archive, const std::string& prefix) {
  bool complete = true;
  std::string name;
  for (int i = 0; archive.EnterChild(CHUNK_FOLDER, i); ++i) {
    if (ReadOwnName(archive, &name)) {
      // The recursive call stands before the && so it runs even when complete is already false.
      // One bad entry then spoils the result but does not cut the listing short. For prefix "a/"
      // and name "b" the nested call lists under "a/b/".
      complete = ListCurrent(archive, prefix + name + "/") && complete;
    } else {
      std::fprintf(stderr, "duskmoor-pack: folder %d in \"%s\" has no readable name\n", i, prefix.c_str());
      complete = false;
    }
    // Matches the EnterChild in the loop header on both branches. Without it the next index would
    // be looked up inside this folder and not beside it.
    archive.LeaveChild();
  }
  for (int i = 0; archive.EnterChild(CHUNK_FILE, i); ++i) {
    if (!ReadOwnName(archive, &name)) {
      std::fprintf(stderr, "duskmoor-pack: file %d in \"%s\" has no readable name\n", i, prefix.c_str());
      complete = false;
    } else if (!archive.EnterChild(CHUNK_DATA, 0)) {
      std::fprintf(stderr, "duskmoor-pack: \"%s%s\" has no data\n", prefix.c_str(), name.c_str());
      complete = false;
    } else {
      // The open chunk is the file's data chunk here, so its payload size is the file's size. It
      // must be read before LeaveChild moves back to the file chunk.
      std::printf("%s%s\t%lu\n", prefix.c_str(), name.c_str(),
                  static_cast<unsigned long>(archive.CurrentPayloadSize()));
      archive.LeaveChild();
    }
    archive.LeaveChild();
  }
  return complete;
}

int Build(const char* dir, const char* archivePath) {
  std::string error;
  if (!dm::WriteArchiveFromDirectory(dir, archivePath, &error)) {
    std::fprintf(stderr, "duskmoor-pack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int List(const char* archivePath) {
  CResourceFile archive;
  if (!OpenArchive(&archive, archivePath)) return 1;
  archive.ResetToRoot();
  bool complete = ListCurrent(archive, "");
  // Output is buffered, so a write failure may first show at the flush; it gives status 1 just as
  // an unreadable entry does.
  return std::fflush(stdout) == 0 && complete ? 0 : 1;
}

int Cat(const char* archivePath, const char* name) {
  CResourceFile archive;
  if (!OpenArchive(&archive, archivePath)) return 1;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!archive.FindEntry(name, &data, &size)) {
    std::fprintf(stderr, "duskmoor-pack: no entry \"%s\" in %s\n", name, archivePath);
    return 1;
  }
  // An entry of size 0 passes: fwrite returns 0, which equals size, and nothing is written.
  if (std::fwrite(data, 1, size, stdout) != size || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "duskmoor-pack: cannot write to standard output\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(nullptr);
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // argc counts the program name and the command too, so build with its two operands makes 4.
  if (command == "build") return argc == 4 ? Build(argv[2], argv[3]) : Usage("build takes DIR ARCHIVE");
  if (command == "list") return argc == 3 ? List(argv[2]) : Usage("list takes ARCHIVE");
  if (command == "cat") return argc == 4 ? Cat(argv[2], argv[3]) : Usage("cat takes ARCHIVE NAME");
  return Usage(("unknown command \"" + command + "\"").c_str());
}
