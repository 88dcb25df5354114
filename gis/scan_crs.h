// The CRS that GDAL, and so a GIS built on it, reads for a scan: for the
// check, after a sidecar is written, that GDAL takes the CRS from it.
#ifndef KORVELD_GIS_SCAN_CRS_H_
#define KORVELD_GIS_SCAN_CRS_H_

#include <string>

#include "gis/coordinate_system.h"
#include "gis/gdal_file_access.h"

namespace korveld {

// True when GDAL, opening the scan at host path `path` through `files` as
// a GIS opens it, gives it the CRS `crs`. A host failure of GDAL's reads is
// raised.
bool gdal_reads_crs(GdalFileAccess& files, const std::string& path,
                    const CoordinateSystem& crs);

}  // namespace korveld

#endif  // KORVELD_GIS_SCAN_CRS_H_
