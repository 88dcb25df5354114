// File channels: numbered files and devices for input and print statements.
//
// A channel number's record is made at its first open and kept for the
// run, opened again at each later open of that number, so that opening and
// closing a channel allocates nothing. A disk file opened for output is written
// under a temporary name and takes its real name when its channel is closed
// normally, so an earlier file of that name stays as it was until the new one
// is complete, and a run that fails leaves no half-written file behind.
#ifndef KORVELD_RUNTIME_CHANNELS_H_
#define KORVELD_RUNTIME_CHANNELS_H_

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/channel.h"
#include "runtime/console.h"
#include "runtime/disk_opening.h"
#include "runtime/dos_name.h"
#include "runtime/file_system.h"
#include "runtime/print_target.h"

namespace korveld {

// How the run ends, for close_all_channels().
enum class RunEnd {
  kNormal,  // output channels are completed
  kFailed,  // unfinished output is removed; earlier files stay as they were
};

inline constexpr int kDefaultRecordLength = -1;

// A file name as the host resolves it, for telling whether two names lead
// to one file.
struct LocatedFile {
  OutputTarget target;
  // The folder that holds the target, when the host could say.
  std::optional<FileIdentity> folder;
};

// Whether a replaced file's data and name are flushed to the storage at its
// close (--sync), so that a power loss after the run loses none of them.
enum class Durability { kDefault, kSynced };

// How an output open resolves its name and what it is for; an input open
// ignores it.
struct OutputOpen {
  ShortFormEntry short_form = ShortFormEntry::kTaken;
  OutputUse use = OutputUse::kWrite;
};

class Channels {
 public:
  static constexpr int kHighestChannel = 255;

  Channels(FileSystem& file_system, Console& console,
           Durability durability = Durability::kDefault);
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  // Writes out the screen output so far, then opens `name` on channel
  // `number`, checking in this order: an empty name (52), a device name
  // such as "KYBD:" (68 if unavailable, 54 in a mode it does not allow),
  // the DOS name rules (64, 68), the channel number (52),
  // a channel already open (55), the record length (5), and for output the
  // same file open on any channel (55). Host failures map as the host's
  // table says: 53, 75, 70, 76, 67, 57. `output` says which existing entry
  // an output name may take and whether it is only a trial (see
  // end_trial()).
  void open_channel(std::string_view name, int number, int record_length,
                    ChannelMode mode, OutputOpen output = {});
  // Completes and closes a channel; a channel that is not open is ignored.
  void close_channel(int number);
  // Closes a channel without completing it: output under a temporary name
  // is removed, so the file it replaces stays as it was. A channel that is
  // not open is ignored.
  void abandon_channel(int number);
  // Ends a channel opened for output with OutputUse::kTrial, raising the
  // errors its completion would: its output goes to its temporary or device
  // and the temporary is removed, so no file is made or replaced. True when
  // the output would have replaced an existing file. A channel that is not
  // open is ignored (false).
  bool end_trial(int number);
  // How the disk file open on channel `number` was found for its name:
  // as written, in another letter case, or by its short form; kAsWritten
  // for a device. 52 when not open.
  Match found_as(int number);
  // The host path of the disk file open on channel `number`: the file read,
  // or the file output replaces; "" for a device name such as "LPT1:".
  // 52 when not open.
  const std::string& host_path(int number);
  // Where `name` leads as a file, without opening anything: the host file
  // that an output open would write (letter case, short forms and links
  // resolved), what is there now, and which folder holds it. Nothing for
  // a device name such as "LPT1:". Raises the errors of the name and its
  // folder as an open would: 64, 68, 76. `short_form` is the rule of the
  // output open that the name is for; an input's name takes any entry.
  std::optional<LocatedFile> locate_file(
      std::string_view name,
      ShortFormEntry short_form = ShortFormEntry::kTaken);
  // The lowest process id of the other runs on this machine that are
  // writing the target of output channel `number` (opened with
  // OutputUse::kReplaceWhole) under temporaries of their own at this
  // moment, or 0. Asks the folder afresh, so that of two runs that open
  // the same target, the later always sees the earlier.
  int other_writer(int number);
  // Completes the output channels `numbers`, all opened with
  // OutputUse::kReplaceWhole, together: each is first flushed and closed
  // whole under its temporary name, and only when all of them are do they
  // take their names, one after the other. A failure raises its error; the
  // channels not yet renamed are then left for the end of the run to
  // remove.
  void close_channels_together(const std::vector<int>& numbers);
  // True when an input channel has no more data. 52 when not open, 54 for
  // an output channel.
  bool at_end_of_file(int number);
  // The channel for an input statement: 52 when not open, 62 for output.
  Channel& select_input(int number);
  // The channel for a print statement: 52 when not open, 54 for input.
  PrintTarget& select_output(int number);
  PrintTarget& screen() { return console_; }
  // Whether replaced files are made durable at their close, so that other
  // files the run writes beside its channels' can be made so too.
  Durability durability() const { return durability_; }
  Console& console() { return console_; }
  // The opener of the channels' disk files and its folder index, for a
  // file the run writes or looks for beside them (a scan's sidecar), so
  // that each folder is listed once per run.
  DiskOpener& disk() { return disk_; }

  void close_all_channels(RunEnd end);

 private:
  // The record of channel `number` when it is open, else nullptr.
  Channel* find(int number);
  // Checks the channel number, that it is free, and the record length.
  void check_slot(int number, int record_length);
  void open_device(Device device, ChannelMode mode, std::string_view name,
                   Connection& connection);
  void open_disk_output(const FileName& name, OutputOpen output,
                        Connection& connection);
  // The record of channel `number` (a channel number), made at its first
  // open.
  Channel& record_to_open(int number);
  // The record of channel `number`; 52 when not open.
  Channel& open_record(int number);
  // True when the file `target` names is open on some channel: the same
  // host file, or for output the same path ignoring letter case.
  bool is_open_elsewhere(const OutputTarget& target);
  void close(int number, RunEnd end);

  FileSystem& file_system_;
  Console& console_;
  const Durability durability_;
  DiskOpener disk_;
  HostRoot host_root_;
  // No channel above this number has been opened in this run, so the
  // search for a file open elsewhere stops here instead of at 255.
  int highest_opened_ = 0;
  std::array<std::unique_ptr<Channel>, kHighestChannel + 1> channels_;
  // Scratch for the names of opens, kept so that their room is reused.
  FileName file_name_;
  OutputTarget target_;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_CHANNELS_H_
