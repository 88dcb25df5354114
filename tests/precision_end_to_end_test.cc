// A sheet whose pixel size depends on the intermediates' precision: the
// difference of its pixel columns, 12670.56 - 0.063 as Singles, divides
// 42728 m. Rounded to 64 bits the quotient stores as 3.3722434; with a
// 113-bit intermediate (binary128 long double, as on 64-bit ARM) it would
// store as 3.3722437 and print as 3.372244.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

TEST(Precision, PixelSizeOfASheetWithASmallFirstPixelColumn) {
  TestFolder folder;
  folder.write("shift.txt", "");
  folder.write("list.txt", "P0010001\r\n");
  folder.write("P0010001.tab",
               registration_line({{{"3456.789", "5678.901", "0.063", "0"},
                                   {"3456.789", "5677.901", "0", "400"},
                                   {"3499.517", "5678.901", "12670.56", "0"},
                                   {"", "", "", ""}}}) +
                   "\r\n");
  RunResult run = run_korveld(folder, "list.txt\r\n");
  ASSERT_EQ(run.status, 0) << run.screen;
  std::optional<std::string> file = folder.read("P0010001.TFW");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->substr(0, file->find("\r\n")), "         3.372243 ");
}

}  // namespace
}  // namespace korveld::testing
