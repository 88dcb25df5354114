/*
 * Builds a batch's two optional results, an index of sheets and a mosaic of virtual rasters, one
 * sheet at a time. add_outputs() must come first, since it registers the outputs that the later
 * steps use; begin() then sets the folder that scans are named from and creates the index. Each
 * add() passes the sheet to the index and gathers a mosaic entry in memory. finish() completes the
 * index before it lays out the grid and writes the sheet files and the mosaic. Index errors are
 * held until finish(), while sheets unfit for the mosaic are reported and counted.
 */
#include "gis/series_step.h"

#include <climits>
#include <cmath>

#include "check/image_service.h"
#include "check/run.h"
#include "runtime/dos_name.h"
#include "runtime/path_parts.h"
#include "runtime/print.h"

namespace korveld {
namespace {

// "out/series.vrt" -> "out/", "a\\b.vrt" -> "a\\", "series.vrt" -> ""
std::string_view written_folder(std::string_view name) {
  std::size_t end = name.find_last_of("/\\:");
  return end == std::string_view::npos ? std::string_view()
                                       : name.substr(0, end + 1);
}

// Empty parts are dropped, so "a//b/" gives a and b. A leading slash leaves no trace either, so
// absolute paths have to be told apart before the call.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string capitals(std::string_view text) {
  std::string upper(text);
  for (char& byte : upper) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 32);
  }
  return upper;
}

// The smaller of a world file's two pixel sizes.
double finer_pixel(const GeoTransform& transform) {
  // Each hypot is the length on the map of one pixel step, which holds for a rotated scan too:
  // t[1] = 3 and t[4] = 4 give 5.
  return std::min(std::hypot(transform[1], transform[4]),
                  std::hypot(transform[2], transform[5]));
}

// "5.05", "0.25": at most six decimals, trailing zeros dropped.
std::string short_decimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string shown = text;
  while (!shown.empty() && shown.back() == '0') shown.pop_back();
  // A whole number ends in a bare point once its zeros are gone: 10 goes from "10.000000" to "10."
  // to "10".
  if (!shown.empty() && shown.back() == '.') shown.pop_back();
  return shown;
}

}  // namespace

// The sheet's own folder is dropped: "out/series.vrt" and "maps/K1" give "out/K1.vrt". Sheets of
// one name from two folders therefore share a file name, which add_to_mosaic() catches.
std::string sheet_file_name(std::string_view mosaic, std::string_view sheet) {
  std::string name(written_folder(mosaic));
  name += sheet.substr(written_folder(sheet).size());
  name += ".vrt";
  return name;
}

std::optional<std::string> path_from(std::string_view from,
                                     std::string_view to) {
  if (!to.empty() && to.front() == '/') return std::string(to);
  if (!from.empty() && from.front() == '/') return std::nullopt;
  std::vector<std::string_view> here = components(from);
  std::vector<std::string_view> there = components(to);
  std::size_t common = 0;
  // The last part of `to` is its file name and is kept out of the match, hence common + 1. From
  // "out/a/" to "out/b.tif" one part is shared, a becomes "../", and the result is "../b.tif".
  while (common < here.size() && common + 1 < there.size() &&
         here[common] == there[common]) {
    ++common;
  }
  std::string path;
  for (std::size_t k = common; k < here.size(); ++k) {
    // A ".." cannot be undone by going up again, as the name of the folder it left is not known.
    if (here[k] == "..") return std::nullopt;
    path += "../";
  }
  for (std::size_t k = common; k < there.size(); ++k) {
    if (k > common) path += '/';
    path += there[k];
  }
  return path;
}

SeriesStep::SeriesStep(Channels& channels, const CoordinateSystem& crs,
                       const SheetRules& rules, SeriesFiles files)
    : files_(channels),
      gdal_files_(channels.console().file_system(), channels.disk().folders()),
      crs_(crs),
      rules_(rules),
      asked_(std::move(files)),
      mosaic_(asked_.mosaic) {}

SeriesStep::~SeriesStep() = default;

void SeriesStep::add_outputs(RunOutputs& outputs, Channels& channels) {
  outputs_ = &outputs;
  if (!asked_.index.empty()) {
    std::string message;
    wgs84_ = Wgs84Positions::from(crs_, message);
    if (!wgs84_) {
      throw OutputRefused{"--index " + asked_.index + ": " + message,
                          std::nullopt};
    }
    index_output_ = outputs.add(kIndexOutput, asked_.index);
  }
  if (mosaic_.empty()) return;
  // Its sheets name their scans from its folder, which must be named from
  // the current one.
  std::optional<LocatedFile> mosaic;
  try {
    mosaic = channels.locate_file(mosaic_);
  } catch (const RuntimeError&) {
    // The outputs' own guard refuses it for that error.
  }
  // The relative name "a" is a probe: path_from() gives nothing for it just when the folder is
  // absolute or holds a "..".
  if (mosaic && !path_from(folder_of(mosaic->target.path), "a")) {
    throw OutputRefused{
        "--mosaic " + mosaic_ +
            ": goes in the current folder or one below it, so that its "
            "sheets can name their scans from it",
        std::nullopt};
  }
  output_ = outputs.add(kMosaicOutput, mosaic_);
  std::string name = mosaic_;
  outputs.add_sheet_files(kMosaicOutput, [name](std::string_view sheet) {
    return sheet_file_name(name, sheet);
  });
}

void SeriesStep::begin(Channels&) {
  if (!mosaic_.empty()) folder_ = folder_of(outputs_->host_path(output_));
  if (wgs84_) {
    try {
      index_.emplace(*wgs84_, outputs_->file(index_output_));
    } catch (const RuntimeError& error) {
      // Kept for finish() to raise, so that a failed index does not stop the sheets that follow.
      index_error_ = error;
    }
  }
}

void SeriesStep::leave_out(Channels& channels, std::string_view sheet,
                           std::string_view why) {
  std::string line(sheet);
  line += ": not in the mosaic: ";
  line += why;
  print_text(channels.screen(), line, Separator::kEndOfStatement);
  ++left_out_;
}

std::optional<MosaicSheet> SeriesStep::mosaic_sheet(const ListedSheet& sheet,
                                                    const SheetOutcome& outcome,
                                                    std::string& why) {
  if (outcome.world_file == WorldFileFate::kFailed) {
    why = "failed";
    return std::nullopt;
  }
  if (outcome.world_file == WorldFileFate::kNotWritten) {
    why = "not written";
    return std::nullopt;
  }
  const std::string& world_file = sheet.resolved.world_file;
  std::string scan = files_.find_scan(world_file);
  if (scan.empty()) {
    files_.raise_if_unlisted(world_file);
    why = "no scan";
    return std::nullopt;
  }
  std::optional<ScanHeader> header = read_scan_header(gdal_files_, scan);
  if (!header) {
    why = "its scan is no TIFF that GDAL reads";
    return std::nullopt;
  }
  MosaicSheet entry;
  // A header without bands has bytes false and is refused here as well. Four or more bands pass as
  // colour, and a single band without a colour table keeps the default kGrey.
  if (!header->bytes || header->bands == 2) {
    why = "its scan has " + std::to_string(header->bands) +
          " bands, not 1 or 3 of bytes";
    return std::nullopt;
  }
  if (header->bands >= 3) {
    entry.kind = ScanKind::kColour;
  } else if (!header->colours.empty()) {
    entry.kind = ScanKind::kPalette;
    entry.colours = std::move(header->colours);
  }
  std::optional<std::string> path = path_from(folder_, scan);
  if (!path) {
    why = "its scan cannot be named from the mosaic's folder";
    return std::nullopt;
  }
  entry.name = sheet.name;
  entry.file = sheet_file_name("", sheet.name);
  entry.scan = std::move(*path);
  const FitPositions positions = outcome.positions();
  // Points 1, 3, 4, 2 go round the sheet; in the order 1, 2, 3, 4 two of the edges would be
  // diagonals and the ring would cross itself.
  entry.neatline = {positions.map[0], positions.map[2], positions.map[3],
                    positions.map[1]};
  entry.scan_transform =
      geotransform_of_world_file(written_values(outcome, rules_, scratch_));
  const GeoTransform& t = entry.scan_transform;
  // The determinant of the transform. At zero the column and row steps are parallel, as with (2,
  // 1) and (4, 2), where 2 * 2 - 4 * 1 = 0, and no map position can be turned back into a pixel.
  double area = t[1] * t[5] - t[2] * t[4];
  if (!std::isfinite(area) || area == 0) {
    why = "its world file places it nowhere";
    return std::nullopt;
  }
  entry.scan_width = header->size.width;
  entry.scan_height = header->size.height;
  return entry;
}

void SeriesStep::add(Channels& channels, const ListedSheet& sheet,
                     const SheetOutcome& outcome) {
  if (index_ && !index_error_) {
    try {
      add_to_index(sheet, outcome);
    } catch (const RuntimeError& error) {
      index_error_ = error;
    }
  }
  if (!mosaic_.empty()) add_to_mosaic(channels, sheet, outcome);
}

void SeriesStep::add_to_index(const ListedSheet& sheet,
                              const SheetOutcome& outcome) {
  // A failed sheet gets no entry, while one that was not written gets one without a scan, file
  // name or URL.
  if (outcome.world_file == WorldFileFate::kFailed) return;
  const bool written = outcome.world_file == WorldFileFate::kWritten;
  std::string scan;
  if (written) {
    scan = files_.find_scan(sheet.resolved.world_file);
    if (scan.empty()) files_.raise_if_unlisted(sheet.resolved.world_file);
  }
  std::string_view file_name = std::string_view(scan).substr(
      std::string_view(scan).rfind('/') + 1);  // npos + 1 == 0
  std::string url;
  if (!scan.empty() && !asked_.image_service.empty()) {
    url = image_service_id(asked_.image_service, sheet.name, file_name);
  }
  const FitPositions positions = outcome.positions();
  index_->add(
      {sheet.name,
       file_name,
       {positions.map[0], positions.map[2], positions.map[3], positions.map[1]},
       !scan.empty(),
       url});
}

void SeriesStep::add_to_mosaic(Channels& channels, const ListedSheet& sheet,
                               const SheetOutcome& outcome) {
  std::string why;
  std::optional<MosaicSheet> entry = mosaic_sheet(sheet, outcome, why);
  if (!entry) {
    leave_out(channels, sheet.name, why);
    return;
  }
  // The key is in capitals because names that differ only in case are one file on some hosts. The
  // value is the sheet's place in sheets_, the size before the push, and world_files_ uses the
  // same places.
  auto [found, added] =
      by_file_.try_emplace(capitals(entry->file), sheets_.size());
  if (added) {
    sheets_.push_back(std::move(*entry));
    world_files_.push_back(sheet.resolved.world_file);
  } else if (world_files_[found->second] == sheet.resolved.world_file) {
    sheets_[found->second] = std::move(*entry);  // listed again: the last
  } else {
    leave_out(channels, sheet.name,
              "its file " + entry->file + " is that of sheet " +
                  sheets_[found->second].name);
  }
}

void SeriesStep::finish(Channels& channels) {
  if (index_ && !index_error_) {
    try {
      index_->finish();
    } catch (const RuntimeError& error) {
      index_error_ = error;
    }
  }
  // Raised before the mosaic is begun, so a failed index also means that no mosaic is written.
  if (index_error_) {
    raise_error(static_cast<ErrorNumber>(index_error_->number()),
                index_error_->site());
  }
  if (!mosaic_.empty()) finish_mosaic(channels);
}

void SeriesStep::finish_mosaic(Channels& channels) {
  PrintTarget& screen = channels.screen();
  double cell = asked_.resolution;
  // Without a positive resolution asked for, the finest pixel of all sheets sets the cell: sheets
  // of 0.5 and 0.25 give 0.25.
  if (cell <= 0) {
    cell = HUGE_VAL;
    for (const MosaicSheet& sheet : sheets_) {
      cell = std::min(cell, finer_pixel(sheet.scan_transform));
    }
  }
  MosaicGrid grid = mosaic_grid(sheets_, cell);
  std::string line = mosaic_;
  // GDAL counts a raster's columns and rows in int, up to 2147483647; 600000 map units in cells of
  // 0.0001 would need 6000000000.
  if (sheets_.empty() || !std::isfinite(cell) || cell <= 0 ||
      grid.width > INT_MAX || grid.height > INT_MAX) {
    line += sheets_.empty() ? ": not written, no sheet is in it"
                            : ": not written, more cells than GDAL takes";
    print_text(screen, line, Separator::kEndOfStatement);
    ++left_out_;
    outputs_->leave_out(output_);
    return;
  }
  std::vector<CellWindow> windows;
  windows.reserve(sheets_.size());
  // windows stays in step with sheets_, the window of each sheet at the same index, as
  // write_mosaic_vrt() takes the two lists side by side.
  for (const MosaicSheet& sheet : sheets_) {
    windows.push_back(sheet_window(grid, sheet));
    outputs_->write_sheet_file(
        sheet_file_name(mosaic_, sheet.name),
        sheet_vrt(grid, sheet, windows.back(), crs_.wkt()));
  }
  write_mosaic_vrt(outputs_->file(output_), grid, sheets_, windows, crs_.wkt());
  line += ": " + std::to_string(sheets_.size()) +
          (sheets_.size() == 1 ? " sheet, " : " sheets, ") +
          std::to_string(left_out_) + " left out, " +
          std::to_string(grid.width) + " x " + std::to_string(grid.height) +
          " cells of " + short_decimal(cell);
  print_text(screen, line, Separator::kEndOfStatement);
}

}  // namespace korveld
