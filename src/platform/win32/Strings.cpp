/*
 * Walks both strings to the first differing byte or the end, then returns -1, 0 or 1.
 */
#include "platform/win32/Strings.h"

int lstrcmpA(LPCSTR first, LPCSTR second) {
  if (!first || !second) return (first ? 1 : 0) - (second ? 1 : 0);
  const auto* a = reinterpret_cast<const unsigned char*>(first);
  const auto* b = reinterpret_cast<const unsigned char*>(second);
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return (*a > *b) - (*a < *b);
}
