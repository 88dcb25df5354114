// The test file systems: files in memory behave as on the host, and one
// scheme injects faults over either.
#include "tests/support/fake_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/test_folder.h"

namespace korveld::testing {
namespace {

// The same calls, in memory and over a real folder, give the same results.
TEST(FakeFileSystem, FilesInMemoryBehaveAsOnTheHost) {
#if defined(_WIN32)
  GTEST_SKIP() << "files in memory fail with POSIX errno values, the Win32 "
                  "host with its own";
#endif
  TestFolder folder;
  FakeFileSystem on_disk(folder);
  FakeFileSystem in_memory;
  folder.write("A1.tab", "data");
  in_memory.memory().add_file("A1.tab", "data");
  for (FakeFileSystem* files : {&on_disk, &in_memory}) {
    EXPECT_EQ(files->open_for_reading("none"), -ENOENT);
    EXPECT_EQ(files->open_for_reading("none/A1.tab"), -ENOENT);
    EXPECT_EQ(files->create_new_file("A1.tab/x"), -ENOTDIR);
    EXPECT_EQ(files->create_new_file("A1.tab"), -EEXIST);
    int handle = files->create_new_file(".new");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(files->write(handle, "abc", 3), 3);
    EXPECT_EQ(files->close(handle), 0);
    EXPECT_EQ(files->rename(".new", "A1.TFW"), 0);
    handle = files->open_for_reading("A1.TFW");
    ASSERT_GE(handle, 0);
    char bytes[8];
    EXPECT_EQ(files->read(handle, bytes, sizeof bytes), 3);
    EXPECT_EQ(files->read(handle, bytes, sizeof bytes), 0);
    EXPECT_EQ(files->close(handle), 0);
    std::vector<FolderEntry> entries;
    EXPECT_EQ(files->list_folder("", entries), 0);
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(files->open_handles(), 0u);
  }
}

TEST(FakeFileSystem, FailsTheNthCallOfAKindOrOfAnyKind) {
  FakeFileSystem files;
  files.memory().add_file("A1.tab", "data");
  files.fail(Call::kOpenForReading, EIO, 2);
  int first = files.open_for_reading("A1.tab");
  EXPECT_GE(first, 0);
  EXPECT_EQ(files.open_for_reading("A1.tab"), -EIO);
  int third = files.open_for_reading("A1.tab");
  EXPECT_GE(third, 0);
  // Any kind: the third call from now, whichever it is.
  files.fail(Call::kAnyCall, EACCES, 3);
  FileInfo info;
  EXPECT_EQ(files.describe(first, info), 0);
  EXPECT_EQ(files.close(first), 0);
  EXPECT_EQ(files.describe(third, info), -EACCES);
  EXPECT_EQ(files.close(third), 0);
  EXPECT_EQ(files.count(Call::kOpenForReading), 3);
  EXPECT_EQ(files.count(Call::kAnyCall), 7);
  EXPECT_EQ(files.open_handles(), 0u);
}

}  // namespace
}  // namespace korveld::testing
