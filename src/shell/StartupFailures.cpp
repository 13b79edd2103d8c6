/*
 * Words startup failures for the user, naming one cause for an unopened archive: damage first,
 * then an unknown folder, then the system error.
 */
#include "shell/StartupFailures.h"

#include "data/CResourceFile.h"
#include "framework/UserMessage.h"

namespace {

std::string Reason(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return "no such file";
    case ERROR_PATH_NOT_FOUND: return "no such folder";
    case ERROR_ACCESS_DENIED: return "not a file this user may read";
    case ERROR_SHARING_VIOLATION: return "another program holds it";
    case ERROR_NOT_ENOUGH_MEMORY: return "not enough memory to map it";
    case ERROR_CANT_RESOLVE_FILENAME: return "a link that leads round in a loop";
    // A code without wording here keeps its number, so 87 reads "error 87".
    default: return "error " + std::to_string(error);
  }
}

}  // namespace

void ReportArchiveNotOpened(const std::string& installDir, DWORD error) {
  const std::string& damage = TheResourceFile().Damage();
  // Damage recorded by the archive outranks the other causes; `error` is worded only in the last
  // branch, where the folder is known too.
  if (!damage.empty())
    dm::TellUser("resource.dat is damaged (" + damage + ")");
  else if (installDir.empty())
    dm::TellUser("cannot open resource.dat: the program's own folder is unknown");
  else
    dm::TellUser("cannot open resource.dat in " + installDir + ": " + Reason(error));
}

void ReportAlreadyRunning() { dm::TellUser("already running"); }
