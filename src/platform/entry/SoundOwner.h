// Which run plays sound. A screensaver daemon starts one process per monitor,
// each in a window of its own; they would all play the same sounds, slightly
// apart. So among one user's hosted runs on one display exactly one plays.
#pragma once

#include <string>

namespace dm::entry {

// True when this run plays sound; otherwise *why says why it keeps silent.
// A daemon's per-monitor index (XSCREENSAVER_SAVER_INDEX, `index`, null when
// unset) decides when it is set: index 0 plays. Without it a hosted run plays
// when it is the first to take the user's sound lock for `display` (the X
// display, screen number left out); it holds it for its whole run, and the
// others keep silent for theirs, so nobody starts sounding halfway through
// the night. A run in a window of its own plays.
bool PlaysSound(bool hosted, const char* index, const char* display, std::string* why);

}  // namespace dm::entry
