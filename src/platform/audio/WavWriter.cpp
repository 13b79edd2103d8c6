#include "platform/audio/WavWriter.h"

#include <unistd.h>

#include <cstring>
#include <limits>

namespace dm::audio {

namespace {

constexpr std::uint32_t kHeaderBytes = 44;

void PutLE(std::uint8_t* p, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, int channels, int rate) {
  Close();
  if (channels < 1 || channels > 2 || rate <= 0) return false;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  // Unbuffered: a write that fails has failed by the time it returns, so
  // nothing written later can reach the file behind the header's back.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  dataBytes_ = 0;
  blockAlign_ = static_cast<std::uint32_t>(channels) * 2u;
  std::uint8_t h[kHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  PutLE(h + 4, kHeaderBytes - 8, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLE(h + 16, 16, 4);  // fmt chunk size
  PutLE(h + 20, 1, 2);   // PCM
  PutLE(h + 22, static_cast<std::uint32_t>(channels), 2);
  PutLE(h + 24, static_cast<std::uint32_t>(rate), 4);
  PutLE(h + 28, static_cast<std::uint32_t>(rate) * blockAlign_, 4);
  PutLE(h + 32, blockAlign_, 2);
  PutLE(h + 34, 16, 2);
  std::memcpy(h + 36, "data", 4);
  PutLE(h + 40, 0, 4);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h || std::fflush(file_) != 0) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

bool WavWriter::Append(const std::int16_t* samples, std::size_t frames) {
  if (!file_) return false;
  if (frames == 0) return true;
  const std::uint64_t room = std::numeric_limits<std::uint32_t>::max() - kHeaderBytes - dataBytes_;
  const std::uint64_t bytes = static_cast<std::uint64_t>(frames) * blockAlign_;
  if (bytes > room) return false;
  // The file holds little-endian samples; so does every host this builds for.
  if (std::fwrite(samples, 1, bytes, file_) != bytes) {
    // A full disk takes part of the block: drop that part, so the data is
    // exactly what the header says.
    if (::ftruncate(::fileno(file_), kHeaderBytes + dataBytes_) != 0) {
    }
    std::fseek(file_, 0, SEEK_END);
    return false;
  }
  dataBytes_ += static_cast<std::uint32_t>(bytes);
  return WriteSizes();
}

bool WavWriter::WriteSizes() {
  std::uint8_t riff[4], data[4];
  PutLE(riff, kHeaderBytes - 8 + dataBytes_, 4);
  PutLE(data, dataBytes_, 4);
  bool ok = std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(riff, 1, 4, file_) == 4 &&
            std::fseek(file_, 40, SEEK_SET) == 0 && std::fwrite(data, 1, 4, file_) == 4 &&
            std::fseek(file_, 0, SEEK_END) == 0 && std::fflush(file_) == 0;
  return ok;
}

void WavWriter::Close() {
  if (!file_) return;
  WriteSizes();
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace dm::audio
