/*
 * Finds pairs of sheets whose neatlines overlap by more than a tolerance. find_overlaps() sorts
 * the sheets' boxes into a grid and passes pairs that share a bucket to its test lambda, which
 * compares boxes first and calls overlap_width() only for those that may pass. That function takes
 * the hulls of both rings, clips one by the edges of the other and measures the width of what
 * remains. The clipping relies on hull() giving counterclockwise points, with the inside to the
 * left of each edge.
 */
#include "check/overlaps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace korveld {
namespace {

// Above 0 when `c` lies left of the line from `a` to `b`.
double cross(const MapPoint& a, const MapPoint& b, const MapPoint& c) {
  // Also twice the area of the triangle a, b, c, so dividing by the length of a-b gives the
  // distance of c from that line, as width_of() does. For (0,0), (1,0), (0,1) it is 1.
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The convex hull of four points, counter-clockwise (Andrew's monotone
// chain); fewer points when some coincide or lie on a line.
std::vector<MapPoint> hull(const std::array<MapPoint, 4>& ring) {
  std::array<MapPoint, 4> points = ring;
  std::sort(points.begin(), points.end(),
            [](const MapPoint& p, const MapPoint& q) {
              // Ties in x are ordered by y, as the chain needs; equal points end up side by side.
              return p.x < q.x || (p.x == q.x && p.y < q.y);
            });
  // The lower chain takes at most four slots and the upper one three more.
  std::vector<MapPoint> out(8);
  std::size_t k = 0;
  // The lower chain, left to right. Popping at 0 as well as below drops repeated points and points
  // along an edge.
  for (std::size_t i = 0; i < 4; ++i) {
    while (k >= 2 && cross(out[k - 2], out[k - 1], points[i]) <= 0) --k;
    out[k++] = points[i];
  }
  // The upper chain runs back from the third point, as the fourth already ends the lower chain.
  // The bound `lower` keeps it from popping the lower chain's points.
  for (std::size_t i = 3, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(out[k - 2], out[k - 1], points[i]) <= 0) --k;
    out[k++] = points[i];
  }
  // The upper chain ends on the starting point again, which is dropped. Four equal points leave
  // two entries, too few to count as a polygon.
  out.resize(k > 1 ? k - 1 : k);
  return out;
}

// `polygon` clipped to the left of the line from `a` to `b`.
std::vector<MapPoint> clip(const std::vector<MapPoint>& polygon,
                           const MapPoint& a, const MapPoint& b) {
  std::vector<MapPoint> out;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const MapPoint& p = polygon[i];
    const MapPoint& q = polygon[(i + 1) % polygon.size()];
    double side_p = cross(a, b, p);
    double side_q = cross(a, b, q);
    if (side_p >= 0) out.push_back(p);
    // Strict signs on both sides: a corner on the line is kept above and must not be added again
    // as a crossing. They also keep the divisor from being 0; sides 3 and -1 give t = 0.75.
    if ((side_p > 0 && side_q < 0) || (side_p < 0 && side_q > 0)) {
      double t = side_p / (side_p - side_q);
      out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
    }
  }
  return out;
}

// The smallest width of a convex polygon: over its edges, the farthest
// vertex from the edge's line, at the least.
double width_of(const std::vector<MapPoint>& polygon) {
  if (polygon.size() < 3) return 0;
  // The smallest width of a convex polygon is reached with one side lying on an edge, so trying
  // the edges is enough. A 0.25 by 1 rectangle gives 1 and 0.25, hence 0.25.
  double width = HUGE_VAL;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const MapPoint& a = polygon[i];
    const MapPoint& b = polygon[(i + 1) % polygon.size()];
    double length = std::hypot(b.x - a.x, b.y - a.y);
    // Clipping can leave equal neighbours, whose edge has no direction and would divide by 0.
    if (length == 0) continue;
    double farthest = 0;
    for (const MapPoint& p : polygon) {
      farthest = std::max(farthest, std::fabs(cross(a, b, p)) / length);
    }
    width = std::min(width, farthest);
  }
  // When no edge had a length, the width is still infinite and counts as 0.
  return std::isfinite(width) ? width : 0;
}

// The most buckets a sheet goes into before it counts as large.
constexpr long long kMostBuckets = 64;

}  // namespace

MapBox box_around(const std::array<MapPoint, 4>& ring) {
  // The box starts inside out, so that the first point sets all four sides.
  MapBox box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const MapPoint& p : ring) {
    box.west = std::min(box.west, p.x);
    box.south = std::min(box.south, p.y);
    box.east = std::max(box.east, p.x);
    box.north = std::max(box.north, p.y);
  }
  return box;
}

double overlap_width(const std::array<MapPoint, 4>& a,
                     const std::array<MapPoint, 4>& b) {
  std::vector<MapPoint> overlap = hull(a);
  std::vector<MapPoint> edges = hull(b);
  if (edges.size() < 3) return 0;
  // Once fewer than three points remain there is no area left to clip, and width_of() returns 0.
  for (std::size_t i = 0; i < edges.size() && overlap.size() >= 3; ++i) {
    overlap = clip(overlap, edges[i], edges[(i + 1) % edges.size()]);
  }
  return width_of(overlap);
}

std::vector<std::vector<std::size_t>> find_overlaps(
    const std::vector<Neatline>& sheets, double tolerance) {
  const std::size_t n = sheets.size();
  std::vector<std::vector<std::size_t>> overlaps(n);
  std::vector<MapBox> boxes;
  boxes.reserve(n);
  std::vector<double> sizes;
  sizes.reserve(n);
  double west = HUGE_VAL;
  double south = HUGE_VAL;
  for (const Neatline& sheet : sheets) {
    MapBox box = box_around(sheet.ring);
    boxes.push_back(box);
    if (std::isfinite(box.west) && std::isfinite(box.north)) {
      sizes.push_back(std::max(box.east - box.west, box.north - box.south));
      west = std::min(west, box.west);
      south = std::min(south, box.south);
    }
  }
  if (sizes.empty()) return overlaps;
  const auto middle = static_cast<std::ptrdiff_t>(sizes.size() / 2);
  // nth_element() finds the median without a full sort but reorders `sizes`, which therefore no
  // longer matches the sheets' indices; `boxes` must keep matching them.
  std::nth_element(sizes.begin(), sizes.begin() + middle, sizes.end());
  double cell = sizes[sizes.size() / 2];
  // A median of 0 would make bucket() divide by 0.
  if (!(cell > 0)) cell = 1;

  auto test = [&](std::size_t i, std::size_t j) {
    const MapBox& a = boxes[i];
    const MapBox& b = boxes[j];
    // With a tolerance of 2 and pixels of 0.5 and 4 map units, the limit is 1 map unit.
    double limit = tolerance * std::min(sheets[i].pixel, sheets[j].pixel);
    // The overlap is no wider than the boxes' overlap either way.
    double across =
        std::min(std::min(a.east, b.east) - std::max(a.west, b.west),
                 std::min(a.north, b.north) - std::max(a.south, b.south));
    if (!(across > limit)) return;
    if (overlap_width(sheets[i].ring, sheets[j].ring) > limit) {
      // Nothing here looks for repeats, so the loops below must hand over a pair only once.
      overlaps[i].push_back(j);
      overlaps[j].push_back(i);
    }
  };
  auto bucket = [&](double value, double from) {
    return static_cast<long long>(std::floor((value - from) / cell));
  };

  // (bucket column, bucket row, sheet) for every bucket a sheet's box
  // reaches; a pair is tested in the one bucket that holds the lower-left
  // corner of the two boxes' overlap.
  std::vector<std::pair<std::pair<long long, long long>, std::size_t>> cells;
  std::vector<std::size_t> large;
  for (std::size_t i = 0; i < n; ++i) {
    const MapBox& box = boxes[i];
    if (!std::isfinite(box.west) || !std::isfinite(box.east) ||
        !std::isfinite(box.south) || !std::isfinite(box.north)) {
      continue;
    }
    const long long x0 = bucket(box.west, west);
    const long long x1 = bucket(box.east, west);
    const long long y0 = bucket(box.south, south);
    const long long y1 = bucket(box.north, south);
    // Each side is checked before the product, which then stays at 64 x 64 or less and cannot
    // overflow. A sheet of 10 by 10 buckets is large, since 100 is above 64.
    if ((x1 - x0 + 1) > kMostBuckets || (y1 - y0 + 1) > kMostBuckets ||
        (x1 - x0 + 1) * (y1 - y0 + 1) > kMostBuckets) {
      large.push_back(i);
      continue;
    }
    for (long long x = x0; x <= x1; ++x) {
      for (long long y = y0; y <= y1; ++y) cells.push_back({{x, y}, i});
    }
  }
  // Brings the entries of a bucket together, so that the loop below can take them as one run.
  std::sort(cells.begin(), cells.end());
  for (std::size_t from = 0; from < cells.size();) {
    std::size_t to = from + 1;
    while (to < cells.size() && cells[to].first == cells[from].first) ++to;
    for (std::size_t p = from; p < to; ++p) {
      for (std::size_t q = p + 1; q < to; ++q) {
        std::size_t i = cells[p].second;
        std::size_t j = cells[q].second;
        const MapBox& a = boxes[i];
        const MapBox& b = boxes[j];
        // Overlapping boxes both reach this bucket, so their pair is not missed, and other shared
        // buckets skip it. With a cell of 10, boxes from 0 to 12 and 8 to 20 share columns 0 and
        // 1; the corner at 8 picks column 0.
        std::pair<long long, long long> owner{
            bucket(std::max(a.west, b.west), west),
            bucket(std::max(a.south, b.south), south)};
        if (owner == cells[from].first) test(std::min(i, j), std::max(i, j));
      }
    }
    from = to;
  }
  std::vector<bool> is_large(n, false);
  for (std::size_t i : large) is_large[i] = true;
  for (std::size_t i : large) {
    for (std::size_t j = 0; j < n; ++j) {
      // Large sheets are in no bucket, so each meets every other sheet here; two large ones meet
      // only in the turn of the lower index.
      if (j != i && (!is_large[j] || j > i))
        test(std::min(i, j), std::max(i, j));
    }
  }
  for (std::vector<std::size_t>& others : overlaps) {
    // Entries were added in bucket order, not by index.
    std::sort(others.begin(), others.end());
  }
  return overlaps;
}

}  // namespace korveld
