#include "platform/dxfile/MsZip.h"

#include <zlib.h>

#include <algorithm>

namespace dm::dxfile {

namespace {

constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kWindowBytes = 32768;  // deflate's history window

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Inflates one block into `out` (appended), with the previous block's output
// (its last 32 KB, deflate's reach) as the dictionary. Only the previous
// block: that is what the format allows, and it keeps the cost of many tiny
// blocks in proportion to the output.
bool InflateBlock(const std::uint8_t* in, std::size_t inSize, std::size_t expected, std::size_t previousBlock,
                  std::vector<std::uint8_t>& out, std::string& error) {
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) {
    error = "zlib could not start";
    return false;
  }
  bool ok = true;
  std::size_t history = std::min(previousBlock, kWindowBytes);
  if (history > 0 &&
      inflateSetDictionary(&stream, out.data() + out.size() - history, static_cast<uInt>(history)) != Z_OK) {
    error = "zlib refused the previous block as dictionary";
    ok = false;
  }
  std::size_t start = out.size();
  if (ok) {
    // One spare byte tells a block that inflates to more than it declares.
    out.resize(start + expected + 1);
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inSize);
    stream.next_out = out.data() + start;
    stream.avail_out = static_cast<uInt>(expected + 1);
    int rc = inflate(&stream, Z_FINISH);
    std::size_t produced = expected + 1 - stream.avail_out;
    if (rc != Z_STREAM_END && !(rc == Z_OK || rc == Z_BUF_ERROR)) {
      error = std::string("corrupt compressed block (") + (stream.msg ? stream.msg : "zlib error") + ")";
      ok = false;
    } else if (produced != expected) {
      // A block whose deflate stream lacks the final flag is still whole when
      // it yields exactly the declared bytes.
      error = "compressed block inflates to " + std::to_string(produced) + " bytes, not the " +
              std::to_string(expected) + " it declares";
      ok = false;
    }
    out.resize(ok ? start + expected : start);
  }
  inflateEnd(&stream);
  return ok;
}

}  // namespace

bool InflateMsZip(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  if (size < 4) {
    error = "compressed file too short for its size field";
    return false;
  }
  std::uint32_t total = static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
                        (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  if (total < kHeaderBytes) {
    error = "compressed file declares a size smaller than its header";
    return false;
  }
  std::size_t wanted = total - kHeaderBytes;
  if (wanted > kMaxInflatedBytes) {
    error = "compressed file declares " + std::to_string(total) + " bytes, more than a mesh file can hold";
    return false;
  }
  std::size_t pos = 4;
  std::size_t previousBlock = 0;
  while (out.size() < wanted) {
    if (size - pos < 6) {
      error = "compressed data ends after " + std::to_string(out.size()) + " of " + std::to_string(wanted) + " bytes";
      out.clear();
      return false;
    }
    std::size_t blockOut = Word(data + pos);
    std::size_t blockIn = Word(data + pos + 2);
    pos += 4;
    if (blockIn < 2 || blockIn > size - pos || data[pos] != 'C' || data[pos + 1] != 'K') {
      error = "malformed compressed block at byte " + std::to_string(pos + kHeaderBytes);
      out.clear();
      return false;
    }
    if (blockOut > wanted - out.size()) {
      error = "compressed blocks inflate to more than the declared size";
      out.clear();
      return false;
    }
    if (!InflateBlock(data + pos + 2, blockIn - 2, blockOut, previousBlock, out, error)) {
      out.clear();
      return false;
    }
    pos += blockIn;
    previousBlock = blockOut;
  }
  return true;
}

}  // namespace dm::dxfile
