/*
 * Decodes a whole Ogg Vorbis stream held in memory into float samples through libvorbisfile. The
 * stereo overload does the work, with a read cursor over the byte vector feeding the library until
 * it reports the end; the mono overload calls it and averages the two channels. A decoding error
 * ends the loop with false, yet the samples gathered so far stay in the output.
 */
#include "VorbisDecoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace synth {
namespace {

struct Reader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t pos;
};

// Works like fread: the count is cut to what is left, and 0 at the end tells libvorbisfile that
// the stream is over.
size_t Read(void* dst, size_t size, size_t count, void* source) {
  auto* r = static_cast<Reader*>(source);
  const std::size_t n = std::min(size * count, r->bytes->size() - r->pos);
  if (n > 0) std::memcpy(dst, r->bytes->data() + r->pos, n);
  r->pos += n;
  return size == 0 ? 0 : n / size;
}

}  // namespace

bool DecodeOggVorbis(const std::vector<std::uint8_t>& bytes, Signal& out, int* channels) {
  Stereo both;
  const bool ok = DecodeOggVorbis(bytes, both, channels);
  out = both.left;
  if (both.right.size() == both.left.size())
    for (std::size_t i = 0; i < out.size(); ++i) out.data[i] = 0.5f * (both.left.data[i] + both.right.data[i]);
  return ok;
}

bool DecodeOggVorbis(const std::vector<std::uint8_t>& bytes, Stereo& out, int* channels) {
  Reader reader{&bytes, 0};
  ov_callbacks callbacks{Read, nullptr, nullptr, nullptr};  // streamed: no seeking needed
  OggVorbis_File file;
  if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) < 0) return false;
  const vorbis_info* info = ov_info(&file, -1);
  out = Stereo();
  out.left.rate = out.right.rate = static_cast<int>(info->rate);
  const int ch = info->channels;
  if (channels) *channels = ch;
  int section = 0;
  bool ok = true;
  for (;;) {
    float** pcm = nullptr;
    const long n = ov_read_float(&file, &pcm, 4096, &section);
    if (n == 0) break;
    if (n < 0) {
      ok = false;
      break;
    }
    for (long i = 0; i < n; ++i) {
      out.left.data.push_back(pcm[0][i]);
      if (ch > 1) out.right.data.push_back(pcm[1][i]);
    }
  }
  ov_clear(&file);
  return ok;
}

}  // namespace synth
