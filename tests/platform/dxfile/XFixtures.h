// Builders for small .x files: binary token streams and MSZIP compression,
// so binary and compressed cases can be written out as readably as text ones.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace xfixtures {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters without a terminating zero, so the size is exactly the text's length.
inline Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }

// When the file cannot be opened, `out` keeps its old contents. Otherwise they are replaced.
inline bool ReadFile(const std::string& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Appends binary tokens.
class BinaryWriter {
 public:
  // `header` must supply at least 16 characters, and its terminating zero is not copied.
  // `floatBytes` affects Floats() alone and is not checked against the size written in the header,
  // so callers must keep the two in step.
  explicit BinaryWriter(const char* header = "xof 0303bin 0032", int floatBytes = 4) : floatBytes_(floatBytes) {
    bytes_.assign(header, header + 16);
  }
  // Low byte first: Word(10) appends 0A 00.
  BinaryWriter& Word(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  BinaryWriter& Dword(std::uint32_t v) {
    Word(static_cast<std::uint16_t>(v));
    return Word(static_cast<std::uint16_t>(v >> 16));
  }
  BinaryWriter& Name(const std::string& s) {
    Word(1).Dword(static_cast<std::uint32_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  // TOKEN_STRING with its 2-byte terminator token (';').
  BinaryWriter& String(const std::string& s, bool dwordTerminator = false) {
    // The length counts the characters and excludes the terminator token that follows.
    Word(2).Dword(static_cast<std::uint32_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return dwordTerminator ? Dword(20) : Word(20);
  }
  BinaryWriter& Integer(std::uint32_t v) { return Word(3).Dword(v); }
  BinaryWriter& Ints(std::initializer_list<std::uint32_t> values) {
    Word(6).Dword(static_cast<std::uint32_t>(values.size()));
    for (std::uint32_t v : values) Dword(v);
    return *this;
  }
  BinaryWriter& Floats(std::initializer_list<double> values) {
    Word(7).Dword(static_cast<std::uint32_t>(values.size()));
    for (double v : values) {
      if (floatBytes_ == 4) {
        float f = static_cast<float>(v);
        std::uint32_t bits;
        // Copies the bit pattern instead of converting the value: 1.0 becomes 0x3F800000, stored
        // as 00 00 80 3F.
        std::memcpy(&bits, &f, 4);
        Dword(bits);
      } else {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        Dword(static_cast<std::uint32_t>(bits)).Dword(static_cast<std::uint32_t>(bits >> 32));
      }
    }
    return *this;
  }
  BinaryWriter& Open() { return Word(10); }
  BinaryWriter& Close() { return Word(11); }
  // Adds bytes with no token or length, which lets a test write incomplete or invalid tokens.
  BinaryWriter& Raw(std::initializer_list<std::uint8_t> raw) {
    bytes_.insert(bytes_.end(), raw);
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  int floatBytes_;
};

// Compresses a whole uncompressed .x file (16-byte header included) into its
// MSZIP form, cutting the body into blocks of `blockSize` bytes, each
// deflated with the previous block as its dictionary.
inline Bytes MsZip(const Bytes& file, const char* format, std::size_t blockSize = 32768) {
  Bytes out(file.begin(), file.begin() + 16);
  // Replaces the format field, bytes 8 to 11, and leaves the version and float size alone.
  std::memcpy(out.data() + 8, format, 4);
  // The stored total includes the 16-byte header, although the header itself is not compressed.
  std::uint32_t total = static_cast<std::uint32_t>(file.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(total >> (8 * i)));
  for (std::size_t at = 16; at < file.size(); at += blockSize) {
    std::size_t n = std::min(blockSize, file.size() - at);
    z_stream z{};
    // Negative window bits make zlib write raw deflate data with a 32 KB window and no header or
    // checksum of its own.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (at > 16) {
      std::size_t prev = std::min<std::size_t>(blockSize, at - 16);
      deflateSetDictionary(&z, file.data() + at - prev, static_cast<uInt>(prev));
    }
    // With room for deflateBound() bytes, a single Z_FINISH call can complete the block, so no
    // output loop is needed.
    Bytes block(deflateBound(&z, n) + 16);
    z.next_in = const_cast<Bytef*>(file.data() + at);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = block.data();
    z.avail_out = static_cast<uInt>(block.size());
    deflate(&z, Z_FINISH);
    std::size_t packed = block.size() - z.avail_out;
    deflateEnd(&z);
    // The packed size counts the two "CK" bytes. Both sizes are 16-bit, so `blockSize` has to stay
    // small enough for them to fit.
    std::uint16_t uw = static_cast<std::uint16_t>(n), cw = static_cast<std::uint16_t>(packed + 2);
    out.push_back(static_cast<std::uint8_t>(uw));
    out.push_back(static_cast<std::uint8_t>(uw >> 8));
    out.push_back(static_cast<std::uint8_t>(cw));
    out.push_back(static_cast<std::uint8_t>(cw >> 8));
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(packed));
  }
  return out;
}

}  // namespace xfixtures
