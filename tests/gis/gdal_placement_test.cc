// Where GDAL takes a scan's placement from, asked of GDAL itself, and the
// TIFF signature that decides whether a file is opened as a scan at all.
#include "gis/gdal_placement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "gis/tiff_signature.h"
#include "runtime/posix_file_system.h"
#include "tests/gis/scans.h"
#include "tests/support/case_name.h"
#include "tests/support/test_folder.h"
#include "tests/support/transcript.h"

namespace korveld {
namespace {

using testing::TestFolder;

// A world file that places a 4 x 4 scan; another with other values.
const std::string kWorldFile =
    testing::world_file(" 3456789.00", " 5678901.00");
// The six lines of a world file are the pixel width, two rotation terms, the pixel height and the
// centre of the top left pixel, so this one has pixels of 1 unit around (100, 200). It is well
// formed on purpose: a file GDAL could not parse would say nothing about which of two world files
// it prefers.
const std::string kOtherWorldFile = "1\r\n0\r\n0\r\n-1\r\n100\r\n200\r\n";
// GDAL's order here is origin x, pixel width, rotation, origin y, rotation, pixel height: the scan
// starts at (1, 3) with pixels of 2 units, and rows run downwards because the last number is
// negative.
const std::string kSidecarTransform =
    "<PAMDataset><GeoTransform>1, 2, 0, 3, 0, -2</GeoTransform></PAMDataset>";
// Three points that lie on no common line are the fewest that fix an affine placement. Four pixels
// span 100000 units along each axis, so a pixel is 25000 units wide and high.
const std::string kSidecarGcps =
    "<PAMDataset><GCPList Projection=\"EPSG:31467\">"
    "<GCP Id=\"1\" Pixel=\"0\" Line=\"0\" X=\"3.4e6\" Y=\"5.6e6\"/>"
    "<GCP Id=\"2\" Pixel=\"4\" Line=\"0\" X=\"3.5e6\" Y=\"5.6e6\"/>"
    "<GCP Id=\"3\" Pixel=\"0\" Line=\"4\" X=\"3.4e6\" Y=\"5.5e6\"/>"
    "</GCPList></PAMDataset>";

struct PlacementCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // beside A1.tif
  bool tags = false;  // A1.tif places itself by its GeoTIFF tags
  // This member has no initializer of its own, so each case states the source it expects, even
  // where that is kNone.
  PlacementSource source;
  std::string file;
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, IsTheSourceGdalTakes) {
  const PlacementCase& c = GetParam();
  TestFolder folder;
  const testing::Transform tags = {1000, 10, 0, 2000, 0, -10};
  // A null transform makes a scan without tags of its own, which leaves the placement to the files
  // beside it.
  testing::make_scan(folder.path_of("A1.tif"), 4, 4, c.tags ? &tags : nullptr);
  for (const auto& [name, bytes] : c.files) folder.write(name, bytes);
  std::optional<GdalPlacement> placement =
      gdal_placement(folder.path_of("A1.tif"));
  // This has to be an ASSERT: the lines below dereference the optional, which is undefined when it
  // is empty.
  ASSERT_TRUE(placement);
  EXPECT_EQ(placement->width, 4);
  EXPECT_EQ(placement->source, c.source);
  // The source alone would not settle the case with two world files, since A1.TFW and A1.wld are
  // both kWorldFile; the name tells which one was taken.
  EXPECT_EQ(placement->file, c.file);
}

// Every case but the first has A1.TFW in the folder. The sidecar and tag cases therefore pass only
// if their source wins over a usable world file, and the malformed and empty sidecars only if GDAL
// falls back to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(
        PlacementCase{"ByNothing", {}, false, PlacementSource::kNone, ""},
        PlacementCase{"ByTheWorldFile",
                      {{"A1.TFW", kWorldFile}},
                      false,
                      PlacementSource::kWorldFile,
                      "A1.TFW"},
        // GDAL lists metadata files among the scan's files; they place
        // nothing.
        PlacementCase{"ByTheWorldFileBesideMetadataFiles",
                      {{"A1.TFW", kWorldFile},
                       {"METADATA.DIM", "<Dimap_Document/>"},
                       {"summary.txt", "summary"},
                       {"A1.IMD", "BEGIN_GROUP = IMAGE_1\nEND_GROUP\n"}},
                      false,
                      PlacementSource::kWorldFile,
                      "A1.TFW"},
        // GDAL looks for NAME.tfw before NAME.wld.
        PlacementCase{"ByTheTfwBesideAWld",
                      {{"A1.TFW", kWorldFile}, {"A1.wld", kOtherWorldFile}},
                      false,
                      PlacementSource::kWorldFile,
                      "A1.TFW"},
        PlacementCase{"ByTheWorldFilePastAMalformedGeoTransform",
                      {{"A1.TFW", kWorldFile},
                       {"A1.tif.aux.xml",
                        "<PAMDataset><GeoTransform>1, 2</GeoTransform>"
                        "</PAMDataset>"}},
                      false,
                      PlacementSource::kWorldFile,
                      "A1.TFW"},
        PlacementCase{
            "ByTheWorldFilePastAnEmptyGcpList",
            {{"A1.TFW", kWorldFile},
             {"A1.tif.aux.xml", "<PAMDataset><GCPList/></PAMDataset>"}},
            false,
            PlacementSource::kWorldFile,
            "A1.TFW"},
        PlacementCase{
            "ByTheSidecarsGeoTransform",
            {{"A1.TFW", kWorldFile}, {"A1.tif.aux.xml", kSidecarTransform}},
            false,
            PlacementSource::kSidecar,
            "A1.tif.aux.xml"},
        PlacementCase{
            "ByTheSidecarsGcps",
            {{"A1.TFW", kWorldFile}, {"A1.tif.aux.xml", kSidecarGcps}},
            false,
            PlacementSource::kSidecar,
            "A1.tif.aux.xml"},
        PlacementCase{"ByTheScansTags",
                      {{"A1.TFW", kWorldFile}},
                      true,
                      PlacementSource::kScanTags,
                      "A1.tif"}),
    testing::CaseName());

TEST(TiffSignature, OnlyTheFourTiffStartsCount) {
  // The lengths are spelled out because the signatures hold a zero byte, where a string_view made
  // from a plain literal would end. II marks little-endian and MM big-endian; the number after it
  // is 42, which is '*', for TIFF, or 43, which is '+', for BigTIFF.
  for (std::string_view bytes :
       {std::string_view("II*\0rest", 8), std::string_view("MM\0*", 4),
        std::string_view("II+\0", 4), std::string_view("MM\0+", 4)}) {
    EXPECT_TRUE(has_tiff_signature(bytes));
  }
  // "II*" is one byte short of a signature, and "MM*\0" has the big-endian mark before a 42 in
  // little-endian order, so mark and number must agree.
  for (std::string_view bytes :
       {std::string_view("<GDAL_WMS><Service name=\"TMS\">"),
        std::string_view("II*"), std::string_view(""),
        std::string_view("\x89PNG"), std::string_view("MM*\0", 4)}) {
    EXPECT_FALSE(has_tiff_signature(bytes)) << bytes;
  }
}

TEST(TiffSignature, AFileIsReadOnlyWhenItIsRegularAndNeverWaits) {
  TestFolder folder;
  testing::make_scan(folder.path_of("A1.tif"), 4, 4);
  folder.write("wms.tif", "<GDAL_WMS><Service name=\"TMS\"/></GDAL_WMS>");
  folder.make_folder("folder.tif");
  // Nobody opens the other end of this FIFO, so an ordinary blocking open for reading would hang
  // the test here instead of failing it.
  ASSERT_EQ(::mkfifo(folder.path_of("fifo.tif").c_str(), 0600), 0);
  PosixFileSystem disk(folder.path());
  EXPECT_TRUE(starts_as_tiff(disk, "A1.tif"));
  // The name ends in .tif and the file is regular, so only its first bytes can rule it out.
  EXPECT_FALSE(starts_as_tiff(disk, "wms.tif"));
  EXPECT_FALSE(starts_as_tiff(disk, "folder.tif"));
  EXPECT_FALSE(starts_as_tiff(disk, "fifo.tif")) << "and it did not wait";
  EXPECT_FALSE(starts_as_tiff(disk, "missing.tif"));
}

}  // namespace
}  // namespace korveld
