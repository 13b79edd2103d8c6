/*
 * Makes tones, encodes them into an Ogg Vorbis stream held in memory, and finds and edits single
 * pages of that stream. Interleaved samples go to libvorbis in chunks, each audio packet it yields
 * is flushed to a page at once, and the pages are appended to one byte vector. The page walk gives
 * offsets and lengths into such a vector, and the granule edit patches the vector in place through
 * them, so they hold only while its layout stays the same.
 */
#include "tests/sound/VorbisFixture.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dm::testing {

std::vector<float> Tone(int channels, long rate, long frames, double hertz, double amplitude) {
  std::vector<float> out(static_cast<std::size_t>(frames * channels));
  for (long i = 0; i < frames; ++i) {
    float v = static_cast<float>(amplitude * std::cos(2.0 * M_PI * hertz * i / rate));
    for (int c = 0; c < channels; ++c) out[static_cast<std::size_t>(i * channels + c)] = c == 1 ? -v : v;
  }
  return out;
}

namespace {

void Append(std::vector<unsigned char>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<unsigned char> EncodeVorbis(int channels, long rate, const std::vector<float>& interleaved) {
  std::vector<unsigned char> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // An unsupported channel count or rate gives an empty vector; only vi has been set up by then,
  // so only vi is cleared.
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1234);

  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  // The headers are flushed before any audio goes in, so the first audio packet starts a new page.
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) Append(out, page);

  const long frames = static_cast<long>(interleaved.size()) / channels;
  long done = 0;
  bool finished = false, ended = false;
  while (!finished) {
    // 2500 frames go in as 1024, 1024 and 452; the next round gets n = 0 and ends the input.
    const long n = std::min(1024L, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[c][i] = interleaved[static_cast<std::size_t>((done + i) * channels + c)];
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    } else if (!ended) {
      // A count of zero tells libvorbis that the input is over; without it no packet would carry
      // the end-of-stream mark that sets finished.
      vorbis_analysis_wrote(&vd, 0);
      ended = true;
    } else {
      while (ogg_stream_flush(&os, &page)) Append(out, page);
      break;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        // One page per packet: small pages, so a test can damage one of many.
        while (ogg_stream_flush(&os, &page)) {
          Append(out, page);
          if (ogg_page_eos(&page)) finished = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

std::vector<OggPage> OggPages(const std::vector<unsigned char>& stream) {
  std::vector<OggPage> pages;
  std::size_t at = 0;
  while (at + 27 <= stream.size() && std::memcmp(&stream[at], "OggS", 4) == 0) {
    const std::size_t segments = stream[at + 26];
    OggPage page{at, 27 + segments, 0};
    // The segment table adds up to the body length: a lone 300-byte packet is stored as 255 and
    // 45, which makes 29 header bytes.
    for (std::size_t i = 0; i < segments; ++i) page.bodyBytes += stream[at + 27 + i];
    pages.push_back(page);
    at += page.headerBytes + page.bodyBytes;
  }
  return pages;
}

void SetGranule(std::vector<unsigned char>& stream, const OggPage& page, std::int64_t granule) {
  for (int i = 0; i < 8; ++i)
    stream[page.offset + 6 + i] = static_cast<unsigned char>(static_cast<std::uint64_t>(granule) >> (8 * i));
  ogg_page p;
  p.header = &stream[page.offset];
  p.header_len = static_cast<long>(page.headerBytes);
  p.body = &stream[page.offset + page.headerBytes];
  p.body_len = static_cast<long>(page.bodyBytes);
  // The checksum covers header and body, so it is set after the patch; libogg drops a page whose
  // checksum is wrong.
  ogg_page_checksum_set(&p);
}

}  // namespace dm::testing
