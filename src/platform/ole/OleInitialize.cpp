#include "platform/ole/ole.h"

namespace {
int g_initialized = 0;
}  // namespace

// Nothing here needs a per-thread set-up; the count only answers as the
// system does (S_FALSE when already initialised).
HRESULT OleInitialize(LPVOID) { return g_initialized++ == 0 ? S_OK : S_FALSE; }

void OleUninitialize() {
  if (g_initialized > 0) --g_initialized;
}
