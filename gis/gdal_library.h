// GDAL as korveld uses it: registered once per process, with the GeoTIFF
// driver and its sidecars' only, off the network, and silent, so that its
// messages never reach korveld's screen.
#ifndef KORVELD_GIS_GDAL_LIBRARY_H_
#define KORVELD_GIS_GDAL_LIBRARY_H_

#include <string>

namespace korveld {

// Registers GDAL's GeoTIFF and HFA drivers (no other, and no plug-in),
// turns PROJ's network access off, and replaces GDAL's error handler by
// one that prints nothing; later calls do nothing. GDAL still keeps its
// last error for CPLGetLastErrorMsg().
void start_gdal();

// The version of the GDAL library the program runs with: "3.6.2".
std::string gdal_release();

}  // namespace korveld

#endif  // KORVELD_GIS_GDAL_LIBRARY_H_
