/*
 * Keeps one atomic byte count for the whole process, raised by reservations that fit the budget
 * and lowered by releases.
 */
#include "framework/ResourceBudget.h"

#include <atomic>

namespace dm {
namespace {
std::atomic<std::uint64_t> g_reserved{0};

std::string Megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }
}  // namespace

bool ReserveResourceMemory(std::uint64_t bytes, const std::string& what, std::string* why) {
  std::uint64_t reserved = g_reserved.load();
  do {
    // Subtracting from the budget keeps a huge request from wrapping a sum. A failed exchange
    // reloads the count, so the limit is tested again.
    if (bytes > kResourceBudgetBytes - reserved) {
      *why = what + " needs " + Megabytes(bytes) + ", and the pack's pictures and clips have " + Megabytes(reserved) +
             " of the " + Megabytes(kResourceBudgetBytes) + " they may take";
      return false;
    }
  } while (!g_reserved.compare_exchange_weak(reserved, reserved + bytes));
  return true;
}

void ReleaseResourceMemory(std::uint64_t bytes) { g_reserved -= bytes; }

std::uint64_t ReservedResourceMemory() { return g_reserved.load(); }

}  // namespace dm
