// A channel: the record of a file or device that input and print
// statements use, with its buffer. Channels makes a channel number's record
// at its first open and opens it again for each later open of that number,
// so that an open allocates nothing.
#ifndef KORVELD_RUNTIME_CHANNEL_H_
#define KORVELD_RUNTIME_CHANNEL_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/file_system.h"
#include "runtime/folder_index.h"
#include "runtime/print_target.h"
#include "runtime/replacement.h"
#include "runtime/strings.h"

namespace korveld {

enum class ChannelMode { kInput = 1, kOutput = 2 };

inline constexpr int kEndOfData = -1;

// kHostDevice is a disk name that turned out to be a host device, such as
// "/dev/null": it is used unbuffered and never replaced.
enum class Device { kDisk, kKeyboard, kScreen, kSerial, kPrinter, kHostDevice };

// What an opened channel is connected to. An opener fills it in place, in
// the record's own, so that its paths keep their room from open to open.
struct Connection {
  Device device = Device::kDisk;
  int handle = -1;  // the keyboard's is kStandardInput; the screen has none
  // A disk name's host path: the file read, or the file that output
  // replaces or is written to.
  std::string path;
  std::size_t file_start = 0;  // where the file's own name begins in `path`
  // For output to a new file: where its name was looked up in its folder's
  // listing, to add it there when made (FolderIndex::NamePlace).
  FolderIndex::NamePlace new_file_place;
  // How a disk file's entry was found for its name.
  Match found_as = Match::kAsWritten;
  // Output opened only to learn whether it could be written
  // (OutputUse::kTrial): it never takes its target's name, and a file it would
  // rewrite in place has no handle.
  bool trial = false;
  // Which file it is, for the check that a file is not opened for output
  // twice; asked of the handle when first needed if `identity_on_request`.
  std::optional<FileIdentity> identity;
  bool identity_on_request = false;
  // Output written under a temporary name until the channel is completed,
  // when active().
  Replacement replacement;

  // Back to a disk file with no handle, as before an open, keeping the
  // paths' room.
  void reset();
};

class Channel final : public PrintTarget {
 public:
  static constexpr std::size_t kDiskBufferSize = 512;
  // The most bytes a device may send without a line end: the longest
  // string and a line end.
  static constexpr std::size_t kLongestDeviceLine = kLongestString + 2;

  // A closed record; open() opens it.
  Channel(FileSystem& file_system, Console& console);
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  // A channel still open here (a failed run) is abandoned.
  ~Channel() override;

  // The connection of the next open, reset, for an opener to fill in. A
  // failed open leaves the record closed.
  Connection& connection_to_open() {
    connection_.reset();
    return connection_;
  }
  // Opens the record in `mode` on the connection filled in: a disk file
  // buffered in 512-byte blocks, anything else byte by byte; the screen 80
  // columns wide, anything else unlimited.
  void open(ChannelMode mode);

  ChannelMode mode() const { return mode_; }
  bool is_disk_file() const { return connection_.device == Device::kDisk; }
  // False until open() and once the channel is closed, after a failure too;
  // the record is then free.
  bool is_open() const { return open_; }
  // The host path of a disk output channel's file, else "".
  const std::string& output_path() const {
    static const std::string kNone;
    return mode_ == ChannelMode::kOutput ? connection_.path : kNone;
  }
  // A disk name's host path: the file read, or the file output replaces.
  const std::string& host_path() const { return connection_.path; }
  const Connection& connection() const { return connection_; }
  // How a disk file's entry was found for its name.
  Match found_as() const { return connection_.found_as; }
  // Which file the channel holds, when known or askable; asks the host
  // once for a file whose identity was left until needed.
  std::optional<FileIdentity> identity();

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

  // Output: bytes into the buffer, flushed when full. A byte 1Ah goes to a
  // disk file like any other and is dropped on a device.
  void write_bytes(std::string_view bytes) override;
  // A line that fits the rest of a disk file's buffer goes in with one copy.
  void write_line(std::string_view bytes) override;

  // The first half of complete() for a channel with a replacement: the
  // output is flushed and its temporary closed, whole, under its own name.
  // Raises the failure's error after abandoning the channel.
  void seal();
  // Ends a channel normally: output is flushed and a replacement takes its
  // target's name. Raises the failure's error after abandoning the channel.
  // Returns true when that made a new file.
  bool complete();
  // Ends a trial output channel without keeping its output: what a file
  // under a temporary name or a device holds is written out, raising what
  // complete() would, and the temporary is then removed; a file that would
  // be rewritten in place is left as it is. Returns true when the output
  // would have replaced an existing file.
  bool end_trial();
  // Ends a channel of a failed run: a device or a file written in place
  // keeps what was printed to it; a file under a temporary name is removed
  // unfinished. Never raises.
  void abandon();

 private:
  int peek_byte_slowly();
  void fill();
  // True for input from a device other than the keyboard, where a person
  // may take all the time they need.
  bool is_host_device_input() const {
    return mode_ == ChannelMode::kInput &&
           (connection_.device == Device::kHostDevice ||
            connection_.device == Device::kSerial);
  }
  // Counts the bytes of the buffer since the last line end; 57 when they
  // pass kLongestDeviceLine.
  void watch_line_length();
  void flush();
  // Closes the handle and removes unfinished output.
  void discard();
  // Discards the channel, then raises the error.
  [[noreturn]] void fail(ErrorNumber number, ErrorSite site);
  // The error of a failed read, write or close.
  ErrorNumber transfer_error(int failure) const;

  FileSystem& file_system_;
  Console& console_;
  ChannelMode mode_ = ChannelMode::kInput;
  Connection connection_;
  bool open_ = false;
  bool sealed_ = false;
  bool data_available_ = true;
  std::size_t buffer_size_ = 1;
  std::size_t count_ = 0;
  std::size_t position_ = 0;
  std::size_t bytes_since_line_end_ = 0;
  std::array<char, kDiskBufferSize> buffer_;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_CHANNEL_H_
