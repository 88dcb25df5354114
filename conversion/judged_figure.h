// The text of a figure on a sheet's screen line that was judged against a
// limit, such as its largest residual against the tolerance: with its usual
// places, and more where those would hide why it was judged above.
#ifndef KORVELD_CONVERSION_JUDGED_FIGURE_H_
#define KORVELD_CONVERSION_JUDGED_FIGURE_H_

#include <string>

namespace korveld {

// Appends `value` with `decimals` places; a value of a billion or more in
// size in the exponent form with as many places; a NaN or an infinity as
// "-"; no minus sign before a zero. A value above `limit` whose text would
// not read above it gets the places it takes to show it, and past 9 places
// its shortest text:
//   14.7, 2 places, limit 0.5   -> "14.70"
//   0.503, 2, 0.5               -> "0.503"
//   1e-09, 2, 0                 -> "0.000000001"
//   3.6e-12, 2, 0               -> "3.6e-12"
//   5.3e+12, 2, 0.5             -> "5.30e+12"
void append_judged_figure(std::string& line, double value, int decimals,
                          double limit);

}  // namespace korveld

#endif  // KORVELD_CONVERSION_JUDGED_FIGURE_H_
