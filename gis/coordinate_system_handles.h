// The OGR handles behind a CoordinateSystem, for the gis files that hand
// the CRS itself to OGR and PROJ (rather than its WKT, which may lose the
// authority's choice of datum transformation).
#ifndef KORVELD_GIS_COORDINATE_SYSTEM_HANDLES_H_
#define KORVELD_GIS_COORDINATE_SYSTEM_HANDLES_H_

#include <ogr_srs_api.h>

#include "gis/coordinate_system.h"

namespace korveld {

struct CoordinateSystem::Handles {
  OGRSpatialReferenceH crs = nullptr;  // x east, y north
  OGRSpatialReferenceH geographic = nullptr;
  OGRCoordinateTransformationH to_geographic = nullptr;

  ~Handles() {
    if (to_geographic != nullptr)
      OCTDestroyCoordinateTransformation(to_geographic);
    if (geographic != nullptr) OSRDestroySpatialReference(geographic);
    if (crs != nullptr) OSRDestroySpatialReference(crs);
  }
};

}  // namespace korveld

#endif  // KORVELD_GIS_COORDINATE_SYSTEM_HANDLES_H_
