// Channel 1 opened for input on the fuzz bytes, served from memory: a disk
// file, or the keyboard when `keyboard` is set.
#ifndef KORVELD_FUZZ_INPUT_CHANNEL_H_
#define KORVELD_FUZZ_INPUT_CHANNEL_H_

#include <string>

#include "runtime/channels.h"
#include "runtime/console.h"
#include "tests/support/fake_file_system.h"

namespace korveld::fuzzing {

class InputChannel {
 public:
  static constexpr int kNumber = 1;

  InputChannel(std::string bytes, bool keyboard)
      : console_(file_system_), channels_(file_system_, console_) {
    if (keyboard) {
      file_system_.type(bytes);
      channels_.open_channel("KYBD:", kNumber, kDefaultRecordLength,
                             ChannelMode::kInput);
    } else {
      file_system_.memory().add_file("INPUT.TXT", std::move(bytes));
      channels_.open_channel("input.txt", kNumber, kDefaultRecordLength,
                             ChannelMode::kInput);
    }
  }

  bool at_end() { return channels_.at_end_of_file(kNumber); }
  Channel& channel() { return channels_.select_input(kNumber); }

 private:
  testing::FakeFileSystem file_system_;
  Console console_;
  Channels channels_;
};

}  // namespace korveld::fuzzing

#endif  // KORVELD_FUZZ_INPUT_CHANNEL_H_
