// MSZIP decompression of the compressed .x variants ("tzip", "bzip").
//
// Emulates: the published layout after the 16-byte header: a DWORD total size
// (which counts the header), then blocks of WORD uncompressed size, WORD
// compressed size (counting the "CK" signature), "CK" and raw deflate data
// that may refer back into the previous block's output.
// Leaves out: nothing the format defines; output beyond kMaxInflatedBytes is
// refused rather than produced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dm::dxfile {

// The program's meshes inflate to a few hundred kilobytes and large real
// files to a few megabytes; anything beyond this is a hostile or broken file.
constexpr std::size_t kMaxInflatedBytes = 16u << 20;

// `data` points just past the 16-byte header. On success `out` holds the
// uncompressed body (what follows the header in the uncompressed file).
bool InflateMsZip(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace dm::dxfile
