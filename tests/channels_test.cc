// File channels against a real test folder: the checks of an open in their
// order, host failures as numbered errors, the end of a file's data, and
// output that replaces its file only when complete.
#include "runtime/channels.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/raised.h"
#if defined(_WIN32)
#include <windows.h>
#endif

#include <cerrno>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/print.h"
#include "runtime/text_input.h"
#include "tests/host_facts.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/temporary_names.h"
#include "tests/support/test_folder.h"

namespace korveld::testing {
namespace {

using Names = std::vector<std::string>;

constexpr ChannelMode kIn = ChannelMode::kInput;
constexpr ChannelMode kOut = ChannelMode::kOutput;

// Gives the file at `existing` a second name.
bool make_hard_link(const std::string& existing, const std::string& name) {
#if defined(_WIN32)
  // The new name comes first here and the existing one second, the reverse of link() below.
  return ::CreateHardLinkA(name.c_str(), existing.c_str(), nullptr) != 0;
#else
  return ::link(existing.c_str(), name.c_str()) == 0;
#endif
}

// Makes `name` in `folder` lead to the host's null device. Windows gives
// every folder one: the reserved name NUL.
bool make_null_device_entry(const TestFolder& folder, const std::string& name) {
#if defined(_WIN32)
  (void)folder;
  (void)name;
  // Nothing is created, so on Windows the device does not show up in the folder's entries; tests
  // that compare entries have to allow for that.
  return true;
#else
  return ::symlink("/dev/null", folder.path_of(name).c_str()) == 0;
#endif
}

// Channels over a fake host whose calls reach a real folder. A test can make a chosen call fail,
// count calls and look at write sizes, then compare what the folder really holds.
class ChannelsTest : public ::testing::Test {
 protected:
  // Tests may leave channels open. Ending the run as failed drops their unfinished output while
  // the folder, the host and the console still exist, since this body runs before the members are
  // destroyed.
  ~ChannelsTest() override { channels_.close_all_channels(RunEnd::kFailed); }

  // The mode comes before the record length here, so that the length can be left out;
  // open_channel() takes them the other way round.
  void open(std::string_view name, int number, ChannelMode mode,
            int record_length = kDefaultRecordLength) {
    channels_.open_channel(name, number, record_length, mode);
  }
  // Gives the number of the error raised, or 0 when the open succeeds. After a 0 the channel stays
  // open.
  int open_error(std::string_view name, int number, ChannelMode mode,
                 int record_length = kDefaultRecordLength) {
    return raised([&] { open(name, number, mode, record_length); }).number();
  }
  // Every byte up to the end of the channel's data.
  std::string read_all(int number) {
    Channel& channel = channels_.select_input(number);
    std::string bytes;
    // An int holds the end mark besides the byte values. peek_byte() does not take the byte, so
    // skip_byte() has to follow or the loop would see the same one for ever.
    for (int byte; (byte = channel.peek_byte()) != kEndOfData;) {
      bytes.push_back(static_cast<char>(byte));
      channel.skip_byte();
    }
    return bytes;
  }
  // kContinue adds no line end, so the file receives exactly the given bytes.
  void print(int number, std::string_view bytes) {
    print_text(channels_.select_output(number), bytes, Separator::kContinue);
  }
  // Makes the folder refuse new entries.
  void make_read_only_folder(const std::string& name) {
    // Permission bits do not stop a privileged user such as root. Where they do not hold, the
    // refusal is injected into the host calls, and then applies to every folder, not just the
    // named one.
    if (permissions_hold()) {
      ::chmod(folder_.path_of(name).c_str(), 0555);
    } else {
      files_.fail_always(Call::kCreateNewFile, EACCES);
    }
  }
  // Makes an existing file refuse to be written.
  void make_read_only_file(const std::string& name) {
    // The folder stays writable, so a temporary could still be made and renamed over the file:
    // rename() does not ask for write permission on its target. The refusal therefore has to come
    // from the separate check that the target is writable.
    if (permissions_hold()) {
      ::chmod(folder_.path_of(name).c_str(), 0444);
    } else {
      files_.fail_always(Call::kCheckWritable, EACCES);
    }
  }

  // Declared in the order of their dependence: each member takes references to earlier ones, and
  // destruction runs in reverse. Reordering them would hand out members that are not yet
  // constructed.
  TestFolder folder_;
  FakeFileSystem files_{folder_};
  Console console_{files_};
  Channels channels_{files_, console_};
};

// ---- The checks of an open, in their order --------------------------------

struct OpenCase {
  // One open with its expected error. Many rows break several rules at once, and the number tells
  // which check came first.
  const char* name;
  int number;
  ChannelMode mode;
  int record_length;
  int error;
};

// With A1.TAB open for input on channel 9 and the new OUT.TXT for output on
// channel 8, and nothing else open.
const OpenCase kOpenOrder[] = {
    {"", 1, kIn, -1, 52},
    {"", 0, kOut, 0, 52},        // the name comes before everything
    {"KYBD:", 1, kOut, -1, 54},  // devices in a mode they refuse
    {"kybd:", 1, kOut, -1, 54},
    {"SCRN:", 1, kIn, -1, 54},
    {"CONS:", 1, kIn, -1, 54},
    {"LPT1:", 1, kIn, -1, 54},
    {"LPT2:", 1, kIn, -1, 54},
    {"lpt3:x", 1, kIn, -1, 54},
    {"KYBD:", 0, kOut, -1, 54},  // ... before the channel number
    {"scrn:", 300, kIn, 0, 54},
    {"PIPE:", 1, kIn, -1, 68},
    {"Pipe:", 1, kOut, -1, 68},
    {"PIPE:", 9, kIn, 0, 68},
    {"a+b", 0, kIn, -1, 64},  // the name rules before the number
    {"d:a1.tab", 256, kIn, -1, 68},
    {"A1.TAB", 0, kIn, -1, 52},
    {"A1.TAB", 256, kIn, -1, 52},
    {"A1.TAB", -1, kIn, -1, 52},
    {"KYBD:", 256, kIn, -1, 52},
    {"A1.TAB", 9, kIn, -1, 55},  // the channel in use
    {"OTHER.TXT", 9, kOut, -1, 55},
    {"KYBD:", 8, kIn, -1, 55},
    {"A1.TAB", 9, kIn, 0, 55},  // ... before the record length
    {"nothere.tab", 9, kIn, -1, 55},
    {"A1.TAB", 1, kIn, 0, 5},
    {"A1.TAB", 1, kIn, -2, 5},
    {"out.txt", 1, kOut, 0, 5},  // ... before the same file elsewhere
    {"out.txt", 1, kOut, -1, 55},
    {"OUT.TXT", 1, kOut, -1, 55},
    {"A1.TAB", 1, kOut, -1, 55},  // a file open for input, for output
    {"a1.tab", 1, kOut, -1, 55},
    {"nothere.tab", 1, kIn, -1, 53},
};

// Neighbouring rows fix the order. For "out.txt" on channel 1 a length of 0 gives 5 and a length
// of -1 gives 55, so the length is checked before the file is looked for on other channels.
TEST_F(ChannelsTest, ChecksAnOpenInItsOrder) {
  folder_.write("A1.TAB", "data");
  for (const OpenCase& test : kOpenOrder) {
    // Both channels are opened anew for each row. Closing them as failed below keeps OUT.TXT from
    // being created, so it is a new file in every pass and can be recognised only by its name.
    open("A1.TAB", 9, kIn);
    open("OUT.TXT", 8, kOut);
    EXPECT_EQ(open_error(test.name, test.number, test.mode, test.record_length),
              test.error)
        << '"' << test.name << "\" on " << test.number;
    channels_.close_all_channels(RunEnd::kFailed);
  }
  // Neither OUT.TXT nor a temporary is left by the passes or by the refused opens.
  EXPECT_EQ(folder_.entries(), Names{"A1.TAB"});
}

// The three names fail at different stages, as empty, against the name rules and at the search on
// the disk, yet share one site.
TEST_F(ChannelsTest, RaisesOpenErrorsAtTheOpenSite) {
  EXPECT_EQ(raised([&] { open("", 1, kIn); }).site(), ErrorSite::kOpenChannel);
  EXPECT_EQ(raised([&] { open("a.b.c", 1, kIn); }).site(),
            ErrorSite::kOpenChannel);
  EXPECT_EQ(raised([&] { open("missing", 1, kIn); }).site(),
            ErrorSite::kOpenChannel);
}

// The length is checked but does not change how a file is read: all 4 bytes come, with no padding
// to 128.
TEST_F(ChannelsTest, AcceptsAPositiveRecordLength) {
  folder_.write("A1.TAB", "data");
  open("A1.TAB", 1, kIn, 128);
  EXPECT_EQ(read_all(1), "data");
}

TEST_F(ChannelsTest, ASerialPortWithoutItsHostDeviceIsUnavailable) {
  // The failure has to last for several opens. ENOENT from a device gives 68, where the same errno
  // for a disk file would mean 53.
  files_.fail_always(Call::kOpenDevice, ENOENT);
  EXPECT_EQ(open_error("COM1:", 1, kIn), 68);
  EXPECT_EQ(open_error("com2:", 1, kOut), 68);
  EXPECT_EQ(open_error("LPT1:", 1, kOut), 68);
  // The channel stays free.
  folder_.write("A1.TAB", "data");
  // Would raise 55 if one of the failed opens had kept channel 1.
  open("A1.TAB", 1, kIn);
}

// Each channel has its own position in the file, so reading one to its end leaves the others at
// the start. 255 is the highest channel number; 256 gives error 52.
TEST_F(ChannelsTest, AnInputFileMayBeOpenOnSeveralChannels) {
  folder_.write("A1.TAB", "abc");
  open("A1.TAB", 1, kIn);
  open("a1.tab", 2, kIn);
  open("A1.TAB", 255, kIn);
  EXPECT_EQ(read_all(2), "abc");
  EXPECT_EQ(read_all(1), "abc");
  EXPECT_EQ(read_all(255), "abc");
}

TEST_F(ChannelsTest, AnExistingFileIsOpenForOutputOnceUnderAnyOfItsNames) {
  folder_.write("A1.TFW", "old");
  folder_.write("LONGSHEE.TFW", "old");
  open("A1.TFW", 1, kOut);
  EXPECT_EQ(open_error("a1.tfw", 2, kOut), 55);
  EXPECT_EQ(open_error("A1.TFW", 2, kOut), 55);
  // No entry has the long name, so its short form, the first eight letters, leads to LONGSHEE.TFW.
  // Both names must then count as the file that is already open.
  open("longsheetname.tfw", 3, kOut);
  EXPECT_EQ(open_error("LONGSHEE.TFW", 4, kOut), 55);
  EXPECT_EQ(open_error("LongSheetName.TFW", 4, kOut), 55);
}

// Once a folder is listed, its listing tells that an input file is a
// regular file; the file is asked for its identity only when an output open
// has to compare it.
TEST_F(ChannelsTest, AListedRegularFileIsReadWithoutAskingWhatItIs) {
  folder_.write("A1.TAB", "data");
  // A second name of the same file.
  ASSERT_TRUE(
      make_hard_link(folder_.path_of("A1.TAB"), folder_.path_of("A1.TFW")));
  // An output open has to know whether an entry with that name exists in some letter case, so it
  // reads the listing, which the next open reuses.
  open("new.tfw", 3, kOut);  // lists the folder
  open("A1.TAB", 1, kIn);
  EXPECT_EQ(read_all(1), "data");
  EXPECT_EQ(files_.count(Call::kDescribe), 0);
  // The names differ, so only the identity of the file shows that A1.TFW is the A1.TAB open on
  // channel 1. This is the point where that file is described, once.
  EXPECT_EQ(open_error("A1.TFW", 2, kOut), 55);
  EXPECT_EQ(files_.count(Call::kDescribe), 1);
  EXPECT_EQ(files_.count(Call::kListFolder), 1);
}

TEST_F(ChannelsTest, AListedFolderOrDeviceIsStillAskedWhatItIs) {
  folder_.make_folder("A1.TAB");
  ASSERT_TRUE(make_null_device_entry(folder_, "nul"));
  open("new.tfw", 3, kOut);  // lists the folder
  // The listing shows a folder here, not a regular file, so the shortcut of the test above must
  // not apply.
  EXPECT_EQ(open_error("a1.tab", 1, kIn), 75);
  open("NUL", 1, kIn);
  EXPECT_TRUE(channels_.at_end_of_file(1));
  // Windows refuses to open a folder for reading before it is described.
  EXPECT_EQ(files_.count(Call::kDescribe), kDiskIgnoresLetterCase ? 1 : 2);
}

// Output goes to a temporary until the close, so the name still leads to the old content. The
// opposite order, output to a file already open for input, is refused with 55.
TEST_F(ChannelsTest, AFileBeingWrittenMayBeReadAsItWas) {
  folder_.write("A1.TFW", "old");
  open("A1.TFW", 1, kOut);
  print(1, "new");
  open("a1.tfw", 2, kIn);
  EXPECT_EQ(read_all(2), "old");
}

// ---- Host failures --------------------------------------------------------

TEST_F(ChannelsTest, MapsMissingFilesAndFolders) {
  folder_.write("A1.TAB", "data");
  folder_.make_folder("maps");
  EXPECT_EQ(open_error("nothere.tab", 1, kIn), 53);
  EXPECT_EQ(open_error("maps\\nothere.tab", 1, kIn), 53);
  EXPECT_EQ(open_error("nothere\\a1.tab", 1, kIn), 76);
  EXPECT_EQ(open_error("nothere\\a1.tfw", 1, kOut), 76);
  EXPECT_EQ(open_error("maps\\nothere\\a1.tfw", 1, kOut), 76);
  EXPECT_EQ(open_error("A1.TAB\\x", 1, kIn), 76);
  EXPECT_EQ(open_error("a1.tab\\x", 1, kOut), 76);
  // The refused output opens created neither folders nor temporaries.
  EXPECT_EQ(folder_.entries(), (Names{"A1.TAB", "maps"}));
}

TEST_F(ChannelsTest, AFolderGivenAsAFileIsAnAccessError) {
  folder_.make_folder("maps");
  folder_.make_folder("sub");
  folder_.make_folder("sub/A1.TAB");
  EXPECT_EQ(open_error("maps", 1, kIn), 75);
  EXPECT_EQ(open_error("MAPS", 1, kIn), 75);
  EXPECT_EQ(open_error("maps", 1, kOut), 75);
  EXPECT_EQ(open_error("sub\\a1.tab", 1, kIn), 75);
  EXPECT_EQ(open_error("sub\\a1.tab", 1, kOut), 75);
  // The folder is recognised before a temporary is made, so there is nothing to clean up.
  EXPECT_EQ(files_.count(Call::kCreateNewFile), 0);
  // The failed opens hold no handle and no channel.
  EXPECT_EQ(files_.open_handles(), 0u);
  folder_.write("A1.TAB", "data");
  open("A1.TAB", 1, kIn);
}

// No temporary can be made in a read-only folder: a new file is refused,
// and a writable file there is rewritten in place.
TEST_F(ChannelsTest, AReadOnlyFolderRefusesNewFilesAndRewritesOldOnesInPlace) {
  folder_.make_folder("ro");
  // The file has to be written before the folder is closed to new entries. Its content is longer
  // than the new one, so a rewrite that did not cut the file would leave "new and longer".
  folder_.write("ro/OLD.TFW", "old and longer");
  make_read_only_folder("ro");
  EXPECT_EQ(open_error("ro\\a1.tfw", 1, kOut), 75);
  open("ro\\old.tfw", 1, kOut);
  channels_.select_output(1).write_bytes("new");
  channels_.close_channel(1);
  EXPECT_EQ(folder_.entries("ro"), Names{"OLD.TFW"});
  EXPECT_EQ(folder_.read("ro/OLD.TFW"), "new");
  // With no temporary possible and the rewriting refused as well, no way to write is left. The
  // failure must come before the old content is cut.
  files_.fail(Call::kOpenForRewriting, EACCES);
  EXPECT_EQ(open_error("ro\\old.tfw", 1, kOut), 75);
  EXPECT_EQ(folder_.read("ro/OLD.TFW"), "new");
}

// Refused at the open, before the program prints, with no temporary left in the folder.
TEST_F(ChannelsTest, AReadOnlyFileRefusesOutput) {
  folder_.write("OLD.TFW", "old");
  make_read_only_file("OLD.TFW");
  EXPECT_EQ(open_error("old.tfw", 1, kOut), 75);
  EXPECT_EQ(folder_.read("OLD.TFW"), "old");
  EXPECT_EQ(folder_.entries(), Names{"OLD.TFW"});
}

// The expected error depends on the call as well as on errno: ENOSPC is 67 when a file is created
// but 61 when data is written, and EXDEV is 53 at an open for reading but 57 at a rename.
struct HostFailure {
  Call call;
  int errno_value;
  int error;
};

// An open during which one host call fails. EACCES from kCreateNewFile is listed for the new file
// only: with an existing file it leads to rewriting in place, not to an error.
struct OpenFailure {
  const char* name;
  ChannelMode mode;
  HostFailure failure;
};

// Opening the existing A1.TAB for input, or the new NEW.TFW or the existing
// OLD.TFW for output, while one host call fails.
const OpenFailure kOpenFailures[] = {
    {"A1.TAB", kIn, {Call::kOpenForReading, EACCES, 75}},
    {"A1.TAB", kIn, {Call::kOpenForReading, EPERM, 75}},
    {"A1.TAB", kIn, {Call::kOpenForReading, ETXTBSY, 70}},  // a lock
    {"A1.TAB", kIn, {Call::kOpenForReading, EAGAIN, 70}},
    {"A1.TAB", kIn, {Call::kOpenForReading, EROFS, 70}},
    {"A1.TAB", kIn, {Call::kOpenForReading, EMFILE, 67}},  // no free handle
    {"A1.TAB", kIn, {Call::kOpenForReading, ENFILE, 67}},
    {"A1.TAB", kIn, {Call::kOpenForReading, EIO, 57}},
    {"A1.TAB", kIn, {Call::kOpenForReading, ENOTDIR, 76}},
    {"A1.TAB", kIn, {Call::kOpenForReading, ELOOP, 75}},  // a link loop
    {"A1.TAB", kIn, {Call::kOpenForReading, ENXIO, 75}},  // a socket
    {"A1.TAB", kIn, {Call::kOpenForReading, EXDEV, 53}},  // any other
    {"A1.TAB", kIn, {Call::kDescribe, EIO, 57}},
    {"NEW.TFW", kOut, {Call::kCreateNewFile, EMFILE, 67}},
    {"NEW.TFW", kOut, {Call::kCreateNewFile, ENFILE, 67}},
    {"NEW.TFW", kOut, {Call::kCreateNewFile, ENOSPC, 67}},  // no entry
    {"NEW.TFW", kOut, {Call::kCreateNewFile, EDQUOT, 67}},
    {"NEW.TFW", kOut, {Call::kCreateNewFile, EACCES, 75}},
    {"NEW.TFW", kOut, {Call::kCreateNewFile, EPERM, 75}},
    {"NEW.TFW", kOut, {Call::kCreateNewFile, EROFS, 70}},
    {"NEW.TFW", kOut, {Call::kCreateNewFile, ETXTBSY, 70}},
    {"NEW.TFW", kOut, {Call::kCreateNewFile, EIO, 57}},
    {"NEW.TFW", kOut, {Call::kCreateNewFile, ENOENT, 76}},
    {"old.tfw", kOut, {Call::kCreateNewFile, EMFILE, 67}},
    {"old.tfw", kOut, {Call::kCreateNewFile, EROFS, 70}},
    {"old.tfw", kOut, {Call::kCheckWritable, EACCES, 75}},
    {"old.tfw", kOut, {Call::kCheckWritable, EPERM, 75}},
    {"old.tfw", kOut, {Call::kCheckWritable, EROFS, 70}},
    {"old.tfw", kOut, {Call::kCheckWritable, ETXTBSY, 70}},
    {"OLD.TFW", kOut, {Call::kDescribePath, EACCES, 75}},
    {"OLD.TFW", kOut, {Call::kDescribePath, EIO, 57}},
};

TEST_F(ChannelsTest, MapsHostFailuresOfAnOpen) {
  folder_.write("A1.TAB", "data");
  folder_.write("OLD.TFW", "old");
  for (const OpenFailure& test : kOpenFailures) {
    const HostFailure& failure = test.failure;
    // Fails the next such call only, so that the same open can be repeated below without the
    // failure.
    files_.fail(failure.call, failure.errno_value);
    EXPECT_EQ(open_error(test.name, 1, test.mode), failure.error)
        << test.name << " errno " << failure.errno_value;
    // No handle is held, and the channel is free again.
    EXPECT_EQ(files_.open_handles(), 0u)
        << test.name << " errno " << failure.errno_value;
    // Repeating the open shows that the channel was released; otherwise it would raise 55. Closing
    // as failed then keeps NEW.TFW from appearing, so that it is still a new file for the next
    // row.
    open(test.name, 1, test.mode);
    channels_.close_all_channels(RunEnd::kFailed);
  }
  EXPECT_EQ(folder_.entries(), (Names{"A1.TAB", "OLD.TFW"}));
  // Many output opens of this file followed, failed and successful, and none was completed by a
  // normal close.
  EXPECT_EQ(folder_.read("OLD.TFW"), "old");
}

// Writing a few bytes to A1.TFW, where an earlier A1.TFW exists, while the
// write, the close or the rename at close fails.
const HostFailure kCloseFailures[] = {
    {Call::kWrite, ENOSPC, 61},  {Call::kWrite, EDQUOT, 61},
    {Call::kWrite, EFBIG, 61},   {Call::kWrite, EIO, 57},
    {Call::kWrite, EACCES, 75},  {Call::kWrite, EROFS, 70},
    {Call::kClose, EIO, 57},     {Call::kClose, ENOSPC, 61},
    {Call::kRename, EACCES, 75}, {Call::kRename, EROFS, 70},
    {Call::kRename, EIO, 57},    {Call::kRename, EXDEV, 57},
};

TEST_F(ChannelsTest, AFailedCloseKeepsTheEarlierFile) {
  folder_.write("A1.TFW", "earlier");
  for (const HostFailure& test : kCloseFailures) {
    open("A1.TFW", 3, kOut);
    // These 11 bytes fit the 512-byte buffer, so nothing is written yet and the close makes all
    // three calls: write, close and rename.
    print(3, "new content");
    files_.fail(test.call, test.errno_value);
    RuntimeError error = raised([&] { channels_.close_channel(3); });
    EXPECT_EQ(error.number(), test.error) << test.errno_value;
    // The site follows the work that failed, not the statement: buffered data that cannot be
    // written is a write error even when the close sends it.
    EXPECT_EQ(error.site(), test.call == Call::kWrite
                                ? ErrorSite::kWriteData
                                : ErrorSite::kCloseChannel);
    EXPECT_EQ(folder_.entries(), Names{"A1.TFW"}) << test.errno_value;
    EXPECT_EQ(folder_.read("A1.TFW"), "earlier");
    // The channel was released and its handle closed.
    EXPECT_EQ(files_.open_handles(), 0u);
    // Raises nothing, since the failed close has already released the channel. The next pass opens
    // the same number again.
    channels_.close_channel(3);
  }
}

// The host reports fewer bytes stored than were given, without an errno. On a disk file that means
// 61; on a device it is 57.
TEST_F(ChannelsTest, AShortWriteIsAFullDisk) {
  open("A1.TFW", 3, kOut);
  print(3, "new content");
  files_.store_short();
  EXPECT_EQ(raised([&] { channels_.close_channel(3); }).number(), 61);
  EXPECT_EQ(folder_.entries(), Names{});
}

TEST_F(ChannelsTest, AFullDiskWhileAStatementPrintsEndsThatStatement) {
  folder_.write("A1.TFW", "earlier");
  open("A1.TFW", 3, kOut);
  // Exactly fills the buffer without writing it. The "y" below needs room, so the failing write
  // happens inside that print statement and not at the close.
  print(3, std::string(512, 'x'));
  files_.fail(Call::kWrite, ENOSPC);
  RuntimeError error = raised([&] { print(3, "y"); });
  EXPECT_EQ(error.number(), 61);
  EXPECT_EQ(error.site(), ErrorSite::kWriteData);
  EXPECT_EQ(folder_.entries(), Names{"A1.TFW"});
  EXPECT_EQ(folder_.read("A1.TFW"), "earlier");
  // A failed write releases the channel, so later statements find it not open.
  EXPECT_EQ(raised([&] { channels_.select_output(3); }).number(), 52);
}

TEST_F(ChannelsTest, MapsReadFailures) {
  folder_.write("A1.TAB", "data");
  const std::pair<int, int> cases[] = {{EIO, 57}, {EISDIR, 75}, {EACCES, 75}};
  for (auto [errno_value, number] : cases) {
    open("A1.TAB", 2, kIn);
    files_.fail(Call::kRead, errno_value);
    // The test for the end has to look ahead, so it can be the statement that first reads from the
    // file and meets the failure.
    RuntimeError error = raised([&] { channels_.at_end_of_file(2); });
    EXPECT_EQ(error.number(), number) << errno_value;
    EXPECT_EQ(error.site(), ErrorSite::kReadData);
    // The second call must not read again from a file whose read has failed.
    EXPECT_EQ(raised([&] { channels_.at_end_of_file(2); }).number(), 52)
        << "the channel is released";
  }
  EXPECT_EQ(files_.open_handles(), 0u);
}

// With --sync the data reaches the storage before the rename, and the
// folder after it; a failing flush keeps the earlier file.
TEST(SyncedChannels, FlushTheDataBeforeTheRenameAndTheFolderAfterIt) {
  TestFolder folder;
  FakeFileSystem files{folder};
  Console console{files};
  // Syncing is chosen when the channels are constructed, so this test builds its own objects and
  // not the fixture's, which use the default.
  Channels channels{files, console, Durability::kSynced};
  folder.write("OLD.TFW", "earlier");
  channels.open_channel("old.tfw", 1, kDefaultRecordLength, kOut);
  channels.select_output(1).write_bytes("new");
  channels.close_channel(1);
  EXPECT_EQ(folder.read("OLD.TFW"), "new");
  EXPECT_EQ(files.count(Call::kSyncData), 1);
  EXPECT_EQ(files.count(Call::kSyncFolder), 1);

  channels.open_channel("old.tfw", 1, kDefaultRecordLength, kOut);
  channels.select_output(1).write_bytes("newer");
  // With the data flush failing, the count of renames stays at the 1 of the first close. That
  // shows the flush comes before the rename and stops it.
  files.fail(Call::kSyncData, EIO);
  EXPECT_EQ(raised([&] { channels.close_channel(1); }).number(), 57);
  EXPECT_EQ(files.count(Call::kRename), 1);
  EXPECT_EQ(folder.read("OLD.TFW"), "new");
  EXPECT_EQ(folder.entries(), Names{"OLD.TFW"});
}

// Flushing is opt-in: the default construction makes neither call, even for a completed file.
TEST_F(ChannelsTest, WithoutSyncNothingIsFlushed) {
  open("A1.TFW", 1, kOut);
  channels_.close_channel(1);
  EXPECT_EQ(files_.count(Call::kSyncData), 0);
  EXPECT_EQ(files_.count(Call::kSyncFolder), 0);
}

// ---- Names on the host ----------------------------------------------------

TEST_F(ChannelsTest, ResolvesLetterCaseAndShortFormsOfFilesAndFolders) {
  folder_.make_folder("Maps");
  folder_.write("Maps/A1.TAB", "in maps");
  folder_.write("LONGSHEE.TAB", "short");
  folder_.write("sheetname12.tab", "long");
  open("maps\\a1.tab", 1, kIn);
  open("MAPS/A1.tab", 2, kIn);
  // The two long names are found in different ways: "longsheetname.tab" by its short form
  // LONGSHEE.TAB, "SheetName12.TAB" by the whole name with letter case ignored.
  open("longsheetname.tab", 3, kIn);
  open("SheetName12.TAB", 4, kIn);
  EXPECT_EQ(read_all(1), "in maps");
  EXPECT_EQ(read_all(2), "in maps");
  EXPECT_EQ(read_all(3), "short");
  EXPECT_EQ(read_all(4), "long");
  // A long entry is not found by its short form.
  EXPECT_EQ(open_error("SHEETNAM.TAB", 5, kIn), 53);
}

TEST_F(ChannelsTest, PrefersTheNameAsWritten) {
  // On such a disk the second write would replace the first file, and there would be nothing to
  // choose between.
  if (kDiskIgnoresLetterCase) GTEST_SKIP() << kNamesDifferingInCaseOnly;
  folder_.write("a1.tab", "lower");
  folder_.write("A1.TAB", "upper");
  open("a1.tab", 1, kIn);
  open("A1.TAB", 2, kIn);
  // Matches neither entry exactly; of the two that differ only in case, A1.TAB is taken.
  open("A1.tab", 3, kIn);
  EXPECT_EQ(read_all(1), "lower");
  EXPECT_EQ(read_all(2), "upper");
  EXPECT_EQ(read_all(3), "upper");
}

// Each pass completes a new .tfw file, which changes the folder. The listing has to take in the
// new entry by itself, because one fresh listing per sheet would make a long run read the folder
// again and again.
TEST_F(ChannelsTest, ListsAFolderOnceForManyOpens) {
  for (int i = 0; i < 300; ++i) {
    folder_.write("S" + std::to_string(i) + ".TAB", std::to_string(i));
  }
  for (int i = 0; i < 300; ++i) {
    open("s" + std::to_string(i) + ".tab", 1, kIn);
    EXPECT_EQ(read_all(1), std::to_string(i));
    channels_.close_channel(1);
    open("s" + std::to_string(i) + ".tfw", 2, kOut);
    channels_.close_channel(2);
  }
  EXPECT_EQ(files_.count(Call::kListFolder), 1);
}

TEST_F(ChannelsTest, AnAbsoluteNameReachesTheHostRoot) {
  folder_.write("A1.TAB", "data");
  std::string name = "C:" + folder_.path_of("A1.TAB");
  for (char& byte : name) {
    if (byte == '/') byte = '\\';
  }
  FileName checked;
  // raised() gives the number 0 when the name is accepted. The folder's location depends on the
  // machine, so a path that breaks the name rules skips the test and does not fail it; the
  // normalised name is not used.
  if (raised([&] { normalise_file_name(name, checked); }).number() != 0) {
    GTEST_SKIP() << "the test folder's path is no DOS name: " << name;
  }
  open(name, 1, kIn);
  EXPECT_EQ(read_all(1), "data");
}

TEST_F(ChannelsTest, AHostDeviceIsUsedInPlace) {
  ASSERT_TRUE(make_null_device_entry(folder_, "nul"));
  open("NUL", 1, kIn);
  EXPECT_TRUE(channels_.at_end_of_file(1));
  channels_.close_channel(1);
  open("nul", 2, kOut);
  // The four letters go out one by one and 1Ah is dropped, which gives the four writes of size 1
  // checked at the end.
  print(2, "gone\x1A");
  channels_.close_channel(2);
#if defined(_WIN32)
  EXPECT_EQ(folder_.entries(), Names{}) << "the device is not replaced";
#else
  struct stat status;
  // lstat() looks at the link itself; stat() would follow it to the null device and miss a link
  // that had been replaced by a file.
  ASSERT_EQ(::lstat(folder_.path_of("nul").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the device is not replaced";
  EXPECT_EQ(folder_.entries(), Names{"nul"});
#endif
  // Written one byte at a time, without the 1Ah byte.
  EXPECT_EQ(files_.write_sizes(), std::vector<std::size_t>(4, 1));
}

// A device that makes no progress for the host's fixed wait is not ready.
TEST_F(ChannelsTest, ADeviceThatMakesNoProgressTimesOut) {
#if defined(_WIN32)
  const char* input_device = "nul";  // Windows has no /dev/zero
#else
  const char* input_device = "zero";
  ASSERT_EQ(::symlink("/dev/zero", folder_.path_of("zero").c_str()), 0);
#endif
  ASSERT_TRUE(make_null_device_entry(folder_, "nul"));
  open(input_device, 1, kIn);
  // The time-out is injected as the errno the host would give, so the test does not wait.
  files_.fail(Call::kRead, ETIMEDOUT);
  RuntimeError error = raised([&] { channels_.at_end_of_file(1); });
  EXPECT_EQ(error.number(), 24);
  EXPECT_EQ(error.site(), ErrorSite::kReadData);
  open("nul", 2, kOut);
  files_.fail(Call::kWrite, ETIMEDOUT);
  // A device gets its first byte at once, so the failure shows in the print statement itself.
  EXPECT_EQ(raised([&] { print(2, "ab"); }).number(), 24);
}

// /dev/zero never sends a line end: a line input from it ends once more
// bytes than the longest line have come, instead of reading for ever.
TEST_F(ChannelsTest, ADeviceThatNeverEndsALineIsADeviceError) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no device that sends bytes for ever";
#else
  ASSERT_EQ(::symlink("/dev/zero", folder_.path_of("zero").c_str()), 0);
#endif
  open("zero", 1, kIn);
  std::string line;
  // The bytes are all zero, so no line end comes and the limit on the line's length is what stops
  // the loop. The error also releases the channel and its handle.
  RuntimeError error =
      raised([&] { read_line(channels_.select_input(1), line); });
  EXPECT_EQ(error.number(), 57);
  EXPECT_EQ(error.site(), ErrorSite::kReadData);
  EXPECT_EQ(files_.open_handles(), 0u);
}

// A FIFO or socket reached by a disk name is refused at once: a FIFO that
// no one writes or reads would make the run wait for ever.
TEST_F(ChannelsTest, AFifoOrSocketIsAnAccessError) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no FIFOs or sockets in a folder";
#else
  ASSERT_EQ(::mkfifo(folder_.path_of("A1.TAB").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(folder_.path_of("A1.TFW").c_str(), 0644), 0);
#endif
  // The name is tried in another letter case and as written, since the two may be found by
  // different steps. If an open waited for a partner, this test would hang and not fail.
  EXPECT_EQ(open_error("a1.tab", 1, kIn), 75);
  EXPECT_EQ(open_error("A1.TAB", 1, kIn), 75);
  EXPECT_EQ(open_error("a1.tfw", 1, kOut), 75);
  EXPECT_EQ(files_.open_handles(), 0u);
}

// A failed run drops the unfinished output of disk files, but a device has no earlier content to
// keep, so its buffered byte is still sent.
TEST_F(ChannelsTest, AFailedRunStillDeliversWhatADeviceWasSent) {
  ASSERT_TRUE(make_null_device_entry(folder_, "nul"));
  open("nul", 2, kOut);
  print(2, "ab");  // "a" is written at once, "b" waits in the buffer
  channels_.close_all_channels(RunEnd::kFailed);
  EXPECT_EQ(files_.write_sizes(), std::vector<std::size_t>(2, 1));
  EXPECT_EQ(files_.open_handles(), 0u);
}

TEST_F(ChannelsTest, AFailingHostDeviceIsADeviceError) {
  ASSERT_TRUE(make_null_device_entry(folder_, "nul"));
  // The same failures on a disk file give 61 and 75; on a device each of them is 57. The last row
  // has no errno: the device takes fewer bytes than it was given.
  const std::pair<int, bool> cases[] = {
      {ENOSPC, false}, {EACCES, false}, {0, true}};
  for (auto [errno_value, short_write] : cases) {
    open("nul", 2, kOut);
    print(2, "ab");  // the first byte is written, the second buffered
    if (short_write) {
      files_.store_short();
    } else {
      files_.fail(Call::kWrite, errno_value);
    }
    // The failure is armed after the print, so it meets the buffered "b", which the close sends.
    // The next pass opens channel 2 again, so the failed close must have released it.
    EXPECT_EQ(raised([&] { channels_.close_channel(2); }).number(), 57);
  }
}

// ---- Input data -----------------------------------------------------------

TEST_F(ChannelsTest, Byte1AEndsTheDataOfADiskFile) {
  // File content and the part of it the program may see. The lengths 512 and 1000 put the 1Ah
  // first in the second 512-byte block and in the middle of it, so the mark has to be found
  // wherever a read places it.
  struct Case {
    std::string bytes;
    std::string data;
  };
  const Case cases[] = {
      {"AB\x1AXY", "AB"},
      {"\x1AXY", ""},
      {"AB\x1A", "AB"},
      {"AB\x1A\x1A\r\n", "AB"},
      {std::string(512, 'x') + "\x1A" + "y", std::string(512, 'x')},
      {std::string(1000, 'x') + "\x1A" + "y", std::string(1000, 'x')},
  };
  for (const Case& test : cases) {
    folder_.write("A1.TAB", test.bytes);
    open("A1.TAB", 1, kIn);
    EXPECT_EQ(read_all(1), test.data);
    EXPECT_TRUE(channels_.at_end_of_file(1));
    // The end has to stick: bytes such as the "XY" after the mark must not appear when the channel
    // is asked again.
    EXPECT_TRUE(channels_.at_end_of_file(1)) << "nothing after it is read";
    channels_.close_channel(1);
  }
}

TEST_F(ChannelsTest, AtEndOfFileLooksAheadWithoutTaking) {
  folder_.write("EMPTY.TXT", "");
  folder_.write("A1.TAB", "ab\r\n");
  open("EMPTY.TXT", 1, kIn);
  EXPECT_TRUE(channels_.at_end_of_file(1));
  open("A1.TAB", 2, kIn);
  // Asked twice because the look ahead must leave the byte in place; the two skips below then take
  // "a" and "b".
  EXPECT_FALSE(channels_.at_end_of_file(2));
  EXPECT_FALSE(channels_.at_end_of_file(2));
  Channel& channel = channels_.select_input(2);
  channel.skip_byte();
  channel.skip_byte();
  // The CR and LF are still unread. A loop that reads until the end therefore has to consume the
  // last line end, or it will go round once more.
  EXPECT_FALSE(channels_.at_end_of_file(2)) << "a line end left is data";
  channel.skip_byte();
  channel.skip_byte();
  EXPECT_TRUE(channels_.at_end_of_file(2));
}

TEST_F(ChannelsTest, ReadsADiskFileIn512ByteBlocks) {
  std::string bytes;
  // The pattern repeats every 26 bytes, which does not divide 512, so a block that was lost,
  // repeated or swapped would show in the comparison.
  for (int i = 0; i < 1300; ++i)
    bytes.push_back(static_cast<char>('a' + i % 26));
  folder_.write("A1.TAB", bytes);
  open("A1.TAB", 1, kIn);
  EXPECT_EQ(read_all(1), bytes);
  // The short block of 276 bytes is not taken as the end; only a read that returns nothing is.
  EXPECT_EQ(files_.count(Call::kRead), 4);  // 512, 512, 276, then the end
}

TEST_F(ChannelsTest, TheKeyboardIsStandardInputWhere1AIsData) {
  files_.type("a\x1Az");
  open("KYBD:", 1, kIn);
  EXPECT_EQ(read_all(1), "a\x1Az");
  EXPECT_TRUE(channels_.at_end_of_file(1));
  channels_.close_channel(1);
  // Closing the channel does not rewind standard input: what was typed has been used up, so the
  // new open starts at the end.
  open("kybd:", 1, kIn);
  EXPECT_TRUE(channels_.at_end_of_file(1));
}

TEST_F(ChannelsTest, TheScreenChannelsWriteStandardOutputWithout1A) {
  open("SCRN:", 1, kOut);
  // Both names lead to the one console that screen() also writes to, so the texts appear in the
  // order of the print statements, and closing channel 1 leaves the console usable.
  open("cons:", 2, kOut);
  print(1, "one\x1A\r\n");
  print(2, "two\r\n");
  channels_.close_channel(1);
  // kEndOfStatement makes print_text() add the line end, which is why "three" is followed by CR LF
  // in the result.
  print_text(channels_.screen(), "three", Separator::kEndOfStatement);
  channels_.close_all_channels(RunEnd::kNormal);
  // The console has a buffer of its own that outlives the channels, so closing them is not enough
  // to see the text.
  console_.flush();
  EXPECT_EQ(files_.screen(), "one\r\ntwo\r\nthree\r\n");
  // Screen text is not recorded among the file writes.
  EXPECT_EQ(files_.write_sizes(), std::vector<std::size_t>{});
}

// ---- Selecting and closing ------------------------------------------------

TEST_F(ChannelsTest, ChecksTheModeOfTheChannelAStatementSelects) {
  folder_.write("A1.TAB", "data");
  open("A1.TAB", 1, kIn);
  open("A1.TFW", 2, kOut);
  // Expected number and site for each statement. On a channel of the wrong mode the numbers
  // differ: reading from an output channel gives 62, but testing it for its end gives 54. A number
  // that is not open or out of range is 52 for all three.
  struct Case {
    const char* operation;
    int number;
    int error;
    ErrorSite site;
  };
  const Case cases[] = {
      {"end", 2, 54, ErrorSite::kEndOfFileTest},
      {"end", 3, 52, ErrorSite::kEndOfFileTest},
      {"end", 0, 52, ErrorSite::kEndOfFileTest},
      {"end", 256, 52, ErrorSite::kEndOfFileTest},
      {"input", 2, 62, ErrorSite::kSelectChannel},
      {"input", 3, 52, ErrorSite::kSelectChannel},
      {"input", 0, 52, ErrorSite::kSelectChannel},
      {"input", 256, 52, ErrorSite::kSelectChannel},
      {"output", 1, 54, ErrorSite::kSelectChannel},
      {"output", 3, 52, ErrorSite::kSelectChannel},
      {"output", -1, 52, ErrorSite::kSelectChannel},
      {"output", 1000, 52, ErrorSite::kSelectChannel},
  };
  for (const Case& test : cases) {
    std::string operation = test.operation;
    RuntimeError error = raised([&] {
      if (operation == "end") channels_.at_end_of_file(test.number);
      if (operation == "input") channels_.select_input(test.number);
      if (operation == "output") channels_.select_output(test.number);
    });
    EXPECT_EQ(error.number(), test.error) << operation << ' ' << test.number;
    EXPECT_EQ(error.site(), test.site) << operation << ' ' << test.number;
  }
  // The channels stay usable.
  EXPECT_EQ(read_all(1), "data");
  print(2, "x");
}

TEST_F(ChannelsTest, ClosingAChannelThatIsNotOpenDoesNothing) {
  // Close accepts numbers outside 1 to 255 as well, where opening or selecting them raises 52.
  for (int number : {5, 0, -3, 255, 256, 30000})
    channels_.close_channel(number);
  folder_.write("A1.TAB", "data");
  open("A1.TAB", 5, kIn);
  channels_.close_channel(5);
  // The second close finds nothing open and must not disturb the number, which is opened again
  // next.
  channels_.close_channel(5);
  open("A1.TAB", 5, kIn);
  EXPECT_EQ(read_all(5), "data");
}

// A channel number's record is opened again at its next open: nothing of an
// earlier open stays, whatever it was and however it ended.
TEST_F(ChannelsTest, AChannelOpenedAgainKeepsNothingOfItsEarlierOpen) {
  folder_.write("A1.TAB", "table");
  folder_.write("LONGSHEE.TAB", "short");
  open("OUT.TXT", 3, kOut);
  print(3, "half a line");
  channels_.close_channel(3);
  open("longsheetname.tab", 3, kIn);
  EXPECT_EQ(channels_.found_as(3), Match::kShortForm);
  channels_.select_input(3).skip_byte();
  channels_.close_channel(3);
  open("SCRN:", 3, kOut);
  EXPECT_EQ(channels_.select_output(3).width, kScreenWidth);
  channels_.close_channel(3);
  open("GONE.TXT", 3, kOut);
  print(3, "abandoned");
  // Drops the output without completing it, so GONE.TXT is not among the entries at the end.
  channels_.abandon_channel(3);
  EXPECT_EQ(open_error("nothere.tab", 3, kIn), 53);

  open("A1.TAB", 3, kIn);
  // The earlier open had kShortForm here; a value carried over would report a wrong kind of match.
  EXPECT_EQ(channels_.found_as(3), Match::kAsWritten);
  EXPECT_EQ(channels_.host_path(3), "A1.TAB");
  EXPECT_EQ(read_all(3), "table");
  channels_.close_channel(3);
  open("NEW.TXT", 3, kOut);
  PrintTarget& output = channels_.select_output(3);
  // "half a line" and "abandoned" both left the print position past 0, and the screen had a
  // limited width; neither may carry over into a new file.
  EXPECT_EQ(output.column, 0);
  EXPECT_EQ(output.width, kUnlimitedWidth);
  print(3, "new");
  channels_.close_channel(3);
  EXPECT_EQ(folder_.entries(),
            (Names{"A1.TAB", "LONGSHEE.TAB", "NEW.TXT", "OUT.TXT"}));
  EXPECT_EQ(folder_.read("OUT.TXT"), "half a line");
  EXPECT_EQ(folder_.read("NEW.TXT"), "new");
  EXPECT_EQ(files_.open_handles(), 0u);
}

// ---- Output replaces its file when complete -------------------------------

TEST_F(ChannelsTest, AnOutputFileIsReplacedOnlyAtClose) {
  folder_.write("A1.TFW", "old content");
  open("A1.TFW", 3, kOut);
  print(3, "new");
  EXPECT_EQ(folder_.read("A1.TFW"), "old content");
  // The fake host has a fixed process number, so the temporary's name can be worked out here.
  const std::string temporary =
      temporary_name("A1.TFW", FakeFileSystem::kProcessId);
  // The temporary stands beside its target, so the rename at close stays within one folder. It
  // sorts first because its name begins with a dot.
  EXPECT_EQ(folder_.entries(), (Names{temporary, "A1.TFW"}));
  channels_.close_channel(3);
  EXPECT_EQ(folder_.read("A1.TFW"), "new");
  EXPECT_EQ(folder_.entries(), Names{"A1.TFW"});
}

TEST_F(ChannelsTest, AFailedRunLeavesEarlierFilesAndNoNewOnes) {
  folder_.write("A1.TFW", "old content");
  open("A1.TFW", 3, kOut);
  open("B2.TFW", 4, kOut);
  open("SCRN:", 5, kOut);
  // More than one buffer, so 512-byte blocks have already reached the temporary; the data being on
  // the disk must not make the file count as complete.
  print(3, std::string(2000, 'x'));
  print(4, "new");
  print(5, "shown");
  channels_.close_all_channels(RunEnd::kFailed);
  console_.flush();
  EXPECT_EQ(folder_.read("A1.TFW"), "old content");
  EXPECT_EQ(folder_.entries(), Names{"A1.TFW"});
  // Screen output cannot be taken back and is delivered even when the run fails.
  EXPECT_EQ(files_.screen(), "shown");
  EXPECT_EQ(files_.count(Call::kRename), 0);
}

TEST_F(ChannelsTest, ANameTooLongForATemporaryBesideItStillGetsItsFile) {
  // The host allows 255 bytes for a name: room for the target, not for
  // ".<target>.korveld-<pid>".
  const std::string name = std::string(248, 's') + ".TFW";
  open(name, 3, kOut);
  print(3, "new");
  channels_.close_channel(3);
  EXPECT_EQ(folder_.read(name), "new");
  EXPECT_EQ(folder_.entries(), Names{name});
}

// Counterpart of the failed run: closing everything as kNormal does what closing each channel
// would. "a1.tfw" replaces the existing A1.TFW and keeps that entry's spelling.
TEST_F(ChannelsTest, ANormalEndCompletesEveryOutputFile) {
  folder_.write("A1.TFW", "old content");
  open("a1.tfw", 3, kOut);
  open("B2.TFW", 4, kOut);
  print(3, "one");
  print(4, "two");
  channels_.close_all_channels(RunEnd::kNormal);
  EXPECT_EQ(folder_.entries(), (Names{"A1.TFW", "B2.TFW"}));
  EXPECT_EQ(folder_.read("A1.TFW"), "one");
  EXPECT_EQ(folder_.read("B2.TFW"), "two");
}

TEST_F(ChannelsTest, NewContentReplacesTheWholeEarlierFile) {
  // Earlier content and what is printed over it. The longer earlier files would leave a tail if
  // the content were merely overwritten; 600 bytes also cross a buffer boundary.
  const std::pair<std::string, std::string> cases[] = {
      {std::string(5000, 'o'), "short"},
      {std::string(5000, 'o'), std::string(600, 'n')},
      {"earlier", ""},  // even when nothing is written
      {"", "new"},
  };
  for (const auto& [earlier, written] : cases) {
    folder_.write("A1.TFW", earlier);
    open("A1.TFW", 3, kOut);
    print(3, written);
    channels_.close_channel(3);
    EXPECT_EQ(folder_.read("A1.TFW"), written);
  }
  EXPECT_EQ(folder_.entries(), Names{"A1.TFW"});
}

TEST_F(ChannelsTest, ANewFileTakesItsNameAsWrittenAndIsFoundAgain) {
  folder_.write("other", "");
  open("new.tfw", 3, kOut);
  print(3, "data");
  channels_.close_channel(3);
  EXPECT_EQ(folder_.entries(), (Names{"new.tfw", "other"}));
  // The folder was listed before new.tfw existed, so the completed file has to be known to the
  // listing to be found in another letter case.
  open("NEW.TFW", 1, kIn);
  EXPECT_EQ(read_all(1), "data");
  channels_.close_channel(1);
  // Output to an existing file keeps the entry's own spelling, so neither a renamed entry nor a
  // second one appears.
  open("NEW.tfw", 2, kOut);
  channels_.close_channel(2);
  EXPECT_EQ(folder_.entries(), (Names{"new.tfw", "other"}));
}

TEST_F(ChannelsTest, OutputReachesTheDiskIn512ByteWrites) {
  open("A1.TFW", 3, kOut);
  print(3, std::string(512, 'a'));
  // A full buffer is held until another byte needs its place.
  EXPECT_EQ(files_.write_sizes(), std::vector<std::size_t>{});
  // 1000 bytes have been printed: the first 512 go out and 488 wait.
  print(3, std::string(488, 'b'));
  EXPECT_EQ(files_.write_sizes(), std::vector<std::size_t>{512});
  // The 488 waiting and 536 new bytes make 1024: one block is written and the other, though full,
  // waits for the close.
  print(3, std::string(536, 'c'));
  EXPECT_EQ(files_.write_sizes(), (std::vector<std::size_t>{512, 512}));
  channels_.close_channel(3);
  EXPECT_EQ(files_.write_sizes(), (std::vector<std::size_t>{512, 512, 512}));
  EXPECT_EQ(
      folder_.read("A1.TFW"),
      std::string(512, 'a') + std::string(488, 'b') + std::string(536, 'c'));
}

// Devices and the screen drop 1Ah, but a disk file stores it as printed. Reading such a file back
// would end at that byte.
TEST_F(ChannelsTest, Byte1AIsStoredInADiskFile) {
  open("A1.TFW", 3, kOut);
  print(3, "\x1A\r\n");
  channels_.close_channel(3);
  EXPECT_EQ(folder_.read("A1.TFW"), "\x1A\r\n");
}

}  // namespace
}  // namespace korveld::testing
