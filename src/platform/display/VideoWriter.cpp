/*
 * Encodes presented frames as VP9 and stereo samples as Vorbis and interleaves both into one WebM
 * file. Create only opens the output; the encoders and the file header wait for the first
 * AddFrame, which fixes the picture size, and sound that comes earlier waits in memory. From then
 * on both kinds of data go through Encode and Drain to the muxer, sharing one packet. The first
 * failure is remembered, makes later AddFrame and AddSound calls return false, and is reported by
 * Finish, which has to flush both encoders before it writes the trailer.
 */
#include "platform/display/VideoWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace dm::display {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// A picture of a few tens of megabytes for a run of a minute: enough for
// the painted scenes' gradients at 1024 x 768.
constexpr std::int64_t kVideoBitsPerSecond = 3'000'000;
constexpr std::int64_t kSoundBitsPerSecond = 128'000;

}  // namespace

// Case does not matter: "run.WEBM" is a video. A bare ".webm" is not, and the size test also keeps
// size() - 5 from wrapping on shorter paths.
bool IsVideoPath(const std::string& path) {
  const std::string lower = Lower(path);
  return lower.size() > 5 && lower.compare(lower.size() - 5, 5, ".webm") == 0;
}

struct VideoWriter::State {
  std::string path;
  int fps = 60;
  int rate = 44100;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* soundStream = nullptr;
  SwsContext* scale = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* samples = nullptr;
  AVPacket* packet = nullptr;
  bool started = false;
  bool finished = false;
  std::string error;  // the first failure; nothing more is written after it
  // Starting at -1 lets the first frame have timestamp 0 and makes Seconds() 0 before any frame.
  std::int64_t lastPts = -1;
  std::int64_t soundPts = 0;
  std::vector<float> pending[2];  // sound not yet encoded, per channel

  // Also runs after a Start that failed halfway: the free functions accept null. The output is
  // closed first because its pointer lives in the format context.
  ~State() {
    sws_freeContext(scale);
    av_frame_free(&picture);
    av_frame_free(&samples);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Returns false so that callers can fail in one statement. A code of 0 means FFmpeg gave no
  // reason, so none is appended.
  bool Fail(const std::string& what, int code) {
    if (error.empty()) error = what + (code < 0 ? ": " + AvError(code) : std::string());
    return false;
  }

  // Moves every packet the encoder has ready into the file.
  bool Drain(AVCodecContext* codec, AVStream* stream) {
    for (;;) {
      int result = avcodec_receive_packet(codec, packet);
      // Both are normal ends: the encoder wants more input, or it has been flushed completely.
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) return Fail("cannot encode " + path, result);
      // Writing the header may replace the stream's time base. With milliseconds there, frame 30
      // at 60 fps becomes 500.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      result = av_interleaved_write_frame(format, packet);
      if (result < 0) return Fail("cannot write " + path, result);
    }
  }

  // A null frame starts the flush; the encoder accepts no more frames after it.
  bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    int result = avcodec_send_frame(codec, frame);
    if (result < 0) return Fail("cannot encode " + path, result);
    return Drain(codec, stream);
  }

  AVCodecContext* OpenEncoder(const char* name, AVStream** stream) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) return Fail(std::string("this FFmpeg has no ") + name + " encoder", 0), nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    *stream = context ? avformat_new_stream(format, nullptr) : nullptr;
    if (!*stream) return Fail("out of memory", 0), nullptr;
    // Has to be set before avcodec_open2, which is why the caller gets the context unopened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return context;
  }

  bool Start(int width, int height) {
    started = true;
    video = OpenEncoder("libvpx-vp9", &videoStream);
    if (!video) return false;
    video->width = width;
    video->height = height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = AVRational{1, fps};
    video->framerate = AVRational{fps, 1};
    video->gop_size = fps * 4;
    video->bit_rate = kVideoBitsPerSecond;
    // BT.601 with limited range is what swscale produces by default; another tag here would make
    // players shift the colours.
    video->colorspace = AVCOL_SPC_SMPTE170M;
    video->color_range = AVCOL_RANGE_MPEG;
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
    // thread.
    video->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    // Fast enough to keep up with a headless run; quality comes from the rate.
    av_opt_set(video->priv_data, "deadline", "realtime", 0);
    av_opt_set_int(video->priv_data, "cpu-used", 8, 0);
    av_opt_set_int(video->priv_data, "row-mt", 1, 0);
    int result = avcodec_open2(video, nullptr, nullptr);
    if (result < 0) return Fail("cannot start the VP9 encoder", result);
    avcodec_parameters_from_context(videoStream->codecpar, video);
    videoStream->time_base = video->time_base;

    sound = OpenEncoder("libvorbis", &soundStream);
    if (!sound) return false;
    sound->sample_fmt = AV_SAMPLE_FMT_FLTP;
    sound->sample_rate = rate;
    av_channel_layout_default(&sound->ch_layout, 2);
    sound->bit_rate = kSoundBitsPerSecond;
    sound->time_base = AVRational{1, rate};
    result = avcodec_open2(sound, nullptr, nullptr);
    if (result < 0) return Fail("cannot start the Vorbis encoder", result);
    avcodec_parameters_from_context(soundStream->codecpar, sound);
    soundStream->time_base = sound->time_base;

    result = avformat_write_header(format, nullptr);
    if (result < 0) return Fail("cannot write " + path, result);

    picture = av_frame_alloc();
    samples = av_frame_alloc();
    if (!picture || !samples) return Fail("out of memory", 0);
    picture->format = video->pix_fmt;
    picture->width = width;
    picture->height = height;
    samples->format = sound->sample_fmt;
    samples->sample_rate = rate;
    // An encoder that takes any frame length reports 0. This count also sizes the buffer allocated
    // below, so it is set first.
    samples->nb_samples = sound->frame_size > 0 ? sound->frame_size : 1024;
    av_channel_layout_copy(&samples->ch_layout, &sound->ch_layout);
    if ((result = av_frame_get_buffer(picture, 0)) < 0 || (result = av_frame_get_buffer(samples, 0)) < 0)
      return Fail("out of memory", result);
    return true;
  }

  // Encodes the pending sound in whole frames; with `all`, the rest too.
  bool EncodeSound(bool all) {
    // Both channels always hold equally many samples, so measuring the first is enough. With a
    // size of 1024 and 2500 pending, two frames go out and 452 samples stay; with `all` they form
    // a short last frame.
    const std::size_t size = static_cast<std::size_t>(samples->nb_samples);
    std::size_t done = 0;
    while (pending[0].size() - done >= size || (all && pending[0].size() > done)) {
      const std::size_t n = std::min(size, pending[0].size() - done);
      // The encoder may still hold the previous buffer; this gives the frame its own copy before
      // it is overwritten.
      int result = av_frame_make_writable(samples);
      if (result < 0) return Fail("out of memory", result);
      for (int channel = 0; channel < 2; ++channel)
        std::copy_n(pending[channel].begin() + static_cast<std::ptrdiff_t>(done), n,
                    reinterpret_cast<float*>(samples->data[channel]));
      samples->nb_samples = static_cast<int>(n);
      samples->pts = soundPts;
      soundPts += static_cast<std::int64_t>(n);
      done += n;
      if (!Encode(sound, soundStream, samples)) return false;
      // The full size must come back: the next call reads its frame size from here, and a
      // replacement buffer is allocated by it.
      samples->nb_samples = static_cast<int>(size);
    }
    for (auto& channel : pending) channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(done));
    return true;
  }
};

VideoWriter::VideoWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

VideoWriter::~VideoWriter() {
  std::string ignored;
  Finish(&ignored);
}

// The encoders are looked up at the first AddFrame, so a missing one shows up there and not here.
std::unique_ptr<VideoWriter> VideoWriter::Create(const std::string& path, int framesPerSecond, int sampleRate,
                                                 std::string* error) {
  // The libraries' chatter (versions, settings) is not for a run's stderr.
  av_log_set_level(AV_LOG_ERROR);
  auto state = std::make_unique<State>();
  state->path = path;
  state->fps = std::max(1, framesPerSecond);
  state->rate = sampleRate;
  int result = avformat_alloc_output_context2(&state->format, nullptr, "webm", path.c_str());
  if (result < 0 || !state->format) {
    *error = "cannot make a WebM file: " + AvError(result);
    return nullptr;
  }
  result = avio_open(&state->format->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (result < 0) {
    *error = "cannot create " + path + ": " + AvError(result);
    return nullptr;
  }
  state->packet = av_packet_alloc();
  if (!state->packet) {
    *error = "out of memory";
    return nullptr;
  }
  return std::unique_ptr<VideoWriter>(new VideoWriter(std::move(state)));
}

// False carries no reason; Finish hands that out. The rows must be tightly packed, four bytes a
// pixel.
bool VideoWriter::AddFrame(const std::uint32_t* pixels, int width, int height, std::uint64_t microseconds) {
  State& s = *state_;
  if (s.finished || !s.error.empty() || width <= 0 || height <= 0) return false;
  if (!s.started && !(s.Start(width, height) && s.EncodeSound(false))) return false;
  // The cached converter is reused until the incoming size changes. An X8R8G8B8 word lies in
  // little-endian memory as B, G, R, X, hence BGR0.
  s.scale = sws_getCachedContext(s.scale, width, height, AV_PIX_FMT_BGR0, s.video->width, s.video->height,
                                 AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!s.scale) return s.Fail("cannot convert the frames", 0);
  int result = av_frame_make_writable(s.picture);
  if (result < 0) return s.Fail("out of memory", result);
  const std::uint8_t* source[1] = {reinterpret_cast<const std::uint8_t*>(pixels)};
  const int stride[1] = {width * 4};
  sws_scale(s.scale, source, stride, 0, height, s.picture->data, s.picture->linesize);
  // Each frame at the moment it was presented, on the frame-rate grid.
  const auto pts = static_cast<std::int64_t>(std::llround(static_cast<double>(microseconds) * s.fps / 1e6));
  // Timestamps must rise strictly. At 60 fps, frames at 33333 and 34000 microseconds both round to
  // 2, so the second becomes 3.
  s.picture->pts = std::max(pts, s.lastPts + 1);
  s.lastPts = s.picture->pts;
  return s.Encode(s.video, s.videoStream, s.picture);
}

bool VideoWriter::AddSound(const std::int16_t* samples, std::size_t frames) {
  State& s = *state_;
  if (s.finished || !s.error.empty()) return false;
  for (std::size_t i = 0; i < frames; ++i)
    for (int channel = 0; channel < 2; ++channel) s.pending[channel].push_back(samples[i * 2 + channel] / 32768.0f);
  // Until the first frame fixes the picture's size the file has no streams.
  return !s.started || s.EncodeSound(false);
}

bool VideoWriter::Finish(std::string* error) {
  State& s = *state_;
  // A repeated call gives the first call's result again.
  if (s.finished) return s.error.empty() || (*error = s.error, false);
  s.finished = true;
  if (s.error.empty() && !s.started) s.Fail("no frames to record in " + s.path, 0);
  // The leftover sound has to go in before the null frame that ends its encoder.
  if (s.error.empty() && s.EncodeSound(true) && s.Encode(s.sound, s.soundStream, nullptr) &&
      s.Encode(s.video, s.videoStream, nullptr)) {
    int result = av_write_trailer(s.format);
    if (result < 0) s.Fail("cannot write " + s.path, result);
  }
  if (s.format->pb) {
    // Closing writes out what is still buffered, so a full disk may only show here.
    int result = avio_closep(&s.format->pb);
    if (result < 0) s.Fail("cannot write " + s.path, result);
  }
  if (s.error.empty()) return true;
  // A file without its end is no video: nothing is left that looks like one.
  std::remove(s.path.c_str());
  *error = s.error;
  return false;
}

double VideoWriter::Seconds() const { return static_cast<double>(state_->lastPts + 1) / state_->fps; }

// Gives 0 once Finish has closed the output.
std::uint64_t VideoWriter::BytesSoFar() const {
  AVIOContext* io = state_->format ? state_->format->pb : nullptr;
  return io ? static_cast<std::uint64_t>(std::max<std::int64_t>(0, avio_tell(io))) : 0;
}

}  // namespace dm::display
