// Every sound clip of the pack, decoded the way the screensaver decodes it
// (libvorbisfile, 16-bit PCM), then measured: format, length, level, peaks,
// seamless loops, and the same bytes on every run.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/artgen/Registry.h"
#include "tools/artgen/sound/Mastering.h"
#include "tools/artgen/synth/Biquad.h"
#include "tools/artgen/synth/Dynamics.h"
#include "tools/artgen/synth/Signal.h"

namespace {

struct ClipSpec {
  const char* name;
  bool loop;
  int rate;
  double minSeconds, maxSeconds;
  double loudness;  // by role: the beds under the calls, the near thunder over all
};

using namespace sound::level;

// The catalogue's sound entries, with what each is used for deciding its shape:
// ambient loops are re-triggered back to back and are long, so the night does
// not repeat; calls and creatures are one-shots; the exit clips accompany the
// exit sequence, which ends the run 2.8 s after the clip starts.
const ClipSpec kClips[] = {
    {"rain.ogg", true, 44100, 30.0, 60.0, kBed},
    {"bats.ogg", true, 44100, 30.0, 60.0, kBed - 1.5},
    {"scene02/boiler.ogg", true, 22050, 30.0, 60.0, kBed - 1.5},
    {"scene02/witchbla.ogg", true, 22050, 30.0, 60.0, kBed},
    {"thunder01.ogg", false, 22050, 3.0, 9.0, kNearThunder},
    {"thunder02.ogg", false, 22050, 3.0, 9.0, kFarThunder},
    {"thunder03.ogg", false, 22050, 3.0, 9.0, kNearThunder},
    // played now and then, but made to join: gusts with no dead air
    {"wind.ogg", true, 22050, 30.0, 60.0, kBed - 4.0},
    {"cat.ogg", false, 22050, 1.0, 5.0, kNearCall},
    {"owl.ogg", false, 22050, 1.5, 6.0, kCall},
    {"hawk.ogg", false, 44100, 1.0, 5.0, kFarCall},
    {"wolf.ogg", false, 22050, 2.5, 8.0, kFarCall},
    {"crow.ogg", false, 22050, 1.0, 5.0, kCall},
    {"scene01/monster01.ogg", false, 22050, 1.0, 5.0, kNearCall},
    {"scene01/monster02.ogg", false, 22050, 2.0, 8.0, kCall},
    {"scene03/monster01.ogg", false, 22050, 1.0, 5.0, kCall},
    {"scene03/monster02.ogg", false, 22050, 1.0, 5.0, kNearCall},
    {"scene03/bloodwindow01.ogg", false, 22050, 0.8, 5.0, kCall},
    {"scene03/bloodwindow02.ogg", false, 22050, 0.8, 5.0, kCall},
    {"exit01.ogg", false, 22050, 1.5, 2.78, kExit},
    {"exit02.ogg", false, 22050, 1.5, 2.78, kExit},
    {"exit03.ogg", false, 22050, 1.5, 2.78, kExit},
    {"exit04.ogg", false, 22050, 1.5, 2.78, kExit},
    {"exit05.ogg", false, 44100, 1.5, 2.78, kExit},
};

struct Decoded {
  bool ok = false;
  int channels = 0;
  long rate = 0;
  long long declaredFrames = 0;
  synth::Stereo stereo;  // the right empty for a mono stream
  synth::Signal signal;  // the channels mixed, as a mono listener hears them
};

struct MemoryReader {
  const artgen::Bytes* bytes;
  std::size_t pos = 0;
};

size_t ReadMemory(void* dst, size_t size, size_t count, void* source) {
  auto* r = static_cast<MemoryReader*>(source);
  const std::size_t n = std::min(size * count, r->bytes->size() - r->pos);
  if (n) std::memcpy(dst, r->bytes->data() + r->pos, n);
  r->pos += n;
  return n;
}
int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(source);
  const long long base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<long long>(r->pos)
                                              : static_cast<long long>(r->bytes->size());
  const long long to = base + offset;
  if (to < 0 || to > static_cast<long long>(r->bytes->size())) return -1;
  r->pos = static_cast<std::size_t>(to);
  return 0;
}
long TellMemory(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->pos); }

// Decodes to 16-bit words as the program's clip loader does, then back to floats.
Decoded Decode(const artgen::Bytes& bytes) {
  Decoded d;
  MemoryReader reader{&bytes};
  ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
  OggVorbis_File file;
  if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) < 0) return d;
  const vorbis_info* info = ov_info(&file, -1);
  d.channels = info->channels;
  d.rate = info->rate;
  d.declaredFrames = ov_pcm_total(&file, -1);
  d.stereo.left.rate = d.stereo.right.rate = static_cast<int>(info->rate);
  std::vector<char> buffer(4096);
  int section = 0;
  d.ok = true;
  std::size_t sample = 0;
  for (;;) {
    const long n = ov_read(&file, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &section);
    if (n == 0) break;
    if (n < 0) {
      d.ok = false;
      break;
    }
    for (long i = 0; i + 1 < n; i += 2, ++sample) {
      std::int16_t word;
      std::memcpy(&word, buffer.data() + i, 2);
      (sample % static_cast<std::size_t>(d.channels) == 0 ? d.stereo.left : d.stereo.right)
          .data.push_back(word / 32768.0f);
    }
  }
  d.signal = d.stereo.left;
  if (d.stereo.right.size() == d.signal.size())
    for (std::size_t i = 0; i < d.signal.size(); ++i)
      d.signal.data[i] = 0.5f * (d.stereo.left.data[i] + d.stereo.right.data[i]);
  ov_clear(&file);
  return d;
}

bool IsSound(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".ogg") == 0; }

std::map<std::string, artgen::Bytes> MakeAllClips() {
  std::map<std::string, artgen::Bytes> out;
  for (const artgen::AssetEntry& e : artgen::AllAssets())
    if (IsSound(e.name)) out[e.name] = e.make();
  return out;
}

// Makes one clip on first use. CTest runs every test in a process of its own,
// so each makes only the clip it looks at.
const artgen::Bytes& Clip(const std::string& name) {
  static std::map<std::string, artgen::Bytes> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  for (const artgen::AssetEntry& e : artgen::AllAssets())
    if (e.name == name) return made[name] = e.make();
  static const artgen::Bytes none;
  ADD_FAILURE() << name << " is not registered";
  return none;
}

double Rms(const synth::Signal& s, std::size_t from, std::size_t count) {
  double sum = 0.0;
  for (std::size_t i = from; i < from + count; ++i) {
    const double v = s.data[i % s.size()];  // round the end, for loops
    sum += v * v;
  }
  return std::sqrt(sum / count);
}

double Db(double amplitude) { return 20.0 * std::log10(std::max(amplitude, 1e-9)); }

// Share of the signal's energy that a filter lets through.
double EnergyShare(const synth::Signal& s, synth::FilterType type, double hz) {
  synth::Signal f = s;
  for (int pass = 0; pass < 2; ++pass) synth::Filter(f, type, hz, 0.707);
  double all = 0.0, kept = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    all += static_cast<double>(s.data[i]) * s.data[i];
    kept += static_cast<double>(f.data[i]) * f.data[i];
  }
  return kept / std::max(all, 1e-30);
}

// The loop turned round so that its seam lies in the middle.
synth::Signal SeamInTheMiddle(const synth::Signal& s) {
  synth::Signal round(s.rate, s.size());
  const std::size_t half = s.size() / 2;
  std::copy(s.data.begin() + static_cast<std::ptrdiff_t>(half), s.data.end(), round.data.begin());
  std::copy(s.data.begin(), s.data.begin() + static_cast<std::ptrdiff_t>(half),
            round.data.begin() + static_cast<std::ptrdiff_t>(s.size() - half));
  return round;
}

TEST(SoundClips, EveryCatalogueClipIsRegisteredAndNothingElse) {
  std::set<std::string> expected, registered;
  for (const ClipSpec& c : kClips) expected.insert(c.name);
  for (const artgen::AssetEntry& e : artgen::AllAssets())
    if (IsSound(e.name)) registered.insert(e.name);
  EXPECT_EQ(expected, registered);
}

class ClipTest : public ::testing::TestWithParam<ClipSpec> {};
class LoopTest : public ClipTest {};
class OneShotTest : public ClipTest {};

std::vector<ClipSpec> Select(bool loops) {
  std::vector<ClipSpec> out;
  for (const ClipSpec& c : kClips)
    if (c.loop == loops) out.push_back(c);
  return out;
}

std::string ParamName(const ::testing::TestParamInfo<ClipSpec>& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

TEST_P(ClipTest, DecodesAsStereoAtItsRateWithASensibleLength) {
  const ClipSpec& clip = GetParam();
  const Decoded d = Decode(Clip(clip.name));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.channels, 2);
  EXPECT_EQ(d.rate, clip.rate);
  EXPECT_EQ(d.stereo.left.size(), d.stereo.right.size());
  EXPECT_EQ(static_cast<long long>(d.stereo.left.size()), d.declaredFrames);  // the loader sizes its buffer from this
  const double seconds = static_cast<double>(d.stereo.left.size()) / clip.rate;
  EXPECT_GE(seconds, clip.minSeconds);
  EXPECT_LE(seconds, clip.maxSeconds);
}

TEST_P(ClipTest, LevelIsItsRolesAndPeaksStayBelowFullScale) {
  const ClipSpec& clip = GetParam();
  const Decoded d = Decode(Clip(clip.name));
  ASSERT_TRUE(d.ok);
  const double peakDb = 20.0 * std::log10(synth::Peak(d.stereo));
  EXPECT_LT(peakDb, -1.0) << "peak " << peakDb << " dBFS";
  EXPECT_GT(peakDb, clip.loudness + 4.0) << "peak " << peakDb << " dBFS";
  const double loudness = synth::LoudnessDb(d.stereo);
  EXPECT_NEAR(loudness, clip.loudness, 1.0) << "loudness " << loudness << " dBFS";
  std::size_t clipped = 0;
  for (const synth::Signal* side : {&d.stereo.left, &d.stereo.right})
    for (float v : side->data) clipped += std::fabs(v) >= 32767.0f / 32768.0f;
  EXPECT_EQ(clipped, 0u);
}

TEST_P(LoopTest, JoinsWithoutAClickOrAJumpInLevel) {
  const ClipSpec& clip = GetParam();
  const Decoded d = Decode(Clip(clip.name));
  ASSERT_TRUE(d.ok);
  const synth::Signal& s = d.signal;
  // The step from the last sample round to the first is an ordinary one.
  EXPECT_LE(synth::SeamStep(s), synth::StepPercentile(s, 99.0));
  // Noise hides a broken seam sample by sample, but not below 1 kHz, where
  // steps are small: heard round the loop (seam in the middle), the low band
  // steps no more at the seam than the largest steps anywhere else.
  synth::Signal round = SeamInTheMiddle(s);
  synth::Filter(round, synth::FilterType::LowPass, 1000, 0.707);
  const std::size_t seam = s.size() - s.size() / 2;
  double lowStep = 0.0;
  for (std::size_t i = seam - 8; i < seam + 8; ++i)
    lowStep = std::max(lowStep, double(std::fabs(round.data[i + 1] - round.data[i])));
  synth::Signal settled(s.rate, 0);
  settled.data.assign(round.data.begin() + 2000, round.data.end());  // past the filter's start-up
  EXPECT_LE(lowStep, synth::StepPercentile(settled, 99.9));
  // And the level does not change across the seam more than it changes from
  // one moment to the next anywhere else in the loop (a pause counts as quiet
  // on both sides, whatever its exact depth).
  const std::size_t window = static_cast<std::size_t>(0.05 * s.rate);
  const double quiet = synth::Peak(s) * 1e-3;
  auto level = [&](std::size_t from) {  // RMS of `window` samples from `from`, round the loop
    double sum = 0.0;
    for (std::size_t i = 0; i < window; ++i) {
      const double v = s.data[(from + i) % s.size()];
      sum += v * v;
    }
    return 20.0 * std::log10(std::max(quiet, std::sqrt(sum / window)));
  };
  std::vector<double> changes;
  for (std::size_t p = window; p + window < s.size(); p += window / 5)
    changes.push_back(std::fabs(level(p - window) - level(p)));
  std::sort(changes.begin(), changes.end());
  const double usual = changes[changes.size() * 95 / 100];
  const double levelChange = std::fabs(level(s.size() - window) - level(0));
  EXPECT_LE(levelChange, usual) << "the level changes by " << levelChange << " dB at the seam";
}

TEST_P(LoopTest, NeverFallsNearSilent) {
  // An ambient loop is a bed that goes on: a pause in it is heard as the sound
  // stopping. Lulls are fine, dead air (or a fade at the ends) is not.
  const ClipSpec& clip = GetParam();
  const Decoded d = Decode(Clip(clip.name));
  ASSERT_TRUE(d.ok);
  const synth::Signal& s = d.signal;
  const double loudness = synth::LoudnessDb(s);
  const std::size_t window = static_cast<std::size_t>(0.05 * s.rate);
  double quietest = 0.0, at = 0.0;
  for (std::size_t p = 0; p < s.size(); p += window / 2) {
    const double level = Db(Rms(s, p, window));
    if (level < quietest) quietest = level, at = static_cast<double>(p) / s.rate;
  }
  EXPECT_GT(quietest, loudness - 30.0) << "at " << at << " s the loop falls to " << quietest << " dBFS";
}

TEST_P(LoopTest, KeepsItsSpectrumAcrossTheSeam) {
  // Low, middle and high bands, 100 ms at a time, round the loop: the step in
  // any band from the window before the seam to the one after is no larger than
  // the steps from one window to the next elsewhere in the loop.
  const ClipSpec& clip = GetParam();
  const Decoded d = Decode(Clip(clip.name));
  ASSERT_TRUE(d.ok);
  const synth::Signal round = SeamInTheMiddle(d.signal);
  const std::size_t window = static_cast<std::size_t>(0.1 * round.rate);
  const std::size_t seam = round.size() - round.size() / 2;
  std::vector<synth::Signal> bands(3, round);
  synth::Filter(bands[0], synth::FilterType::LowPass, 400, 0.707);
  synth::Filter(bands[1], synth::FilterType::BandPass, 1400, 0.6);
  synth::Filter(bands[2], synth::FilterType::HighPass, 4000, 0.707);
  auto step = [&](std::size_t boundary) {  // largest band change between the windows either side
    double most = 0.0;
    for (const synth::Signal& b : bands)
      most = std::max(most, std::fabs(Db(Rms(b, boundary - window, window)) - Db(Rms(b, boundary, window))));
    return most;
  };
  std::vector<double> elsewhere;
  for (std::size_t b = 2 * window; b + window < round.size(); b += window / 2)
    if (b + window < seam || b > seam + window) elsewhere.push_back(step(b));
  std::sort(elsewhere.begin(), elsewhere.end());
  const double usual = elsewhere[elsewhere.size() * 95 / 100];
  EXPECT_LE(step(seam), usual + 0.5) << "a band jumps by " << step(seam) << " dB at the seam";
}

TEST_P(OneShotTest, StartsAndEndsQuietly) {
  const ClipSpec& clip = GetParam();
  const Decoded d = Decode(Clip(clip.name));
  ASSERT_TRUE(d.ok);
  const synth::Signal& s = d.signal;
  const double peak = synth::Peak(s);
  // The last 10 ms have faded out: no click when the buffer stops.
  const std::size_t tail = static_cast<std::size_t>(0.01 * s.rate);
  EXPECT_LT(Rms(s, s.size() - tail, tail), peak * 0.01);
  EXPECT_LT(std::fabs(s.data.front()), peak * 0.05);
}

TEST_P(OneShotTest, DiesAwayBeforeItEnds) {
  // A call or a rumble fades into the night by itself; the last fade only
  // guards against a click. Just before it the clip is already near silence.
  const ClipSpec& clip = GetParam();
  const Decoded d = Decode(Clip(clip.name));
  ASSERT_TRUE(d.ok);
  const synth::Signal& s = d.signal;
  const std::size_t from = s.size() - static_cast<std::size_t>(0.15 * s.rate);
  const double before = Db(Rms(s, from, static_cast<std::size_t>(0.1 * s.rate))) - synth::PeakDb(s);
  EXPECT_LT(before, -42.0) << "still " << before << " dB under the peak as the clip ends";
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ClipTest, ::testing::ValuesIn(kClips), ParamName);
INSTANTIATE_TEST_SUITE_P(Catalogue, LoopTest, ::testing::ValuesIn(Select(true)), ParamName);
INSTANTIATE_TEST_SUITE_P(Catalogue, OneShotTest, ::testing::ValuesIn(Select(false)), ParamName);

// How far the sharpest corner in a signal stands out of the signal round it:
// the second difference at the worst sample of each 2.5 ms block, against the
// largest elsewhere in that block (past its own two neighbours) and in the
// blocks either side. A layer cut off while it sounds is one lone corner in a
// smooth signal and stands out seven times and more; a drop, a click, a
// consonant or a growl's pulse brings a busy stretch with it and stands out
// less.
double WorstClick(const synth::Signal& s, double* at) {
  const std::size_t n = s.size(), block = std::max<std::size_t>(8, static_cast<std::size_t>(0.0025 * s.rate));
  std::vector<double> d2(n, 0.0);
  for (std::size_t i = 1; i + 1 < n; ++i) d2[i] = std::fabs(double(s.data[i + 1]) - 2.0 * s.data[i] + s.data[i - 1]);
  const std::size_t blocks = n / block;
  std::vector<double> most(blocks, 0.0);
  std::vector<std::size_t> where(blocks, 0);
  for (std::size_t b = 0; b < blocks; ++b)
    for (std::size_t i = b * block; i < (b + 1) * block; ++i)
      if (d2[i] > most[b]) most[b] = d2[i], where[b] = i;
  const double floor = synth::Peak(s) * 2e-3;  // corners among near silence are not heard
  double worst = 0.0;
  for (std::size_t b = 1; b + 1 < blocks; ++b) {
    double around = std::max({most[b - 1], most[b + 1], floor});
    for (std::size_t i = b * block; i < (b + 1) * block; ++i)
      if (i + 2 < where[b] || i > where[b] + 2) around = std::max(around, d2[i]);
    if (most[b] / around > worst) worst = most[b] / around, *at = static_cast<double>(where[b]) / s.rate;
  }
  return worst;
}

// A layer cut while it sounds (the thunder's boom once ended at 1.21 s at a
// quarter of full scale) is a click however the rest is mixed.
TEST_P(ClipTest, NoLayerIsCutOffWhileItSounds) {
  const ClipSpec& clip = GetParam();
  const Decoded d = Decode(Clip(clip.name));
  ASSERT_TRUE(d.ok);
  for (const synth::Signal* side : {&d.stereo.left, &d.stereo.right}) {
    double at = 0.0;
    const double worst = WorstClick(*side, &at);
    EXPECT_LT(worst, 6.0) << "a corner " << worst << " times the signal round it at " << at << " s";
  }
}

// The program restarts a bed when it finds it stopped, up to a frame later:
// the stretch of silence between the end and the start must not click, and a
// voice must not be cut mid-word by it.
TEST_P(LoopTest, RestartedAFrameLateItDipsWithoutAClick) {
  const ClipSpec& clip = GetParam();
  const Decoded d = Decode(Clip(clip.name));
  ASSERT_TRUE(d.ok);
  const std::size_t gap = static_cast<std::size_t>(0.017 * d.rate), half = d.stereo.left.size() / 2;
  for (const synth::Signal* side : {&d.stereo.left, &d.stereo.right}) {
    // The second half, the gap, the first half: the restart in the middle.
    synth::Signal restarted(side->rate, 0);
    restarted.data.assign(side->data.begin() + static_cast<std::ptrdiff_t>(half), side->data.end());
    restarted.data.resize(restarted.size() + gap, 0.0f);
    restarted.data.insert(restarted.data.end(), side->data.begin(),
                          side->data.begin() + static_cast<std::ptrdiff_t>(half));
    double at = 0.0;
    const double worst = WorstClick(restarted, &at);
    EXPECT_LT(worst, 6.0) << "a click " << worst << " times the signal round it at " << at << " s";
  }
}

TEST(SoundClips, TheWitchPausesAtHerLoopsSeam) {
  const Decoded d = Decode(Clip("scene02/witchbla.ogg"));
  ASSERT_TRUE(d.ok);
  const synth::Signal& s = d.signal;
  const std::size_t edge = static_cast<std::size_t>(0.15 * s.rate);
  const double seam = Db(Rms(s, s.size() - edge, 2 * edge));  // round the end into the start
  EXPECT_LT(seam, synth::LoudnessDb(s) - 12.0) << "the seam is at " << seam << " dBFS";
}

// The beds play together for as long as a scene runs: no two may come back
// into step soon, or the night repeats. Two loops line up again when whole
// numbers of each come within 50 ms of each other.
TEST(SoundClips, NoTwoBedsLineUpWithinTenMinutes) {
  std::vector<std::pair<std::string, double>> beds;
  for (const ClipSpec& c : kClips)
    if (c.loop) {
      const Decoded d = Decode(Clip(c.name));
      ASSERT_TRUE(d.ok) << c.name;
      beds.emplace_back(c.name, d.stereo.left.Duration());
    }
  for (std::size_t a = 0; a < beds.size(); ++a)
    for (std::size_t b = a + 1; b < beds.size(); ++b) {
      const double x = beds[a].second, y = beds[b].second;
      for (int k = 1; k * x < 600.0; ++k) {
        const double m = std::round(k * x / y);
        EXPECT_GT(std::fabs(k * x - m * y), 0.05)
            << beds[a].first << " and " << beds[b].first << " line up after " << k * x << " s";
      }
    }
}

double Correlation(const synth::Stereo& s) {
  double lr = 0.0, ll = 0.0, rr = 0.0;
  for (std::size_t i = 0; i < s.left.size(); ++i) {
    lr += double(s.left.data[i]) * s.right.data[i];
    ll += double(s.left.data[i]) * s.left.data[i];
    rr += double(s.right.data[i]) * s.right.data[i];
  }
  return lr / std::sqrt(std::max(ll * rr, 1e-30));
}

// The beds fill the field round the listener (their sides differ: neither
// mono nor one side's copy), and the calls come from somewhere, one side
// louder than the other.
TEST(SoundClips, BedsSpreadAcrossTheFieldAndCallsComeFromASide) {
  for (const ClipSpec& c : kClips) {
    const Decoded d = Decode(Clip(c.name));
    ASSERT_TRUE(d.ok) << c.name;
    const std::string name = c.name;
    if (c.loop) {
      const double r = Correlation(d.stereo);
      EXPECT_LT(r, 0.9) << name << " correlates " << r;
      EXPECT_GT(r, -0.1) << name << " correlates " << r;
    } else if (name.rfind("exit", 0) != 0 && name.rfind("thunder", 0) != 0) {
      const double balance = std::fabs(Db(Rms(d.stereo.left, 0, d.stereo.left.size())) -
                                       Db(Rms(d.stereo.right, 0, d.stereo.right.size())));
      EXPECT_GT(balance, 1.0) << name << " sides differ by " << balance << " dB";
    }
  }
}

// Loudest 400 ms of a clip, K-weighted as the loudness is.
double LoudestMoment(const synth::Stereo& s) {
  const std::size_t block = static_cast<std::size_t>(0.4 * s.Rate()), hop = block / 4;
  double most = -200.0;
  for (std::size_t p = 0; p + block <= s.size(); p += hop) {
    synth::Stereo part;
    part.left.rate = part.right.rate = s.Rate();
    part.left.data.assign(s.left.data.begin() + static_cast<std::ptrdiff_t>(p),
                          s.left.data.begin() + static_cast<std::ptrdiff_t>(p + block));
    part.right.data.assign(s.right.data.begin() + static_cast<std::ptrdiff_t>(p),
                           s.right.data.begin() + static_cast<std::ptrdiff_t>(p + block));
    most = std::max(most, synth::LoudnessDb(part));
  }
  return most;
}

// Thunder once peaked no louder than a gust of wind and sank under the rain:
// the near strikes stand well out of the beds, and over the strongest gust.
TEST(SoundClips, TheNearThunderStandsOutOfTheBeds) {
  const double rain = synth::LoudnessDb(Decode(Clip("rain.ogg")).stereo);
  const double gust = LoudestMoment(Decode(Clip("wind.ogg")).stereo);
  for (const char* name : {"thunder01.ogg", "thunder03.ogg"}) {
    const double peal = LoudestMoment(Decode(Clip(name)).stereo);
    EXPECT_GT(peal - rain, 10.0) << name;
    EXPECT_GT(peal - gust, 3.0) << name;
  }
}

TEST(SoundClips, ThunderReachesSmallSpeakers) {
  // Rumble below 80 Hz is felt, not heard, on a laptop: each peal must carry a
  // real share above 200 Hz (the crack and the roll's grain), and nothing
  // under 30 Hz that only costs headroom.
  for (const char* name : {"thunder01.ogg", "thunder02.ogg", "thunder03.ogg"}) {
    const Decoded d = Decode(Clip(name));
    ASSERT_TRUE(d.ok) << name;
    EXPECT_GT(EnergyShare(d.signal, synth::FilterType::HighPass, 200), 0.1) << name;
    EXPECT_LT(EnergyShare(d.signal, synth::FilterType::LowPass, 30), 0.02) << name;
  }
}

TEST(SoundClips, RainIsMadeOfDrops) {
  // Count the bright clicks of single drops: 2.5 ms frames of the band above
  // 2 kHz that stand 8 dB over the median of the 200 ms round them. A plain
  // noise bed has next to none; rain on leaves and stone has dozens a second.
  const Decoded d = Decode(Clip("rain.ogg"));
  ASSERT_TRUE(d.ok);
  synth::Signal bright = d.signal;
  for (int pass = 0; pass < 2; ++pass) synth::Filter(bright, synth::FilterType::HighPass, 2000, 0.707);
  const std::size_t frame = static_cast<std::size_t>(0.0025 * bright.rate);
  std::vector<double> level;
  for (std::size_t p = 0; p + frame <= bright.size(); p += frame) level.push_back(Db(Rms(bright, p, frame)));
  const std::size_t n = level.size(), half = 40;
  int drops = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<double> around;
    for (std::size_t k = i + n - half; k <= i + n + half; ++k) around.push_back(level[k % n]);
    std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(half), around.end());
    const bool peak = level[i] >= level[(i + n - 1) % n] && level[i] >= level[(i + 1) % n];
    drops += peak && level[i] > around[half] + 8.0;
  }
  const double perSecond = drops / d.signal.Duration();
  EXPECT_GT(perSecond, 20.0) << perSecond << " drops a second";
}

TEST(SoundClips, SameBytesOnEveryRunAndAReasonableTotalSize) {
  const auto first = MakeAllClips(), again = MakeAllClips();
  ASSERT_EQ(first.size(), again.size());
  std::size_t total = 0;
  for (const auto& [name, bytes] : first) {
    EXPECT_TRUE(again.at(name) == bytes) << name;
    total += bytes.size();
  }
  // Long stereo beds take room; the whole pack (pictures too) must stay well
  // under 80 MB, and the sounds' share of it modest.
  EXPECT_LT(total, 12u * 1024 * 1024);
}

}  // namespace
