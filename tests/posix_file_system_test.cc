// The POSIX host: devices that give up after their fixed wait, opens that
// never wait for a FIFO's writer, links followed to their end, and the
// attributes a new file takes from the one it replaces.
#include "runtime/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "tests/support/test_folder.h"

namespace korveld::testing {
namespace {

constexpr std::chrono::milliseconds kShortWait{20};

class PosixFileSystemTest : public ::testing::Test {
 protected:
  TestFolder folder_;
  PosixFileSystem host_{folder_.path(), kShortWait};
};

// A FIFO stands in for a serial port that nothing talks to.
TEST_F(PosixFileSystemTest, ADeviceWithoutProgressGivesUpAfterItsWait) {
  ASSERT_EQ(::mkfifo(folder_.path_of("com").c_str(), 0644), 0);
  int input = host_.open_device("com", false);
  ASSERT_GE(input, 0);
  char byte;
  EXPECT_EQ(host_.read(input, &byte, 1), -ETIMEDOUT);

  // Nothing reads the FIFO, so writing stops once its buffer is full.
  int output = host_.open_device("com", true);
  ASSERT_GE(output, 0);
  const std::string block(1 << 20, 'x');
  EXPECT_EQ(host_.write(output, block.data(), block.size()), -ETIMEDOUT);
  EXPECT_EQ(host_.close(output), 0);
  EXPECT_EQ(host_.close(input), 0);
}

TEST_F(PosixFileSystemTest, OpensAFifoWithoutWaitingForAWriter) {
  ASSERT_EQ(::mkfifo(folder_.path_of("fifo").c_str(), 0644), 0);
  int handle = host_.open_for_reading("fifo");
  ASSERT_GE(handle, 0);
  FileInfo info;
  ASSERT_EQ(host_.describe(handle, info), 0);
  EXPECT_FALSE(info.is_regular_file || info.is_directory ||
               info.is_character_device);
  EXPECT_EQ(host_.close(handle), 0);
}

TEST_F(PosixFileSystemTest, ResolvesLinksToTheirEnd) {
  folder_.make_folder("out");
  ASSERT_EQ(::symlink("out/A1.TFW", folder_.path_of("A1.TFW").c_str()), 0);
  ASSERT_EQ(::symlink("../B2", folder_.path_of("out/B2.TFW").c_str()), 0);
  ASSERT_EQ(::symlink("out/B2.TFW", folder_.path_of("B2.TFW").c_str()), 0);
  ASSERT_EQ(::symlink("loop", folder_.path_of("loop").c_str()), 0);
  struct Case {
    const char* path;
    const char* target;
  };
  const Case cases[] = {
      {"plain", "plain"},        // no entry at all
      {"A1.TFW", "out/A1.TFW"},  // dangling: its target need not exist
      {"B2.TFW", "out/../B2"},   // a chain, relative to each link
  };
  for (const Case& test : cases) {
    std::string target;
    EXPECT_EQ(host_.resolve_link(test.path, target), 0) << test.path;
    EXPECT_EQ(target, test.target) << test.path;
  }
  std::string target;
  EXPECT_EQ(host_.resolve_link("loop", target), -ELOOP);
}

TEST_F(PosixFileSystemTest, ANewFileTakesTheAttributesOfTheOneItReplaces) {
  folder_.write("old", "old");
  ASSERT_EQ(::chmod(folder_.path_of("old").c_str(), 0604), 0);
  FileInfo old;
  ASSERT_EQ(host_.describe_path("old", old), 0);
  int handle = host_.create_new_file("new");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(host_.copy_attributes(old, handle), 0);
  EXPECT_EQ(host_.close(handle), 0);
  struct stat status;
  ASSERT_EQ(::stat(folder_.path_of("new").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
}

TEST_F(PosixFileSystemTest, TellsALiveProcessFromAGoneOne) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(host_.process_is_running(static_cast<int>(::getpid())));
  EXPECT_FALSE(host_.process_is_running(static_cast<int>(child)));
}

}  // namespace
}  // namespace korveld::testing
