// What the entry point tells the user when a run cannot start as asked.
#pragma once

#include <string>

#include "platform/win32/types.h"

// After a failed open of the archive in `installDir`, with the open's last
// error: "cannot open resource.dat in DIR: reason", or that it is damaged.
void ReportArchiveNotOpened(const std::string& installDir, DWORD error);

void ReportAlreadyRunning();
