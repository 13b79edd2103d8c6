/*
 * Owns the process's one backend in a function-local static; SetCurrent replaces and destroys it,
 * so no reference from Current may outlive that call.
 */
#include "platform/display/Backend.h"

#include "platform/display/headless/HeadlessBackend.h"

namespace dm::display {
namespace {
std::unique_ptr<Backend>& Slot() {
  static std::unique_ptr<Backend> current;
  return current;
}
}  // namespace

Backend& Current() {
  auto& slot = Slot();
  if (!slot) slot = std::make_unique<HeadlessBackend>(HeadlessOptions{});
  return *slot;
}

void SetCurrent(std::unique_ptr<Backend> backend) { Slot() = std::move(backend); }

}  // namespace dm::display
