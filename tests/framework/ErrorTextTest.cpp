/*
 * Checks the table of DirectDraw error texts and the logging built on it. The table is walked by
 * index to test its order and the form of its texts, then looked up by code for exact wording. The
 * last test goes through CDX6App::DescribeError, whose output LogCapture collects in memory by
 * overriding Log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CDX6App.h"
#include "framework/ErrorText.h"

namespace {

class LogCapture : public CDX6App {
 public:
  std::vector<std::string> lines;
  // Copies the text, so a line stays valid whatever happens to the caller's buffer.
  void Log(const char* text) override { lines.emplace_back(text); }
};

TEST(DirectDrawErrorText, CoversTheWholeSetInAscendingOrder) {
  ASSERT_EQ(DirectDrawErrorCount(), 110);
  // Strictly ascending also rules out duplicates. The unsigned comparison follows the hexadecimal
  // values, where signed HRESULTs with the top bit set would be negative.
  for (int i = 1; i < DirectDrawErrorCount(); ++i)
    EXPECT_LT(static_cast<std::uint32_t>(DirectDrawErrorCode(i - 1)),
              static_cast<std::uint32_t>(DirectDrawErrorCode(i)));
  for (int i = 0; i < DirectDrawErrorCount(); ++i) {
    std::string text = DirectDrawErrorText(DirectDrawErrorCode(i));
    // Must come before the substr: on a text shorter than two characters, size() - 2 would wrap.
    // Three leaves at least one character before the closing full stop and space.
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 2), ". ") << text;
  }
}

TEST(DirectDrawErrorText, FixedTexts) {
  // Codes stay unsigned here because these values don't fit a positive HRESULT; the cast comes at
  // the lookup. The 0x8876 rows carry DirectDraw's own number in the low word: 0x887601C2 is 0x1C2
  // = 450, DDERR_SURFACELOST. The first four are general COM and Windows codes that DirectDraw
  // shares.
  const std::pair<std::uint32_t, const char*> rows[] = {
      {0x80004001, "The operation is not supported. "},
      {0x80004005, "There is an undefined error condition. "},
      {0x8007000E, "DirectDraw does not have enough memory to perform the operation. "},
      {0x80070057, "One or more of the parameters passed to the method are incorrect. "},
      {0x88760037, "An exception was encountered while performing the requested operation. "},
      {0x88760078, "DirectDraw does not support the requested mode. "},
      {0x88760091, "The pixel format was invalid as specified. "},
      {0x887600AA, "No 3-D hardware or emulation is present. "},
      {0x887600D4, "A create function is called without the IDirectDraw4::SetCooperativeLevel method being called. "},
      {0x887600E1,
       "The operation requires the application to have exclusive mode, but the application does not have "
       "exclusive mode. "},
      {0x8876014A, "The operation cannot be carried out because no texture-mapping hardware is present or available. "},
      {0x88760154,
       "The operation to create a z-buffer in display memory or to perform a blit using a z-buffer cannot "
       "be carried out because there is no hardware support for z-buffers. "},
      {0x8876017C, "DirectDraw does not have enough display memory to perform the operation. "},
      {0x887601AE, "Access to the surface is refused because the surface is locked by another thread. "},
      {0x887601C2,
       "Access to the surface is refused because the surface memory is gone. Call the "
       "IDirectDrawSurface4::Restore method on this surface to restore the memory associated with it. "},
      {0x8876021C,
       "The previous blit operation that is transferring information to or from this surface is "
       "incomplete. "},
      {0x88760245, "An attempt was made to set the cooperative level when it was already set to exclusive. "},
      {0x88760246, "An attempt has been made to flip a surface that cannot be flipped. "},
      {0x8876024B, "This surface cannot be restored because it was created in a different mode. "},
      {0x8876024C, "The surface cannot be restored because it is an implicitly created surface. "},
      {0x8876024E, "The display is currently in an unsupported mode. "},
  };
  for (const auto& [code, text] : rows) {
    const char* found = DirectDrawErrorText(static_cast<HRESULT>(code));
    ASSERT_NE(found, nullptr) << std::hex << code;
    // Compares the whole string, so the trailing space counts as well.
    EXPECT_STREQ(found, text);
  }
}

// One known code must give exactly one line, equal to the table's text.
TEST(DescribeError, LogsOnlyDirectDrawCodesOnce) {
  LogCapture app;
  app.DescribeError(DDERR_SURFACELOST);
  ASSERT_EQ(app.lines.size(), 1u);
  EXPECT_EQ(app.lines[0], DirectDrawErrorText(DDERR_SURFACELOST));
  app.lines.clear();
  // None of these may log: success, a Direct3D error that shares the 0x8876 prefix, and a failure
  // code outside the table. The prefix alone therefore can't decide what is described.
  app.DescribeError(0);
  app.DescribeError(D3DERR_SCENE_IN_SCENE);
  app.DescribeError(static_cast<HRESULT>(0x80001234u));
  EXPECT_TRUE(app.lines.empty());
}

}  // namespace
