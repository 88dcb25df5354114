// Sheets that land on each other: neatlines in map coordinates that
// overlap by more than a tolerance measured across the overlap, found in
// n log n for a batch of n sheets.
#ifndef KORVELD_CHECK_OVERLAPS_H_
#define KORVELD_CHECK_OVERLAPS_H_

#include <array>
#include <cstddef>
#include <vector>

#include "conversion/affine_fit.h"

namespace korveld {

// A sheet as the overlap test sees it: its neatline, the map positions of
// its points in any order around it, and its pixel size in map units.
struct Neatline {
  std::array<MapPoint, 4> ring;
  double pixel = 0;
};

// The smallest box around a ring, sides along the map's axes.
struct MapBox {
  double west, south, east, north;
};
MapBox box_around(const std::array<MapPoint, 4>& ring);

// How far the convex hulls of `a` and `b` overlap, measured across the
// overlap: the smallest width of their intersection, 0 when they only
// touch or lie apart.
//   unit squares (0,0)-(1,1) and (0.75,0)-(1.75,1) -> 0.25
//   unit squares (0,0)-(1,1) and (1,0)-(2,1)       -> 0
double overlap_width(const std::array<MapPoint, 4>& a,
                     const std::array<MapPoint, 4>& b);

// For each sheet, the others (by index, ascending) whose neatline it
// overlaps by more than `tolerance` pixels of either sheet:
// overlap_width() > tolerance * the smaller pixel size of the two.
// Sheets are bucketed on a grid of their median size, so that a sheet is
// tested against its neighbours only; a sheet that spans more than 64
// buckets is tested against every other.
std::vector<std::vector<std::size_t>> find_overlaps(
    const std::vector<Neatline>& sheets, double tolerance);

}  // namespace korveld

#endif  // KORVELD_CHECK_OVERLAPS_H_
