// korveld run whole over a batch of a map series: turned scans with
// collars, of every kind, made by the series generator.
#include <gtest/gtest.h>

#include <string>

#include "tests/end_to_end.h"
#include "tests/gis/scans.h"
#include "tests/gis/series_batch.h"

namespace korveld::testing {
namespace {

TEST(SeriesEndToEnd, EveryScanOfTheBatchIsPlacedInTheCrs) {
  TestFolder folder;
  std::string why = make_series_batch(
      folder, {6, 5, "grey,colour,palette,bit", 1, 200, "series.txt"});
  if (!why.empty()) GTEST_SKIP() << why;
  RunResult run =
      run_korveld(folder, "", {"--fit", "--crs", "EPSG:31467", "series.txt"});
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_NE(run.screen.find("30 sheets converted, 0 not written, 0 failed"),
            std::string::npos)
      << run.screen;
  for (int row = 1; row <= 5; ++row) {
    for (int column = 1; column <= 6; ++column) {
      std::string name = "S631" + std::string(row < 10 ? "0" : "") +
                         std::to_string(row) + "0" + std::to_string(column);
      GdalReport report = gdal_report(folder.path_of(name + ".tif"));
      EXPECT_EQ(report.crs_authority, "EPSG:31467") << name;
      EXPECT_TRUE(report.geotransform.has_value()) << name;
    }
  }
}

}  // namespace
}  // namespace korveld::testing
