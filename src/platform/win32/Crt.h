// The Windows C runtime's random generator, which the program's formulas rely
// on (15-bit results, its own LCG). Kept apart from the C library's rand so
// that other libraries in the process are not affected.
#pragma once

namespace dm::crt {

constexpr int kRandMax = 0x7FFF;
int rand();
void srand(unsigned int seed);

}  // namespace dm::crt
