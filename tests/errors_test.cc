// Run-time errors: the message table and the report's exact bytes.
#include "runtime/errors.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "tests/support/raised.h"

namespace korveld {
namespace {

// Pins the wording for each number that has a message. A number added here must leave the list of
// the next test, which expects the fallback text for it.
TEST(ErrorText, IsTheMessageOfEveryNumber) {
  const std::pair<int, const char*> messages[] = {
      {2, "Syntax error"},
      {3, "RETURN without GOSUB"},
      {4, "Out of DATA"},
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {10, "Duplicate definition"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {14, "Out of string space"},
      {16, "String formula too complex"},
      {19, "No RESUME"},
      {20, "RESUME without error"},
      {24, "Device timeout"},
      {25, "Device fault"},
      {27, "Out of paper"},
      {39, "CASE ELSE expected"},
      {40, "Variable required"},
      {50, "FIELD overflow"},
      {51, "Internal error"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {56, "FIELD statement active"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {59, "Bad record length"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {63, "Bad record number"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {69, "Communication-buffer overflow"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {73, "Advanced feature unavailable"},
      {74, "Rename across disks"},
      {75, "Path/File access error"},
      {76, "Path not found"},
  };
  for (auto [number, text] : messages) {
    EXPECT_EQ(error_text(number), text) << number;
  }
}

// Longer gaps in the table are tested at their ends, such as 28 and 38, or 41 and 49. The large
// and negative numbers catch a lookup that narrows or drops the sign: 0x1035 has the low byte
// 0x35, which is 53, and would wrongly give "File not found" if cut to a byte, as -53 would if
// negated.
TEST(ErrorText, ANumberWithoutAMessageIsUnprintable) {
  for (int number : {0,  1,  8,  12, 15, 17, 18,  21,  23,  26,     28, 38,
                     41, 49, 60, 65, 66, 77, 100, 255, 256, 0x1035, -1, -53}) {
    EXPECT_EQ(error_text(number), "Unprintable error") << number;
  }
}

// The site's own value is the address after the colon, written as four upper-case hexadecimal
// digits. The last two rows show this with values cast straight to a site: 0xABCD gives "ABCD",
// and 0x000F keeps its leading zeros as "000F". The two spaces after the module name are part of
// the expected bytes.
TEST(ErrorReport, IsTheMessageModuleAndAddressBetweenLineEnds) {
  struct Case {
    int number;
    ErrorSite site;
    const char* report;
  };
  const Case cases[] = {
      {53, ErrorSite::kOpenChannel,
       "\r\nFile not found in module KORVELD  at address 1C3F:0112\r\n"},
      {61, ErrorSite::kWriteData,
       "\r\nDisk full in module KORVELD  at address 1C3F:0274\r\n"},
      {5, ErrorSite::kStringOperation,
       "\r\nIllegal function call in module KORVELD  at address 1C3F:03A4\r\n"},
      {6, ErrorSite::kArithmetic,
       "\r\nOverflow in module KORVELD  at address 1C3F:03DE\r\n"},
      {62, ErrorSite::kConsoleInput,
       "\r\nInput past end of file in module KORVELD  at address "
       "1C3F:0330\r\n"},
      {75, ErrorSite::kCloseChannel,
       "\r\nPath/File access error in module KORVELD  at address "
       "1C3F:0186\r\n"},
      {1, ErrorSite::kReadData,
       "\r\nUnprintable error in module KORVELD  at address 1C3F:0238\r\n"},
      {100, ErrorSite::kMemory,
       "\r\nUnprintable error in module KORVELD  at address 1C3F:0418\r\n"},
      {7, static_cast<ErrorSite>(0xABCD),
       "\r\nOut of memory in module KORVELD  at address 1C3F:ABCD\r\n"},
      {7, static_cast<ErrorSite>(0x000F),
       "\r\nOut of memory in module KORVELD  at address 1C3F:000F\r\n"},
  };
  for (const Case& test : cases) {
    // The cast lets a row use a number without a message, such as 1 or 100, which still gets a
    // full report with its address.
    EXPECT_EQ(error_report(RuntimeError(static_cast<ErrorNumber>(test.number),
                                        test.site)),
              test.report)
        << test.number;
  }
}

// Two services with one address would make their reports impossible to tell apart. The sites are
// listed by hand, since C++ cannot walk an enum here, so a new one is covered only once it is
// added to the list.
TEST(ErrorReport, EveryServiceHasAnAddressOfItsOwn) {
  const ErrorSite sites[] = {
      ErrorSite::kOpenChannel,     ErrorSite::kCloseChannel,
      ErrorSite::kEndOfFileTest,   ErrorSite::kSelectChannel,
      ErrorSite::kReadData,        ErrorSite::kWriteData,
      ErrorSite::kFieldInput,      ErrorSite::kLineInput,
      ErrorSite::kConsoleInput,    ErrorSite::kTextToNumber,
      ErrorSite::kStringOperation, ErrorSite::kArithmetic,
      ErrorSite::kMemory,
  };
  const std::string start =
      "\r\nFile not found in module KORVELD  at address 1C3F:";
  std::set<std::string> addresses;
  for (ErrorSite site : sites) {
    std::string report =
        error_report(RuntimeError(ErrorNumber::kFileNotFound, site));
    // ASSERT leaves the test before the next line when the start differs; substr() would throw on
    // a report shorter than the expected start.
    ASSERT_EQ(report.substr(0, start.size()), start);
    addresses.insert(report.substr(start.size()));
  }
  // With the common start cut off, only the address and line end remain, so a repeated address
  // collapses in the set and leaves it smaller than the list.
  EXPECT_EQ(addresses.size(), std::size(sites));
}

// Checks the number as a plain 64, which also pins the value behind kBadFileName that the file
// name tests expect.
TEST(RaiseError, ThrowsTheNumberAndItsSite) {
  RuntimeError error = testing::raised(
      [] { raise_error(ErrorNumber::kBadFileName, ErrorSite::kOpenChannel); });
  EXPECT_EQ(error.number(), 64);
  EXPECT_EQ(error.site(), ErrorSite::kOpenChannel);
}

}  // namespace
}  // namespace korveld
