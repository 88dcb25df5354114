// korveld run whole over a batch of a map series: turned scans with
// collars, of every kind, made by the series generator; the mosaic's lines
// and files, and the files it refuses before the first sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/end_to_end.h"
#include "tests/gis/scans.h"
#include "tests/gis/series_batch.h"

namespace korveld::testing {
namespace {

namespace fs = std::filesystem;

// Runs the converter on a folder of map sheets and holds its exit status, its screen text and the
// files it leaves against fixed expectations. The first two tests fill a folder of their own, one
// from the series generator and one from the example series. The MosaicRun tests share a fixture
// whose SetUp() makes a new batch for each test, so a test may delete or spoil sheets without harm
// to the next. They spoil the batch first, then run it, then read the mosaic back as text or
// through GDAL. A batch that cannot be made skips its test with the reason.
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
      // Row comes before column, each as two digits: row 2, column 3 gives S6310203. The column's
      // "0" is fixed, so this holds for up to nine columns.
      std::string name = "S631" + std::string(row < 10 ? "0" : "") +
                         std::to_string(row) + "0" + std::to_string(column);
      GdalReport report = gdal_report(folder.path_of(name + ".tif"));
      EXPECT_EQ(report.crs_authority, "EPSG:31467") << name;
      EXPECT_TRUE(report.geotransform.has_value()) << name;
    }
  }
}

// The README's series, on a copy of examples/series: its lines as shown.
TEST(SeriesEndToEnd, TheExampleSeriesRunsAsTheReadmeShows) {
  TestFolder folder;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(KORVELD_EXAMPLES) / "series")) {
    // copy_file fails on a directory, so the example folder has to stay flat.
    fs::copy_file(entry.path(),
                  folder.path_of(entry.path().filename().string()));
  }
  // Checked without --fit first: the same sheets that are flagged here, giving status 1, are all
  // ok in the last run below, where --fit is given.
  RunResult checked = run_korveld(folder, "", {"--check", "series.txt"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.screen.find("S6310101  flagged  max 29.07 px  rotation "
                                "-0.224 deg  residual rotated origin\r\n"),
            std::string::npos)
      << checked.screen;
  RunResult run =
      run_korveld(folder, "",
                  {"--fit", "--crs", "EPSG:31467", "--mosaic", "series.vrt",
                   "--index", "series.geojson", "series.txt"});
  EXPECT_EQ(run.status, 0);
  const std::string end =
      "6 sheets converted, 0 not written, 0 failed\r\n"
      "series.vrt: 6 sheets, 0 left out, 610 x 407 cells of 4.925221\r\n";
  // Without this the subtraction below would wrap round on a short screen and substr would throw
  // instead of reporting a failure.
  ASSERT_GE(run.screen.size(), end.size());
  EXPECT_EQ(run.screen.substr(run.screen.size() - end.size()), end);
  RunResult again = run_korveld(
      folder, "", {"--check", "--fit", "--crs", "EPSG:31467", "series.txt"});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.screen.find("6 sheets: 6 ok, 0 flagged, 0 failed\r\n"),
            std::string::npos);
}

// A small batch of 3 x 2 sheets, S6310101 to S6310203.
class MosaicRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // No list name is given here, while convert() asks for series.txt, so the batch's default list
    // name has to stay that.
    std::string why = make_series_batch(folder_, {3, 2, "grey", 1, 40});
    if (!why.empty()) GTEST_SKIP() << why;
  }

  // Runs the whole batch with `more` put between the common options and the list, which comes
  // last. --keep-going lets the run reach its mosaic although a sheet has failed.
  RunResult convert(std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--fit", "--keep-going", "--crs",
                                          "EPSG:31467"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back("series.txt");
    return run_korveld(folder_, "", arguments);
  }

  // The sheet files the mosaic's text names, in its order, once each.
  std::vector<std::string> mosaic_sources(const std::string& name) {
    std::vector<std::string> files;
    // A mosaic that was not written reads as empty text and gives an empty list, so the comparison
    // fails rather than the read.
    std::string text = folder_.read(name).value_or("");
    const std::string start = "<SourceFilename relativeToVRT=\"1\">";
    for (std::size_t at = text.find(start); at != std::string::npos;
         at = text.find(start, at + 1)) {
      std::size_t from = at + start.size();
      std::string file = text.substr(from, text.find('<', from) - from);
      // A file may be named more than once; the linear search drops the repeats and keeps the
      // order of first mention, which a set would lose.
      if (std::find(files.begin(), files.end(), file) == files.end()) {
        files.push_back(file);
      }
    }
    return files;
  }

  TestFolder folder_;
};

TEST_F(MosaicRun, ASheetLeftOutSaysWhyOnItsLine) {
  std::string table = *folder_.read("S6310103.tab");
  // Eight characters replace eight, so every later field of the table stays at its offset.
  table.replace(306, 8, "  900.00");  // point 4 far off: inconsistent
  folder_.write("S6310103.tab", table);
  // Each sheet is spoiled in another way: S6310102 keeps its table but has no scan, and S6310201
  // keeps its scan but has no table.
  fs::remove(folder_.path_of("S6310102.tif"));
  fs::remove(folder_.path_of("S6310201.tab"));
  RunResult run = convert({"--mosaic", "series.vrt"});
  EXPECT_EQ(run.status, 1);
  // S6310102 still counts as converted, so six sheets less one not written and one failed make 4.
  // The mosaic needs the scan as well, which leaves 3 in it and 3 out.
  for (const char* line :
       {"S6310102: no scan, no sidecar\r\nS6310102: not in the mosaic: no "
        "scan\r\n",
        "S6310103: not in the mosaic: not written\r\n",
        "S6310201: not in the mosaic: failed\r\n",
        "4 sheets converted, 1 not written, 1 failed:",
        "\r\nseries.vrt: 3 sheets, 3 left out, "}) {
    EXPECT_NE(run.screen.find(line), std::string::npos) << line << run.screen;
  }
  EXPECT_EQ(mosaic_sources("series.vrt"),
            (std::vector<std::string>{"S6310101.vrt", "S6310202.vrt",
                                      "S6310203.vrt"}));
  for (const char* left : {"S6310102.vrt", "S6310103.vrt", "S6310201.vrt"}) {
    EXPECT_FALSE(folder_.exists(left)) << left;
  }
  // Nothing with .korveld in its name may stay behind, even after a run in which sheets failed.
  for (const std::string& entry : folder_.entries()) {
    EXPECT_EQ(entry.find(".korveld"), std::string::npos) << entry;
  }
}

TEST_F(MosaicRun, AMosaicInAFolderNamesItsScansFromThere) {
  folder_.make_folder("out");
  // At 10 units a cell, 300 x 200 cells cover 3000 x 2000 map units, or 1000 x 1000 for each of
  // the 3 x 2 sheets.
  RunResult run = convert({"--mosaic", "out/series.vrt", "--resolution", "10"});
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_NE(run.screen.find("out/series.vrt: 6 sheets, 0 left out, 300 x 200 "
                            "cells of 10\r\n"),
            std::string::npos)
      << run.screen;
  // The sheet's own file lies beside the mosaic in out, so the path to its scan has to climb one
  // folder.
  std::string sheet = folder_.read("out/S6310101.vrt").value_or("");
  EXPECT_NE(sheet.find("<SourceDataset relativeToVRT=\"1\">../S6310101.tif<"),
            std::string::npos)
      << sheet;
  GdalReport mosaic = gdal_report(folder_.path_of("out/series.vrt"));
  ASSERT_TRUE(mosaic.geotransform.has_value());
  // The origin is the upper left corner and rows run south, hence the negative cell height: 200
  // rows of 10 lead from 5679000 down to 5677000.
  EXPECT_EQ(*mosaic.geotransform, (Transform{3456000, 10, 0, 5679000, 0, -10}));
  EXPECT_EQ(mosaic.crs_authority, "EPSG:31467");
}

TEST_F(MosaicRun, WithoutASheetInItNoMosaicIsWritten) {
  // The tables stay, so the sheets can still be converted; it is only the mosaic that has nothing
  // to show.
  for (const char* scan : {"S6310101.tif", "S6310102.tif", "S6310103.tif",
                           "S6310201.tif", "S6310202.tif", "S6310203.tif"}) {
    fs::remove(folder_.path_of(scan));
  }
  RunResult run = convert({"--mosaic", "series.vrt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.screen.find("\r\nseries.vrt: not written, no sheet is in it\r\n"),
      std::string::npos)
      << run.screen;
  EXPECT_FALSE(folder_.exists("series.vrt"));
  // This covers the sheets' own .vrt files too, not just the mosaic.
  for (const std::string& entry : folder_.entries()) {
    EXPECT_EQ(entry.find(".vrt"), std::string::npos) << entry;
  }
}

// The mosaic's files are refused before the first sheet; nothing changes.
TEST_F(MosaicRun, ItsFilesAreGuardedBeforeTheFirstSheet) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* message;
  };
  // These three entries set up the cases below: a folder in the place of a sheet's file, a list
  // that bears the name of its own sheet's file, and a list of the one sheet whose file the
  // mosaic's name would hit.
  folder_.make_folder("S6310102.vrt");
  folder_.write("S6310101.vrt", "S6310101\r\n");
  folder_.write("one.txt", "S6310203\r\n");
  // In the first case S6310101.vrt exists too, but as an ordinary file, and the message passes
  // over it to the folder S6310102.vrt. Being there already is thus no ground for refusal.
  const Case cases[] = {
      {"a sheet's file is a folder",
       {"--mosaic", "series.vrt", "series.txt"},
       "--mosaic series.vrt: its file S6310102.vrt of sheet S6310102 is a "
       "folder"},
      {"a sheet's file is the list",
       {"--mosaic", "m.vrt", "S6310101.vrt"},
       "--mosaic m.vrt: its file S6310101.vrt of sheet S6310101 is an input "
       "of this run"},
      {"the mosaic is a sheet's file",
       {"--mosaic", "S6310203.vrt", "one.txt"},
       "--mosaic S6310203.vrt: its file S6310203.vrt of sheet S6310203 is "
       "the same file as --mosaic S6310203.vrt"},
      {"above the current folder",
       {"--mosaic", "../series.vrt", "series.txt"},
       "--mosaic ../series.vrt: goes in the current folder or one below it, "
       "so that its sheets can name their scans from it"},
  };
  // Taken once, ahead of the loop, so whatever one case changed would still show in the cases
  // after it.
  const auto before = files_in(folder_);
  for (const Case& c : cases) {
    // convert() is not used, since it would add series.txt after the list that a case names
    // itself.
    std::vector<std::string> arguments = {"--fit", "--crs", "EPSG:31467"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    RunResult run = run_korveld(folder_, "", arguments);
    EXPECT_EQ(run.status, 2) << c.what;
    // Compared whole, so a second message or a warning beside the expected one fails the case too.
    EXPECT_EQ(run.errors, std::string("korveld: ") + c.message + "\n")
        << c.what;
    EXPECT_EQ(files_in(folder_), before) << c.what;
  }
}

}  // namespace
}  // namespace korveld::testing
