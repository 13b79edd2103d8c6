#include "platform/entry/SessionBus.h"

#include <cstdlib>

namespace dm::entry {

void NoSessionBusAutolaunch() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return;
  // An address of no known transport: connecting fails at once, and an
  // address that is set is never autolaunched.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace dm::entry
