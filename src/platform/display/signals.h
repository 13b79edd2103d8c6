// SIGTERM and SIGINT become WM_CLOSE for every top-level window: desktop
// screensaver daemons stop their savers with SIGTERM and expect them gone soon.
#pragma once

namespace dm::display {

void InstallTerminationHandlers();
// True once per received signal; the backends then post WM_CLOSE.
bool TakeTerminationRequest();
// Posts WM_CLOSE to every top-level window, and to every window placed in
// another program's window, if a signal arrived.
void DeliverTerminationRequest();

}  // namespace dm::display
