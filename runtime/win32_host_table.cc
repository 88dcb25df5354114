#include "runtime/win32_host_table.h"

#include <windows.h>

#include <iterator>

namespace korveld {
namespace {

constexpr ErrorNumber k24 = ErrorNumber::kDeviceTimeout;
constexpr ErrorNumber k25 = ErrorNumber::kDeviceFault;
constexpr ErrorNumber k27 = ErrorNumber::kOutOfPaper;
constexpr ErrorNumber k53 = ErrorNumber::kFileNotFound;
constexpr ErrorNumber k57 = ErrorNumber::kDeviceIoError;
constexpr ErrorNumber k61 = ErrorNumber::kDiskFull;
constexpr ErrorNumber k67 = ErrorNumber::kTooManyFiles;
constexpr ErrorNumber k68 = ErrorNumber::kDeviceUnavailable;
constexpr ErrorNumber k70 = ErrorNumber::kPermissionDenied;
constexpr ErrorNumber k71 = ErrorNumber::kDiskNotReady;
constexpr ErrorNumber k72 = ErrorNumber::kDiskMediaError;
constexpr ErrorNumber k75 = ErrorNumber::kPathFileAccessError;
constexpr ErrorNumber k76 = ErrorNumber::kPathNotFound;

// The longest name of NTFS and FAT, in UTF-16 units: as many OEM bytes.
constexpr std::size_t kLongestName = 255;

constexpr HostCondition kOther = HostCondition::kOther;

// Win32 keeps the DOS error numbers for the conditions DOS had, so most
// rows are those of DOS itself: a sharing or lock violation is 70
// "Permission denied", plain refusal 75 "Path/File access error", and the
// critical device errors keep their own numbers (not ready 71, write
// protected 70, unknown media 72, write fault 25, out of paper 27).
// Creating fails with 67 "Too many files" where DOS could make no entry or
// handle.
// clang-format off
constexpr HostFailure kFailures[] = {
    // GetLastError()             condition          open create write folder
    {ERROR_FILE_NOT_FOUND, HostCondition::kNotFound,    k53, k76, k57, k76},
    {ERROR_PATH_NOT_FOUND, HostCondition::kNotFound,    k76, k76, k57, k76},
    {ERROR_DIRECTORY, HostCondition::kNotAFolder,       k76, k76, k75, k76},
    {ERROR_FILE_EXISTS, HostCondition::kAlreadyExists,  k53, k67, k57, k57},
    {ERROR_ALREADY_EXISTS, HostCondition::kAlreadyExists, k53, k67, k57, k57},
    {ERROR_FILENAME_EXCED_RANGE, HostCondition::kNameTooLong,
                                                        k53, k67, k57, k57},
    {ERROR_INVALID_NAME, HostCondition::kNameTooLong,   k53, k67, k57, k76},
    {ERROR_ACCESS_DENIED, HostCondition::kRefused,      k75, k75, k75, k75},
    {ERROR_SEM_TIMEOUT, HostCondition::kTimedOut,       k53, k67, k24, k57},
    {ERROR_OPERATION_ABORTED, HostCondition::kInterrupted,
                                                        k53, k67, k57, k57},
    {ERROR_CANT_RESOLVE_FILENAME, kOther,               k75, k75, k75, k75},
    {ERROR_SHARING_VIOLATION, kOther,                   k70, k70, k70, k70},
    {ERROR_LOCK_VIOLATION, kOther,                      k70, k70, k70, k70},
    {ERROR_WRITE_PROTECT, kOther,                       k70, k70, k70, k70},
    {ERROR_TOO_MANY_OPEN_FILES, kOther,                 k67, k67, k57, k57},
    {ERROR_DISK_FULL, kOther,                           k53, k67, k61, k57},
    {ERROR_HANDLE_DISK_FULL, kOther,                    k53, k67, k61, k57},
    {ERROR_DISK_QUOTA_EXCEEDED, kOther,                 k53, k67, k61, k57},
    {ERROR_BAD_UNIT, kOther,                            k68, k68, k68, k68},
    {ERROR_INVALID_DRIVE, kOther,                       k68, k68, k68, k68},
    {ERROR_DEV_NOT_EXIST, kOther,                       k68, k68, k68, k68},
    {ERROR_NOT_READY, kOther,                           k71, k71, k71, k71},
    {ERROR_CRC, kOther,                                 k72, k72, k72, k72},
    {ERROR_SECTOR_NOT_FOUND, kOther,                    k72, k72, k72, k72},
    {ERROR_NOT_DOS_DISK, kOther,                        k72, k72, k72, k72},
    {ERROR_UNRECOGNIZED_MEDIA, kOther,                  k72, k72, k72, k72},
    {ERROR_WRITE_FAULT, kOther,                         k25, k25, k25, k25},
    {ERROR_OUT_OF_PAPER, kOther,                        k27, k27, k27, k27},
    {ERROR_GEN_FAILURE, kOther,                         k57, k57, k57, k57},
    {ERROR_READ_FAULT, kOther,                          k57, k57, k57, k57},
    {ERROR_BAD_NETPATH, kOther,                         k76, k76, k57, k76},
    {ERROR_BAD_NET_NAME, kOther,                        k76, k76, k57, k76},
};
// clang-format on

constexpr HostDevice kDevices[] = {
    {"COM1", "\\\\.\\COM1"}, {"COM2", "\\\\.\\COM2"}, {"LPT1", "\\\\.\\LPT1"},
    {"LPT2", "\\\\.\\LPT2"}, {"LPT3", "\\\\.\\LPT3"},
};

constexpr HostTable kTable = {
    kFailures,
    std::size(kFailures),
    HostFailure{ERROR_INVALID_FUNCTION, kOther, k53, k67, k57, k57},
    kDevices,
    std::size(kDevices),
    kLongestName,
};

}  // namespace

const HostTable& win32_host_table() { return kTable; }

}  // namespace korveld
