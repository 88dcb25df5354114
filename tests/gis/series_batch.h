// A batch of a map series for the tests: turned scans with collars, their
// registration tables, shift.txt and the list, made by
// examples/tools/make_series.py (which the Python tests import for the
// sheets' true neatlines and placements).
#ifndef KORVELD_TESTS_GIS_SERIES_BATCH_H_
#define KORVELD_TESTS_GIS_SERIES_BATCH_H_

#include <string>
#include <vector>

#include "korveld_command.h"
#include "tests/end_to_end.h"

namespace korveld::testing {

struct SeriesBatch {
  int columns = 6;
  int rows = 5;
  // Given to the sheets in turn: "grey", "colour", "palette", "bit".
  std::string kinds = "grey";
  int seed = 1;
  int pixels = 200;  // about this many pixels across a neatline
  std::string list = "series.txt";
};

// Writes `batch` into `folder`; "" when done, else why it could not be (no
// python3 with GDAL's bindings and numpy, or the generator failed), for
// GTEST_SKIP or a failure.
//   SeriesBatch{} -> 30 sheets S6310101 .. S6310506: S631RRCC.tif and
//                    S631RRCC.tab, shift.txt, series.txt
inline std::string make_series_batch(const TestFolder& folder,
                                     const SeriesBatch& batch = {}) {
  std::string python = find_program("python3");
  if (python.empty()) return "no python3";
  RunResult made = run_program(
      python, folder, "",
      {KORVELD_EXAMPLES "/tools/make_series.py", folder.path(), "--columns",
       std::to_string(batch.columns), "--rows", std::to_string(batch.rows),
       "--kinds", batch.kinds, "--seed", std::to_string(batch.seed), "--pixels",
       std::to_string(batch.pixels), "--list", batch.list});
  if (made.status != 0) return "make_series.py: " + made.errors;
  return "";
}

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_GIS_SERIES_BATCH_H_
