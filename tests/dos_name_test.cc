// DOS file names: the rules a name must pass, the host path it becomes and
// the 8.3 short form.
#include "runtime/dos_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

#include "runtime/errors.h"
#include "runtime/file_system.h"
#include "runtime/host_file_system.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/raised.h"
#include "tests/support/test_folder.h"

namespace korveld {
namespace {

using testing::raised;
using testing::TestFolder;

struct NameCase {
  std::string name;
  std::string host_path;  // when accepted
  int error;              // else the error raised
};

void PrintTo(const NameCase& test, std::ostream* out) {
  *out << '"' << test.name << '"';
}

// Components of eight characters joined by backslashes: the DOS path
// "C:\" + this is 2 + 9 * count characters long.
std::string eight_letter_components(int count) {
  std::string name;
  for (int i = 0; i < count; ++i) {
    if (i > 0) name += '\\';
    name += "ABCDEFGH";
  }
  return name;
}

std::string host_form(std::string dos_path) {
  for (char& byte : dos_path) {
    if (byte == '\\') byte = '/';
  }
  return dos_path;
}

class NormaliseFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(NormaliseFileName, GivesTheHostPathOrTheError) {
  const NameCase& test = GetParam();
  FileName out;
  RuntimeError error = raised([&] { normalise_file_name(test.name, out); });
  EXPECT_EQ(error.number(), test.error);
  if (test.error == 0) {
    EXPECT_EQ(out.host_path, test.host_path);
  } else {
    EXPECT_EQ(error.site(), ErrorSite::kOpenChannel);
  }
}

const NameCase kAccepted[] = {
    {"a1.tab", "a1.tab", 0},
    {"A1.TAB", "A1.TAB", 0},
    {"maps\\a1.tab", "maps/a1.tab", 0},
    {"maps/a1.tab", "maps/a1.tab", 0},
    {"maps/sub\\a1.tab", "maps/sub/a1.tab", 0},
    {"c:\\maps\\a1", "/maps/a1", 0},
    {"C:/maps/a1", "/maps/a1", 0},
    {"C:a1.tab", "a1.tab", 0},
    {"\\a1.tab", "/a1.tab", 0},
    {"\\", "/", 0},
    {".\\a1.tab", "a1.tab", 0},
    {"maps\\.\\a1.tab", "maps/a1.tab", 0},
    {"maps\\a1.tab\\.", "maps/a1.tab", 0},
    {"x\\..\\a1.tab", "a1.tab", 0},
    {"a\\b\\..\\c", "a/c", 0},
    {"\\a\\..\\b", "/b", 0},
    {"..\\a1.tab", "../a1.tab", 0},
    {"..\\..\\a1.tab", "../../a1.tab", 0},
    {"x\\..\\..\\a1", "../a1", 0},
    {"..\\a\\..\\b", "../b", 0},
    // Names keep their letters and length as written; the host resolves
    // letter case and short forms later.
    {"longsheetname.tfw", "longsheetname.tfw", 0},
    {"My Sheet.tab", "My Sheet.tab", 0},
    {" a1.tab ", " a1.tab ", 0},
    {"A1.", "A1.", 0},
    {"a_b-c!.t~b", "a_b-c!.t~b", 0},
    {"#$%&'()@.^`{", "#$%&'()@.^`{", 0},
    {"\x80\xE4\xFF.tab", "\x80\xE4\xFF.tab", 0},
};
INSTANTIATE_TEST_SUITE_P(Accepted, NormaliseFileName,
                         ::testing::ValuesIn(kAccepted));

const NameCase kBadCharacters[] = {
    {"a\"b", "", 64},
    {"a+b", "", 64},
    {"a,b", "", 64},
    {"ab:c", "", 64},
    {"a;b", "", 64},
    {"a<b", "", 64},
    {"a=b", "", 64},
    {"a>b", "", 64},
    {"a[b", "", 64},
    {"a]b", "", 64},
    {"a|b", "", 64},
    {"a*", "", 64},
    {"a?.tab", "", 64},
    {"*.*", "", 64},
    {"maps\\a?\\b", "", 64},
    {"a\tb", "", 64},
    {"a\x01", "", 64},
    {"a\x1F", "", 64},
    {std::string("a\0b", 3), "", 64},
    {"a\rb", "", 64},
};
INSTANTIATE_TEST_SUITE_P(BadCharacters, NormaliseFileName,
                         ::testing::ValuesIn(kBadCharacters));

const NameCase kBadForms[] = {
    {".tab", "", 64},                              // a leading dot
    {"maps\\.hidden", "", 64}, {"a.b.c", "", 64},  // a second dot
    {"a..b", "", 64},          {"a1.tab.", "", 64},
    {"...", "", 64},                                // a third consecutive dot
    {"a\\...\\b", "", 64},     {"a\\\\b", "", 64},  // an empty component
    {"a//b", "", 64},          {"\\\\a", "", 64},
    {"maps\\", "", 64},                              // a trailing separator
    {"maps/", "", 64},         {"\\..\\a", "", 64},  // climbing above the root
    {"c:\\..\\a", "", 64},     {"\\a\\..\\..\\b", "", 64},
    {"\\..", "", 64},          {"1:a", "", 64},  // not a drive letter
    {"d:a+b", "", 68},                           // the drive is checked first
    {"d:a1.tab", "", 68},                        // a drive other than C:
    {"A:\\a1.tab", "", 68},    {"z:", "", 68},
};
INSTANTIATE_TEST_SUITE_P(BadForms, NormaliseFileName,
                         ::testing::ValuesIn(kBadForms));

// The 129-character limit applies to "C:\" and the 8.3 forms of the
// components, not to the name as written.
const NameCase kLengths[] = {
    {eight_letter_components(14), host_form(eight_letter_components(14)), 0},
    {eight_letter_components(13) + "\\ABCDEF.IJ",
     host_form(eight_letter_components(13)) + "/ABCDEF.IJ", 0},  // 129
    {eight_letter_components(13) + "\\ABCDEF.IJK", "", 64},      // 130
    {eight_letter_components(14) + "\\X", "", 64},
    {"\\" + eight_letter_components(14) + "\\X", "", 64},
    {"C:" + eight_letter_components(14) + "\\X", "", 64},
    // A base past 8 characters goes on as the extension: 8 + 1 + 2 here.
    {eight_letter_components(13) + "\\ABCDEFGHIJ", "", 64},  // 131
    // Long host names whose short forms fit.
    {eight_letter_components(12) + "\\ABCDEFGHIJKLMNOPQRSTUVWXYZ",
     host_form(eight_letter_components(12)) + "/ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0},
    {eight_letter_components(12) + "\\ABCDEFGHIJKLMN.OPQRSTUVWXYZ",
     host_form(eight_letter_components(12)) + "/ABCDEFGHIJKLMN.OPQRSTUVWXYZ",
     0},
    // Components taken back by ".." no longer count.
    {"X\\..\\" + eight_letter_components(14),
     host_form(eight_letter_components(14)), 0},
    {eight_letter_components(14) + "\\X\\..",
     host_form(eight_letter_components(14)), 0},
};
INSTANTIATE_TEST_SUITE_P(Lengths, NormaliseFileName,
                         ::testing::ValuesIn(kLengths));

// A name of one component, which takes the one-pass check, is refused or
// taken as the same name after "x\..\", which takes the general way.
void expect_taken_as_through_a_folder(const std::string& name) {
  FileName plain;
  FileName through_folder;
  const int plain_error =
      raised([&] { normalise_file_name(name, plain); }).number();
  const int folder_error =
      raised([&] {
        normalise_file_name("x\\..\\" + name, through_folder);
      }).number();
  ASSERT_EQ(plain_error, folder_error) << '"' << name << '"';
  if (plain_error != 0) return;
  EXPECT_EQ(plain.host_path, through_folder.host_path) << name;
  EXPECT_EQ(plain.file(), through_folder.file()) << name;
  EXPECT_EQ(plain.parents, through_folder.parents) << name;
  EXPECT_EQ(plain.file_is_dos_name, is_dos_name(plain.file())) << name;
  EXPECT_EQ(through_folder.file_is_dos_name, is_dos_name(plain.file())) << name;
}

// A name of one component takes a shorter way than one with folders; every
// byte (but a colon after the first, which names a drive) is accepted or
// refused alike on both, and by is_dos_name().
TEST(NormaliseFileName, ANameOfOneComponentFollowsTheSameRules) {
  for (int code = 1; code < 256; ++code) {
    const char byte = static_cast<char>(code);
    if (byte == '\\' || byte == '/') continue;
    for (const std::string& name :
         {std::string("ab") + byte + "1.tab", std::string(1, byte) + "b",
          std::string("ab") + byte}) {
      expect_taken_as_through_a_folder(name);
    }
    const bool dos_byte =
        code >= 0x20 && code != '.' &&
        std::string_view("\"+,:;<=>[]|*?").find(byte) == std::string_view::npos;
    EXPECT_EQ(is_dos_name(std::string("A") + byte), dos_byte) << code;
  }
}

// Every name of up to 6 bytes made of "a", "B", ".", "+" and " ", and each
// after seven letters: dots
// leading, doubled, trailing, or the whole name, in the one-pass check of a
// name of one component and the general way alike; and is_dos_name() as
// the rule says it.
TEST(NormaliseFileName, ANameOfOneComponentTakesItsDotsAsEveryName) {
  const std::string bytes = "aB.+ ";
  std::vector<std::string> names = {""};
  for (std::size_t begin = 0, size = 0; size < 6; ++size) {
    const std::size_t end = names.size();
    for (std::size_t i = begin; i < end; ++i) {
      for (char byte : bytes) names.push_back(names[i] + byte);
    }
    begin = end;
  }
  // The same after seven letters too: bases and extensions too long.
  for (std::size_t i = 0, size = names.size(); i < size; ++i) {
    names.push_back("aaaaaaa" + names[i]);
  }
  for (const std::string& name : names) {
    expect_taken_as_through_a_folder(name);
    const std::size_t dot = name.find('.');
    const std::size_t base = std::min(dot, name.size());
    const std::size_t extension =
        dot == std::string::npos ? 0 : name.size() - dot - 1;
    const bool dos = base >= 1 && base <= 8 && extension <= 3 &&
                     (dot == std::string::npos || extension >= 1) &&
                     name.find('.', base + 1) == std::string::npos &&
                     name.find('+') == std::string::npos;
    EXPECT_EQ(is_dos_name(name), dos) << '"' << name << '"';
  }
}

TEST(NormaliseFileName, SplitsFolderAndFile) {
  struct Case {
    const char* name;
    const char* folder;
    const char* file;
  };
  const Case cases[] = {
      {"a1.tab", "", "a1.tab"},
      {"maps\\a1.tab", "maps/", "a1.tab"},
      {"maps\\sub/a1.tab", "maps/sub/", "a1.tab"},
      {"c:\\a1", "/", "a1"},
      {"c:\\maps\\a1", "/maps/", "a1"},
      {"..\\a1", "../", "a1"},
      {"x\\..\\a1", "", "a1"},
  };
  for (const Case& test : cases) {
    FileName out;
    normalise_file_name(test.name, out);
    EXPECT_EQ(out.folder(), test.folder) << test.name;
    EXPECT_EQ(out.file(), test.file) << test.name;
  }
}

TEST(NormaliseFileName, ReusesTheOutputWithoutTraces) {
  FileName out;
  normalise_file_name("maps\\sub\\longsheetname.tab", out);
  normalise_file_name("a1", out);
  EXPECT_EQ(out.host_path, "a1");
  EXPECT_EQ(out.folder(), "");
  EXPECT_EQ(out.file(), "a1");
}

// ".." components, `count` of them, each followed by a backslash.
std::string climbs(std::size_t count) {
  std::string name;
  for (std::size_t i = 0; i < count; ++i) name += "..\\";
  return name;
}

TEST(HostRoot, ClimbingAboveTheHostsRootIsABadFileName) {
#if defined(_WIN32)
  GTEST_SKIP() << "counts the climbs to the root of a POSIX path; a Windows "
                  "path climbs to its drive";
#endif
  TestFolder folder;
  folder.make_folder("a");
  folder.make_folder("a/b");
  HostFileSystem host(folder.path_of("a/b"));
  // How many ".." lead from a/b to the host's root.
#if defined(_WIN32)
  char* real = ::_fullpath(nullptr, folder.path_of("a/b").c_str(), 0);
  constexpr char kSeparator = '\\';
#else
  char* real = ::realpath(folder.path_of("a/b").c_str(), nullptr);
  constexpr char kSeparator = '/';
#endif
  ASSERT_NE(real, nullptr);
  const std::string real_path = real;
  std::free(real);
  const auto depth = static_cast<std::size_t>(
      std::count(real_path.begin(), real_path.end(), kSeparator));

  struct Case {
    std::string name;
    int error;  // 0: within the root
  };
  const Case cases[] = {
      {"a1.tab", 0},
      {"x\\..\\a1.tab", 0},
      {"..\\a1.tab", 0},
      {climbs(depth) + "a1.tab", 0},  // the root itself
      {climbs(depth) + "x\\..\\a1.tab", 0},
      {climbs(depth + 1) + "a1.tab", 64},
      {climbs(depth + 4) + "a1.tab", 64},
      {climbs(depth + 1) + "x\\a1.tab", 64},
  };
  HostRoot root(host);
  for (const Case& test : cases) {
    FileName name;
    normalise_file_name(test.name, name);
    if (test.error == 0) {
      EXPECT_NO_THROW(root.check(name)) << test.name;
    } else {
      RuntimeError error = raised([&] { root.check(name); });
      EXPECT_EQ(error.number(), test.error) << test.name;
      EXPECT_EQ(error.site(), ErrorSite::kOpenChannel) << test.name;
    }
  }
}

TEST(HostRoot, AsksTheHostOnceAndOnlyForNamesThatClimb) {
  TestFolder folder;
  testing::FakeFileSystem files(folder);
  HostRoot root(files);
  FileName name;
  normalise_file_name("maps\\a1.tab", name);
  root.check(name);
  EXPECT_EQ(files.count(testing::Call::kDescribePath), 0);
  normalise_file_name("..\\a1.tab", name);
  root.check(name);
  const int calls = files.count(testing::Call::kDescribePath);
  EXPECT_GT(calls, 0);
  normalise_file_name("..\\..\\b2.tab", name);
  root.check(name);
  EXPECT_EQ(files.count(testing::Call::kDescribePath), calls);
}

TEST(ShortForm, IsTheUpperCase83Form) {
  struct Case {
    const char* component;
    const char* short_form;
  };
  const Case cases[] = {
      {"sheet.tab", "SHEET.TAB"},
      {"SHEET.TAB", "SHEET.TAB"},
      {"longsheetname.tfw", "LONGSHEE.TFW"},
      {"abcdefgh", "ABCDEFGH"},
      {"abcdefghi", "ABCDEFGH.I"},
      {"abcdefghijk", "ABCDEFGH.IJK"},
      {"abcdefghijklmn", "ABCDEFGH.IJK"},
      {"a.tiff", "A.TIF"},
      {"a1", "A1"},
      {"a1.", "A1"},
      {"my sheet.tab", "MY SHEET.TAB"},
      {"`az{.~", "`AZ{.~"},
      {"\xE4x.t\xFC", "\xE4X.T\xFC"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(short_form(test.component), test.short_form) << test.component;
  }
}

TEST(FoldCase, UpperCasesOnlyTheLettersAToZ) {
  std::string folded;
  fold_case("a1.Tab@[`{z\xE9", folded);
  EXPECT_EQ(folded, "A1.TAB@[`{Z\xE9");
  fold_case("", folded);
  EXPECT_EQ(folded, "");
}

// Names compared eight bytes at a time agree with a comparison byte by
// byte: every pair of byte values at every place of names of the sizes
// around a word's, the short ones, the whole words and the overlapping
// last word among them.
TEST(EqualIgnoringCase, AgreesWithUpperCaseByteByByte) {
  auto bytewise = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (upper_case(a[i]) != upper_case(b[i])) return false;
    }
    return true;
  };
  for (std::size_t size : {1, 7, 8, 9, 15, 16, 17}) {
    const std::string base(size, 'k');
    for (std::size_t at = 0; at < size; ++at) {
      for (int first = 0; first < 256; ++first) {
        std::string a = base;
        a[at] = static_cast<char>(first);
        for (int second = 0; second < 256; ++second) {
          std::string b = base;
          b[at] = static_cast<char>(second);
          ASSERT_EQ(equal_ignoring_case(a, b), bytewise(a, b))
              << size << " " << at << " " << first << " " << second;
        }
      }
    }
  }
  EXPECT_FALSE(equal_ignoring_case("a1.tab", "A1.TAB "));
  EXPECT_TRUE(equal_ignoring_case("", ""));
}

}  // namespace
}  // namespace korveld
