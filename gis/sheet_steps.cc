#include "gis/sheet_steps.h"

#include "gis/gdal_placement.h"
#include "gis/scan_crs.h"
#include "gis/scan_probe.h"
#include "gis/sidecar.h"
#include "gis/tiff_signature.h"
#include "runtime/dos_name.h"
#include "runtime/path_parts.h"
#include "runtime/print.h"

namespace korveld {
namespace {

// Whether GDAL would take the world file named `world_file` for the scan
// named `scan`: the same stem and an extension it looks for, in any letter
// case, as it finds both in the folder's listing.
bool gdal_looks_for(std::string_view world_file, std::string_view scan) {
  std::string_view extension = world_file.substr(stem_of(world_file).size());
  return equal_ignoring_case(stem_of(world_file), stem_of(scan)) &&
         (equal_ignoring_case(extension, ".tfw") ||
          equal_ignoring_case(extension, ".wld"));
}

std::string_view reason_left(SidecarPlacement placement) {
  switch (placement) {
    case SidecarPlacement::kGeoTransform:
      return " left as it is, shadowed: its GeoTransform overrides the world "
             "file";
    case SidecarPlacement::kGcpList:
      return " left as it is, shadowed: its GCP list overrides the world file";
    case SidecarPlacement::kNotReadByGdal:
      return " left as it is: GDAL would not read it, something comes before "
             "its <PAMDataset>";
    case SidecarPlacement::kUnreadable:
    case SidecarPlacement::kNone:
      break;
  }
  return " left as it is: not a GDAL sidecar";
}

}  // namespace

void SidecarStep::run(PrintTarget& screen, std::string_view sheet,
                      std::string_view world_file, std::string& file_at_work) {
  files_.find_scans(world_file, scans_);
  if (scans_.empty()) {
    // A sidecar that was asked for is not left out unsaid.
    files_.raise_if_unlisted(world_file);
    std::string line(sheet);
    line += ": no scan, no sidecar";
    print_text(screen, line, Separator::kEndOfStatement);
    return;
  }
  // GDAL opens whichever spelling a GIS names: each gets the CRS.
  for (const std::string& scan : scans_) {
    update_sidecar(screen, scan, file_at_work);
  }
}

void SidecarStep::update_sidecar(PrintTarget& screen, const std::string& scan,
                                 std::string& file_at_work) {
  std::string line = sidecar_name(scan);
  file_at_work = line;
  // Only a TIFF by its first bytes is a scan GDAL opens.
  if (!starts_as_tiff(gdal_files_.file_system(), scan)) {
    line += " left as it is: " + std::string(file_of(scan)) + " is no TIFF";
    ++left_count_;
    print_text(screen, line, Separator::kEndOfStatement);
    return;
  }
  std::string existing;
  SidecarUpdate update;
  switch (files_.read_sidecar(scan, existing)) {
    case SidecarState::kAbsent:
      update = sidecar_with_srs(nullptr, crs_.wkt());
      break;
    case SidecarState::kRead:
      update = sidecar_with_srs(&existing, crs_.wkt());
      break;
    case SidecarState::kTooLarge:
      update.outcome = SidecarUpdate::kLeft;
      update.placement = SidecarPlacement::kUnreadable;
      break;
    case SidecarState::kUnreadable:
      files_.raise_read_failure();
  }
  switch (update.outcome) {
    case SidecarUpdate::kWrite:
      if (!files_.write_sidecar(scan, update.text)) {
        line += " left as it is: it is the scan itself";
        ++left_count_;
      } else if (!gdal_reads_crs(gdal_files_, scan, crs_)) {
        // Written as GDAL reads a sidecar; a GIS must see it so.
        line += " written, but GDAL reads another CRS for the scan";
        ++unread_count_;
      }
      break;
    case SidecarUpdate::kUnchanged:
      line += " holds the CRS";
      break;
    case SidecarUpdate::kLeft:
      line += reason_left(update.placement);
      ++left_count_;
      break;
  }
  print_text(screen, line, Separator::kEndOfStatement);
}

std::vector<std::string_view> ScanProbe::endings_read() const {
  // Letter case aside, as names match: "NAME.TIF" is ".tif" too.
  return {".tif.aux.xml", ".tiff.aux.xml", ".tif.ovr", ".tiff.ovr",
          ".tif.msk",     ".tiff.msk",     ".aux",     ".wld"};
}

void SidecarStep::end(PrintTarget& screen) {
  if (left_count_ > 0) {
    std::string line = std::to_string(left_count_);
    line += left_count_ == 1 ? " sidecar left as it was"
                             : " sidecars left as they were";
    print_text(screen, line, Separator::kEndOfStatement);
  }
  if (unread_count_ > 0) {
    std::string line = std::to_string(unread_count_);
    line += unread_count_ == 1 ? " sidecar written that GDAL does not read"
                               : " sidecars written that GDAL does not read";
    print_text(screen, line, Separator::kEndOfStatement);
  }
}

MapPoint sheet_centre(const SheetCheck& sheet) {
  MapPoint centre;
  for (const MapPoint& corner : footprint_ring(sheet)) {
    centre.x += corner.x / 4;
    centre.y += corner.y / 4;
  }
  return centre;
}

void ScanProbe::probe(std::string_view world_file_path,
                      const WorldFileValues& written, SheetCheck& sheet) {
  if (crs_ != nullptr) {
    MapPoint centre = sheet_centre(sheet);
    std::optional<bool> within = crs_->within_area_of_use(centre.x, centre.y);
    if (within && !*within) {
      sheet.flags |= 1u << static_cast<int>(CheckFlag::kOutside);
    }
  }
  // A fit the conversion refuses writes no world file: there is nothing
  // of korveld's for GDAL to take.
  if (world_file_path.empty()) return;
  std::string world_file(world_file_path);
  std::string scan = files_.find_scan(world_file);
  if (scan.empty()) {
    // Only a folder listed whole shows that the sheet has no scan.
    files_.raise_if_unlisted(world_file);
    return;
  }
  sheet.scan = scan;
  if (shadowed(world_file, scan, written, sheet)) {
    sheet.flags |= 1u << static_cast<int>(CheckFlag::kShadowed);
  }
}

bool ScanProbe::other_world_file(const std::string& world_file) {
  // GDAL looks for NAME.tfw before NAME.wld; only another spelling of the
  // world file's own name can come first.
  std::vector<std::string> spellings;
  files_.add_spellings(folder_of(world_file), file_of(world_file), spellings);
  for (const std::string& path : spellings) {
    if (path != world_file && files_.holds_file(path)) return true;
  }
  return false;
}

bool ScanProbe::shadowed(const std::string& world_file, const std::string& scan,
                         const WorldFileValues& written, SheetCheck& sheet) {
  std::optional<GdalPlacement> placement = probe_scan(gdal_files_, scan);
  // A scan GDAL cannot open is placed by nothing: there is nothing to shadow.
  if (!placement) return false;
  sheet.scan_width = placement->width;
  sheet.scan_height = placement->height;
  if (placement->source == PlacementSource::kNone) {
    // GDAL found nothing: korveld's world file has a name it does not
    // look for, or it passes over the one there, which korveld will not
    // rewrite (unchanged).
    return !gdal_looks_for(file_of(world_file), file_of(scan)) ||
           (files_.holds_file(world_file) && !sheet.has(CheckFlag::kChanged));
  }
  sheet.georef_source = folder_of(scan);
  sheet.georef_source += placement->file;
  // Placed from elsewhere, by whatever values: a rewrite of korveld's
  // world file would not move the scan.
  if (sheet.georef_source != world_file) return true;
  // Another spelling beside it is taken as soon as the folder lists it
  // first, which a rewrite of either can bring about.
  if (other_world_file(world_file)) return true;
  // GDAL reads korveld's own world file. One that korveld will rewrite
  // (changed) is compared once it is; the values now must be the ones
  // korveld writes, as GDAL reads them.
  if (sheet.has(CheckFlag::kChanged) || !placement->geotransform) {
    return !placement->geotransform;
  }
  return corner_distance_px(geotransform_of_world_file(written),
                            *placement->geotransform, placement->width,
                            placement->height) > tolerance_;
}

}  // namespace korveld
