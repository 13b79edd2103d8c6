/*
 * Turns a list of files, or a directory, into an archive image in memory or on disk. Paths are
 * first gathered into a TreeBuilder, whose sorted maps fix the output order and expose name
 * clashes. A chunk's header precedes its contents, so the size functions work out each length from
 * the tree before Serializer passes the bytes, in order, to a Sink that appends to a vector or
 * writes to a stream. The tree only points at the file contents, so the ArchiveFile list must stay
 * alive and unmoved until serialising ends. Failures return false and put a message in *error.
 */
#include "data/ArchiveWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <system_error>

#include "data/ArchiveFormat.h"

namespace dm {
namespace {

namespace fs = std::filesystem;

struct FileEntry {
  // Not owned: points into the caller's ArchiveFile, which must neither move nor die before the
  // bytes are written.
  const std::vector<std::uint8_t>* bytes;
  std::string original;  // the caller's spelling, for messages
};

struct FolderNode {
  std::string original;
  // std::map iterates in key order, which is what makes the output independent of the order in
  // which files were added.
  std::map<std::string, FolderNode> folders;  // keyed by stored (lowered) name
  std::map<std::string, FileEntry> files;
};

// Changes ASCII letters only, whatever the locale, exactly as CResourceFile::FindEntry lowers a
// request. The two must stay in step or stored names could no longer be found.
std::string Lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Returns false so that callers can report and leave in one statement; error may be null.
bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

// Splits at '/' and keeps the spelling: "Scene01/bg.jpg" gives "Scene01" and "bg.jpg". A leading,
// trailing or doubled slash yields an empty component and is refused.
bool SplitPath(const std::string& path, std::vector<std::string>* parts, std::string* error) {
  if (path.empty()) return Fail(error, "empty path");
  // 259 bytes plus the terminator just fill the reader's 260-byte buffer.
  if (path.size() >= RESOURCE_NAME_BUFFER)
    return Fail(error, "path of " + std::to_string(path.size()) +
                           " bytes is too long (the limit is 259): " + path.substr(0, 60) + "...");
  // The reader compares names as C strings, so a NUL would end the stored name early.
  if (path.find('\0') != std::string::npos) return Fail(error, "NUL byte in path: " + path);
  if (path.find('\\') != std::string::npos)
    return Fail(error, "backslash in a name (it is a separator for the reader): " + path);
  parts->clear();
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    // For "a/", start ends up equal to the path's size; substr then returns an empty string, which
    // the next check refuses.
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty()) return Fail(error, "empty name component in path: " + path);
    parts->push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

class TreeBuilder {
 public:
  // Walks to (creating as needed) the folder named by parts[0..count).
  FolderNode* Folder(const std::vector<std::string>& parts, std::size_t count, const std::string& original,
                     std::string* error) {
    FolderNode* node = &root_;
    std::string prefix;
    for (std::size_t i = 0; i < count; ++i) {
      prefix += (i ? "/" : "") + parts[i];
      std::string key = Lowered(parts[i]);
      auto file = node->files.find(key);
      // Checked before the folder is created. AddFile makes the opposite check, so a name used
      // both ways is refused whichever use comes first.
      if (file != node->files.end()) {
        Fail(error, "\"" + original + "\" uses \"" + prefix + "\" as a folder, but \"" + file->second.original +
                        "\" is a file");
        return nullptr;
      }
      // An existing folder is left as it is, so "Scene01" and "scene01" share one node and
      // original keeps the first spelling. Map nodes don't move on insertion, so the node pointer
      // stays good.
      auto [it, inserted] = node->folders.try_emplace(key);
      if (inserted) it->second.original = prefix;
      node = &it->second;
    }
    return node;
  }

  bool AddFolder(const std::string& path, std::string* error) {
    std::vector<std::string> parts;
    if (!SplitPath(path, &parts, error)) return false;
    return Folder(parts, parts.size(), path, error) != nullptr;
  }

  bool AddFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    std::vector<std::string> parts;
    if (!SplitPath(path, &parts, error)) return false;
    // Leaves out the last component, the file's own name; for a bare "bg.jpg" the count is 0 and
    // the result is the root.
    FolderNode* folder = Folder(parts, parts.size() - 1, path, error);
    if (!folder) return false;
    std::string key = Lowered(parts.back());
    auto sub = folder->folders.find(key);
    if (sub != folder->folders.end())
      return Fail(error, "\"" + path + "\" is a file, but \"" + sub->second.original + "\" is a folder");
    // On a duplicate, try_emplace keeps the first file and returns its entry, so the message can
    // name both spellings.
    auto [it, inserted] = folder->files.try_emplace(key, FileEntry{&bytes, path});
    if (!inserted)
      return Fail(error, "\"" + path + "\" and \"" + it->second.original + "\" are the same name once lower-cased");
    return true;
  }

  const FolderNode& Root() const { return root_; }

 private:
  FolderNode root_;
};

// Header, name and terminator: "bg.jpg" takes 6 + 6 + 1 = 13 bytes.
std::uint64_t NameChunkSize(const std::string& name) { return CHUNK_HEADER_SIZE + name.size() + 1; }

// Own header, name chunk, data header, contents: "a.txt" with 10 bytes takes 6 + 12 + 6 + 10 = 34.
// The 64-bit sums let ArchiveSize see a total beyond 32 bits instead of a wrapped one.
std::uint64_t FileChunkSize(const std::string& name, const FileEntry& file) {
  return CHUNK_HEADER_SIZE + NameChunkSize(name) + CHUNK_HEADER_SIZE + file.bytes->size();
}

std::uint64_t ChildrenSize(const FolderNode& folder);

std::uint64_t FolderChunkSize(const std::string& name, const FolderNode& folder) {
  return CHUNK_HEADER_SIZE + NameChunkSize(name) + ChildrenSize(folder);
}

// Must count exactly what Serializer::Children writes. The reader steps from sibling to sibling by
// these lengths, so a difference of one byte would lose everything after it.
std::uint64_t ChildrenSize(const FolderNode& folder) {
  std::uint64_t total = 0;
  for (const auto& [name, sub] : folder.folders) total += FolderChunkSize(name, sub);
  for (const auto& [name, file] : folder.files) total += FileChunkSize(name, file);
  return total;
}

// Receives the archive's bytes in order.
using Sink = std::function<void(const std::uint8_t* bytes, std::size_t count)>;

class Serializer {
 public:
  // Keeps a reference, not a copy, so the sink must outlive the Serializer.
  explicit Serializer(const Sink& sink) : sink_(sink) {}

  // Writes the low 32 bits of size, least significant byte first: 300 becomes 2C 01 00 00.
  // ArchiveSize has to accept the tree beforehand, or larger sizes would be truncated here.
  void Header(WORD id, std::uint64_t size) {
    const std::uint8_t header[CHUNK_HEADER_SIZE] = {
        static_cast<std::uint8_t>(id & 0xFF),           static_cast<std::uint8_t>(id >> 8),
        static_cast<std::uint8_t>(size & 0xFF),         static_cast<std::uint8_t>((size >> 8) & 0xFF),
        static_cast<std::uint8_t>((size >> 16) & 0xFF), static_cast<std::uint8_t>((size >> 24) & 0xFF)};
    sink_(header, sizeof header);
  }

  void Name(const std::string& name) {
    Header(CHUNK_NAME, NameChunkSize(name));
    // c_str() carries the terminator.
    sink_(reinterpret_cast<const std::uint8_t*>(name.c_str()), name.size() + 1);
  }

  void Children(const FolderNode& folder) {
    for (const auto& [name, sub] : folder.folders) {
      Header(CHUNK_FOLDER, FolderChunkSize(name, sub));
      Name(name);
      Children(sub);
    }
    for (const auto& [name, file] : folder.files) {
      Header(CHUNK_FILE, FileChunkSize(name, file));
      Name(name);
      // An empty file still gets a data chunk, of size 6, so the reader finds it with length 0
      // instead of reporting it absent.
      Header(CHUNK_DATA, CHUNK_HEADER_SIZE + file.bytes->size());
      sink_(file.bytes->data(), file.bytes->size());
    }
  }

 private:
  const Sink& sink_;
};

// The archive's total size, or 0 (with a message) when it cannot be written.
std::uint64_t ArchiveSize(const TreeBuilder& tree, std::string* error) {
  // Even an empty tree gives 6, the bare root header, which leaves 0 free to mean failure.
  std::uint64_t total = CHUNK_HEADER_SIZE + ChildrenSize(tree.Root());
  // Every chunk lies inside the root, so the root's size bounds them all.
  if (total > 0xFFFFFFFFull) {
    Fail(error, "archive would be " + std::to_string(total) + " bytes; sizes are 32-bit");
    return 0;
  }
  return total;
}

void Serialize(const TreeBuilder& tree, std::uint64_t total, const Sink& sink) {
  Serializer writer(sink);
  writer.Header(CHUNK_ROOT, total);
  writer.Children(tree.Root());
}

bool BuildImage(const TreeBuilder& tree, std::vector<std::uint8_t>* out, std::string* error) {
  // The size is checked before *out is touched, so a refused tree leaves the caller's old contents
  // in place.
  std::uint64_t total = ArchiveSize(tree, error);
  if (!total) return false;
  out->clear();
  out->reserve(static_cast<std::size_t>(total));
  Serialize(tree, total,
            [out](const std::uint8_t* bytes, std::size_t count) { out->insert(out->end(), bytes, bytes + count); });
  return true;
}

// Writes through a temporary file beside path and renames it over path.
bool WriteReplacing(const std::string& path, const std::function<void(std::ostream&)>& write, std::string* error) {
  std::string temp = path + ".partial";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return Fail(error, "cannot create " + temp);
    write(out);
    // Closing flushes the buffered bytes, so some write errors, such as a full disk, show only
    // now. The stream must be tested after this, not before.
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      return Fail(error, "cannot write " + temp);
    }
  }
  // Up to this point path still holds its previous contents; each failure before or at the rename
  // removes the temporary file if it was created.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return Fail(error, "cannot replace " + path);
  }
  return true;
}

bool WriteTree(const TreeBuilder& tree, const std::string& outPath, std::string* error) {
  // Sized before any file is created, so an archive that is too large leaves the disk untouched.
  std::uint64_t total = ArchiveSize(tree, error);
  if (!total) return false;
  return WriteReplacing(
      outPath,
      [&](std::ostream& out) {
        Serialize(tree, total, [&out](const std::uint8_t* bytes, std::size_t count) {
          out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
        });
      },
      error);
}

bool ReadWholeFile(const fs::path& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  // Opened at its end so that tellg gives the length; seekg then goes back to the start for the
  // read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return Fail(error, "cannot read " + path.string());
  std::streamoff size = in.tellg();
  if (size < 0) return Fail(error, "cannot read " + path.string());
  bytes->resize(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes->data()), size);
  // Catches a file that shrank after it was measured. One that grew is taken at its measured
  // length.
  if (in.gcount() != size) return Fail(error, "error while reading " + path.string());
  return true;
}

// Reads every file under dir into files (the tree points into them) and adds
// them, with every folder, to tree. skip: a file never taken in.
bool CollectDirectory(const std::string& dir, const fs::path& skip, std::vector<ArchiveFile>* files, TreeBuilder* tree,
                      std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return Fail(error, "not a folder: " + dir);
  std::vector<std::string> folders;
  // Folders still to be listed. The visiting order doesn't reach the archive, because the tree
  // sorts its entries.
  std::vector<fs::path> pending{fs::path(dir)};
  while (!pending.empty()) {
    fs::path current = pending.back();
    pending.pop_back();
    fs::directory_iterator it(current, ec), end;
    if (ec) return Fail(error, "cannot list " + current.string() + ": " + ec.message());
    for (; it != end; it.increment(ec)) {
      if (ec) return Fail(error, "cannot list " + current.string() + ": " + ec.message());
      const fs::path& path = it->path();
      std::string relative = fs::relative(path, dir, ec).generic_string();
      if (ec) return Fail(error, "cannot place " + path.string() + ": " + ec.message());
      // symlink_status describes the link itself and status what it leads to; both are needed to
      // tell a real folder from a link to one.
      fs::file_status link = fs::symlink_status(path, ec);
      fs::file_status target = fs::status(path, ec);
      if (fs::is_directory(target)) {
        // A link could lead back to a folder above it and send the walk round in circles.
        if (fs::is_symlink(link)) return Fail(error, "symbolic link to a folder is not followed: " + path.string());
        folders.push_back(relative);
        pending.push_back(path);
      } else if (fs::is_regular_file(target)) {
        // Both sides are canonical paths, so a link inside dir that leads to the skipped file is
        // passed over too. An empty skip excludes nothing.
        if (!skip.empty() && fs::weakly_canonical(path, ec) == skip) continue;
        files->push_back(ArchiveFile{relative, {}});
        if (!ReadWholeFile(path, &files->back().bytes, error)) return false;
      } else {
        return Fail(error, "neither a file nor a folder: " + path.string());
      }
    }
  }
  // The tree is filled only after the walk, when files has stopped growing: a later push_back
  // could move its elements and leave the tree's pointers dangling. Folders are added explicitly
  // because an empty one is implied by no file's path.
  for (const std::string& folder : folders)
    if (!tree->AddFolder(folder, error)) return false;
  for (const ArchiveFile& file : *files)
    if (!tree->AddFile(file.path, file.bytes, error)) return false;
  return true;
}

}  // namespace

bool BuildArchive(const std::vector<ArchiveFile>& files, std::vector<std::uint8_t>* out, std::string* error) {
  TreeBuilder tree;
  for (const ArchiveFile& file : files)
    if (!tree.AddFile(file.path, file.bytes, error)) return false;
  // The tree still points into files here, which the caller keeps alive for the length of the
  // call.
  return BuildImage(tree, out, error);
}

bool WriteArchive(const std::vector<ArchiveFile>& files, const std::string& outPath, std::string* error) {
  TreeBuilder tree;
  for (const ArchiveFile& file : files)
    if (!tree.AddFile(file.path, file.bytes, error)) return false;
  return WriteTree(tree, outPath, error);
}

// Shares only the replace step with the archive functions: the bytes go out verbatim, without
// chunks or checks on their content.
bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  return WriteReplacing(
      path,
      [&](std::ostream& out) {
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      },
      error);
}

bool BuildArchiveFromDirectory(const std::string& dir, std::vector<std::uint8_t>* out, std::string* error) {
  std::vector<ArchiveFile> files;
  TreeBuilder tree;
  // files has to stay in this scope until BuildImage is done, since tree refers to its bytes. If
  // collecting fails, BuildImage doesn't run and *out is unchanged.
  return CollectDirectory(dir, fs::path(), &files, &tree, error) && BuildImage(tree, out, error);
}

bool WriteArchiveFromDirectory(const std::string& dir, const std::string& outPath, std::string* error) {
  std::error_code ec;
  // Rebuilding into the packed folder must not pack the previous archive.
  fs::path skip = fs::weakly_canonical(outPath, ec);
  // Without a canonical path there is nothing to compare with, so no file is left out.
  if (ec) skip.clear();
  std::vector<ArchiveFile> files;
  TreeBuilder tree;
  // Collecting ends before WriteTree creates its temporary file, so that file can't be packed into
  // the archive being made, even when outPath lies inside dir.
  return CollectDirectory(dir, skip, &files, &tree, error) && WriteTree(tree, outPath, error);
}

}  // namespace dm
