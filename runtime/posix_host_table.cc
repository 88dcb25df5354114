#include "runtime/posix_host_table.h"

#include <cerrno>
#include <iterator>

namespace korveld {
namespace {

constexpr ErrorNumber k24 = ErrorNumber::kDeviceTimeout;
constexpr ErrorNumber k53 = ErrorNumber::kFileNotFound;
constexpr ErrorNumber k57 = ErrorNumber::kDeviceIoError;
constexpr ErrorNumber k61 = ErrorNumber::kDiskFull;
constexpr ErrorNumber k67 = ErrorNumber::kTooManyFiles;
constexpr ErrorNumber k70 = ErrorNumber::kPermissionDenied;
constexpr ErrorNumber k75 = ErrorNumber::kPathFileAccessError;
constexpr ErrorNumber k76 = ErrorNumber::kPathNotFound;

// NAME_MAX of the common POSIX file systems (ext4, xfs, btrfs, tmpfs).
constexpr std::size_t kLongestName = 255;

constexpr HostCondition kOther = HostCondition::kOther;

// A lock or sharing violation (ETXTBSY, EAGAIN, EBUSY) is 70 "Permission
// denied", as DOS reports one; plain refusal is 75 "Path/File access error".
// ENXIO is a socket, or a FIFO without a reader, met through a disk name;
// ELOOP a chain of symbolic links that never ends.
// Opening for input means opening or looking at an existing file; creating
// fails with 67 "Too many files" where DOS could make no entry or handle.
// clang-format off
constexpr HostFailure kFailures[] = {
    // errno        condition                      open create write folder
    {ENOENT, HostCondition::kNotFound,             k53, k76, k57, k76},
    {ENOTDIR, HostCondition::kNotAFolder,          k76, k76, k75, k76},
    {EEXIST, HostCondition::kAlreadyExists,        k53, k67, k57, k57},
    {ENAMETOOLONG, HostCondition::kNameTooLong,    k53, k67, k57, k57},
    {ETIMEDOUT, HostCondition::kTimedOut,          k53, k67, k24, k57},
    {EINTR, HostCondition::kInterrupted,           k53, k67, k57, k57},
    {EACCES, HostCondition::kRefused,              k75, k75, k75, k75},
    {EPERM, HostCondition::kRefused,               k75, k75, k75, k75},
    {EISDIR, kOther,                               k75, k75, k75, k57},
    {ENXIO, kOther,                                k75, k75, k57, k57},
    {ELOOP, kOther,                                k75, k75, k75, k75},
    {EROFS, kOther,                                k70, k70, k70, k57},
    {ETXTBSY, kOther,                              k70, k70, k70, k57},
    {EAGAIN, kOther,                               k70, k70, k70, k57},
    {EBUSY, kOther,                                k70, k70, k70, k57},
    {EMFILE, kOther,                               k67, k67, k57, k57},
    {ENFILE, kOther,                               k67, k67, k57, k57},
    {EIO, kOther,                                  k57, k57, k57, k57},
    {ENOSPC, kOther,                               k53, k67, k61, k57},
    {EFBIG, kOther,                                k53, k67, k61, k57},
#ifdef EDQUOT
    {EDQUOT, kOther,                               k53, k67, k61, k57},
#endif
};
// clang-format on

constexpr HostDevice kDevices[] = {
    {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}, {"LPT1", "/dev/lp0"},
    {"LPT2", "/dev/lp1"},   {"LPT3", "/dev/lp2"},
};

constexpr HostTable kTable = {
    kFailures,
    std::size(kFailures),
    HostFailure{EIO, kOther, k53, k67, k57, k57},
    kDevices,
    std::size(kDevices),
    kLongestName,
};

}  // namespace

const HostTable& posix_host_table() { return kTable; }

}  // namespace korveld
