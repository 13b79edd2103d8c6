/*
 * Exercises the password check of CSaverShell by setting its fields directly and putting
 * FakeVerifier where a loaded verifier would be. The fake reports back through globals: how often
 * it was called, with which owner, and what a nested check returned. SetUp clears the call count,
 * the owner and the nesting pointer, but leaves the two answers, so a test that relies on an
 * answer sets it first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/win32/Window.h"
#include "shell/CSaverShell.h"
#include "tests/data/TempDir.h"

namespace {

int g_verifierCalls = 0;
// Starts as a non-null marker, so finding null after a call proves that the shell passed null.
HWND g_verifierOwner = reinterpret_cast<HWND>(1);
BOOL g_verifierAnswer = FALSE;
// While this is null the fake does not nest. A test that wants the nested check sets it to its own
// shell.
CSaverShell* g_shellUnderTest = nullptr;
BOOL g_nestedAnswer = FALSE;

BOOL FakeVerifier(HWND owner) {
  ++g_verifierCalls;
  g_verifierOwner = owner;
  // The dialog runs its own loop: a second verification meanwhile passes at once.
  if (g_shellUnderTest) g_nestedAnswer = g_shellUnderTest->VerifyPassword();
  return g_verifierAnswer;
}

class PasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_verifierCalls = 0;
    g_verifierOwner = reinterpret_cast<HWND>(1);
    g_shellUnderTest = nullptr;
    shell.mode = FullScreen;
  }
  CSaverShell shell;
};

// The registry says yes, yet the load must leave isWin9x at 0 and both pointers null, and
// VerifyPassword then passes without asking.
TEST_F(PasswordTest, OnThisNtFamilySystemNothingIsLoadedEvenWithProtectionOn) {
  // The user's desktop settings say protection is on.
  TempDir dir;
  std::ofstream(dir / "user.ini") << "[Control Panel\\Desktop]\nScreenSaveUsePassword=dword:1\n";
  setenv("DUSKMOOR_REGISTRY_DIR", dir.path().c_str(), 1);
  EXPECT_EQ(shell.LoadPasswordVerifier(), 0);
  unsetenv("DUSKMOOR_REGISTRY_DIR");
  EXPECT_EQ(shell.isWin9x, 0);
  EXPECT_EQ(shell.passwordModule, nullptr);
  EXPECT_EQ(shell.verifyScreenSavePwd, nullptr);
  EXPECT_TRUE(shell.VerifyPassword());
  shell.ReleasePasswordVerifier();  // nothing loaded: nothing to do
  EXPECT_EQ(shell.passwordModule, nullptr);
  EXPECT_EQ(shell.verifyScreenSavePwd, nullptr);
}

// The state a Windows 9x run with protection on would leave, with a stand-in
// verifier: when it is asked and when not.
TEST_F(PasswordTest, TheVerifierIsAskedOnlyInAFullScreenWin9xRunAndNeverTwiceAtOnce) {
  struct Case {
    const char* what;
    SaverMode mode;
    int isWin9x;
    bool verifier;
    int verifying;
    BOOL answer;
    BOOL expected;
    int calls;
  } cases[] = {
      {"refused", FullScreen, 1, true, 0, FALSE, FALSE, 1},
      {"given", FullScreen, 1, true, 0, TRUE, TRUE, 1},
      {"NT family", FullScreen, 0, true, 0, FALSE, TRUE, 0},
      {"verifier entry missing", FullScreen, 1, false, 0, FALSE, TRUE, 0},
      {"already verifying", FullScreen, 1, true, 1, FALSE, TRUE, 0},
      {"preview run", Preview, 1, true, 0, FALSE, TRUE, 0},
  };
  for (const Case& c : cases) {
    // The fixture is set up once for the whole test, so the call count is cleared here for each
    // row. The shell object stays the same, which is why the fields below are all assigned again.
    SetUp();
    shell.mode = c.mode;
    shell.isWin9x = c.isWin9x;
    shell.verifyScreenSavePwd = c.verifier ? FakeVerifier : nullptr;
    shell.verifying = c.verifying;
    g_verifierAnswer = c.answer;
    EXPECT_EQ(shell.VerifyPassword(), c.expected) << c.what;
    EXPECT_EQ(g_verifierCalls, c.calls) << c.what;
    if (c.calls) {
      EXPECT_EQ(g_verifierOwner, nullptr) << c.what;  // the program's window is gone by then
      // The shell must drop its busy mark after the dialog, or the next check would pass unasked,
      // as in the "already verifying" row.
      EXPECT_EQ(shell.verifying, 0) << c.what;
    }
  }
}

TEST_F(PasswordTest, ASecondVerificationWhileTheDialogIsOpenPassesWithoutADialog) {
  shell.isWin9x = 1;
  shell.verifyScreenSavePwd = FakeVerifier;
  g_shellUnderTest = &shell;
  g_verifierAnswer = FALSE;
  g_nestedAnswer = FALSE;
  // The outer call reaches the fake, which calls VerifyPassword again. That inner call returns
  // TRUE without reaching the fake, so the count stays 1, while the outer call still returns the
  // refusal.
  EXPECT_FALSE(shell.VerifyPassword());
  EXPECT_EQ(g_verifierCalls, 1);
  EXPECT_TRUE(g_nestedAnswer);
}

TEST_F(PasswordTest, ReleaseForgetsTheVerifier) {
  shell.passwordModule = reinterpret_cast<HMODULE>(0x1000);
  shell.verifyScreenSavePwd = FakeVerifier;
  shell.ReleasePasswordVerifier();
  EXPECT_EQ(shell.passwordModule, nullptr);
  EXPECT_EQ(shell.verifyScreenSavePwd, nullptr);
  EXPECT_TRUE(shell.VerifyPassword());
}

TEST_F(PasswordTest, ChangePasswordDoesNothingVisibleHere) {
  // Clears windows left by earlier tests, so the count of 0 below speaks for ChangePassword alone.
  dm::win32::ResetWindowState();
  shell.mode = SaverMode::ChangePassword;
  shell.windowArg = 99;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  shell.ChangePassword();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(dm::win32::TopLevelWindowCount(), 0);
  EXPECT_EQ(shell.windowArg, 99);
}

}  // namespace
