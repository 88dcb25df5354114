// The GIS parts of a build without GDAL: there are none.
#include "app/gis_parts.h"

namespace korveld {

std::string gis_parts_text(FileSystem&) {
  return "built without GDAL: no --crs for conversions, no scan sidecars, "
         "no shadowed or outside flags\n";
}

// A build without GDAL reads --crs as an EPSG code and does not come here, but the option's reader
// still names this function, so it must exist to link.
bool take_gis_crs(FileSystem&, std::string_view, RunRequest&) { return false; }

// Empty, yet needed: the destructor of `parts_` wants a complete type. The pointer stays null.
struct GisParts::Parts {};

GisParts::GisParts(Channels&, const RunRequest&) {}
GisParts::~GisParts() = default;
SheetStep* GisParts::conversion_step() { return nullptr; }
SheetProbe* GisParts::check_probe() { return nullptr; }
BatchStep* GisParts::batch_step() { return nullptr; }
RecordFile* GisParts::record_file() { return nullptr; }
void GisParts::add_outputs(RunOutputs&, Channels&) {}
BatchFile* GisParts::batch_file() { return nullptr; }
int GisParts::conversion_status() const { return 0; }

}  // namespace korveld
