/*
 * Writes each debug string as one flushed line to a single process-wide sink; while that sink is
 * null the text is dropped.
 */
#include "platform/win32/debug_output.h"

#include <cstdio>
#include <cstring>

namespace {
std::FILE* g_sink = nullptr;
bool g_ownsSink = false;
}  // namespace

void OutputDebugStringA(LPCSTR text) {
  if (!g_sink || !text) return;
  std::fputs(text, g_sink);
  std::fputc('\n', g_sink);
  std::fflush(g_sink);
}

namespace dm::win32 {

bool RouteDebugOutput(const char* target) {
  // Only a file opened here is closed; stderr is borrowed and must stay open.
  if (g_ownsSink) std::fclose(g_sink);
  g_sink = nullptr;
  g_ownsSink = false;
  if (!target || !*target) return true;
  if (std::strcmp(target, "-") == 0) {
    g_sink = stderr;
    return true;
  }
  g_sink = std::fopen(target, "w");
  g_ownsSink = g_sink != nullptr;
  return g_sink != nullptr;
}

}  // namespace dm::win32
