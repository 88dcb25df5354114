// The meaning of POSIX error values (errno) and the POSIX device paths, for
// the POSIX host and for the layers that report failures as it does, such
// as the in-memory file system of the tests.
#ifndef KORVELD_RUNTIME_POSIX_HOST_TABLE_H_
#define KORVELD_RUNTIME_POSIX_HOST_TABLE_H_

#include "runtime/file_system.h"

namespace korveld {

// ENOENT opening for input -> 53 "File not found", creating -> 76 "Path not
// found"; ENOSPC writing -> 61 "Disk full"; COM1 -> "/dev/ttyS0".
const HostTable& posix_host_table();

}  // namespace korveld

#endif  // KORVELD_RUNTIME_POSIX_HOST_TABLE_H_
