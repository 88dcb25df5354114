/*
 * Decides from a file's first four bytes whether it is a TIFF. starts_as_tiff() opens the path,
 * describes the handle, gathers up to four bytes and hands them to has_tiff_signature(), which
 * compares them with a fixed table. Once the open has succeeded, the handle is closed before the
 * function returns or raises an error.
 */
#include "gis/tiff_signature.h"

#include "runtime/errors.h"

namespace korveld {
namespace {

constexpr std::size_t kSignatureSize = 4;
// Each length is given explicitly because the literals contain a zero byte: made from the bare
// pointer, "II*\0" would end after three characters.
constexpr std::string_view kSignatures[] = {
    {"II*\0", kSignatureSize},  // TIFF, little-endian
    {"MM\0*", kSignatureSize},  // TIFF, big-endian
    {"II+\0", kSignatureSize},  // BigTIFF, little-endian
    {"MM\0+", kSignatureSize},  // BigTIFF, big-endian
};

}  // namespace

bool has_tiff_signature(std::string_view bytes) {
  std::string_view start = bytes.substr(0, kSignatureSize);
  for (std::string_view signature : kSignatures) {
    if (start == signature) return true;
  }
  return false;
}

bool starts_as_tiff(FileSystem& file_system, const std::string& path) {
  const HostTable& host = file_system.host_table();
  int handle = file_system.open_for_reading(path);
  if (handle < 0) {
    if (host.condition(handle) == HostCondition::kNotFound) return false;
    raise_error(host.error_number(HostOperation::kOpenForInput, handle),
                ErrorSite::kOpenChannel);
  }
  FileInfo info;
  if (int status = file_system.describe(handle, info); status != 0) {
    file_system.close(handle);
    raise_error(host.error_number(HostOperation::kOpenForInput, status),
                ErrorSite::kOpenChannel);
  }
  char bytes[kSignatureSize];
  std::size_t count = 0;
  // A FIFO, socket or device is never read; a regular file's read never
  // waits, though a short one may come in pieces.
  while (info.is_regular_file && count < kSignatureSize) {
    long got = file_system.read(handle, bytes + count, kSignatureSize - count);
    if (got < 0) {
      file_system.close(handle);
      raise_error(
          host.error_number(HostOperation::kTransfer, static_cast<int>(got)),
          ErrorSite::kReadData);
    }
    if (got == 0) break;
    count += static_cast<std::size_t>(got);
  }
  file_system.close(handle);
  // Only the bytes really read are passed: an empty file or a device leaves `count` at 0, which
  // matches no signature.
  return has_tiff_signature(std::string_view(bytes, count));
}

}  // namespace korveld
