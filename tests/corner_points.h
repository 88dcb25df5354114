// Control points for the tests of the check's figures and the fits: a
// sheet whose four points lie at its corners.
#ifndef KORVELD_TESTS_CORNER_POINTS_H_
#define KORVELD_TESTS_CORNER_POINTS_H_

#include <array>

#include "conversion/conversion.h"

namespace korveld::testing {

// A control point from doubles, each stored as a single.
inline ControlPoint point(double x, double y, double px, double py) {
  return {static_cast<Single>(x), static_cast<Single>(y),
          static_cast<Single>(px), static_cast<Single>(py)};
}

// A sheet of 1000 x 800 pixels of 2.5 m, upper left at (3456000, 5678000).
inline std::array<ControlPoint, 4> corners() {
  return {point(3456000, 5678000, 0, 0), point(3456000, 5676000, 0, 800),
          point(3458500, 5678000, 1000, 0), point(3458500, 5676000, 1000, 800)};
}

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_CORNER_POINTS_H_
