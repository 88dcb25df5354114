// Finding a sheet's scan and writing its sidecar through the file-system
// seam, in memory.
#include "gis/scan_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "runtime/channels.h"
#include "runtime/console.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/memory_file_system.h"

namespace korveld {
namespace {

using testing::MemoryFileSystem;

// find_scan is given the path of a sheet's world file and answers with the scan's path as the disk
// spells it, or with an empty string when there is none. The sheet's name is matched without
// regard to case too, so K1.TFW finds k1.Tif. The extension has to end the name and follow a dot,
// which is why K3.tif.gz and K5TIF are passed over.
TEST(ScanFiles, TheScanIsATifOrTiffInAnyLetterCase) {
  MemoryFileSystem disk;
  disk.add_file("maps/k1.Tif", "scan");
  disk.add_file("maps/K2.TIFF", "scan");
  disk.add_file("maps/K3.tif.gz", "");
  disk.add_folder("maps/K4.tif");  // a folder is no scan
  disk.add_file("maps/K4.tiff", "scan");
  disk.add_file("maps/K5TIF", "");
  Console console(disk);
  Channels channels(disk, console);
  ScanFiles files(channels);
  EXPECT_EQ(files.find_scan("maps/K1.TFW"), "maps/k1.Tif");
  EXPECT_EQ(files.find_scan("maps/K2.TFW"), "maps/K2.TIFF");
  EXPECT_EQ(files.find_scan("maps/K3.TFW"), "");
  EXPECT_EQ(files.find_scan("maps/K4.TFW"), "maps/K4.tiff");
  EXPECT_EQ(files.find_scan("maps/K5.TFW"), "");
  // The scans all lie in maps, so the same sheet name without that folder finds nothing: the
  // search keeps to the world file's own folder.
  EXPECT_EQ(files.find_scan("K1.TFW"), "");
}

TEST(ScanFiles, TheSidecarIsReadAndReplacedWholeAndNothingElseIsLeft) {
  MemoryFileSystem disk;
  disk.add_file("maps/K1.tif", "scan");
  Console console(disk);
  Channels channels(disk, console);
  ScanFiles files(channels);
  // Starts non-empty so that the check below shows read_sidecar clearing the text when there is no
  // sidecar, rather than leaving stale content.
  std::string text = "old";
  EXPECT_EQ(files.read_sidecar("maps/K1.tif", text), SidecarState::kAbsent);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(files.write_sidecar("maps/K1.tif", "<PAMDataset/>\n"));
  EXPECT_EQ(files.read_sidecar("maps/K1.tif", text), SidecarState::kRead);
  EXPECT_EQ(text, "<PAMDataset/>\n");
  // The first write created the sidecar; this one meets an existing file and has to replace its
  // text, not append to it.
  EXPECT_TRUE(files.write_sidecar("maps/K1.tif", "<PAMDataset>2</PAMDataset>"));
  EXPECT_EQ(disk.files(),
            (std::map<std::string, std::string>{
                {"maps/K1.tif", "scan"},
                {"maps/K1.tif.aux.xml", "<PAMDataset>2</PAMDataset>"}}));
  EXPECT_EQ(disk.open_handles(), 0u);
}

TEST(ScanFiles, AnOversizedSidecarIsNotRead) {
  MemoryFileSystem disk;
  // One byte over the limit, the smallest size that must be refused.
  disk.add_file("K1.tif.aux.xml", std::string(kLargestSidecar + 1, ' '));
  Console console(disk);
  Channels channels(disk, console);
  ScanFiles files(channels);
  std::string text;
  EXPECT_EQ(files.read_sidecar("K1.tif", text), SidecarState::kTooLarge);
  EXPECT_EQ(text, "");
  EXPECT_EQ(disk.open_handles(), 0u);
}

TEST(ScanFiles, AFolderOfTheSidecarsNameIsUnreadableWithError75) {
  MemoryFileSystem disk;
  disk.add_folder("K1.tif.aux.xml");
  Console console(disk);
  Channels channels(disk, console);
  ScanFiles files(channels);
  std::string text;
  EXPECT_EQ(files.read_sidecar("K1.tif", text), SidecarState::kUnreadable);
  EXPECT_EQ(disk.open_handles(), 0u);
  try {
    // Takes no path, so it follows the read_sidecar call that returned kUnreadable and turns that
    // failure into a run-time error.
    files.raise_read_failure();
    ADD_FAILURE() << "no error raised";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), 75);
  }
}

// A disk that fails at any step of the sidecar's replacement: the run-time
// error of the failure, the earlier sidecar as it was, and no temporary or
// handle left.
TEST(ScanFiles, AFailedReplacementLeavesTheEarlierSidecar) {
  using testing::Call;
  using testing::FakeFileSystem;
  // Each turn builds its own disk, so a failure set for one call can't carry over into the next.
  for (Call call :
       {Call::kDescribePath, Call::kResolveLink, Call::kCheckWritable,
        Call::kCreateNewFile, Call::kWrite, Call::kClose, Call::kRename}) {
    FakeFileSystem disk;
    disk.memory().add_file("K1.tif", "scan");
    disk.memory().add_file("K1.tif.aux.xml", "<PAMDataset/>");
    Console console(disk);
    Channels channels(disk, console);
    ScanFiles files(channels);
    // Set only after the files and objects are in place, so that the failure meets write_sidecar
    // and not the set-up.
    disk.fail(call, EIO);
    try {
      files.write_sidecar("K1.tif", "<PAMDataset>new</PAMDataset>");
      ADD_FAILURE() << "no error for call " << static_cast<int>(call);
    } catch (const RuntimeError& error) {
      // Any run-time error number will do here; what matters is that the failure is raised and the
      // disk is unchanged.
      EXPECT_NE(error.number(), 0);
    }
    EXPECT_EQ(disk.memory().files(),
              (std::map<std::string, std::string>{
                  {"K1.tif", "scan"}, {"K1.tif.aux.xml", "<PAMDataset/>"}}))
        << "call " << static_cast<int>(call);
    EXPECT_EQ(disk.open_handles(), 0u);
  }
}

// The run's one folder index serves the channels, the scans and the
// sidecars alike: the folder is listed once.
TEST(ScanFiles, ShareTheRunsFolderIndexWithItsChannels) {
  testing::FakeFileSystem disk;
  disk.memory().add_file("maps/K1.tab", "table");
  disk.memory().add_file("maps/K1.tif", "scan");
  Console console(disk);
  Channels channels(disk, console);
  ScanFiles files(channels);
  // Opening the table uses a backslash while the calls below use a slash; both have to lead to the
  // same indexed folder, or it would be listed twice.
  channels.open_channel("maps\\K1.tab", 2, kDefaultRecordLength,
                        ChannelMode::kInput);
  channels.close_channel(2);
  EXPECT_EQ(files.find_scan("maps/K1.TFW"), "maps/K1.tif");
  EXPECT_TRUE(files.write_sidecar("maps/K1.tif", "<PAMDataset/>"));
  // Asked again after the write has added a file to the folder: the index must still answer
  // without a new listing.
  EXPECT_EQ(files.find_scan("maps/K1.TFW"), "maps/K1.tif");
  EXPECT_EQ(disk.count(testing::Call::kListFolder), 1);
}

// A short write is a full disk, as for a world file: 61, and the earlier
// sidecar stays as it was.
TEST(ScanFiles, AShortWriteIsAFullDiskAndLeavesTheEarlierSidecar) {
  testing::FakeFileSystem disk;
  disk.memory().add_file("K1.tif", "scan");
  disk.memory().add_file("K1.tif.aux.xml", "<PAMDataset/>");
  Console console(disk);
  Channels channels(disk, console);
  ScanFiles files(channels);
  // Unlike fail above, this is given no error code, so 61 has to come from the short write itself.
  disk.store_short();
  try {
    files.write_sidecar("K1.tif", "<PAMDataset>new</PAMDataset>");
    ADD_FAILURE() << "no error raised";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number(), 61);
  }
  EXPECT_EQ(disk.memory().files(),
            (std::map<std::string, std::string>{
                {"K1.tif", "scan"}, {"K1.tif.aux.xml", "<PAMDataset/>"}}));
  // The handle must be closed on the way out even though write_sidecar ends by throwing.
  EXPECT_EQ(disk.open_handles(), 0u);
}

}  // namespace
}  // namespace korveld
