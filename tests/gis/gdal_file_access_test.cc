// GDAL reads through the program's file system: a scan held only in memory
// opens, with the world file beside it, and a scan GDAL cannot read
// through it fails the sheet with the host's error.
#include "gis/gdal_file_access.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "check/run.h"
#include "gis/sheet_steps.h"
#include "runtime/channels.h"
#include "runtime/console.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/sheets.h"
#include "tests/support/tiny_tiff.h"

namespace korveld::testing {
namespace {

// A check of A1 in a folder in memory that holds `files` besides its
// table and lists.
struct MemoryCheck {
  MemoryCheck() {
    files.memory().add_file("shift.txt", "");
    files.memory().add_file("list.txt", "A1\r\n");
    files.memory().add_file("A1.tab", kTableA1);
  }
  SheetCheck run() {
    Console console(files);
    Channels channels(files, console);
    ScanProbe probe(channels, nullptr, 0.5);
    const std::string list = "list.txt";
    std::vector<SheetCheck> sheets = check_sheets(
        channels, &list, SheetRules{}, CheckSettings{}, &probe, nullptr);
    channels.close_all_channels(RunEnd::kNormal);
    return sheets.at(0);
  }
  FakeFileSystem files;
};

TEST(GdalFileAccess, OpensAScanThatOnlyTheFileSystemInMemoryHolds) {
  MemoryCheck check;
  check.files.memory().add_file("A1.tif", tiny_tiff(40, 30));
  check.files.memory().add_file("A1.TFW", kWorldFileA1);
  SheetCheck sheet = check.run();
  EXPECT_EQ(sheet.status, SheetStatus::kOk) << flag_names(sheet.flags, " ");
  EXPECT_EQ(sheet.scan, "A1.tif");
  EXPECT_EQ(sheet.scan_width, 40);
  EXPECT_EQ(sheet.scan_height, 30);
  // GDAL found the world file beside it, in memory too.
  EXPECT_EQ(sheet.georef_source, "A1.TFW");
  EXPECT_GT(check.files.count(Call::kReadAt), 0);
  EXPECT_EQ(check.files.count(Call::kListFolder), 1)
      << "GDAL's listings come from the run's folder index";
  EXPECT_EQ(check.files.open_handles(), 0u);
}

TEST(GdalFileAccess, AReadThatFailsUnderGdalFailsTheSheet) {
  MemoryCheck check;
  check.files.memory().add_file("A1.tif", tiny_tiff(40, 30));
  check.files.fail_always(Call::kReadAt, EIO);
  SheetCheck sheet = check.run();
  EXPECT_EQ(sheet.status, SheetStatus::kFailed);
  EXPECT_EQ(sheet.error, 57);  // Device I/O error
  EXPECT_EQ(check.files.open_handles(), 0u);
}

TEST(GdalFileAccess, NamesAFileByTheProgramsPrefix) {
  EXPECT_EQ(GdalFileAccess::gdal_path("maps/A1.tif"),
            "/vsikorveld/./maps/A1.tif");
  EXPECT_EQ(GdalFileAccess::gdal_path("/data/A1.tif"),
            "/vsikorveld//data/A1.tif");
}

}  // namespace
}  // namespace korveld::testing
