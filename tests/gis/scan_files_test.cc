// Finding a sheet's scan and writing its sidecar through the file-system
// seam, in memory.
#include "gis/scan_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/memory_file_system.h"

namespace korveld {
namespace {

using testing::MemoryFileSystem;

TEST(ScanFiles, TheScanIsATifOrTiffInAnyLetterCase) {
  MemoryFileSystem disk;
  disk.add_file("maps/k1.Tif", "scan");
  disk.add_file("maps/K2.TIFF", "scan");
  disk.add_file("maps/K3.tif.gz", "");
  disk.add_folder("maps/K4.tif");  // a folder is no scan
  disk.add_file("maps/K4.tiff", "scan");
  disk.add_file("maps/K5TIF", "");
  ScanFiles files(disk, false);
  EXPECT_EQ(files.find_scan("maps/K1.TFW"), "maps/k1.Tif");
  EXPECT_EQ(files.find_scan("maps/K2.TFW"), "maps/K2.TIFF");
  EXPECT_EQ(files.find_scan("maps/K3.TFW"), "");
  EXPECT_EQ(files.find_scan("maps/K4.TFW"), "maps/K4.tiff");
  EXPECT_EQ(files.find_scan("maps/K5.TFW"), "");
  EXPECT_EQ(files.find_scan("K1.TFW"), "");
}

TEST(ScanFiles, TheSidecarIsReadAndReplacedWholeAndNothingElseIsLeft) {
  MemoryFileSystem disk;
  disk.add_file("maps/K1.tif", "scan");
  ScanFiles files(disk, false);
  bool too_large = true;
  EXPECT_FALSE(files.read_sidecar("maps/K1.tif", too_large).has_value());
  EXPECT_FALSE(too_large);
  EXPECT_TRUE(files.write_sidecar("maps/K1.tif", "<PAMDataset/>\n"));
  EXPECT_EQ(files.read_sidecar("maps/K1.tif", too_large), "<PAMDataset/>\n");
  EXPECT_TRUE(files.write_sidecar("maps/K1.tif", "<PAMDataset>2</PAMDataset>"));
  EXPECT_EQ(disk.files(),
            (std::map<std::string, std::string>{
                {"maps/K1.tif", "scan"},
                {"maps/K1.tif.aux.xml", "<PAMDataset>2</PAMDataset>"}}));
  EXPECT_EQ(disk.open_handles(), 0u);
}

TEST(ScanFiles, AnOversizedSidecarIsNotRead) {
  MemoryFileSystem disk;
  disk.add_file("K1.tif.aux.xml", std::string(kLargestSidecar + 1, ' '));
  ScanFiles files(disk, false);
  bool too_large = false;
  EXPECT_FALSE(files.read_sidecar("K1.tif", too_large).has_value());
  EXPECT_TRUE(too_large);
  EXPECT_EQ(disk.open_handles(), 0u);
}

}  // namespace
}  // namespace korveld
