/*
 * Checks that FlattenDds turns a DDS file into one that DevIL decodes to the same first image. The
 * bytes go through ReadPictureHeader, whose result FlattenDds takes along with them, and then
 * through the decoder; size and RGBA pixels are compared with those of a direct decode. One test
 * alters header fields of a small built picture, the other takes real files. DevIL has to be
 * initialised before any decoding, which the fixture does for each test.
 */
#include <IL/il.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "textures/PictureHeader.h"

namespace {

struct Decoded {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

// A failed load leaves ok false, the size 0 and no pixels. Copying out as RGBA lets pictures
// stored in different layouts be compared byte for byte.
Decoded Decode(const std::vector<unsigned char>& bytes) {
  Decoded d;
  ILuint image = 0;
  ilGenImages(1, &image);
  ilBindImage(image);
  d.ok = ilLoadL(IL_DDS, bytes.data(), static_cast<ILuint>(bytes.size()));
  if (d.ok) {
    d.width = ilGetInteger(IL_IMAGE_WIDTH);
    d.height = ilGetInteger(IL_IMAGE_HEIGHT);
    d.rgba.resize(std::size_t(d.width) * d.height * 4);
    ilCopyPixels(0, 0, 0, d.width, d.height, 1, IL_RGBA, IL_UNSIGNED_BYTE, d.rgba.data());
  }
  ilDeleteImages(1, &image);
  return d;
}

std::vector<unsigned char> Flatten(const std::vector<unsigned char>& bytes) {
  PictureHeader header;
  std::string problem;
  EXPECT_TRUE(ReadPictureHeader(bytes.data(), bytes.size(), &header, &problem)) << problem;
  return FlattenDds(bytes.data(), header);
}

void Put(std::vector<unsigned char>& file, std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); }

// A 5 x 3 A8R8G8B8 picture: a width and height that are no multiple of four,
// each pixel different.
std::vector<unsigned char> SmallDds() {
  // The pixels start at 128, after the four-byte magic and the 124-byte header.
  std::vector<unsigned char> file(128 + 5 * 3 * 4, 0);
  std::memcpy(file.data(), "DDS ", 4);
  Put(file, 4, 124);
  Put(file, 8, 0x1007);
  Put(file, 12, 3);
  Put(file, 16, 5);
  Put(file, 76, 32);
  Put(file, 80, 0x41);
  Put(file, 88, 32);
  Put(file, 92, 0x00FF0000);
  Put(file, 96, 0x0000FF00);
  Put(file, 100, 0x000000FF);
  Put(file, 104, 0xFF000000);
  Put(file, 108, 0x1000);
  // The largest product, 14 x 0x0F1D2B, stays below 2^24, so it never reaches the alpha byte,
  // which remains 0x80.
  for (std::uint32_t i = 0; i < 15; ++i) Put(file, 128 + 4 * i, 0x80000000u | (i * 0x0F1D2B));
  return file;
}

class DdsFlatten : public ::testing::Test {
 protected:
  void SetUp() override { ilInit(); }
  void TearDown() override { ilShutDown(); }
};

TEST_F(DdsFlatten, FieldsTheDecoderWouldMisreadLeaveTheFirstImageAsItIs) {
  const std::vector<unsigned char> clean = SmallDds();
  const Decoded expected = Decode(clean);
  ASSERT_TRUE(expected.ok);
  // Each of these made the decoder read or decompress more than it had read.
  const struct {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  } lies[] = {
      {"pitch of one byte", 8, 0x100F},         // with DDSD_PITCH: rows read by pitch
      {"linear size of one byte", 8, 0x81007},  // with DDSD_LINEARSIZE and 20 = 1 below
      {"mipmaps without end", 28, 0xFFFFFFFF}, {"volume of seven slices", 24, 7}, {"cube map", 112, 0xFE00},
  };
  for (const auto& lie : lies) {
    std::vector<unsigned char> file = clean;
    Put(file, lie.at, lie.value);
    // Offset 20 is the pitch or linear size. It becomes 1 in each case, though only the first two
    // set a flag that gives it meaning; a true row is 5 x 4 = 20 bytes.
    Put(file, 20, 1);
    // A changed field means something only with its flag, so the matching flag or caps bit goes in
    // as well.
    if (lie.at == 28) Put(file, 8, 0x21007);     // DDSD_MIPMAPCOUNT
    if (lie.at == 24) Put(file, 112, 0x200000);  // DDSCAPS2_VOLUME
    if (lie.at == 112) Put(file, 108, 0x1008);   // DDSCAPS_COMPLEX
    const Decoded got = Decode(Flatten(file));
    ASSERT_TRUE(got.ok) << lie.what;
    EXPECT_EQ(got.width, 5) << lie.what;
    EXPECT_EQ(got.height, 3) << lie.what;
    EXPECT_EQ(got.rgba, expected.rgba) << lie.what;
  }
}

TEST_F(DdsFlatten, RealPicturesDecodeAsBefore) {
  const std::filesystem::path dir = std::filesystem::path(DUSKMOOR_REALDATA_DIR) / "dds";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no real test pictures in " << dir.string();
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".dds") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    const Decoded whole = Decode(bytes);
    const Decoded flat = Decode(Flatten(bytes));
    const std::string name = entry.path().filename().string();
    ASSERT_TRUE(whole.ok && flat.ok) << name;
    EXPECT_EQ(flat.width, whole.width) << name;
    EXPECT_EQ(flat.height, whole.height) << name;
    EXPECT_TRUE(flat.rgba == whole.rgba) << name;
    ++seen;
  }
  // A folder that exists must hold at least six pictures, so an empty one can't pass unnoticed.
  EXPECT_GE(seen, 6);
}

}  // namespace
