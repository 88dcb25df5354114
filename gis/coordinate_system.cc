#include "gis/coordinate_system.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>
#include <ogr_srs_api.h>

#include <cmath>

#include "gis/coordinate_system_handles.h"
#include "gis/gdal_library.h"

namespace korveld {
namespace {

// A name of GDAL's virtual file systems, "/vsicurl/...", "/vsizip/...",
// in any letter case: a path GDAL would read, never a CRS.
bool is_virtual_path(std::string_view text) {
  std::string_view prefix = text.substr(0, 4);
  return prefix.size() == 4 && prefix[0] == '/' && (prefix[1] | 0x20) == 'v' &&
         (prefix[2] | 0x20) == 's' && (prefix[3] | 0x20) == 'i';
}

// Web addresses that GDAL reads without fetching anything: OGC's names of
// CRSs.
bool is_fetched_address(std::string_view text) {
  if (text.find("://") == std::string_view::npos) return false;
  for (std::string_view local :
       {"http://www.opengis.net/", "https://www.opengis.net/",
        "http://opengis.net/", "https://opengis.net/"}) {
    if (text.substr(0, local.size()) == local) return false;
  }
  return true;
}

std::string wkt_of(OGRSpatialReferenceH crs) {
  std::string wkt;
  for (const char* format : {"FORMAT=WKT1", "FORMAT=WKT2_2019"}) {
    const char* options[] = {format, nullptr};
    char* text = nullptr;
    OGRErr error = OSRExportToWktEx(crs, &text, options);
    if (error == OGRERR_NONE && text != nullptr) wkt = text;
    CPLFree(text);
    if (!wkt.empty()) break;
  }
  return wkt;
}

// The PROJ string, or WKT 1: proj4js reads both, and neither WKT 2 nor a
// bare "EPSG:N", whose definition it does not hold.
std::string proj4js_definition_of(OGRSpatialReferenceH crs) {
  std::string definition;
  char* text = nullptr;
  if (OSRExportToProj4(crs, &text) == OGRERR_NONE && text != nullptr) {
    definition = text;
  }
  CPLFree(text);
  while (!definition.empty() && definition.back() == ' ') definition.pop_back();
  if (!definition.empty()) return definition;
  const char* options[] = {"FORMAT=WKT1", nullptr};
  text = nullptr;
  if (OSRExportToWktEx(crs, &text, options) == OGRERR_NONE && text != nullptr) {
    definition = text;
  }
  CPLFree(text);
  return definition;
}

}  // namespace

CoordinateSystem::CoordinateSystem() : handles_(std::make_unique<Handles>()) {}
CoordinateSystem::CoordinateSystem(CoordinateSystem&&) noexcept = default;
CoordinateSystem& CoordinateSystem::operator=(CoordinateSystem&&) noexcept =
    default;
CoordinateSystem::~CoordinateSystem() = default;

std::optional<CoordinateSystem> CoordinateSystem::from_user_input(
    std::string_view text, std::string& message) {
  start_gdal();
  std::string input(text);
  message = "--crs needs a coordinate system GDAL knows, such as EPSG:31467: ";
  message += input;
  if (input.empty() || input.find('\0') != std::string::npos ||
      is_fetched_address(input) || is_virtual_path(input)) {
    message += " (a code or a definition, never a file or an address)";
    return std::nullopt;
  }
  CoordinateSystem system;
  Handles& handles = *system.handles_;
  handles.crs = OSRNewSpatialReference(nullptr);
  CPLErrorReset();
  // GDAL's limits for text from a user: it reads no file (a path, a FIFO
  // that would never end) and fetches nothing from the network.
  if (OGRSpatialReference::FromHandle(handles.crs)
          ->SetFromUserInput(
              input.c_str(),
              OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get()) !=
      OGRERR_NONE) {
    std::string reason = CPLGetLastErrorMsg();
    if (!reason.empty()) message += " (" + reason + ")";
    return std::nullopt;
  }
  // Map positions are always x east, y north, whatever axis order the
  // authority gives the CRS.
  OSRSetAxisMappingStrategy(handles.crs, OAMS_TRADITIONAL_GIS_ORDER);
  system.wkt_ = wkt_of(handles.crs);
  if (system.wkt_.empty()) return std::nullopt;
  if (const char* name = OSRGetName(handles.crs)) system.name_ = name;
  system.proj4js_ = proj4js_definition_of(handles.crs);
  const char* authority = OSRGetAuthorityName(handles.crs, nullptr);
  const char* code = OSRGetAuthorityCode(handles.crs, nullptr);
  if (authority != nullptr && code != nullptr &&
      std::string_view(authority) == "EPSG") {
    system.epsg_code_ = code;
  }
  AreaOfUse area;
  if (OSRGetAreaOfUse(handles.crs, &area.west, &area.south, &area.east,
                      &area.north, nullptr) != 0) {
    system.area_ = area;
    handles.geographic = OSRCloneGeogCS(handles.crs);
    if (handles.geographic != nullptr) {
      OSRSetAxisMappingStrategy(handles.geographic, OAMS_TRADITIONAL_GIS_ORDER);
      handles.to_geographic =
          OCTNewCoordinateTransformation(handles.crs, handles.geographic);
    }
  }
  message.clear();
  return system;
}

bool CoordinateSystem::same_as(const std::string& wkt) const {
  OGRSpatialReferenceH other = OSRNewSpatialReference(nullptr);
  char* text = const_cast<char*>(wkt.c_str());
  // The order of the data's axes is GDAL's business, not the CRS's.
  const char* criteria[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                            nullptr};
  bool same = OSRImportFromWkt(other, &text) == OGRERR_NONE &&
              OSRIsSameEx(handles_->crs, other, criteria) != 0;
  OSRDestroySpatialReference(other);
  return same;
}

std::optional<bool> CoordinateSystem::within_area_of_use(double x,
                                                         double y) const {
  if (!area_ || handles_->to_geographic == nullptr) return std::nullopt;
  double longitude = x;
  double latitude = y;
  // A position the projection cannot take back to the earth lies in no
  // area at all.
  if (OCTTransform(handles_->to_geographic, 1, &longitude, &latitude,
                   nullptr) == 0 ||
      !std::isfinite(longitude) || !std::isfinite(latitude)) {
    return false;
  }
  longitude = std::remainder(longitude, 360.0);  // into -180 .. 180
  const AreaOfUse& area = *area_;
  if (latitude < area.south || latitude > area.north) return false;
  if (area.west <= area.east) {
    return longitude >= area.west && longitude <= area.east;
  }
  return longitude >= area.west || longitude <= area.east;
}

}  // namespace korveld
