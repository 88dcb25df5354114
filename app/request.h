// What a run is asked to do, as the command line says it.
#ifndef KORVELD_APP_REQUEST_H_
#define KORVELD_APP_REQUEST_H_

#include <optional>
#include <string>

#include "check/image_service.h"
#include "check/run.h"
#include "conversion/conversion.h"

namespace korveld {

// By default the plain conversion, asking for the list's name unless
// `list_name` is set.
struct RunRequest {
  std::optional<std::string> list_name;  // taken as the typed answer
  bool keep_going = false;  // a failed sheet does not end the conversion
  bool check = false;       // check instead of converting
  // How each world file is made (--fit, --pixel-is, --tolerance): the
  // conversion's rules, which a check shares.
  SheetRules rules;
  CheckSettings check_settings;  // the check's own outputs
  // --annotations FILE: in check_settings.annotations, for a conversion
  // too; what it asks for besides the name.
  AnnotationSettings annotations;
  // --crs as given, in a build with GDAL: a CRS that GDAL knows.
  std::string crs;
  // --mosaic: the conversion's sheets as one mosaic, a VRT; "" for none.
  std::string mosaic;
  // --index: the sheet index of a conversion or a check, GeoJSON; "" for
  // none.
  std::string index;
  // --resolution: the mosaic's cell size in the CRS's units; 0 for the
  // finest pixel size of its sheets.
  double resolution = 0;
};

}  // namespace korveld

#endif  // KORVELD_APP_REQUEST_H_
