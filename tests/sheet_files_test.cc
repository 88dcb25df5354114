// A sheet's files: their names, the world file named as its registration
// table was found, whatever was opened in between, and the world file
// opened on trial, which makes and changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "conversion/sheet_loop.h"
#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/print.h"
#include "tests/host_facts.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/raised.h"
#include "tests/support/test_folder.h"

namespace korveld::testing {
namespace {

using Names = std::vector<std::string>;

class SheetFilesTest : public ::testing::Test {
 protected:
  ~SheetFilesTest() override { channels_.close_all_channels(RunEnd::kFailed); }

  ListedSheet sheet(const std::string& name) {
    ListedSheet listed;
    listed.name = name;
    name_files(listed);
    return listed;
  }
  // Opens the sheet's table and world file as a conversion does, writes
  // "new" and closes both.
  void convert(ListedSheet& listed) {
    write_world_file(listed, OutputUse::kWrite);
    channels_.close_channel(kWorldFileChannel);
  }
  // The sheet's world file opened on trial and written, then ended.
  bool try_world_file(ListedSheet& listed) {
    write_world_file(listed, OutputUse::kTrial);
    return channels_.end_trial(kWorldFileChannel);
  }
  // Opens the sheet's table, then its world file for `use`, writes "new"
  // there and closes the table; the world file stays open.
  void write_world_file(ListedSheet& listed, OutputUse use) {
    open_registration_table(channels_, listed);
    open_world_file(channels_, listed, use);
    print_text(channels_.select_output(kWorldFileChannel), "new",
               Separator::kContinue);
    channels_.close_channel(kRegistrationChannel);
  }

  TestFolder folder_;
  FakeFileSystem files_{folder_};
  Console console_{files_};
  Channels channels_{files_, console_};
};

TEST_F(SheetFilesTest, NamesAreTheSheetNameWithTheirEndings) {
  ListedSheet listed = sheet("K3120001");
  EXPECT_EQ(listed.files.registration_table(), "K3120001.tab");
  EXPECT_EQ(listed.files.world_file(), "K3120001.TFW");
  // The names of a shorter sheet after it, and of one copied.
  listed.name = "A1";
  name_files(listed);
  const ListedSheet copied = listed;
  EXPECT_EQ(copied.files.registration_table(), "A1.tab");
  EXPECT_EQ(copied.files.world_file(), "A1.TFW");
}

TEST_F(SheetFilesTest, ANameTooLongForItsFilesRaises5AndLeavesNoOldNames) {
  ListedSheet listed = sheet("K3120001");
  listed.name.assign(32763, 'N');
  name_files(listed);
  EXPECT_EQ(listed.files.registration_table().size(), kLongestString);
  EXPECT_EQ(listed.files.world_file(), listed.name + ".TFW");
  listed.name.assign(32764, 'N');
  EXPECT_EQ(raised([&] { name_files(listed); }).number(), 5);
  EXPECT_EQ(listed.files.registration_table(), "");
  EXPECT_EQ(listed.files.world_file(), "");
  EXPECT_EQ(listed.file_at_work(), "");
}

TEST_F(SheetFilesTest, AFailureNamesTheFileAtWork) {
  ListedSheet listed = sheet("M");
  EXPECT_EQ(
      raised([&] { open_registration_table(channels_, listed); }).number(), 53);
  EXPECT_EQ(listed.file_at_work(), "M.tab");
  folder_.make_folder("A1.TFW");
  folder_.write("A1.tab", "table");
  listed = sheet("A1");
  EXPECT_EQ(raised([&] { convert(listed); }).number(), 75);
  EXPECT_EQ(listed.file_at_work(), "A1.TFW");
}

// ---- The world file named as its registration table was found ------------

struct NameCase {
  std::string name;
  std::string table;       // the entry of longsheetname.tab
  Match found_as;          // how it is found
  std::string world_file;  // the entry there before, "" for none
  std::string written;     // the entry the world file goes to
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

// Each way the table may be found, with each world file there before: the
// entry of that world file ("" for none), and the entry the world file goes
// to for a table found as written, in other case and by its short form.
std::vector<NameCase> name_cases() {
  const std::string kTables[] = {"longsheetname.tab", "LongSheetName.TAB",
                                 "LONGSHEE.TAB"};
  const Match kFoundAs[] = {Match::kAsWritten, Match::kIgnoringCase,
                            Match::kShortForm};
  const std::string kTableNames[] = {"TableAsWritten", "TableInOtherCase",
                                     "TableByShortForm"};
  struct WorldFileRow {
    std::string name;
    std::string world_file;
    std::string written[3];  // by how the table is found, as above
  };
  const WorldFileRow kRows[] = {
      {"NoWorldFile",
       "",
       {"longsheetname.TFW", "longsheetname.TFW", "longsheetname.TFW"}},
      {"WorldFileAsWritten",
       "longsheetname.TFW",
       {"longsheetname.TFW", "longsheetname.TFW", "longsheetname.TFW"}},
      {"WorldFileInOtherCase",
       "LONGSHEETNAME.tfw",
       {"LONGSHEETNAME.tfw", "LONGSHEETNAME.tfw", "LONGSHEETNAME.tfw"}},
      // Another sheet's 8.3 world file is left alone by a long table, and
      // is the world file of the 8.3 table.
      {"WorldFileByShortForm",
       "LONGSHEE.TFW",
       {"longsheetname.TFW", "longsheetname.TFW", "LONGSHEE.TFW"}},
  };
  std::vector<NameCase> cases;
  for (const WorldFileRow& row : kRows) {
    for (int found = 0; found < 3; ++found) {
      cases.push_back({kTableNames[found] + row.name, kTables[found],
                       kFoundAs[found], row.world_file, row.written[found]});
    }
  }
  return cases;
}

class WorldFileName : public SheetFilesTest,
                      public ::testing::WithParamInterface<NameCase> {};

TEST_P(WorldFileName, FollowsHowTheTableWasFound) {
  const NameCase& c = GetParam();
  folder_.write(c.table, "table");
  if (!c.world_file.empty()) folder_.write(c.world_file, "old");
  ListedSheet listed = sheet("longsheetname");
  convert(listed);
  // A disk that ignores letter case finds the table as written.
  if (!kDiskIgnoresLetterCase || c.found_as != Match::kIgnoringCase) {
    EXPECT_EQ(listed.resolved.registration_table_found_as, c.found_as);
  }
  EXPECT_EQ(folder_.read(c.written), "new");
  Names expected = {c.table, c.written};
  if (!c.world_file.empty() && c.world_file != c.written) {
    expected.push_back(c.world_file);
    EXPECT_EQ(folder_.read(c.world_file), "old");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_.entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldFileName,
                         ::testing::ValuesIn(name_cases()), CaseName());

// Which file was opened last plays no part: only the sheet's own table.
TEST_F(SheetFilesTest, AnOpenInBetweenLeavesTheWorldFilesNameAlone) {
  folder_.write("longname1.tab", "table");
  folder_.write("LONGNAME.TFW", "another sheet's");
  folder_.write("LONGSHEE.TAB", "found by its short form");
  ListedSheet listed = sheet("longname1");
  open_registration_table(channels_, listed);
  channels_.open_channel("longsheetname.tab", 4, kDefaultRecordLength,
                         ChannelMode::kInput);
  ASSERT_EQ(channels_.found_as(4), Match::kShortForm);
  open_world_file(channels_, listed, OutputUse::kWrite);
  channels_.close_all_channels(RunEnd::kNormal);
  EXPECT_EQ(folder_.read("LONGNAME.TFW"), "another sheet's");
  EXPECT_EQ(folder_.read("longname1.TFW"), "");
}

// ---- The world file on trial ----------------------------------------------

TEST_F(SheetFilesTest, ATrialMakesNoWorldFileAndLeavesNoTemporary) {
  folder_.write("A1.tab", "table");
  ListedSheet listed = sheet("A1");
  EXPECT_FALSE(try_world_file(listed));
  EXPECT_EQ(folder_.entries(), (Names{"A1.tab"}));
  EXPECT_EQ(files_.open_handles(), 0u);
}

TEST_F(SheetFilesTest, ATrialLeavesAnExistingWorldFileAsItWas) {
  folder_.write("A1.tab", "table");
  folder_.write("a1.tfw", "old");
  ListedSheet listed = sheet("A1");
  EXPECT_TRUE(try_world_file(listed));
  // A disk that ignores letter case finds the name as written.
  EXPECT_EQ(listed.resolved.world_file,
            kDiskIgnoresLetterCase ? "A1.TFW" : "a1.tfw");
  EXPECT_EQ(folder_.entries(), (Names{"A1.tab", "a1.tfw"}));
  EXPECT_EQ(folder_.read("a1.tfw"), "old");
}

// Where the folder refuses a temporary, a conversion rewrites the world
// file in place, which cuts it at the open; a trial does not open it.
TEST_F(SheetFilesTest, ATrialNeverCutsAWorldFileItWouldRewriteInPlace) {
  folder_.write("A1.tab", "table");
  folder_.write("A1.TFW", "old");
  files_.fail_always(Call::kCreateNewFile, EACCES);
  ListedSheet listed = sheet("A1");
  EXPECT_TRUE(try_world_file(listed));
  EXPECT_EQ(folder_.read("A1.TFW"), "old");
  EXPECT_EQ(files_.count(Call::kOpenForRewriting), 0);
}

TEST_F(SheetFilesTest, ATrialOnAFullDiskFailsAsTheConversionDoes) {
  folder_.write("A1.tab", "table");
  folder_.write("A1.TFW", "old");
  files_.fail_always(Call::kWrite, ENOSPC);
  ListedSheet listed = sheet("A1");
  EXPECT_EQ(raised([&] { try_world_file(listed); }).number(), 61);
  EXPECT_EQ(raised([&] { convert(listed); }).number(), 61);
  EXPECT_EQ(folder_.entries(), (Names{"A1.TFW", "A1.tab"}));
  EXPECT_EQ(folder_.read("A1.TFW"), "old");
}

}  // namespace
}  // namespace korveld::testing
