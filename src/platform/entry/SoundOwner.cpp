#include "platform/entry/SoundOwner.h"

#include <cstring>

#include "platform/win32/LockFiles.h"

namespace dm::entry {
namespace {

// "host:0.1" and "host:0" are one display (and one set of speakers).
std::string DisplayKey(const char* display) {
  std::string key = display ? display : "";
  const std::size_t colon = key.rfind(':');
  if (colon != std::string::npos) {
    const std::size_t dot = key.find('.', colon);
    if (dot != std::string::npos) key.erase(dot);
  }
  return key;
}

}  // namespace

bool PlaysSound(bool hosted, const char* index, const char* display, std::string* why) {
  if (index && *index) {
    if (std::strcmp(index, "0") == 0) return true;
    *why = std::string("monitor ") + index + " of a screensaver daemon; monitor 0 plays the sound";
    return false;
  }
  if (!hosted) return true;
  // Held, never closed: the kernel lets go when this run ends.
  const win32::LockAttempt lock = win32::TryLockFile("sound-" + DisplayKey(display));
  if (lock.state == win32::LockState::Taken) return true;
  *why = lock.state == win32::LockState::HeldElsewhere ? "another run on this display plays the sound"
                                                       : "cannot take the sound lock: " + lock.why;
  return false;
}

}  // namespace dm::entry
