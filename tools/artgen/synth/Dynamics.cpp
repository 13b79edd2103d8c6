/*
 * Measures the level of a Signal and reshapes it in place, so that clips match in loudness and
 * loops join at their ends. Normalise drives the levelling: LoudnessDb weights a copy and has
 * GatedRmsDb measure it, then Scale and Limit change the samples and the next round measures
 * again. The decibel readings use -200 for silence, and later steps test for it before doing
 * arithmetic on a level. The functions share no state beyond the Signal passed in, and TrimTail
 * and LoopCrossfade can also shorten it.
 */
#include "Dynamics.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "Biquad.h"

namespace synth {

double Peak(const Signal& s) {
  double p = 0.0;
  for (float v : s.data) p = std::max(p, static_cast<double>(std::fabs(v)));
  return p;
}

double PeakDb(const Signal& s) {
  const double p = Peak(s);
  return p > 0.0 ? 20.0 * std::log10(p) : -200.0;
}

double GatedRmsDb(const Signal& s) {
  const std::size_t block = static_cast<std::size_t>(0.4 * s.rate);
  const std::size_t hop = static_cast<std::size_t>(0.1 * s.rate);
  std::vector<double> powers;
  // A signal no longer than one block is measured whole, over its own length. An empty one adds no
  // power at all and ends at the -200 return below.
  if (s.size() <= block) {
    double sum = 0.0;
    for (float v : s.data) sum += static_cast<double>(v) * v;
    if (!s.data.empty()) powers.push_back(sum / s.size());
  } else {
    // Only full blocks count. At 22050 Hz a block is 8820 samples and the hop 2205, so
    // neighbouring blocks share three quarters of their samples.
    for (std::size_t start = 0; start + block <= s.size(); start += hop) {
      double sum = 0.0;
      for (std::size_t i = start; i < start + block; ++i) sum += static_cast<double>(s.data[i]) * s.data[i];
      powers.push_back(sum / block);
    }
  }
  const double absoluteGate = std::pow(10.0, -70.0 / 10.0);
  double sum = 0.0;
  int count = 0;
  for (double p : powers)
    if (p > absoluteGate) sum += p, ++count;
  if (count == 0) return -200.0;
  // A tenth of the mean power is 10 dB below it. With block powers 0.1, 0.1 and 0.001 the mean is
  // 0.067 and the gate 0.0067, so the third is dropped and the result is -10 dB. The loudest block
  // is never below the mean, so kept cannot be zero.
  const double relativeGate = sum / count * 0.1;
  double gated = 0.0;
  int kept = 0;
  for (double p : powers)
    if (p > absoluteGate && p >= relativeGate) gated += p, ++kept;
  return 10.0 * std::log10(gated / kept);
}

double LoudnessDb(const Signal& s) {
  Signal weighted = s;
  Filter(weighted, FilterType::HighShelf, 1681.97, 0.7071, 4.0);
  Filter(weighted, FilterType::HighPass, 38.13, 0.5003);
  const double level = GatedRmsDb(weighted);
  return level <= -199.0 ? level : level - 0.691;  // the filter's own gain at 1 kHz
}

// Works out a gain curve first and applies it last: the gain each sample needs, the minimum around
// it, a moving average of that, then a slow recovery. The ceiling is relative to 1.0, so -6 dB is
// about 0.501.
void Limit(Signal& s, double ceilingDb, bool loop) {
  const std::size_t n = s.size();
  if (n == 0) return;
  const double ceiling = std::pow(10.0, ceilingDb / 20.0);
  const std::size_t reach = std::max<std::size_t>(1, static_cast<std::size_t>(0.003 * s.rate));
  auto index = [&](long i) -> std::size_t {  // out-of-range reads: wrap for loops, clamp otherwise
    const long m = static_cast<long>(n);
    // The remainder keeps the sign of i, so m is added before the second one: with 100 samples, -1
    // becomes 99.
    if (loop) return static_cast<std::size_t>(((i % m) + m) % m);
    return static_cast<std::size_t>(std::clamp(i, 0L, m - 1));
  };
  std::vector<double> need(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = std::fabs(s.data[i]);
    need[i] = a > ceiling ? ceiling / a : 1.0;
  }
  // Minimum over +-reach (a sliding-window minimum), then a box average over
  // +-reach/2: every sample's gain stays at or below what it needs, with no corners.
  std::vector<double> minimum(n);
  // Holds unwrapped positions whose needs rise from front to back, so the front is the window's
  // minimum. Each position enters and leaves at most once, which keeps the search linear.
  std::deque<long> window;
  const long r = static_cast<long>(reach);
  for (long i = -r; i < static_cast<long>(n) + r; ++i) {
    const double v = need[index(i)];
    while (!window.empty() && need[index(window.back())] >= v) window.pop_back();
    window.push_back(i);
    // Position i is the right edge of the window centred on i - r, so results start once i reaches
    // r.
    const long centre = i - r;
    while (window.front() < centre - r) window.pop_front();
    if (centre >= 0 && centre < static_cast<long>(n))
      minimum[static_cast<std::size_t>(centre)] = need[index(window.front())];
  }
  // This must not exceed the reach: each minimum averaged for a sample then still covers that
  // sample, so the average cannot rise above its need.
  const long half = std::max(1L, r / 2);
  std::vector<double> gain(n);
  double acc = 0.0;
  for (long i = -half; i <= half; ++i) acc += minimum[index(i)];
  for (std::size_t i = 0; i < n; ++i) {
    gain[i] = acc / (2 * half + 1);
    acc += minimum[index(static_cast<long>(i) + half + 1)] - minimum[index(static_cast<long>(i) - half)];
  }
  // Release: recover slowly after a reduction, never above what is needed. For
  // a loop, run the recovery twice round so it is settled at the seam.
  const double release = 1.0 - std::exp(-1.0 / (0.08 * s.rate));
  double g = 1.0;
  const int passes = loop ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (std::size_t i = 0; i < n; ++i) {
      // Reductions are followed at once, as the averaging has already rounded them; only the
      // recovery is slowed, with an 80 ms time constant.
      g = std::min(gain[i], g + (1.0 - g) * release);
      if (pass == passes - 1) s.data[i] = static_cast<float>(s.data[i] * g);
    }
  }
}

void Normalise(Signal& s, double targetDb, double ceilingDb, bool loop) {
  // Limiting a peaky sound (creaks, clicks) takes some of its loudness with
  // the peaks; a few more rounds of gain and limiting bring it back to target.
  for (int round = 0; round < 4; ++round) {
    const double level = LoudnessDb(s);
    // No gain can lift silence, so it stops here. Otherwise a level of -26 against a target of -20
    // gives a gain of about 2.
    if (level <= -199.0 || std::fabs(level - targetDb) < 0.2) return;
    Scale(s, std::pow(10.0, (targetDb - level) / 20.0));
    Limit(s, ceilingDb, loop);
  }
}

void TrimTail(Signal& s, double belowPeakDb, double keepSeconds) {
  // The sign of belowPeakDb does not matter: 60 and -60 both put the threshold for a peak of 0.5
  // at 0.0005.
  const double threshold = Peak(s) * std::pow(10.0, -std::fabs(belowPeakDb) / 20.0);
  std::size_t last = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (std::fabs(s.data[i]) > threshold) last = i;
  s.data.resize(std::min(s.size(), last + 1 + s.At(keepSeconds)));
}

void RemoveDc(Signal& s, bool loop) {
  if (!loop) {
    Filter(s, FilterType::HighPass, 20.0, 0.707);
    return;
  }
  // Settle the filter on one pass round the loop, then filter for real.
  Biquad f(FilterType::HighPass, s.rate, 20.0, 0.707);
  for (float v : s.data) f.Process(v);
  for (float& v : s.data) v = static_cast<float>(f.Process(v));
}

void LoopCrossfade(Signal& s, double fadeSeconds) {
  // Capping the fade at half the signal keeps the tail being read clear of the head being
  // overwritten.
  const std::size_t x = std::min(s.size() / 2, s.At(fadeSeconds));
  const std::size_t length = s.size() - x;
  for (std::size_t i = 0; i < x; ++i) {
    const double a = (static_cast<double>(i) + 0.5) / x * M_PI * 0.5;
    // New sample 0 is almost entirely old sample `length`, which used to follow the new last
    // sample, so the wrap carries on where the end leaves off.
    s.data[i] = static_cast<float>(s.data[i] * std::sin(a) + s.data[length + i] * std::cos(a));
  }
  s.data.resize(length);
}

double SeamStep(const Signal& s) {
  if (s.size() < 2) return 0.0;
  return std::fabs(static_cast<double>(s.data.front()) - s.data.back());
}

double StepPercentile(const Signal& s, double percentile) {
  if (s.size() < 2) return 0.0;
  std::vector<float> steps(s.size() - 1);
  for (std::size_t i = 0; i + 1 < s.size(); ++i) steps[i] = std::fabs(s.data[i + 1] - s.data[i]);
  // With 1000 steps, 50 picks index 500, and 100 is held to 999, the largest step.
  const std::size_t k = std::min(steps.size() - 1, static_cast<std::size_t>(percentile / 100.0 * steps.size()));
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(k), steps.end());
  return steps[k];
}

}  // namespace synth
