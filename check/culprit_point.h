// Which of a sheet's four control points is wrong, when one is.
//
// An affine fit has six parameters for eight coordinates, so one bad point
// pulls it towards itself and spreads its error over all four points: its
// residuals do not single the bad one out. A similarity (scale, rotation,
// shift) has four; through three points it has two coordinates to spare,
// so three sound points fit it closely and a bad fourth stays off it.
#ifndef KORVELD_CHECK_CULPRIT_POINT_H_
#define KORVELD_CHECK_CULPRIT_POINT_H_

#include <array>

#include "conversion/affine_fit.h"

namespace korveld {

// The distances, in pixels, of all four points from the least-squares
// similarity fitted to the points of `used` (three or four of them): map
// position = scale * rotation * (px, -py) + shift. All NaN when the used
// points allow no such fit (their pixel positions coincide).
std::array<double, 4> similarity_residuals_px(const FitPositions& positions,
                                              const std::array<bool, 4>& used);

// The one point, 1 to 4, that lies more than `tolerance` pixels off the
// similarity fitted to the other three while those three lie within
// `tolerance` of it; 0 when no point, or more than one, is such a point.
//   a scan whose point 4 was typed 36 m (14 pixels) off -> 4
int culprit_point(const FitPositions& positions, double tolerance);

}  // namespace korveld

#endif  // KORVELD_CHECK_CULPRIT_POINT_H_
