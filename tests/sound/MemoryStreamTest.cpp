/*
 * Checks the two pieces under the clip decoder: the callbacks that let a decoder seek and read in
 * a block of memory, and the loop that collects decoded bytes up to a limit. Tables of positions
 * cover the first. The loop is driven by a scripted reader in place of a real decoder, so
 * failures, endless streams and the sizes asked for can be set and checked exactly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sound/DecodeAll.h"
#include "sound/MemoryStream.h"

namespace dm::sound {
namespace {

// Each digit equals its own offset, so the text that was read shows where reading began.
const unsigned char kBytes[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

MemoryStream Stream(std::int64_t size = 10, std::int64_t position = 0) {
  MemoryStream s;
  s.base = kBytes;
  s.size = size;
  s.position = position;
  return s;
}

TEST(MemSeek, AcceptsOnlyPositionsTheRulesAllow) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // A refused seek must leave the position where it was. From position 5 of 10, a step of 4
  // reaches 9 and is allowed, while a step of 5 would reach 10 and is refused. From the end, 5
  // gives 15, but kMax would overflow.
  struct Case {
    std::int64_t size, from, offset;
    int origin, result;
    long tell;  // afterwards
  } cases[] = {
      {10, 5, 0, 0, 0, 0},     {10, 5, 9, 0, 0, 9},     {10, 5, 10, 0, -1, 5},  // start: [0, size)
      {10, 5, -1, 0, -1, 5},   {10, 5, 4, 1, 0, 9},     {10, 5, 5, 1, -1, 5},   // current: stays inside
      {10, 5, -5, 1, 0, 0},    {10, 5, -6, 1, -1, 5},   {10, 5, kMin, 1, -1, 5},
      {10, 5, 0, 2, 0, 10},    {10, 5, -3, 2, 0, 7},    {10, 5, 5, 2, 0, 15},  // end: always
      {10, 5, -20, 2, 0, -10}, {10, 5, kMax, 2, -1, 5},                        // ... unless unrepresentable
      {10, 5, 0, 3, -1, 5},                                                    // unknown origin
      {0, 0, 0, 0, -1, 0},     {0, 0, 0, 1, -1, 0},     {0, 0, 0, 2, 0, 0},    // empty: not seekable
  };
  for (const Case& c : cases) {
    MemoryStream s = Stream(c.size, c.from);
    EXPECT_EQ(MemSeek(&s, c.offset, c.origin), c.result) << c.size << " " << c.offset << " " << c.origin;
    EXPECT_EQ(MemTell(&s), c.tell) << c.size << " " << c.offset << " " << c.origin;
  }
}

TEST(MemRead, CopiesWhatIsLeftAndAdvances) {
  // The product of 2^20 and 2^50 is 2^70, which wraps to 0 in 64 bits; a plain multiplication
  // would read nothing instead of the 8 bytes left.
  struct Case {
    std::int64_t position;
    std::size_t itemSize, itemCount;
    std::string expected;
  } cases[] = {
      {0, 1, 4, "0123"},
      {7, 1, 5, "789"},  // cut at the end
      {4, 3, 2, "456789"},
      {2, 1, std::numeric_limits<std::size_t>::max(), "23456789"},
      {2, 1 << 20, std::size_t(1) << 50, "23456789"},  // product overflows: still cut
      {3, 1, 0, ""},
      {10, 1, 4, ""},   // at the end
      {15, 1, 4, ""},   // past the end (a seek from the end may land there)
      {-10, 1, 4, ""},  // before the start: nothing, never memory before the entry
  };
  for (const Case& c : cases) {
    MemoryStream s = Stream(10, c.position);
    char out[16] = {};
    // The result counts bytes, not items as fread does: two items of 3 bytes from position 4
    // return 6.
    const std::size_t n = MemRead(out, c.itemSize, c.itemCount, &s);
    EXPECT_EQ(std::string(out, n), c.expected) << c.position;
    EXPECT_EQ(MemTell(&s), c.position + static_cast<long>(n));
  }
}

TEST(MemSeek, FromTheEndWithZeroThenTellAndRead) {
  MemoryStream s = Stream();
  ASSERT_EQ(MemSeek(&s, 0, 2), 0);
  EXPECT_EQ(MemTell(&s), 10);
  char out[4];
  EXPECT_EQ(MemRead(out, 1, 4, &s), 0u);
  // Closing rewinds to the start and leaves the stream readable, as the next read shows.
  EXPECT_EQ(MemClose(&s), 0);
  EXPECT_EQ(MemTell(&s), 0);
  EXPECT_EQ(MemRead(out, 1, 1, &s), 1u);
  EXPECT_EQ(out[0], '0');
}

// A reader scripted with ov_read-style results; it records what was asked.
struct ScriptedReader {
  std::vector<long> results;
  std::vector<std::size_t> asked;
  std::size_t next = 0;
  // Returned once the script has run out; the default 0 means the end of the stream, a negative
  // value a failure without end.
  long repeatLast = 0;
  long operator()(unsigned char* to, std::size_t room) {
    asked.push_back(room);
    long r = next < results.size() ? results[next++] : repeatLast;
    for (long i = 0; i < r; ++i) to[i] = 1;
    return r;
  }
};

TEST(DecodeAll, AsksAtMost4096BytesAndNeverMoreThanTheRoomLeft) {
  ScriptedReader reader{{4096, 4096, 1808}, {}};
  std::vector<unsigned char> out;
  DecodeOutcome o = DecodeAll(&out, 10000, reader);
  EXPECT_EQ(o.bytes, 10000u);
  EXPECT_EQ(out.size(), 10000u);
  EXPECT_FALSE(o.broken);
  // The third read fills the limit exactly, so there must be no fourth request.
  EXPECT_EQ(reader.asked, (std::vector<std::size_t>{4096, 4096, 1808}));
}

TEST(DecodeAll, EndsAtTheEndOfTheStreamAndSkipsDamagedStretches) {
  std::vector<long> script{100, -3};
  // Together with the -3 above this makes one failure fewer than the bound, so the 50 bytes that
  // follow must still be reached.
  for (int i = 0; i < kMaxConsecutiveDecodeFailures - 2; ++i) script.push_back(-1);  // one short of the bound
  script.push_back(50);
  script.push_back(0);
  ScriptedReader reader{script, {}};
  std::vector<unsigned char> out;
  DecodeOutcome o = DecodeAll(&out, 1000, reader);
  EXPECT_FALSE(o.broken);
  EXPECT_EQ(o.failedReads, kMaxConsecutiveDecodeFailures - 1);
  EXPECT_EQ(o.bytes, 150u);
  EXPECT_EQ(out, std::vector<unsigned char>(150, 1));
}

TEST(DecodeAll, AStreamThatOnlyFailsEndsThereKeepingWhatCameBefore) {
  ScriptedReader reader{{200}, {}};
  reader.repeatLast = -3;  // OV_EREAD forever
  std::vector<unsigned char> out;
  DecodeOutcome o = DecodeAll(&out, 1000, reader);
  EXPECT_TRUE(o.broken);
  EXPECT_EQ(o.bytes, 200u);
  EXPECT_EQ(out.size(), 200u);
  // One good read, then exactly as many failures as the bound allows before the loop gives up.
  EXPECT_EQ(reader.asked.size(), 1u + kMaxConsecutiveDecodeFailures);
}

TEST(DecodeAll, GrowsOnlyAsDataComesAndStopsAtTheLimit) {
  // A stream that would never end stops at the limit, and a short one holds
  // only what it gave, whatever room the caller allowed.
  ScriptedReader endless{{}, {}};
  endless.repeatLast = 4096;
  std::vector<unsigned char> out;
  EXPECT_EQ(DecodeAll(&out, 10000, endless).bytes, 10000u);
  EXPECT_EQ(endless.asked.back(), 10000u - 8192u);

  ScriptedReader shortStream{{300, 0}, {}};
  std::vector<unsigned char> few;
  EXPECT_EQ(DecodeAll(&few, std::size_t(1) << 40, shortStream).bytes, 300u);
  // The limit here is 2^40 bytes, so a small capacity shows that the limit is not reserved in
  // advance.
  EXPECT_LT(few.capacity(), 8192u);
}

}  // namespace
}  // namespace dm::sound
