// Writes the resource archive read by CResourceFile. Input is a list of files
// by '/'-separated path; folders are implied by the paths. Output is
// deterministic: names are stored lower-cased (the reader lower-cases every
// request, so a stored upper-case letter could never be found), siblings sorted
// by their stored bytes, folders before files. Folder spellings that differ
// only in case ("Scene01/bg.jpg", "scene01/boiler.ogg") are one folder; two
// files whose paths are equal once lower-cased are refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dm {

struct ArchiveFile {
  std::string path;                 // "Scene01/bg.jpg": components separated by '/'
  std::vector<std::uint8_t> bytes;  // stored as they are
};

// Builds the archive image in memory. Refused, with a message in *error:
// empty paths or components, a '\' or NUL in a name, a path of 260 bytes or
// more (the reader could never find it), two paths equal once lowered, a name
// used both as a file and as a folder, an archive of 4 GiB or more.
bool BuildArchive(const std::vector<ArchiveFile>& files, std::vector<std::uint8_t>* out, std::string* error);

// BuildArchive, then writes the image to outPath through a temporary file
// beside it, so a failed write never leaves a half archive in its place.
bool WriteArchive(const std::vector<ArchiveFile>& files, const std::string& outPath, std::string* error);

// Collects every regular file under dir (paths relative to dir) and builds the
// image; empty folders are kept as empty folder chunks. Symbolic links to files
// are followed; links to folders and special files are refused.
bool BuildArchiveFromDirectory(const std::string& dir, std::vector<std::uint8_t>* out, std::string* error);
// As above; when outPath lies inside dir, the old archive is not packed.
bool WriteArchiveFromDirectory(const std::string& dir, const std::string& outPath, std::string* error);

// Writes bytes to path through a temporary file and a rename.
bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);

}  // namespace dm
