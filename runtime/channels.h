// File channels: numbered files and devices for input and print statements.
//
// A disk file opened for output is written under a temporary name in its
// folder and takes its real name when its channel is closed normally, so an
// earlier file of that name stays as it was until the new one is complete,
// and a run that fails leaves no half-written file behind.
#ifndef KORVELD_RUNTIME_CHANNELS_H_
#define KORVELD_RUNTIME_CHANNELS_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/console.h"
#include "runtime/dos_name.h"
#include "runtime/errors.h"
#include "runtime/file_system.h"
#include "runtime/folder_index.h"
#include "runtime/print_target.h"

namespace korveld {

enum class ChannelMode { kInput = 1, kOutput = 2 };

// How the run ends, for close_all_channels().
enum class RunEnd {
  kNormal,  // output channels are completed
  kFailed,  // unfinished output is removed; earlier files stay as they were
};

inline constexpr int kDefaultRecordLength = -1;
inline constexpr int kEndOfData = -1;

// kHostDevice is a name that turned out to be a host device, such as
// "/dev/null": it is used unbuffered and never replaced.
enum class Device { kDisk, kKeyboard, kScreen, kSerial, kPrinter, kHostDevice };

class Channel final : public PrintTarget {
 public:
  static constexpr std::size_t kDiskBufferSize = 512;

  // The next input byte without taking it, or kEndOfData at the end of the
  // data: the end of the file, or a 1Ah byte in a disk file, after which
  // nothing more is ever read. Inline for the bytes already buffered, as
  // input is read byte by byte.
  int peek_byte() {
    if (data_available_ && position_ < count_) {
      unsigned char byte = static_cast<unsigned char>(buffer_[position_]);
      if (byte != 0x1A || !is_disk_file()) return byte;
    }
    return peek_byte_slowly();
  }
  // Takes the byte that peek_byte() returned.
  void skip_byte() { ++position_; }
  // The bytes already buffered from the next one on (a 1Ah byte among them
  // not yet judged), so that a reader can take a run of ordinary bytes at
  // once; skip_bytes() takes them.
  std::string_view buffered() const {
    return data_available_ ? std::string_view(buffer_.data() + position_,
                                              count_ - position_)
                           : std::string_view();
  }
  void skip_bytes(std::size_t count) { position_ += count; }

  void write_bytes(std::string_view bytes) override;

  bool is_disk_file() const { return device_ == Device::kDisk; }

 private:
  friend class Channels;

  // A host file: a character device is used unbuffered, anything else in
  // 512-byte blocks.
  void use_host_file(bool is_character_device) {
    device_ = is_character_device ? Device::kHostDevice : Device::kDisk;
    buffer_size_ = is_character_device ? 1 : kDiskBufferSize;
  }
  int peek_byte_slowly();
  void fill();
  void flush();
  // Writes what the buffer holds, ignoring failures: the run is ending
  // already.
  void write_pending_quietly();
  // Closes the handle and removes unfinished output.
  void discard();
  // Discards the channel, then raises the error.
  [[noreturn]] void fail(ErrorNumber number, ErrorSite site);

  FileSystem* file_system_ = nullptr;
  Console* console_ = nullptr;
  bool open_ = false;
  ChannelMode mode_ = ChannelMode::kInput;
  Device device_ = Device::kDisk;
  int handle_ = -1;
  bool data_available_ = false;
  std::size_t buffer_size_ = kDiskBufferSize;
  std::size_t count_ = 0;
  std::size_t position_ = 0;
  // Identity of the host file, for the check that a file is not opened for
  // output twice. A new output file has none yet; its target path is used.
  // An input file that its folder's listing showed as a regular file is
  // asked for its identity only when a check needs it.
  bool has_identity_ = false;
  bool identity_pending_ = false;
  FileInfo identity_;
  std::string target_path_;     // output: the file the data replaces
  std::size_t target_file_start_ = 0;
  bool target_is_new_ = false;
  std::string temporary_path_;  // output: where the data is written until close
  std::array<char, kDiskBufferSize> buffer_;
};

class Channels {
 public:
  static constexpr int kHighestChannel = 255;

  Channels(FileSystem& file_system, Console& console);
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  // Writes out the screen output so far, then opens `name` on channel
  // `number`, checking in this order: an empty name (52), a device name
  // such as "KYBD:" (68 if unavailable, 54 in a mode it does not allow),
  // the DOS name rules (64, 68), the channel number (52),
  // a channel already open (55), the record length (5), and for output the
  // same file open on any channel (55). Host failures map to 53, 75, 70, 76,
  // 67, 57.
  void open_channel(std::string_view name, int number, int record_length,
                    ChannelMode mode);
  // Completes and closes a channel; a channel that is not open is ignored.
  void close_channel(int number);
  // Closes a channel without completing it: output under a temporary name
  // is removed, so the file it replaces stays as it was. A channel that is
  // not open is ignored.
  void abandon_channel(int number);
  // True when `name` (a file name, as for open_channel) names a regular
  // file that exists, in any letter case or short form. Raises 64 for a
  // name that breaks the DOS name rules; a device name is no file.
  bool holds_file(std::string_view name);
  // True when an input channel has no more data. 52 when not open, 54 for
  // an output channel.
  bool at_end_of_file(int number);
  // The channel for an input statement: 52 when not open, 62 for output.
  Channel& select_input(int number);
  // The channel for a print statement: 52 when not open, 54 for input.
  PrintTarget& select_output(int number);
  PrintTarget& screen() { return console_; }
  Console& console() { return console_; }

  void close_all_channels(RunEnd end);

 private:
  Channel& open_slot(int number, int record_length);
  Channel& existing(int number);
  void open_device(Channel& channel, Device device, ChannelMode mode,
                   std::string_view name);
  void open_disk_input(Channel& channel);
  void open_disk_output(Channel& channel);
  void release(Channel& channel, bool keep_output);
  bool is_open_elsewhere(const Channel& candidate, bool exists,
                         const FileInfo& target);

  FileSystem& file_system_;
  Console& console_;
  FolderIndex folders_;
  HostRoot host_root_;
  const std::string temporary_suffix_;  // ".korveld-<pid>"
  FileName name_;
  std::string folder_;
  std::string path_;
  // No channel above this number has been opened in this run, so the
  // search for a file open elsewhere stops here instead of at 255.
  int highest_opened_ = 0;
  std::array<Channel, kHighestChannel + 1> channels_;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_CHANNELS_H_
