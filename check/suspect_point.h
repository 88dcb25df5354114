// Which of a sheet's four control points is wrong, when one is.
//
// With four points an affine fit cannot tell: one wrong point moves the fit
// so that the residuals are equal in size at all four. A similarity (scale,
// rotation and shift: four parameters) fitted to three points leaves them
// two degrees of freedom to disagree, so three good points agree with each
// other and the wrong one lies off their fit.
#ifndef KORVELD_CHECK_SUSPECT_POINT_H_
#define KORVELD_CHECK_SUSPECT_POINT_H_

#include <array>

#include "conversion/affine_fit.h"

namespace korveld {

// The distances, in pixels, of all four points from the least-squares
// similarity fitted to the points of `used` (three or four of them): map
// position = scale * rotation * (px, -py) + shift. All NaN when the used
// points allow no such fit (their pixel positions coincide).
std::array<double, 4> similarity_residuals_px(const FitPositions& positions,
                                              const std::array<bool, 4>& used);

// The point, 1 to 4, whose removal leaves the other three within
// `tolerance` pixels of their similarity fit while it lies farther than
// `tolerance` from that fit; 0 when no point or more than one does.
//   a scan whose point 4 was typed 36 m (14 pixels) off -> 4
int suspect_point(const FitPositions& positions, double tolerance);

}  // namespace korveld

#endif  // KORVELD_CHECK_SUSPECT_POINT_H_
