/*
 * Sends diagnostic lines to one process-wide sink, which discards them until RouteDebugOutput
 * selects stderr or a file. ReportImprobableArgument drops problems already in a shared set and
 * passes new ones to OutputDebugStringA. One mutex guards that set and the stop flag.
 */
#include "platform/win32/DebugOutput.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {
std::FILE* g_sink = nullptr;
// True only for a file opened here, so that rerouting never closes stderr.
bool g_ownsSink = false;
std::string g_sinkName;

std::mutex g_reportLock;
std::set<std::string> g_reported;  // "call: problem"
bool g_stops = true;
}  // namespace

void OutputDebugStringA(LPCSTR text) {
  if (!g_sink || !text) return;
  std::fputs(text, g_sink);
  std::fputc('\n', g_sink);
  // Flushing after each line brings a write failure to light at once, while the line that caused
  // it is known.
  if (std::fflush(g_sink) == 0 && !std::ferror(g_sink)) return;
  // A full disk, a closed pipe: said once, and the log ends there.
  const int error = errno;
  if (g_sink != stderr) {
    std::fprintf(stderr, "duskmoor: cannot write the log %s (%s); logging stops\n", g_sinkName.c_str(),
                 std::strerror(error));
    std::fclose(g_sink);
  }
  g_sink = nullptr;
  g_ownsSink = false;
}

namespace dm::win32 {

bool RouteDebugOutput(const char* target) {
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
  g_sinkName = target;
  return g_sink != nullptr;
}

void ReportImprobableArgument(const char* call, const char* problem, unsigned long value) {
  // The value stays out of the key: the same call and problem with 5 and then 9 is reported once,
  // showing 5.
  std::string kind = std::string(call) + ": " + problem;
  bool stop;
  {
    std::lock_guard<std::mutex> lock(g_reportLock);
    if (!g_reported.insert(kind).second) return;
    // Copied under the lock, which is released before any output or the assert.
    stop = g_stops;
  }
  const std::string line = kind + " (" + std::to_string(value) + ")";
  OutputDebugStringA(line.c_str());
  if (stop) {
#ifndef NDEBUG
    std::fprintf(stderr, "duskmoor: %s\n", line.c_str());
#endif
    assert(!"improbable argument to a platform call");
  }
}

void SetImprobableArgumentStops(bool stop) {
  std::lock_guard<std::mutex> lock(g_reportLock);
  g_stops = stop;
}

void ForgetImprobableArgumentReports() {
  std::lock_guard<std::mutex> lock(g_reportLock);
  g_reported.clear();
}

}  // namespace dm::win32
