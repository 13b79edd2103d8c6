// The session bus. The display library looks for it at start; with none
// there (a bare X session, a kiosk, a terminal over ssh) the D-Bus library
// would start dbus-launch and a bus daemon of its own on the display, and
// both outlive the run. Nothing here needs a bus that is not already up.
#pragma once

namespace dm::entry {

// When no session bus is named, names one that cannot be reached, so none
// is started; a session's own bus is used as before.
void NoSessionBusAutolaunch();

}  // namespace dm::entry
