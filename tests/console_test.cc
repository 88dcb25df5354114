// The console's screen output: when it reaches standard output.
#include "runtime/console.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/channels.h"
#include "runtime/print.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/test_folder.h"

namespace korveld::testing {
namespace {

TEST(Console, ScreenOutputIsWrittenOutBeforeAChannelIsOpened) {
  TestFolder folder;
  folder.write("A1.tab", "line\r\n");
  FakeFileSystem files(folder);
  Console console(files);
  Channels channels(files, console);
  // Ending the statement adds a carriage return and line feed, so A1 becomes the four characters
  // expected after the open.
  print_text(console, "A1", Separator::kEndOfStatement);
  EXPECT_EQ(files.screen(), "") << "gathered until something is written out";
  channels.open_channel("A1.tab", 2, kDefaultRecordLength, ChannelMode::kInput);
  EXPECT_EQ(files.screen(), "A1\r\n");
  // A failing open has written it out as well.
  print_text(console, "B2", Separator::kEndOfStatement);
  // B2.tab was never written to the folder, so opening it for input fails; channel 2 still holds
  // A1.tab, hence another number.
  EXPECT_THROW(channels.open_channel("B2.tab", 3, kDefaultRecordLength,
                                     ChannelMode::kInput),
               RuntimeError);
  // The screen text accumulates: A1 appears once, so the first open also emptied what had been
  // gathered.
  EXPECT_EQ(files.screen(), "A1\r\nB2\r\n");
  channels.close_all_channels(RunEnd::kNormal);
}

}  // namespace
}  // namespace korveld::testing
