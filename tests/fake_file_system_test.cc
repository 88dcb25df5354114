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
  // Each expectation below runs once per file system, so a result that differs between memory and
  // disk fails in one of the two passes.
  for (FakeFileSystem* files : {&on_disk, &in_memory}) {
    EXPECT_EQ(files->open_for_reading("none"), -ENOENT);
    EXPECT_EQ(files->open_for_reading("none/A1.tab"), -ENOENT);
    // A1.tab is a file, so a path that goes through it fails as not a folder, whereas the absent
    // folder above gives ENOENT.
    EXPECT_EQ(files->create_new_file("A1.tab/x"), -ENOTDIR);
    EXPECT_EQ(files->create_new_file("A1.tab"), -EEXIST);
    int handle = files->create_new_file(".new");
    // Zero is a valid handle; a failure is a negative errno value.
    ASSERT_GE(handle, 0);
    EXPECT_EQ(files->write(handle, "abc", 3), 3);
    EXPECT_EQ(files->close(handle), 0);
    EXPECT_EQ(files->rename(".new", "A1.TFW"), 0);
    handle = files->open_for_reading("A1.TFW");
    ASSERT_GE(handle, 0);
    char bytes[8];
    EXPECT_EQ(files->read(handle, bytes, sizeof bytes), 3);
    // The first read took all 3 bytes, so this one is at the end of the file and returns 0, not an
    // error.
    EXPECT_EQ(files->read(handle, bytes, sizeof bytes), 0);
    EXPECT_EQ(files->close(handle), 0);
    std::size_t entries = 0;
    EXPECT_EQ(
        list_folder_with(*files, "", [&](const FolderEntry&) { ++entries; }),
        0);
    // A1.tab and A1.TFW: the rename left no entry for .new.
    EXPECT_EQ(entries, 2u);
    EXPECT_EQ(files->open_handles(), 0u);
  }
}

TEST(FakeFileSystem, FailsTheNthCallOfAKindOrOfAnyKind) {
  FakeFileSystem files;
  files.memory().add_file("A1.tab", "data");
  // The fault strikes the second open only; the first and the third succeed.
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
  // Describe and close above were calls one and two, so this is the third.
  EXPECT_EQ(files.describe(third, info), -EACCES);
  EXPECT_EQ(files.close(third), 0);
  EXPECT_EQ(files.count(Call::kOpenForReading), 3);
  // Three opens, two describes and two closes: calls that fail count too.
  EXPECT_EQ(files.count(Call::kAnyCall), 7);
  EXPECT_EQ(files.open_handles(), 0u);
}

TEST(FakeFileSystem, CountsFromTheFirstCallThatNamesAFile) {
  FakeFileSystem files;
  files.memory().add_file("A1.tab", "a");
  files.memory().add_file("B2.tab", "b");
  files.fail_after_naming("B2.tab", Call::kRead, EIO);
  files.fail_after_naming("B2", Call::kAnyCall, EACCES, 3);
  char byte = 0;
  int a1 = files.open_for_reading("A1.tab");
  EXPECT_EQ(files.read(a1, &byte, 1), 1) << "nothing counts before B2";
  int b2 = files.open_for_reading("B2.tab");  // the first call of both
  ASSERT_GE(b2, 0);
  // The open that named B2.tab was no read, so this is the first read counted.
  EXPECT_EQ(files.read(b2, &byte, 1), -EIO);
  EXPECT_EQ(files.read(a1, &byte, 1), -EACCES) << "the third call from B2";
  // The failed read took nothing: the file's single byte is still there to be read.
  EXPECT_EQ(files.read(b2, &byte, 1), 1);
  EXPECT_EQ(files.close(a1), 0);
  EXPECT_EQ(files.close(b2), 0);
  EXPECT_EQ(files.failed_calls().size(), 2u);
}

TEST(FakeFileSystem, StoresAShortWriteCountedFromANamedFile) {
  FakeFileSystem files;
  files.store_short_after_naming("B2.TFW", 2);
  int a1 = files.create_new_file("A1.TFW");
  // This write comes before any call names B2.TFW; if it counted, the first write to B2.TFW would
  // be the short one.
  EXPECT_EQ(files.write(a1, "abcd", 4), 4);
  int b2 = files.create_new_file("B2.TFW");
  EXPECT_EQ(files.write(b2, "abcd", 4), 4) << "the first write from B2";
  // A short write returns the number of bytes stored, not an error, and the write after it is
  // whole again.
  EXPECT_EQ(files.write(b2, "abcd", 4), 2) << "the second";
  EXPECT_EQ(files.write(b2, "abcd", 4), 4);
  EXPECT_EQ(files.close(a1), 0);
  EXPECT_EQ(files.close(b2), 0);
}

}  // namespace
}  // namespace korveld::testing
