// Whether a file is a TIFF by its first bytes, read through the file-system
// seam, before GDAL is given it as a scan: a file named like a scan that
// holds anything else (a service description naming an address, a virtual
// data set naming other files) is never opened.
#ifndef KORVELD_GIS_TIFF_SIGNATURE_H_
#define KORVELD_GIS_TIFF_SIGNATURE_H_

#include <string>
#include <string_view>

#include "runtime/file_system.h"

namespace korveld {

// True when `bytes` begin as a TIFF or BigTIFF does, in either byte order:
//   "II*\0..." , "MM\0*...", "II+\0...", "MM\0+..." -> true
//   "<GDAL_WMS>", "II*", "" -> false
bool has_tiff_signature(std::string_view bytes);

// True when the file at host path `path` is a regular file whose first
// bytes are a TIFF's; false for a name that is not there. Never waits: the
// open does not, and a FIFO, socket or device is not read. A host failure
// raises its run-time error, as it would from any other file.
bool starts_as_tiff(FileSystem& file_system, const std::string& path);

}  // namespace korveld

#endif  // KORVELD_GIS_TIFF_SIGNATURE_H_
