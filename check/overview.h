// A picture of a checked batch, as SVG.
#ifndef KORVELD_CHECK_OVERVIEW_H_
#define KORVELD_CHECK_OVERVIEW_H_

#include <string>
#include <string_view>
#include <vector>

#include "check/figures.h"

namespace korveld {

// How bad a sheet's check is, the worst first; a sheet takes the first
// that applies.
enum class Severity {
  kFailed,     // the sheet could not be read
  kDisagree,   // its points disagree (inconsistent) or are out of order
  kPlacement,  // residual, rotated, origin, shadowed, outside or shift
  kChanged,    // only the world file on disk differs
  kOk,
};
inline constexpr int kSeverityCount = 5;

Severity severity_of(const SheetCheck& sheet);

// Every sheet with figures drawn north-up in map coordinates as a GIS
// places it: the four points where the world file puts them (or, when the
// sheet's scan is known, the scan's outline), filled by the sheet's
// severity, with the ring of its control points (shift added) as a dashed
// line over it where the two are seen apart, so that a displaced sheet
// shows beside its ring. Each is
// labelled with its name, flags and suspect point where they fit inside.
// Coordinate ticks run along the map's lower and left edges, a scale bar
// under it (only when a sheet was drawn), and a legend beside it names
// `crs_name` (UTF-8, "EPSG:31467 DHDN / 3-degree Gauss-Kruger zone 3";
// "" for a CRS not given), counts each severity
// and lists the failed sheets by name and error (the first 40, then how
// many more). The picture has a viewBox and no fixed size, so it fills any
// window; its map is 1000 units across its longer side, so it keeps its
// size from 1 sheet to 5000 (a large batch shows coloured cells without
// names). A point far off from the other three of its sheet does not widen
// the map; its sheet is drawn clipped to it.
std::string overview_svg(const std::vector<SheetCheck>& sheets,
                         std::string_view crs_name);

}  // namespace korveld

#endif  // KORVELD_CHECK_OVERVIEW_H_
