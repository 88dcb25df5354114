// The mosaic of a batch as GDAL's virtual rasters: for each sheet a warped
// VRT that turns its scan north-up into the mosaic's grid, cut to the
// sheet's neatline, and one VRT that lays them side by side. Only texts
// here; nothing is opened.
//
// The seam: GDAL's warper takes a cell of the grid only where the scan's
// pixel under the cell's centre lies inside the cutline (by that pixel's
// centre), so a cutline on the neatline itself drops about every other
// cell that a shared edge crosses on both sides of it. Each cutline edge is
// therefore moved out by half the pixel's extent across that edge, which
// makes every pixel under a cell of the neatline count; and each sheet's
// warped VRT covers exactly the cells whose centres lie in its neatline's
// box, so that the collar beyond the moved cutline never reaches the
// mosaic across a straight edge of the grid.
#ifndef KORVELD_GIS_MOSAIC_PLAN_H_
#define KORVELD_GIS_MOSAIC_PLAN_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/affine_fit.h"
#include "gis/scan_probe.h"
#include "runtime/print_target.h"

namespace korveld {

// What a scan's pixels are, as the mosaic takes them.
enum class ScanKind {
  kGrey,     // one band of bytes, resampled bilinearly
  kPalette,  // one band of bytes with a colour table (one-bit scans too):
             // nearest pixel, so that every cell keeps a colour of the table
  kColour,   // three bands (or more: the first three) of bytes, bilinear
};

struct MosaicSheet {
  std::string name;  // as listed
  std::string file;  // its warped VRT, beside the mosaic: "S6310101.vrt"
  // The scan as its warped VRT names it, relative to the mosaic's folder.
  std::string scan;
  // The neatline: the map positions of points 1, 3, 4 and 2, shift added.
  std::array<MapPoint, 4> neatline;
  GeoTransform scan_transform{};  // as GDAL makes it of the world file
  int scan_width = 0;
  int scan_height = 0;
  ScanKind kind = ScanKind::kGrey;
  std::vector<std::array<std::uint8_t, 4>> colours;  // kPalette's table
};

// The mosaic's cells: `cell` wide and high, the upper-left corner at
// (left, top), both whole multiples of `cell`.
struct MosaicGrid {
  double left = 0;
  double top = 0;
  double cell = 0;
  long long width = 0;  // cells
  long long height = 0;
};

// The grid of cells `cell` that covers every sheet's neatline.
//   neatlines from (3456000, 5679000) to (3462000, 5674000), cell 5
//     -> left 3456000, top 5679000, 1200 x 1000
MosaicGrid mosaic_grid(const std::vector<MosaicSheet>& sheets, double cell);

// The cells a sheet's warped VRT covers: those whose centres lie within
// its neatline's box; `width` 0 when none does.
struct CellWindow {
  long long column = 0;
  long long row = 0;
  long long width = 0;
  long long height = 0;
};
CellWindow sheet_window(const MosaicGrid& grid, const MosaicSheet& sheet);

// The cutline in the scan's pixels ((0, 0) the upper-left pixel's outer
// corner): the neatline, each edge moved out by half a pixel's extent
// across it, 0.5 * (|nx| + |ny|) for the edge's unit normal (nx, ny).
std::array<MapPoint, 4> cutline_ring(const MosaicSheet& sheet);

// The sheet's warped VRT, in the CRS `srs_wkt`.
std::string sheet_vrt(const MosaicGrid& grid, const MosaicSheet& sheet,
                      const CellWindow& window, const std::string& srs_wkt);

// The bands of a mosaic: grey and alpha when every sheet is grey, else
// red, green, blue and alpha, a palette expanded through its table and a
// grey band given to all three.
bool mosaic_in_colour(const std::vector<MosaicSheet>& sheets);

// Writes the mosaic VRT of `sheets`, each at its window, to `out` a source
// at a time, so that a batch of any size never has it whole in memory.
void write_mosaic_vrt(PrintTarget& out, const MosaicGrid& grid,
                      const std::vector<MosaicSheet>& sheets,
                      const std::vector<CellWindow>& windows,
                      const std::string& srs_wkt);

}  // namespace korveld

#endif  // KORVELD_GIS_MOSAIC_PLAN_H_
