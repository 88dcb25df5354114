// The whole program run in a temporary folder: transcript, exit status and
// files, byte for byte. Here the dialogue and the list; the shift list and
// the registration tables add their own cases in their own files.
#include "tests/end_to_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korveld::testing {
namespace {

// Compares the whole folder after the run, not just the files a case names, so a file left behind,
// lost or changed fails the test as surely as a wrong screen. The checks are EXPECT, not ASSERT: a
// wrong status still lets the screen and files be compared, which helps to tell where a run went
// astray.
TEST_P(WholeRun, EndsWithItsScreenStatusAndFiles) {
  const RunCase& c = GetParam();
  TestFolder folder;
  write_files(folder, c.files);
  RunResult run = run_korveld(folder, c.typed, c.arguments, c.environment);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.screen, c.screen);
  // Laying the written files over the starting ones replaces a name already there and adds a new
  // one. Keys differ by letter case, so for a folder with "a1.tfw" a stray "A1.TFW" beside it
  // would be an extra entry and fail.
  Files expected = c.files;
  for (const auto& [name, bytes] : c.written) expected[name] = bytes;
  EXPECT_EQ(files_in(folder), expected);
}

// The screen is the same whether the list's name is typed or given as an argument, so both kinds
// of case build on this one string.
const std::string kListScreen = screen_start("list.txt", " 1 ");

// Fields left off the end of a case are empty; with no written files the folder must end exactly
// as it began. sheet_folder() inserts its defaults without overwriting, so a case that gives its
// own "A1.tab", even an empty one, keeps it. That is how the empty table reaches error 62 while
// the earlier A1.TFW must survive.
std::vector<RunCase> dialogue_cases() {
  // A run ended by a reported error exits with that error's number. For "A1,C3,B2", A1 is
  // converted, C3 is echoed and has no table, and the run stops with 53: A1.TFW stays and B2 is
  // never echoed. A new world file takes the letters of the list's name, "a1" giving "a1.TFW".
  return {
      {"ConvertsEverySheetOfTheList",
       sheet_folder({{"list.txt", "A1\r\nB2\r\n"}}),
       "list.txt\r\n",
       kListScreen + echo_lines("A1") + echo_lines("B2"),
       0,
       {{"A1.TFW", kWorldFileA1}, {"B2.TFW", kWorldFileB2}}},
      {"EmptyListConvertsNothing", sheet_folder({{"list.txt", ""}}),
       "list.txt\n", kListScreen, 0},
      {"MissingRegistrationTableEndsTheRunAfterItsEchoLines",
       sheet_folder({{"list.txt", "A1,C3,B2"}}),
       "list.txt\n",
       kListScreen + echo_lines("A1") + echo_lines("C3") +
           report("File not found", "0112"),
       53,
       {{"A1.TFW", kWorldFileA1}}},
      {"FailureAfterOpeningTheWorldFileKeepsTheEarlierOne",
       sheet_folder({{"A1.TFW", "earlier world file"},
                     {"A1.tab", ""},
                     {"list.txt", "A1"}}),
       "list.txt\n",
       kListScreen + echo_lines("A1") +
           report("Input past end of file", "02F8"),
       62},
      {"SuccessfulRunReplacesAnEarlierWorldFile",
       sheet_folder({{"A1.TFW", std::string(2000, 'x')}, {"list.txt", "A1"}}),
       "list.txt\n",
       kListScreen + echo_lines("A1"),
       0,
       {{"A1.TFW", kWorldFileA1}}},
      {"ExistingWorldFileIsReplacedUnderItsOwnName",
       sheet_folder({{"a1.tfw", "old"}, {"list.txt", "A1"}}),
       "list.txt\n",
       kListScreen + echo_lines("A1"),
       0,
       {{"a1.tfw", kWorldFileA1}}},
      {"NamesResolveIgnoringLetterCase",
       sheet_folder({{"list.txt", "a1"}}),
       "LIST.TXT\n",
       screen_start("LIST.TXT", " 1 ") + echo_lines("a1"),
       0,
       {{"a1.TFW", kWorldFileA1}}},
      {"MissingShiftListEndsTheRunAfterThePrompt",
       {{"A1.tab", kTableA1}, {"list.txt", "A1"}},
       "list.txt\n",
       std::string(kPrompt) + "list.txt\r\n" + report("File not found", "0112"),
       53},
      {"MissingListFile", sheet_folder({}), "nolist.txt\n",
       screen_start("nolist.txt", " 1 ") + report("File not found", "0112"),
       53},
      {"ListInAMissingFolder", sheet_folder({}), "nodir\\list.txt\n",
       screen_start("nodir\\list.txt", " 1 ") +
           report("Path not found", "0112"),
       76},
      {"EndOfInputBeforeTheTypedLine", sheet_folder({}), "",
       std::string(kPrompt) + report("Input past end of file", "0330"), 62},
      {"EmptyTypedNameIsABadFileName", sheet_folder({}), "\n",
       screen_start("", " 1 ") + report("Bad file name or number", "0112"), 52},
      {"TypedLineKeepsItsFirstItemOnly",
       sheet_folder({{"list.txt", "A1"}}),
       "  list.txt  , more\r\n",
       screen_start("  list.txt  , more", " 1 ") + echo_lines("A1"),
       0,
       {{"A1.TFW", kWorldFileA1}}},
      {"BadSheetNameIsReported", sheet_folder({{"list.txt", "A+1"}}),
       "list.txt\n",
       kListScreen + echo_lines("A+1") + report("Bad file name", "0112"), 64},
      {"ListNamedOnTheCommandLine",
       sheet_folder({{"list.txt", "A1"}}),
       "",
       kListScreen + echo_lines("A1"),
       0,
       {{"A1.TFW", kWorldFileA1}},
       {"list.txt"}},
      // The usage goes to standard error.
      {"TwoArgumentsAreAUsageError",
       sheet_folder({{"list.txt", "A1"}}),
       "",
       "",
       2,
       {},
       {"list.txt", "other.txt"}},
      {"No87ValueIsShownAtStartUp",
       sheet_folder({{"list.txt", ""}}),
       "list.txt\n",
       "  no coprocessor\r\n" + kListScreen,
       0,
       {},
       {},
       {"NO87=  no coprocessor"}},
      {"BlankNo87ValueIsNotShown",
       sheet_folder({{"list.txt", ""}}),
       "list.txt\n",
       kListScreen,
       0,
       {},
       {},
       {"NO87=   "}},
  };
}

// googletest joins cases to the TEST_P by suite name, so groups instantiated in other files of the
// same test program run through the body above too. Each group needs a prefix of its own.
INSTANTIATE_TEST_SUITE_P(Dialogue, WholeRun,
                         ::testing::ValuesIn(dialogue_cases()), CaseName());

TEST(EndToEnd, HelpAndVersionWriteNoFiles) {
  TestFolder folder;
  write_files(folder, sheet_folder({}));
  RunResult help = run_korveld(folder, "", {"--help"});
  EXPECT_EQ(help.status, 0);
  // Only the usage line is pinned, so the rest of the help can change freely. The --crs option
  // must appear just in builds with GDAL.
  EXPECT_NE(
      help.screen.find(
          kKorveldHasGdal
              ? "Usage: korveld [--sync] [--keep-going] [--crs CRS] [LIST]"
              : "Usage: korveld [--sync] [--keep-going] [LIST]"),
      std::string::npos);
  RunResult version = run_korveld(folder, "", {"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind() from position 0 can match only at the very start, which makes this a test for a
  // prefix.
  EXPECT_EQ(version.screen.rfind("korveld ", 0), 0u);
  // The second line says what the build has of the GIS parts.
  EXPECT_NE(version.screen.find(kKorveldHasGdal ? "\nwith GDAL "
                                                : "\nbuilt without GDAL: "),
            std::string::npos)
      << version.screen;
  EXPECT_EQ(files_in(folder), sheet_folder({}));
}

TEST(EndToEnd, ListOfMoreThan5000NamesConvertsTheFirst5000) {
  std::string list;
  for (int i = 0; i < 5001; ++i) list += "A1\r\n";
  // Each entry takes 4 bytes, so the list has 20004 and the last entry starts at 20000. Replacing
  // 2 bytes there turns "A1" into "C3" and keeps its line end.
  list.replace(list.size() - 4, 2, "C3");  // the 5001st would fail
  TestFolder folder;
  write_files(folder, sheet_folder({{"list.txt", list}}));
  RunResult run = run_korveld(folder, "list.txt\n");
  // The screen is the older program's; standard error and the status say
  // that a name was left.
  EXPECT_EQ(run.status, 1);
  // C3 must not even be echoed: a run that went on to it would add its lines here and stop on the
  // missing table.
  std::string expected = kListScreen;
  for (int i = 0; i < 5000; ++i) expected += echo_lines("A1");
  EXPECT_EQ(run.screen, expected);
  EXPECT_EQ(run.errors,
            "korveld: 1 name of the list after the first 5000 was not "
            "converted, the first of them C3 (--keep-going converts every "
            "name)\n");
}

}  // namespace
}  // namespace korveld::testing
