// The Win32 host's own rules, through the channels on a real folder: names
// in the OEM code page, paths longer than MAX_PATH, a replaced file that
// keeps its attributes, and devices that give up after their fixed wait.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/print.h"
#include "runtime/win32_file_system.h"
#include "tests/support/test_folder.h"

namespace korveld::testing {
namespace {

std::wstring oem_to_wide(const std::string& bytes) {
  wchar_t wide[MAX_PATH];
  int length =
      ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(),
                            static_cast<int>(bytes.size()), wide, MAX_PATH);
  return std::wstring(wide, static_cast<std::size_t>(length));
}

std::wstring long_form(const std::string& path) {
  std::wstring wide = L"\\\\?\\" + oem_to_wide(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

class Win32HostTest : public ::testing::Test {
 protected:
  ~Win32HostTest() override { channels_.close_all_channels(RunEnd::kFailed); }

  void write_file(std::string_view name, std::string_view bytes) {
    channels_.open_channel(name, 3, kDefaultRecordLength, ChannelMode::kOutput);
    print_text(channels_.select_output(3), bytes, Separator::kContinue);
    channels_.close_channel(3);
  }
  std::string read_file(std::string_view name) {
    channels_.open_channel(name, 1, kDefaultRecordLength, ChannelMode::kInput);
    Channel& channel = channels_.select_input(1);
    std::string bytes;
    for (int byte; (byte = channel.peek_byte()) != kEndOfData;) {
      bytes.push_back(static_cast<char>(byte));
      channel.skip_byte();
    }
    channels_.close_channel(1);
    return bytes;
  }

  TestFolder folder_;
  Win32FileSystem files_{folder_.path()};
  Console console_{files_};
  Channels channels_{files_, console_};
};

// Byte 81h is "ü" in the code pages of DOS-era Western data (437, 850).
TEST_F(Win32HostTest, NamesAreOemCodePageBytes) {
  const std::string name =
      "\x81"
      "BER.TXT";
  write_file(name, "data");
  WIN32_FIND_DATAW found;
  HANDLE find =
      ::FindFirstFileW(long_form(folder_.path_of("*.TXT")).c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  ::FindClose(find);
  EXPECT_EQ(std::wstring(found.cFileName), oem_to_wide(name));
  if (::GetOEMCP() == 437 || ::GetOEMCP() == 850) {
    EXPECT_EQ(std::wstring(found.cFileName),
              L"\u00FC"
              L"BER.TXT");
  }
  EXPECT_EQ(read_file("\x81"
                      "ber.txt"),
            "data");
}

// DOS names stay within their 129 characters, but the current folder they
// are taken from may lie deeper than MAX_PATH.
TEST_F(Win32HostTest, ACurrentFolderDeeperThanMaxPathWorks) {
  std::string folder;
  while (folder_.path_of(folder).size() <= MAX_PATH + 40) {
    folder += "deep-folder-" + std::to_string(folder.size()) + "/";
    folder_.make_folder(folder);
  }
  Win32FileSystem deep_files(folder_.path_of(folder));
  Console console(deep_files);
  Channels channels(deep_files, console);
  channels.open_channel("A1.TFW", 3, kDefaultRecordLength,
                        ChannelMode::kOutput);
  print_text(channels.select_output(3), "deep", Separator::kContinue);
  channels.close_channel(3);
  channels.open_channel("a1.tfw", 1, kDefaultRecordLength, ChannelMode::kInput);
  EXPECT_EQ(channels.select_input(1).peek_byte(), 'd');
  channels.close_all_channels(RunEnd::kNormal);
  EXPECT_EQ(folder_.read(folder + "A1.TFW"), "deep");
}

TEST_F(Win32HostTest, AReplacedFileKeepsItsAttributes) {
  folder_.write("A1.TFW", "earlier");
  std::wstring path = long_form(folder_.path_of("A1.TFW"));
  ASSERT_TRUE(::SetFileAttributesW(
      path.c_str(),
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
  write_file("A1.TFW", "new");
  EXPECT_EQ(folder_.read("A1.TFW"), "new");
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_ARCHIVE, 0u);
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"A1.TFW"});
}

// A named pipe that nothing reads or writes stands in for a serial port or
// printer that nothing talks to.
TEST(Win32Devices, ADeviceWithoutProgressGivesUpAfterItsWait) {
  TestFolder folder;
  Win32FileSystem host(folder.path(), std::chrono::milliseconds(20));
  const std::string name =
      "\\\\.\\pipe\\korveld-device-" + std::to_string(::GetCurrentProcessId());
  HANDLE server = ::CreateNamedPipeA(
      name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
      PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  int device = host.open_device(name, false);
  ASSERT_GE(device, 0);
  const HostTable& table = host.host_table();
  char byte;
  EXPECT_EQ(table.condition(static_cast<int>(host.read(device, &byte, 1))),
            HostCondition::kTimedOut);
  // Nothing reads the pipe, so writing stops once its buffer is full.
  const std::string block(1 << 20, 'x');
  EXPECT_EQ(table.condition(static_cast<int>(
                host.write(device, block.data(), block.size()))),
            HostCondition::kTimedOut);
  EXPECT_EQ(host.close(device), 0);
  ::CloseHandle(server);
}

// A device that takes what it is sent is written as any file.
TEST(Win32Devices, ADeviceThatTakesItsDataIsWrittenWhole) {
  TestFolder folder;
  Win32FileSystem host(folder.path(), std::chrono::milliseconds(2000));
  int device = host.open_device("\\\\.\\NUL", true);
  ASSERT_GE(device, 0);
  EXPECT_EQ(host.write(device, "A1\r\n", 4), 4);
  EXPECT_EQ(host.close(device), 0);
}

}  // namespace
}  // namespace korveld::testing
