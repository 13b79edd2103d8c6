// The process-wide log sink. Every progress and failure text of the run goes
// here; nothing in the program depends on it. It hands each line to the
// platform's debug output, which discards it unless the run was started with
// --log (for people and tests).
#pragma once

namespace dm {

void LogSinkWrite(const char* text);

}  // namespace dm
