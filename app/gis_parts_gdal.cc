// The GIS parts of a build with GDAL.
#include <optional>

#include "app/gis_parts.h"
#include "gis/coordinate_system.h"
#include "gis/gdal_library.h"
#include "gis/sheet_steps.h"

namespace korveld {

std::string gis_parts_text() {
  return "with GDAL " + gdal_release() +
         ": --crs CRS for conversions and checks, scan sidecars, the "
         "shadowed and outside flags\n";
}

// On false `request` is as it was: its members are set only after GDAL has taken the text.
bool take_gis_crs(std::string_view text, RunRequest& request) {
  std::string message;
  std::optional<CoordinateSystem> crs =
      CoordinateSystem::from_user_input(text, message);
  if (!crs) return false;
  request.crs = text;
  request.check_settings.epsg_code = crs->epsg_code();
  request.check_settings.crs_name = crs->name();
  request.check_settings.crs_wkt = crs->wkt();
  return true;
}

// `crs` comes first so that it is destroyed last, after the steps that are built from it.
struct GisParts::Parts {
  std::optional<CoordinateSystem> crs;
  std::optional<SidecarStep> sidecars;
  std::optional<ScanProbe> probe;
};

// With a CRS a conversion gets the sidecar step; a check gets the probe with or without one, the
// CRS then being nullptr. A conversion without a CRS gets neither, and both accessors return
// nullptr.
GisParts::GisParts(FileSystem& file_system, const RunRequest& request,
                   bool durable)
    : parts_(std::make_unique<Parts>()) {
  if (!request.crs.empty()) {
    std::string message;
    parts_->crs = CoordinateSystem::from_user_input(request.crs, message);
  }
  const CoordinateSystem* crs = parts_->crs ? &*parts_->crs : nullptr;
  if (request.check) {
    parts_->probe.emplace(file_system, crs, request.check_settings.tolerance);
  } else if (crs != nullptr) {
    parts_->sidecars.emplace(file_system, *crs, durable);
  }
}

// Defined here, where Parts is complete, as its unique_ptr needs.
GisParts::~GisParts() = default;

SheetStep* GisParts::conversion_step() {
  return parts_->sidecars ? &*parts_->sidecars : nullptr;
}

SheetProbe* GisParts::check_probe() {
  return parts_->probe ? &*parts_->probe : nullptr;
}

int GisParts::conversion_status() const {
  // Without the sidecar step there is nothing to count, and the status is 0.
  return parts_->sidecars && parts_->sidecars->left_count() > 0 ? 1 : 0;
}

}  // namespace korveld
