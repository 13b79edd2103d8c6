/*
 * Encodes one or two equally long signals into an in-memory Ogg Vorbis stream. Both public
 * overloads hand pointers to their channels to one routine, which writes the three header packets,
 * feeds the samples in chunks and collects pages as they fill. Samples pass from the analysis
 * buffer to blocks, packets, pages and then the output bytes, and a refused setup leaves by
 * exception.
 */
#include "VorbisEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <string>

namespace synth {
namespace {

// Owns the libvorbis/libogg state so every exit path clears it.
struct EncoderState {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  bool dspReady = false, blockReady = false, streamReady = false;

  EncoderState() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  // Tears down in reverse order of setup, since the block refers to the dsp state and that to
  // info. The flags skip whatever an early throw never reached.
  ~EncoderState() {
    if (streamReady) ogg_stream_clear(&stream);
    if (blockReady) vorbis_block_clear(&block);
    if (dspReady) vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
};

void Append(std::vector<std::uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

namespace {

std::vector<std::uint8_t> Encode(const std::vector<const Signal*>& channels, float quality, int serial) {
  const Signal& s = *channels.front();
  if (s.rate <= 0) throw EncodeError("sample rate must be positive");
  for (const Signal* c : channels)
    if (c->rate != s.rate || c->size() != s.size()) throw EncodeError("channels differ in rate or length");
  EncoderState st;
  const int count = static_cast<int>(channels.size());
  if (vorbis_encode_init_vbr(&st.info, count, s.rate, quality) != 0)
    throw EncodeError("vorbis encoder refused rate " + std::to_string(s.rate));
  vorbis_comment_add_tag(&st.comment, "ENCODER", "duskmoor-artgen");
  if (vorbis_analysis_init(&st.dsp, &st.info) != 0) throw EncodeError("vorbis analysis init failed");
  st.dspReady = true;
  vorbis_block_init(&st.dsp, &st.block);
  st.blockReady = true;
  ogg_stream_init(&st.stream, serial);
  st.streamReady = true;

  std::vector<std::uint8_t> out;
  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&st.dsp, &st.comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&st.stream, &header);
  ogg_stream_packetin(&st.stream, &commentHeader);
  ogg_stream_packetin(&st.stream, &codeHeader);
  ogg_page page;
  while (ogg_stream_flush(&st.stream, &page) != 0) Append(out, page);  // audio starts on a fresh page

  // Takes every block libvorbis can form from the samples written so far. Pageout gives a page
  // only once enough data has gathered, so a remainder waits in the stream for later packets or
  // the final flush.
  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&st.dsp, &st.block) == 1) {
      vorbis_analysis(&st.block, nullptr);
      vorbis_bitrate_addblock(&st.block);
      while (vorbis_bitrate_flushpacket(&st.dsp, &packet) == 1) {
        ogg_stream_packetin(&st.stream, &packet);
        while (ogg_stream_pageout(&st.stream, &page) != 0) Append(out, page);
      }
    }
  };

  const std::size_t kChunk = 4096;
  // Chunks bound the analysis buffer: 10000 samples go in as 4096, 4096 and 1808.
  for (std::size_t pos = 0; pos < s.size(); pos += kChunk) {
    const std::size_t n = std::min(kChunk, s.size() - pos);
    float** buffer = vorbis_analysis_buffer(&st.dsp, static_cast<int>(n));
    for (int c = 0; c < count; ++c)
      for (std::size_t i = 0; i < n; ++i) buffer[c][i] = std::clamp(channels[c]->data[pos + i], -1.0f, 1.0f);
    vorbis_analysis_wrote(&st.dsp, static_cast<int>(n));
    drain();
  }
  // Zero samples written means no more will come, so the drain after it also gets the blocks held
  // back for lookahead, and the flush then forces out the last, partly filled page.
  vorbis_analysis_wrote(&st.dsp, 0);  // end of stream
  drain();
  while (ogg_stream_flush(&st.stream, &page) != 0) Append(out, page);
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodeOggVorbis(const Signal& s, float quality, int serial) {
  return Encode({&s}, quality, serial);
}

std::vector<std::uint8_t> EncodeOggVorbis(const Stereo& s, float quality, int serial) {
  return Encode({&s.left, &s.right}, quality, serial);
}

}  // namespace synth
