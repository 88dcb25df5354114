// A picture of a checked batch, as SVG.
#ifndef KORVELD_CHECK_OVERVIEW_H_
#define KORVELD_CHECK_OVERVIEW_H_

#include <string>
#include <vector>

#include "check/figures.h"

namespace korveld {

// Every sheet with figures drawn north-up in map coordinates, filled by its
// status (ok green, flagged orange) and labelled with its name where the
// name fits inside; a scale bar under the map; a legend beside it with the
// counts of each status and the failed sheets by name and error (the first
// 40, then how many more). The map is drawn 1000 pixels across its longer
// side, so the picture keeps its size from 1 sheet to 5000; the sheets of
// a large batch show as coloured cells without names. A point far off from
// the other three of its sheet does not widen the map; its sheet is drawn
// clipped to it.
std::string overview_svg(const std::vector<SheetCheck>& sheets);

}  // namespace korveld

#endif  // KORVELD_CHECK_OVERVIEW_H_
