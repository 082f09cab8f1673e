// The Windows API calls the agent host makes, with the same contract on every
// platform: Windows uses its own declarations, other platforms get a backend.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
// Writes the full path of the running executable (module must be null) into
// buffer, NUL-terminated, and returns its length. On failure it returns 0 and
// leaves the buffer as it was, so a zero-filled buffer stays empty.
unsigned long GetModuleFileNameA(void* module, char* buffer, unsigned long size);
#endif
