/*
 * Plans a mosaic of scans on one grid of square cells and writes it as GDAL VRT XML. mosaic_grid()
 * spans all neatlines, and sheet_window() picks the cells of one sheet. sheet_vrt() then describes
 * that sheet warped into its window and clipped by cutline_ring(), and write_mosaic_vrt() places
 * the sheets' files at their windows. Both writers must get the same grid and windows, since the
 * mosaic repeats each sheet's size and block size. No raster is opened here; GDAL itself is called
 * only to invert transforms.
 */
#include "gis/mosaic_plan.h"

#include <gdal.h>

#include <algorithm>
#include <cmath>

#include "check/overlaps.h"

namespace korveld {
namespace {

// Slack for a quotient that should be whole: a neatline on a cell's edge
// stays on it.
constexpr double kWhole = 1e-9;

// Pixels the cutline keeps beyond what half a pixel needs, so that a pixel
// centre half a pixel out is surely in.
constexpr double kCutlineMargin = 1e-3;

void append_number(std::string& text, double value) {
  text += fitted_value_text(value).view();
}

void append_whole(std::string& text, long long value) {
  text += std::to_string(value);
}

// `value` with "&", "<", ">" and '"' as XML writes them.
void append_escaped(std::string& text, std::string_view value) {
  // Works byte by byte, which is sound for UTF-8: the bytes of a multi-byte character are all
  // above the ASCII range and pass through unchanged.
  for (char byte : value) {
    switch (byte) {
      case '&':
        text += "&amp;";
        break;
      case '<':
        text += "&lt;";
        break;
      case '>':
        text += "&gt;";
        break;
      case '"':
        text += "&quot;";
        break;
      default:
        text += byte;
    }
  }
}

void append_transform(std::string& text, const GeoTransform& transform) {
  for (std::size_t i = 0; i < transform.size(); ++i) {
    if (i > 0) text += ',';
    append_number(text, transform[i]);
  }
}

// A VRT's opening element, its CRS and its geotransform.
std::string vrt_start(long long width, long long height,
                      std::string_view attributes, const std::string& srs_wkt,
                      const GeoTransform& transform) {
  std::string text = "<VRTDataset rasterXSize=\"";
  append_whole(text, width);
  text += "\" rasterYSize=\"";
  append_whole(text, height);
  text += '"';
  // Goes in unescaped and must bring its own leading space, as " subClass=..." does.
  text += attributes;
  text += ">\n  <SRS>";
  append_escaped(text, srs_wkt);
  text += "</SRS>\n  <GeoTransform>";
  append_transform(text, transform);
  text += "</GeoTransform>\n";
  // The root element is still open; the callers add the bands and the closing tag.
  return text;
}

// A transform that has no inverse gives six NaNs, which carry through later arithmetic instead of
// passing for a usable placement.
GeoTransform inverse(const GeoTransform& transform) {
  GeoTransform forward = transform;
  GeoTransform inverted{};
  if (GDALInvGeoTransform(forward.data(), inverted.data()) == 0) {
    inverted.fill(NAN);
  }
  return inverted;
}

// The grid's transform moved to the window's upper-left cell. Rows count downwards while northings
// grow upwards, hence the minus signs: with left 1000, top 5000 and cell 2, column 3 and row 4
// start at 1006 and 4992.
GeoTransform window_transform(const MosaicGrid& grid,
                              const CellWindow& window) {
  return {grid.left + static_cast<double>(window.column) * grid.cell,
          grid.cell,
          0,
          grid.top - static_cast<double>(window.row) * grid.cell,
          0,
          -grid.cell};
}

// The image bands without the alpha band, which follows them as number bands_of() + 1. A palette
// scan has a single band of colour indices.
int bands_of(ScanKind kind) { return kind == ScanKind::kColour ? 3 : 1; }

// Used for the sheet's own VRT and for the mosaic's description of it, so that the two agree. The
// minimum is taken before the cast, so a wide window cannot overflow an int: 300 cells give 300,
// 2000 give 512.
int block_width(const CellWindow& window) {
  return static_cast<int>(std::min<long long>(window.width, 512));
}

int block_height(const CellWindow& window) {
  return static_cast<int>(std::min<long long>(window.height, 128));
}

// `palette` is null for a band without a colour table. The entries are written in index order with
// no number of their own, so their position ties them to the pixel values.
void append_band(std::string& text, int band, std::string_view colour,
                 const MosaicSheet* palette) {
  text += "  <VRTRasterBand dataType=\"Byte\" band=\"";
  append_whole(text, band);
  text += "\" subClass=\"VRTWarpedRasterBand\">\n    <ColorInterp>";
  text += colour;
  text += "</ColorInterp>\n";
  if (palette != nullptr) {
    text += "    <ColorTable>\n";
    for (const auto& entry : palette->colours) {
      text += "      <Entry";
      for (int k = 0; k < 4; ++k) {
        text += " c";
        append_whole(text, k + 1);
        text += "=\"";
        append_whole(text, entry[static_cast<std::size_t>(k)]);
        text += '"';
      }
      text += "/>\n";
    }
    text += "    </ColorTable>\n";
  }
  text += "  </VRTRasterBand>\n";
}

}  // namespace

MosaicGrid mosaic_grid(const std::vector<MosaicSheet>& sheets, double cell) {
  // An inside-out box, so that the first sheet replaces all four sides.
  MapBox all{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const MosaicSheet& sheet : sheets) {
    MapBox box = box_around(sheet.neatline);
    all.west = std::min(all.west, box.west);
    all.east = std::max(all.east, box.east);
    all.south = std::min(all.south, box.south);
    all.north = std::max(all.north, box.north);
  }
  MosaicGrid grid;
  grid.cell = cell;
  // Without sheets the box is still infinite and must not reach the conversions to whole numbers
  // below.
  if (sheets.empty()) return grid;
  // The left edge moves down and the top edge up to a multiple of the cell. With cell 2 and west
  // 1001, floor(500.5) gives left 1000.
  grid.left = std::floor(all.west / cell + kWhole) * cell;
  grid.top = std::ceil(all.north / cell - kWhole) * cell;
  // Counted from the moved edge, not from the box: an east of 1010 with left 1000 and cell 2 gives
  // 5. The slack keeps a quotient of 5.0000000001 from adding a sixth column.
  grid.width =
      static_cast<long long>(std::ceil((all.east - grid.left) / cell - kWhole));
  grid.height =
      static_cast<long long>(std::ceil((grid.top - all.south) / cell - kWhole));
  return grid;
}

// Takes the cells whose centres lie in the box around the neatline, both ends included. Centre i
// is at (i + 0.5) cells from the grid's edge: with cell 2, a box from 3 to 8 gives first 1 and
// last 3, the centres 3, 5 and 7.
CellWindow sheet_window(const MosaicGrid& grid, const MosaicSheet& sheet) {
  MapBox box = box_around(sheet.neatline);
  auto first = [&](double from) {
    return static_cast<long long>(std::ceil(from / grid.cell - 0.5));
  };
  auto last = [&](double to) {
    return static_cast<long long>(std::floor(to / grid.cell - 0.5));
  };
  CellWindow window;
  window.column = first(box.west - grid.left);
  window.row = first(grid.top - box.north);
  window.width = last(box.east - grid.left) - window.column + 1;
  window.height = last(grid.top - box.south) - window.row + 1;
  // A box that holds no centre in either direction is marked by width 0 alone; the height may then
  // be any value, so test the width.
  if (window.width <= 0 || window.height <= 0) window.width = 0;
  return window;
}

// Returns the neatline in scan pixels, widened so that pixels it only touches still count. The
// corners are taken into pixels, each edge is pushed outwards, and neighbouring edges are
// intersected again. Corners must be distinct and neighbouring edges not parallel, as both cases
// would divide by zero.
std::array<MapPoint, 4> cutline_ring(const MosaicSheet& sheet) {
  GeoTransform to_pixel = inverse(sheet.scan_transform);
  std::array<MapPoint, 4> ring;
  for (std::size_t k = 0; k < 4; ++k) {
    const MapPoint& map = sheet.neatline[k];
    ring[k] = {to_pixel[0] + map.x * to_pixel[1] + map.y * to_pixel[2],
               to_pixel[3] + map.x * to_pixel[4] + map.y * to_pixel[5]};
  }
  // Twice the signed area; only its sign is used, to tell which side of an edge is outside
  // whichever way the ring runs.
  double area = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const MapPoint& a = ring[k];
    const MapPoint& b = ring[(k + 1) % 4];
    area += a.x * b.y - b.x * a.y;
  }
  // Each edge as a point moved outwards and its direction.
  std::array<MapPoint, 4> start;
  std::array<MapPoint, 4> direction;
  for (std::size_t k = 0; k < 4; ++k) {
    const MapPoint& a = ring[k];
    const MapPoint& b = ring[(k + 1) % 4];
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    double length = std::hypot(dx, dy);
    double nx = (area > 0 ? dy : -dy) / length;
    double ny = (area > 0 ? -dx : dx) / length;
    // Half a pixel's extent across the edge: 0.5 for an edge along the rows or columns, about
    // 0.707 for one at 45 degrees. For a square from 0 to 10, the upper edge moves to y = -0.501.
    double out = 0.5 * (std::fabs(nx) + std::fabs(ny)) + kCutlineMargin;
    start[k] = {a.x + nx * out, a.y + ny * out};
    direction[k] = {dx, dy};
  }
  std::array<MapPoint, 4> moved;
  for (std::size_t k = 0; k < 4; ++k) {
    std::size_t before = (k + 3) % 4;
    const MapPoint& p = start[before];
    const MapPoint& d = direction[before];
    const MapPoint& q = start[k];
    const MapPoint& e = direction[k];
    // Corner k is where the edge before it meets the edge that starts at it, so the result keeps
    // the ring's order. In the same square, corner 0 becomes (-0.501, -0.501).
    double across = d.x * e.y - d.y * e.x;
    double t = ((q.x - p.x) * e.y - (q.y - p.y) * e.x) / across;
    moved[k] = {p.x + t * d.x, p.y + t * d.y};
  }
  return moved;
}

std::string sheet_vrt(const MosaicGrid& grid, const MosaicSheet& sheet,
                      const CellWindow& window, const std::string& srs_wkt) {
  const int bands = bands_of(sheet.kind);
  GeoTransform cells = window_transform(grid, window);
  std::string text =
      vrt_start(window.width, window.height, " subClass=\"VRTWarpedDataset\"",
                srs_wkt, cells);
  if (sheet.kind == ScanKind::kColour) {
    append_band(text, 1, "Red", nullptr);
    append_band(text, 2, "Green", nullptr);
    append_band(text, 3, "Blue", nullptr);
  } else if (sheet.kind == ScanKind::kPalette) {
    append_band(text, 1, "Palette", &sheet);
  } else {
    append_band(text, 1, "Gray", nullptr);
  }
  // Band 4 for a colour scan and 2 for the others; write_mosaic_vrt() relies on this position.
  append_band(text, bands + 1, "Alpha", nullptr);
  text += "  <BlockXSize>";
  append_whole(text, block_width(window));
  text += "</BlockXSize>\n  <BlockYSize>";
  append_whole(text, block_height(window));
  text += "</BlockYSize>\n  <GDALWarpOptions>\n";
  text += "    <WarpMemoryLimit>67108864</WarpMemoryLimit>\n";
  // Palette values are indices, and a mean of two indices would name an unrelated colour.
  text += sheet.kind == ScanKind::kPalette
              ? "    <ResampleAlg>NearestNeighbour</ResampleAlg>\n"
              : "    <ResampleAlg>Bilinear</ResampleAlg>\n";
  text += "    <WorkingDataType>Byte</WorkingDataType>\n";
  // Cells outside the cutline stay 0 in the alpha band too, and so are transparent.
  text += "    <Option name=\"INIT_DEST\">0</Option>\n";
  // The scan's pixels alone: its placement is the transformer's, so GDAL
  // looks for nothing beside it (nor takes NAME.tab for a MapInfo table).
  text +=
      "    <OpenOptions><OOI key=\"GEOREF_SOURCES\">NONE</OOI></OpenOptions>\n";
  text += "    <SourceDataset relativeToVRT=\"1\">";
  append_escaped(text, sheet.scan);
  text +=
      "</SourceDataset>\n    <Transformer>\n      <GenImgProjTransformer>\n";
  const std::pair<const char*, GeoTransform> transforms[] = {
      {"SrcGeoTransform", sheet.scan_transform},
      {"SrcInvGeoTransform", inverse(sheet.scan_transform)},
      {"DstGeoTransform", cells},
      {"DstInvGeoTransform", inverse(cells)}};
  for (const auto& [element, transform] : transforms) {
    text += "        <";
    text += element;
    text += '>';
    append_transform(text, transform);
    text += "</";
    text += element;
    text += ">\n";
  }
  text += "      </GenImgProjTransformer>\n    </Transformer>\n";
  text += "    <BandList>\n";
  // The alpha band is not mapped, because the warper fills it itself through DstAlphaBand.
  for (int band = 1; band <= bands; ++band) {
    text += "      <BandMapping src=\"";
    append_whole(text, band);
    text += "\" dst=\"";
    append_whole(text, band);
    text += "\"/>\n";
  }
  text += "    </BandList>\n    <DstAlphaBand>";
  append_whole(text, bands + 1);
  text += "</DstAlphaBand>\n    <Cutline>POLYGON ((";
  std::array<MapPoint, 4> ring = cutline_ring(sheet);
  // Runs to 4 so that the first corner is repeated at the end, as a WKT polygon must be closed.
  for (std::size_t k = 0; k <= 4; ++k) {
    if (k > 0) text += ',';
    append_number(text, ring[k % 4].x);
    text += ' ';
    append_number(text, ring[k % 4].y);
  }
  text += "))</Cutline>\n  </GDALWarpOptions>\n</VRTDataset>\n";
  return text;
}

// A single colour or palette sheet turns the whole mosaic to colour; an empty list counts as grey.
bool mosaic_in_colour(const std::vector<MosaicSheet>& sheets) {
  return std::any_of(sheets.begin(), sheets.end(), [](const MosaicSheet& s) {
    return s.kind != ScanKind::kGrey;
  });
}

// windows[i] belongs to sheets[i], so both lists need the same length and order. Sources are
// applied in turn, so a later sheet covers an earlier one where they overlap.
void write_mosaic_vrt(PrintTarget& out, const MosaicGrid& grid,
                      const std::vector<MosaicSheet>& sheets,
                      const std::vector<CellWindow>& windows,
                      const std::string& srs_wkt) {
  const bool colour = mosaic_in_colour(sheets);
  std::string text =
      vrt_start(grid.width, grid.height, "", srs_wkt,
                {grid.left, grid.cell, 0, grid.top, 0, -grid.cell});
  const std::vector<std::string_view> names =
      colour ? std::vector<std::string_view>{"Red", "Green", "Blue", "Alpha"}
             : std::vector<std::string_view>{"Gray", "Alpha"};
  for (std::size_t band = 0; band < names.size(); ++band) {
    const bool alpha = band + 1 == names.size();
    text += "  <VRTRasterBand dataType=\"Byte\" band=\"";
    append_whole(text, static_cast<long long>(band) + 1);
    text += "\">\n    <ColorInterp>";
    text += names[band];
    text += "</ColorInterp>\n";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      const MosaicSheet& sheet = sheets[i];
      const CellWindow& window = windows[i];
      // Band 1 serves a grey sheet for each of red, green and blue, and a palette sheet for its
      // indices.
      int source = 1;
      if (alpha) {
        source = bands_of(sheet.kind) + 1;
      } else if (sheet.kind == ScanKind::kColour) {
        source = static_cast<int>(band) + 1;
      }
      text += "    <ComplexSource>\n      <SourceFilename relativeToVRT=\"1\">";
      append_escaped(text, sheet.file);
      text += "</SourceFilename>\n      <SourceBand>";
      append_whole(text, source);
      text += "</SourceBand>\n      <SourceProperties RasterXSize=\"";
      append_whole(text, window.width);
      text += "\" RasterYSize=\"";
      append_whole(text, window.height);
      text += "\" DataType=\"Byte\" BlockXSize=\"";
      append_whole(text, block_width(window));
      text += "\" BlockYSize=\"";
      append_whole(text, block_height(window));
      text += "\"/>\n";
      // Both rectangles have the window's size, so cells are copied one to one; only the
      // destination is offset into the grid.
      for (const char* rect : {"SrcRect", "DstRect"}) {
        bool dst = rect[0] == 'D';
        text += "      <";
        text += rect;
        text += " xOff=\"";
        append_whole(text, dst ? window.column : 0);
        text += "\" yOff=\"";
        append_whole(text, dst ? window.row : 0);
        text += "\" xSize=\"";
        append_whole(text, window.width);
        text += "\" ySize=\"";
        append_whole(text, window.height);
        text += "\"/>\n";
      }
      if (alpha) {
        // A cell the sheet leaves transparent leaves the one beneath.
        text += "      <NODATA>0</NODATA>\n";
      } else {
        // A palette sheet makes the mosaic colour, so band + 1 runs from 1 to 3 here and picks
        // red, green or blue from the table.
        if (sheet.kind == ScanKind::kPalette) {
          text += "      <ColorTableComponent>";
          append_whole(text, static_cast<long long>(band) + 1);
          text += "</ColorTableComponent>\n";
        }
        text += "      <UseMaskBand>true</UseMaskBand>\n";
      }
      text += "    </ComplexSource>\n";
      // Writing after each source keeps the text of only one in memory; the first write also
      // carries the file's start.
      out.write_bytes(text);
      text.clear();
    }
    text += "  </VRTRasterBand>\n";
  }
  text += "</VRTDataset>\n";
  out.write_bytes(text);
}

}  // namespace korveld
