// The calling thread's last error.
#include "platform/Win32Platform.h"

namespace {
thread_local constinit DWORD tLastError = 0;
}

DWORD GetLastError() { return tLastError; }

void SetLastError(DWORD error) { tLastError = error; }
