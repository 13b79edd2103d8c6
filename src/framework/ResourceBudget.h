// The memory that everything decoded from the pack may take together:
// pictures, clips and their sound buffers. Each is limited alone too, but a
// pack of many large ones would otherwise take gigabytes; a loader reserves
// what an entry will cost before decoding it and gives it back when the
// entry is released. Thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace dm {

// About twice what the program's own pack takes at its most, with room for
// pictures and clips several times larger.
constexpr std::uint64_t kResourceBudgetBytes = 384ull << 20;

// Reserves `bytes` for `what`; false, with *why saying so, when that would
// pass the budget (nothing is reserved then).
bool ReserveResourceMemory(std::uint64_t bytes, const std::string& what, std::string* why);
void ReleaseResourceMemory(std::uint64_t bytes);
std::uint64_t ReservedResourceMemory();

}  // namespace dm
