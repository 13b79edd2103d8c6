// SIGTERM, SIGINT and SIGHUP become WM_CLOSE for every top-level window: desktop
// screensaver daemons stop their savers with SIGTERM and expect them gone
// within a second. A program that has not ended 0.9 s after the first signal
// (busy loading, say) is ended there, with status 128 + the signal. SIGPIPE
// is ignored; SIGCONTs are counted.
#pragma once

namespace dm::display {

void InstallTerminationHandlers();
// True once per received signal; the backends then post WM_CLOSE.
bool TakeTerminationRequest();
// Posts WM_CLOSE to every top-level window, and to every window placed in
// another program's window, if a signal arrived; true when one had.
bool DeliverTerminationRequest();
// How many times the process was continued after being stopped.
unsigned ContinueCount();

}  // namespace dm::display
