// Lock files of one user: what named mutexes are made of, and the sound
// owner's lock. They live in a folder nobody else can write —
// $XDG_RUNTIME_DIR when it is one, else <temp>/duskmoor-<uid> (made 0700;
// <temp> is $TMPDIR or /tmp) — so no other user can plant a lock file or a
// link where ours goes. A folder or file that fails the checks is refused,
// never used: a lock that cannot be checked must not count as free.
#pragma once

#include <string>

namespace dm::win32 {

enum class LockState {
  Taken,          // ours until the descriptor is closed (or the process ends)
  HeldElsewhere,  // another open description holds it
  Unavailable,    // no safe folder or file: `why` says what is wrong
};

struct LockAttempt {
  LockState state = LockState::Unavailable;
  int fd = -1;  // open for Taken and HeldElsewhere; the caller closes it
  std::string why;
};

// Opens (creating) "duskmoor-<name>.lock" in the user's lock folder and tries
// to take it without waiting. Characters of `name` other than letters,
// digits, '-', '_' and '.' become '_'.
LockAttempt TryLockFile(const std::string& name);

}  // namespace dm::win32
