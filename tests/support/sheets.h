// The two sheets that most tests of whole runs convert, A1 and B2: their
// registration tables and the world files they give without a shift.
#ifndef KORVELD_TESTS_SUPPORT_SHEETS_H_
#define KORVELD_TESTS_SUPPORT_SHEETS_H_

#include <string>

#include "tests/support/registration_line.h"
#include "tests/support/transcript.h"

namespace korveld::testing {

// A1.tab: the upper-left corner at (3456.789 km, 5678.901 km), pixels of
// 2.5 m; one line with its CR LF.
inline const std::string kTableA1 =
    sheet_registration(3456.789, 5678.901) + "\r\n";
// B2.tab: the upper-left corner at (1234.5 km, 2345.25 km).
inline const std::string kTableB2 =
    sheet_registration(1234.5, 2345.25) + "\r\n";

// A1's table with its point 4 100 m east: the four points disagree, and
// their fit leaves a quarter of that, 25 m, at each point, 9.52 of the
// fit's 2.625 m columns.
inline const std::string kTableA1Point4East =
    with_slice(sheet_registration(3456.789, 5678.901), 4, Slice::kX,
               "3457.889") +
    "\r\n";

inline const std::string kWorldFileA1 =
    world_file(" 3456789.00", " 5678901.00");
inline const std::string kWorldFileB2 =
    world_file(" 1234500.00", " 2345250.00");

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_SUPPORT_SHEETS_H_
