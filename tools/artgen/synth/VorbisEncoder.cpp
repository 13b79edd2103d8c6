/*
 * Encodes a mono signal to Ogg Vorbis bytes held in memory. Samples go in by chunks; the analysis
 * turns them into blocks, the blocks into packets and the packets into Ogg pages, which Append
 * copies to the result. EncoderState holds the library objects, and its flags must follow each
 * successful setup step so that an exception releases just what exists.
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
  ~EncoderState() {
    if (streamReady) ogg_stream_clear(&stream);
    if (blockReady) vorbis_block_clear(&block);
    if (dspReady) vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
};

// A page only points into memory of the stream state, so both parts are copied before the next
// libogg call can reuse it.
void Append(std::vector<std::uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<std::uint8_t> EncodeOggVorbis(const Signal& s, float quality, int serial) {
  if (s.rate <= 0) throw EncodeError("sample rate must be positive");
  EncoderState st;
  if (vorbis_encode_init_vbr(&st.info, 1, s.rate, quality) != 0)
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

  // Takes out all that the encoder can produce so far. Only full pages are written here; a partly
  // filled one waits for more packets or the final flush.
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
  for (std::size_t pos = 0; pos < s.size(); pos += kChunk) {
    // 10000 samples go in as 4096, 4096 and 1808. n is never 0 inside the loop, which matters
    // because a count of 0 tells libvorbis that the stream has ended.
    const std::size_t n = std::min(kChunk, s.size() - pos);
    float** buffer = vorbis_analysis_buffer(&st.dsp, static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) buffer[0][i] = std::clamp(s.data[pos + i], -1.0f, 1.0f);
    vorbis_analysis_wrote(&st.dsp, static_cast<int>(n));
    drain();
  }
  vorbis_analysis_wrote(&st.dsp, 0);  // end of stream
  drain();
  while (ogg_stream_flush(&st.stream, &page) != 0) Append(out, page);
  return out;
}

}  // namespace synth
