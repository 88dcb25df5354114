// The meaning of Win32 error values (GetLastError()) and the Windows device
// paths, for the Win32 host.
#ifndef KORVELD_RUNTIME_WIN32_HOST_TABLE_H_
#define KORVELD_RUNTIME_WIN32_HOST_TABLE_H_

#include <windows.h>

#include "runtime/file_system.h"

// An exceeded disk quota; the MinGW-w64 headers lack the name.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace korveld {

// ERROR_FILE_NOT_FOUND opening for input -> 53 "File not found";
// ERROR_PATH_NOT_FOUND -> 76 "Path not found"; ERROR_SHARING_VIOLATION ->
// 70 "Permission denied"; ERROR_DISK_FULL writing -> 61 "Disk full";
// COM1 -> "\\.\COM1".
const HostTable& win32_host_table();

}  // namespace korveld

#endif  // KORVELD_RUNTIME_WIN32_HOST_TABLE_H_
