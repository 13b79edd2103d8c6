#include "framework/LogSink.h"

#include <cstdio>
#include <cstring>

namespace dm {
namespace {
std::FILE* g_sink = nullptr;
bool g_ownsSink = false;
}  // namespace

void LogSinkWrite(const char* text) {
  if (!g_sink || !text) return;
  std::fputs(text, g_sink);
  std::fputc('\n', g_sink);
  std::fflush(g_sink);
}

bool LogSinkOpen(const char* target) {
  LogSinkClose();
  if (!target || !*target) return true;
  if (std::strcmp(target, "-") == 0) {
    g_sink = stderr;
    return true;
  }
  g_sink = std::fopen(target, "w");
  g_ownsSink = g_sink != nullptr;
  return g_sink != nullptr;
}

void LogSinkClose() {
  if (g_ownsSink) std::fclose(g_sink);
  g_sink = nullptr;
  g_ownsSink = false;
}

}  // namespace dm
