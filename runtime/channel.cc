/*
 * Carries bytes between a channel and its file or device, and ends the channel in the way its
 * output calls for. For input, count_ is what fill() put in buffer_ and position_ what has been
 * taken; for output, count_ is what waits for flush(). Screen output bypasses the buffer and goes
 * straight to the console. complete(), end_trial() and abandon() finish in discard(), the one
 * place that marks the record closed, unless a stop request raises first.
 */
#include "runtime/channel.h"

#include <algorithm>
#include <cstring>

namespace korveld {

// Closes nothing: the old handle is simply forgotten, so the record must already be closed.
void Connection::reset() {
  device = Device::kDisk;
  handle = -1;
  path.clear();
  file_start = 0;
  new_file_place = {};
  found_as = Match::kAsWritten;
  trial = false;
  identity.reset();
  identity_on_request = false;
  replacement.clear();
}

Channel::Channel(FileSystem& file_system, Console& console)
    : file_system_(file_system), console_(console) {}

void Channel::open(ChannelMode mode) {
  mode_ = mode;
  open_ = true;
  sealed_ = false;
  data_available_ = true;
  // With room for one byte, a read from a device never asks for more than the byte wanted now, and
  // so does not wait for later ones.
  buffer_size_ = is_disk_file() ? kDiskBufferSize : 1;
  count_ = 0;
  position_ = 0;
  bytes_since_line_end_ = 0;
  column = 0;
  width =
      connection_.device == Device::kScreen ? kScreenWidth : kUnlimitedWidth;
}

Channel::~Channel() {
  if (open_) abandon();
}

std::optional<FileIdentity> Channel::identity() {
  // The request is dropped before the host is asked, so a failed describe() is not repeated and
  // the identity stays unknown.
  if (connection_.identity_on_request) {
    connection_.identity_on_request = false;
    FileInfo info;
    if (file_system_.describe(connection_.handle, info) == 0) {
      connection_.identity = info.identity;
    }
  }
  return connection_.identity;
}

ErrorNumber Channel::transfer_error(int failure) const {
  if (!is_disk_file()) {
    return file_system_.host_table().condition(failure) ==
                   HostCondition::kTimedOut
               ? ErrorNumber::kDeviceTimeout
               : ErrorNumber::kDeviceIoError;
  }
  return file_system_.host_table().error_number(HostOperation::kTransfer,
                                                failure);
}

// Reached from peek_byte() when the buffer is used up, the data has ended, or the next byte is a
// disk file's 1Ah. data_available_ stays false from then until the next open().
int Channel::peek_byte_slowly() {
  if (!data_available_) return kEndOfData;
  if (position_ == count_) {
    fill();
    if (count_ == 0) return kEndOfData;
  }
  unsigned char byte = static_cast<unsigned char>(buffer_[position_]);
  if (byte == 0x1A && is_disk_file()) {
    data_available_ = false;
    return kEndOfData;
  }
  return byte;
}

void Channel::fill() {
  stop_if_requested(file_system_);
  position_ = 0;
  count_ = 0;
  // The keyboard shares the console's input buffer with the typed line.
  long count =
      connection_.device == Device::kKeyboard
          ? console_.read_keyboard(buffer_.data(), buffer_size_)
          : file_system_.read(connection_.handle, buffer_.data(), buffer_size_);
  if (count < 0) {
    // Asked again after a failed read, so that a requested stop ends the run as such and is not
    // reported as a read error.
    stop_if_requested(file_system_);
    fail(transfer_error(static_cast<int>(count)), ErrorSite::kReadData);
  }
  if (count == 0) {
    data_available_ = false;
    return;
  }
  count_ = static_cast<std::size_t>(count);
  if (is_host_device_input()) watch_line_length();
}

// A device that keeps sending without a line end (such as /dev/zero reached
// through a disk name) would keep a line input reading for ever.
void Channel::watch_line_length() {
  for (std::size_t i = 0; i < count_; ++i) {
    char byte = buffer_[i];
    bool line_end = byte == '\n' || byte == '\r';
    // The count carries over from one fill to the next, since a device delivers a single byte at a
    // time. Exactly kLongestDeviceLine bytes without a line end still pass; one more fails.
    bytes_since_line_end_ = line_end ? 0 : bytes_since_line_end_ + 1;
  }
  if (bytes_since_line_end_ > kLongestDeviceLine) {
    fail(ErrorNumber::kDeviceIoError, ErrorSite::kReadData);
  }
}

void Channel::write_bytes(std::string_view bytes) {
  if (connection_.device == Device::kScreen) {
    for (char byte : bytes) {
      if (byte != 0x1A) console_.write_bytes(std::string_view(&byte, 1));
    }
    return;
  }
  if (is_disk_file()) {
    // Whole pieces at a time; a full buffer is flushed only when more
    // bytes follow.
    while (!bytes.empty()) {
      if (count_ == buffer_size_) flush();
      // With 500 bytes waiting, 20 more go in as 12, which fill the 512, then a flush, then the
      // remaining 8.
      std::size_t piece = std::min(buffer_size_ - count_, bytes.size());
      std::memcpy(buffer_.data() + count_, bytes.data(), piece);
      count_ += piece;
      bytes.remove_prefix(piece);
    }
    return;
  }
  for (char byte : bytes) {
    if (byte == 0x1A) continue;
    // The flush comes before the byte is stored, so a device's latest byte waits here until
    // another follows or the channel ends.
    if (count_ == buffer_size_) flush();
    buffer_[count_++] = byte;
  }
}

void Channel::write_line(std::string_view bytes) {
  // Two bytes are for the line end: an empty buffer takes a line of 510 bytes this way, while one
  // of 511 goes through the base class.
  if (!is_disk_file() || buffer_size_ - count_ < bytes.size() + 2) {
    PrintTarget::write_line(bytes);
    return;
  }
  char* out = buffer_.data() + count_;
  std::memcpy(out, bytes.data(), bytes.size());
  out[bytes.size()] = '\r';
  out[bytes.size() + 1] = '\n';
  count_ += bytes.size() + 2;
}

void Channel::flush() {
  if (count_ == 0 || connection_.device == Device::kScreen) return;
  long written = file_system_.write(connection_.handle, buffer_.data(), count_);
  // Unlike fail(), a stop raised here leaves the record open with its bytes still counted; whoever
  // holds the channel has to abandon it.
  if (written != static_cast<long>(count_)) stop_if_requested(file_system_);
  if (written < 0) {
    fail(transfer_error(static_cast<int>(written)), ErrorSite::kWriteData);
  }
  // A short write means a full disk for a file, but an input/output error for a device.
  if (static_cast<std::size_t>(written) < count_) {
    fail(is_disk_file() ? ErrorNumber::kDiskFull : ErrorNumber::kDeviceIoError,
         ErrorSite::kWriteData);
  }
  count_ = 0;
}

void Channel::seal() {
  flush();
  int handle = connection_.handle;
  // Forgotten before the replacement takes the handle over, so that the discard() inside fail()
  // cannot close it a second time.
  connection_.handle = -1;
  int status = connection_.replacement.seal(file_system_, handle);
  if (status != 0) fail(transfer_error(status), ErrorSite::kCloseChannel);
  sealed_ = true;
}

bool Channel::complete() {
  if (mode_ == ChannelMode::kInput || connection_.device == Device::kScreen) {
    discard();
    return false;
  }
  if (connection_.trial) {
    end_trial();
    return false;
  }
  int status = 0;
  if (sealed_) {
    status = connection_.replacement.take_name(file_system_);
  } else {
    flush();
    int handle = connection_.handle;
    connection_.handle = -1;
    status = connection_.replacement.active()
                 ? connection_.replacement.commit(file_system_, handle)
                 : file_system_.close(handle);
  }
  if (status != 0) fail(transfer_error(status), ErrorSite::kCloseChannel);
  // Must be asked before clear(). The clear() must in turn come before discard(), which abandons a
  // replacement that is still active and would do so to the file just completed.
  bool made_new_file = connection_.replacement.active() &&
                       connection_.replacement.target_is_new();
  connection_.replacement.clear();
  discard();
  return made_new_file;
}

bool Channel::end_trial() {
  bool replaces_file;
  if (connection_.replacement.active()) {
    replaces_file = !connection_.replacement.target_is_new();
    flush();
  } else if (is_disk_file()) {
    replaces_file = true;  // a file rewritten in place, never opened
    count_ = 0;
  } else {
    replaces_file = false;
    flush();
  }
  discard();
  return replaces_file;
}

void Channel::abandon() {
  // A replacement's bytes are not worth writing, as discard() removes its temporary. Other output
  // is written directly and not through flush(), which can raise.
  bool keeps_output = mode_ == ChannelMode::kOutput &&
                      connection_.device != Device::kScreen &&
                      !connection_.replacement.active();
  if (keeps_output && count_ > 0 && connection_.handle >= 0) {
    // Failures are ignored: the run is ending already.
    file_system_.write(connection_.handle, buffer_.data(), count_);
  }
  count_ = 0;
  discard();
}

void Channel::discard() {
  // The keyboard's handle is the process's standard input, which the channel did not open and must
  // leave usable.
  if (connection_.handle >= 0 && connection_.device != Device::kKeyboard) {
    file_system_.close(connection_.handle);
  }
  connection_.handle = -1;
  if (connection_.replacement.active()) {
    connection_.replacement.abandon(file_system_);
    connection_.replacement.clear();
  }
  open_ = false;
}

void Channel::fail(ErrorNumber number, ErrorSite site) {
  // Comes first because raise_error() does not return: the record is closed and free before a
  // handler sees the error.
  discard();
  raise_error(number, site);
}

}  // namespace korveld
