// The FileSystem of the host this program is built for, as HostFileSystem:
// a class with a default constructor (the process's current folder as the
// root), one taking a root folder, and a static prepare_process()
// that the program calls once at start.
#ifndef KORVELD_RUNTIME_HOST_FILE_SYSTEM_H_
#define KORVELD_RUNTIME_HOST_FILE_SYSTEM_H_

#if defined(_WIN32)
#include "runtime/win32_file_system.h"
namespace korveld {
using HostFileSystem = Win32FileSystem;
}  // namespace korveld
#else
#include "runtime/posix_file_system.h"
namespace korveld {
using HostFileSystem = PosixFileSystem;
}  // namespace korveld
#endif

#endif  // KORVELD_RUNTIME_HOST_FILE_SYSTEM_H_
