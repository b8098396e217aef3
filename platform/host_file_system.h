// The host's DOS file layer, for the code that uses the real one on either host (the
// tests' fake platform): both sides give DosFileSystem the same public members.
#pragma once

#ifdef _WIN32
#include "platform/win32/dos_file_system.h"
#else
#include "platform/posix/dos_file_system.h"
#endif
