#include "check/culprit_point.h"

#include <cmath>

namespace korveld {

std::array<double, 4> similarity_residuals_px(const FitPositions& positions,
                                              const std::array<bool, 4>& used) {
  // The pixel rows run down and the map's y up: the similarity maps
  // (px, -py) to the map.
  std::array<MapPoint, 4> pixel;
  for (std::size_t k = 0; k < 4; ++k) {
    pixel[k] = {positions.pixel[k].x, -positions.pixel[k].y};
  }
  MapPoint mean_pixel;
  MapPoint mean_map;
  double count = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    if (!used[k]) continue;
    mean_pixel.x += pixel[k].x;
    mean_pixel.y += pixel[k].y;
    mean_map.x += positions.map[k].x;
    mean_map.y += positions.map[k].y;
    ++count;
  }
  mean_pixel = {mean_pixel.x / count, mean_pixel.y / count};
  mean_map = {mean_map.x / count, mean_map.y / count};

  // From centred positions: x = a*u - b*w, y = b*u + a*w, where
  // a = sum(u*x + w*y) / sum(u*u + w*w) and b = sum(u*y - w*x) / the same.
  double spread = 0;
  double along = 0;
  double across = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    if (!used[k]) continue;
    double u = pixel[k].x - mean_pixel.x;
    double w = pixel[k].y - mean_pixel.y;
    double x = positions.map[k].x - mean_map.x;
    double y = positions.map[k].y - mean_map.y;
    spread += u * u + w * w;
    along += u * x + w * y;
    across += u * y - w * x;
  }
  double a = along / spread;
  double b = across / spread;
  double scale = std::hypot(a, b);
  std::array<double, 4> distances;
  for (std::size_t k = 0; k < 4; ++k) {
    double u = pixel[k].x - mean_pixel.x;
    double w = pixel[k].y - mean_pixel.y;
    double off_x = a * u - b * w - (positions.map[k].x - mean_map.x);
    double off_y = b * u + a * w - (positions.map[k].y - mean_map.y);
    // 0 / 0 and x / 0 both leave NaN: no similarity was formed.
    distances[k] = scale > 0 ? std::hypot(off_x, off_y) / scale : NAN;
  }
  return distances;
}

int culprit_point(const FitPositions& positions, double tolerance) {
  int culprit = 0;
  for (std::size_t left_out = 0; left_out < 4; ++left_out) {
    std::array<bool, 4> used = {true, true, true, true};
    used[left_out] = false;
    std::array<double, 4> distances = similarity_residuals_px(positions, used);
    bool others_agree = true;
    for (std::size_t k = 0; k < 4; ++k) {
      if (k != left_out && !(distances[k] <= tolerance)) others_agree = false;
    }
    if (others_agree && distances[left_out] > tolerance) {
      if (culprit != 0) return 0;  // a second such point: name neither
      culprit = static_cast<int>(left_out) + 1;
    }
  }
  return culprit;
}

}  // namespace korveld
