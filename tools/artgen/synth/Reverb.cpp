#include "Reverb.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace synth {
namespace {

// A ring of n samples, so each read returns what was written n calls earlier. The feedback goes
// through a one-pole low-pass held in store_, so high frequencies fade faster with each trip.
class Comb {
 public:
  explicit Comb(std::size_t n) : buf_(std::max<std::size_t>(n, 1), 0.0f) {}
  float Process(float x, float feedback, float damp) {
    const float y = buf_[pos_];
    store_ = y * (1.0f - damp) + store_ * damp;
    buf_[pos_] = x + store_ * feedback;
    if (++pos_ == buf_.size()) pos_ = 0;
    return y;
  }

 private:
  std::vector<float> buf_;
  std::size_t pos_ = 0;
  float store_ = 0.0f;
};

// An impulse of 1 leaves as -1 at once, then as 1, 0.5, 0.25 and so on every n samples, which
// thickens the combs' echoes.
class Allpass {
 public:
  explicit Allpass(std::size_t n) : buf_(std::max<std::size_t>(n, 1), 0.0f) {}
  float Process(float x) {
    const float b = buf_[pos_];
    buf_[pos_] = x + b * 0.5f;
    if (++pos_ == buf_.size()) pos_ = 0;
    return b - x;
  }

 private:
  std::vector<float> buf_;
  std::size_t pos_ = 0;
};

// Runs the reverb over `in` followed by `extra` samples of silence.
Signal Run(const Signal& in, const ReverbParams& p, std::size_t extra, int spread = 0) {
  static const int kComb[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static const int kAllpass[4] = {556, 441, 341, 225};
  const double scale = in.rate / 44100.0 * (0.6 + 0.6 * p.size);
  std::vector<Comb> combs;
  std::vector<Allpass> allpasses;
  for (int n : kComb) combs.emplace_back(static_cast<std::size_t>((n + spread) * scale));
  for (int n : kAllpass) allpasses.emplace_back(static_cast<std::size_t>((n + spread) * scale));
  const float feedback = static_cast<float>(0.7 + 0.28 * std::clamp(p.size, 0.0, 1.0));
  const float damp = static_cast<float>(std::clamp(p.damping, 0.0, 1.0) * 0.6);
  // Before the dense tail, the first reflections off the ground and the walls
  // near by arrive one by one, and the tail itself starts a moment after the
  // sound: the ear reads the size of the place and the distance from them.
  // Each channel has its own pattern (spread picks the other one).
  static const double kLeftTaps[6][2] = {{7.1, 0.8},    {11.3, -0.62}, {17.9, 0.52},
                                         {23.4, -0.43}, {31.7, 0.33},  {41.3, -0.26}};
  static const double kRightTaps[6][2] = {{8.3, 0.78},   {13.1, -0.6}, {19.4, 0.5},
                                          {27.2, -0.41}, {35.9, 0.32}, {44.6, -0.25}};
  const auto& taps = spread == 0 ? kLeftTaps : kRightTaps;
  const double reach = (0.5 + p.size) * in.rate / 1000.0;  // samples per tap millisecond
  std::size_t tapAt[6];
  for (int k = 0; k < 6; ++k) tapAt[k] = static_cast<std::size_t>(taps[k][0] * reach);
  const std::size_t preDelay = static_cast<std::size_t>(12.0 * reach);
  std::vector<float> history(std::max(tapAt[5], preDelay) + 1, 0.0f);
  std::size_t head = 0;
  auto ago = [&](std::size_t n) { return history[(head + history.size() - n) % history.size()]; };
  Signal out(in.rate, in.size() + extra);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float x = i < in.size() ? in.data[i] : 0.0f;
    history[head] = x;
    float early = 0.0f;
    for (int k = 0; k < 6; ++k) early += static_cast<float>(taps[k][1]) * ago(tapAt[k]);
    const float late = ago(preDelay);
    if (++head == history.size()) head = 0;
    float wet = 0.0f;
    for (Comb& c : combs) wet += c.Process(late * 0.015f, feedback, damp);
    for (Allpass& a : allpasses) wet = a.Process(wet);
    out.data[i] = static_cast<float>(x * p.dry + (wet * 3.0 + early * 0.18) * p.wet);
  }
  return out;
}

}  // namespace

Signal Reverb(const Signal& in, const ReverbParams& p) {
  return Run(in, p, static_cast<std::size_t>(std::max(0.0, p.tailSeconds) * in.rate));
}

namespace {

// The right channel's space is tuned a little apart from the left's, so the
// two tails are heard as a space round the listener rather than in the middle.
constexpr int kRightSpread = 23;

Signal RunLoop(const Signal& in, const ReverbParams& p, int spread) {
  // Two passes round the loop: the second starts with the first one's tail in
  // the reverb, which is exactly what playing it again would sound like.
  Signal twice(in.rate, in.size() * 2);
  std::copy(in.data.begin(), in.data.end(), twice.data.begin());
  std::copy(in.data.begin(), in.data.end(), twice.data.begin() + static_cast<std::ptrdiff_t>(in.size()));
  const Signal wet = Run(twice, p, 0, spread);
  Signal out(in.rate, in.size());
  std::copy(wet.data.begin() + static_cast<std::ptrdiff_t>(in.size()), wet.data.end(), out.data.begin());
  return out;
}

}  // namespace

Signal ReverbLoop(const Signal& in, const ReverbParams& p) { return RunLoop(in, p, 0); }

Stereo Reverb(const Stereo& in, const ReverbParams& p) {
  const std::size_t tail = static_cast<std::size_t>(std::max(0.0, p.tailSeconds) * in.Rate());
  Stereo out;
  out.left = Run(in.left, p, tail + in.size() - in.left.size());
  out.right = Run(in.right, p, tail + in.size() - in.right.size(), kRightSpread);
  return out;
}

Stereo ReverbLoop(const Stereo& in, const ReverbParams& p) {
  Stereo out;
  out.left = RunLoop(in.left, p, 0);
  out.right = RunLoop(in.right, p, kRightSpread);
  return out;
}

// The first repeat comes after d samples at `mix`, and each later one is multiplied by `feedback`:
// 0.4 and 0.5 give 0.4, 0.2, 0.1.
Signal Echo(const Signal& in, double delaySeconds, double feedback, double mix, double tailSeconds) {
  const std::size_t d = std::max<std::size_t>(1, static_cast<std::size_t>(delaySeconds * in.rate));
  Signal out(in.rate, in.size() + static_cast<std::size_t>(std::max(0.0, tailSeconds) * in.rate));
  std::vector<float> line(d, 0.0f);
  std::size_t pos = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float x = i < in.size() ? in.data[i] : 0.0f;
    const float delayed = line[pos];
    line[pos] = static_cast<float>(x + delayed * feedback);
    if (++pos == d) pos = 0;
    out.data[i] = static_cast<float>(x + delayed * mix);
  }
  return out;
}

}  // namespace synth
