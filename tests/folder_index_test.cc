// Resolving DOS-style names to the entries of host folders: letter case,
// short forms, and a listing read once per folder.
#include "runtime/folder_index.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/dos_name.h"
#include "runtime/file_system_wrapper.h"
#include "tests/host_facts.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/test_folder.h"

namespace korveld::testing {
namespace {

class FolderIndexTest : public ::testing::Test {
 protected:
  // The entry `name` resolves to in `folder`, or "(none)".
  std::string found(std::string_view folder, std::string_view name) {
    FoundEntry entry = index_.find_entry(folder, name);
    return entry.match == Match::kNone ? "(none)" : std::string(entry.name);
  }
  Match match(std::string_view folder, std::string_view name) {
    return index_.find_entry(folder, name).match;
  }

  TestFolder folder_;
  FakeFileSystem files_{folder_};
  FolderIndex index_{files_};
};

TEST_F(FolderIndexTest, FindsAnEntryByLetterCaseOrShortForm) {
  folder_.write("A1.TAB", "");
  folder_.write("b2.tfw", "");
  folder_.write("LONGSHEE.TAB", "");
  folder_.write("verylongname.tfw", "");
  folder_.write("Mixed Case.Tab", "");
  struct Case {
    const char* name;
    const char* entry;
  };
  const Case cases[] = {
      {"a1.tab", "A1.TAB"},
      {"A1.tab", "A1.TAB"},
      {"B2.TFW", "b2.tfw"},
      {"mixed case.TAB", "Mixed Case.Tab"},
      // The name's short form is an 8.3 entry's name ...
      {"longsheetname.tab", "LONGSHEE.TAB"},
      {"LongSheet.TABLE", "LONGSHEE.TAB"},
      {"a1.tabx", "A1.TAB"},
      // ... but a long entry, which DOS could not have made, is never found
      // by its short form, nor by another name of that short form.
      {"VERYLONG.TFW", "(none)"},
      {"verylong.tfw", "(none)"},
      {"verylongothername.tfwx", "(none)"},
      {"verylongname.TFW", "verylongname.tfw"},
      {"a2.tab", "(none)"},
      {"a1", "(none)"},
      {"longshe.tab", "(none)"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(found("", test.name), test.entry) << test.name;
  }
}

TEST_F(FolderIndexTest, LetterCaseMatchWinsOverShortForm) {
  folder_.write("LONGSHEE.TAB", "");
  folder_.write("LONGSHEETNAME.TAB", "");
  EXPECT_EQ(found("", "longsheetname.tab"), "LONGSHEETNAME.TAB");
  EXPECT_EQ(found("", "longsheetother.tab"), "LONGSHEE.TAB");
}

TEST_F(FolderIndexTest, SmallestNameWinsWhenSeveralQualify) {
  if (!kDiskIgnoresLetterCase) {
    folder_.write("a1.tab", "");
    folder_.write("A1.tab", "");
    folder_.write("A1.TAB", "");
  }
  folder_.write("sheetnam-two.tfw", "");
  folder_.write("SHEETNAM-ONE.tfw", "");
  folder_.write("sheetnam-abc.tfw", "");
  folder_.write("sheetnam.tfw", "");
  folder_.write("SHEETNAM.tfw", "");
  if (!kDiskIgnoresLetterCase) {
    EXPECT_EQ(found("", "a1.TAB"), "A1.TAB");
  }
  // A disk that ignores letter case holds the first of "sheetnam.tfw" and
  // "SHEETNAM.tfw" only.
  EXPECT_EQ(found("", "sheetnam-xyz.tfw"),
            kDiskIgnoresLetterCase ? "sheetnam.tfw" : "SHEETNAM.tfw");
  EXPECT_EQ(found("", "sheetnam-two.TFW"), "sheetnam-two.tfw");
}

TEST_F(FolderIndexTest, TellsHowAnEntryWasFound) {
  folder_.write("A1.TAB", "");
  folder_.write("LONGSHEE.TAB", "");
  EXPECT_EQ(match("", "A1.TAB"), Match::kAsWritten);
  EXPECT_EQ(match("", "a1.tab"), Match::kIgnoringCase);
  EXPECT_EQ(match("", "longsheetname.tab"), Match::kShortForm);
  EXPECT_EQ(match("", "b1.tab"), Match::kNone);
}

// Two long names of one short form: each finds only itself; the 8.3 entry
// of that short form, once there, is found for any other.
TEST_F(FolderIndexTest, LongNamesOfOneShortFormStayApart) {
  folder_.write("longname1.tab", "");
  folder_.write("longname2.tab", "");
  EXPECT_EQ(found("", "LONGNAME1.TAB"), "longname1.tab");
  EXPECT_EQ(found("", "longname3.tab"), "(none)");
  EXPECT_EQ(found("", "LONGNAME.TAB"), "(none)");
  index_.add_entry("", "LONGNAME.TAB");
  EXPECT_EQ(found("", "longname3.tab"), "LONGNAME.TAB");
  EXPECT_EQ(found("", "longname2.tab"), "longname2.tab");
}

TEST_F(FolderIndexTest, FindsEntriesOfASubfolder) {
  folder_.make_folder("maps");
  folder_.write("maps/A1.TAB", "");
  folder_.write("a1.tab", "");
  EXPECT_EQ(found("maps/", "a1.tab"), "A1.TAB");
  EXPECT_EQ(found("", "A1.TAB"), "a1.tab");
  EXPECT_EQ(files_.count(Call::kListFolder), 2);
}

TEST_F(FolderIndexTest, KnowsEntriesAddedByTheRun) {
  folder_.write("A1.TAB", "");
  EXPECT_EQ(found("", "a1.tfw"), "(none)");
  folder_.write("A1.TFW", "");  // as a run creates it
  index_.add_entry("", "A1.TFW");
  EXPECT_EQ(found("", "a1.tfw"), "A1.TFW");
  EXPECT_EQ(found("", "a1.tab"), "A1.TAB");
  EXPECT_EQ(files_.count(Call::kListFolder), 1);
}

// A new file added where its name was looked up: at once, or after other
// files were added and the table grew in between.
TEST_F(FolderIndexTest, AddsANewFileWhereItsNameWasLookedUp) {
  folder_.write("A1.TAB", "");
  FolderIndex::NamePlace first;
  EXPECT_EQ(index_.find_entry("", "A1.TFW", first, true).match, Match::kNone);
  ASSERT_TRUE(first.known());
  FolderIndex::NamePlace later;
  EXPECT_EQ(index_.find_entry("", "LATER.TFW", later, true).match,
            Match::kNone);
  index_.add_entry(first, "A1.TFW");
  for (int i = 0; i < 100; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "S%05d.TFW", i);
    FolderIndex::NamePlace place;
    index_.find_entry("", name, place, true);
    index_.add_entry(place, name);
  }
  index_.add_entry(later, "LATER.TFW");
  EXPECT_EQ(found("", "a1.tfw"), "A1.TFW");
  EXPECT_EQ(found("", "later.tfw"), "LATER.TFW");
  EXPECT_EQ(found("", "s00042.tfw"), "S00042.TFW");
  EXPECT_EQ(index_.listed_as("", "S00099.TFW"), ListedAs::kRegularFile);
  EXPECT_EQ(found("", "a1.tab"), "A1.TAB");
  EXPECT_EQ(files_.count(Call::kListFolder), 1);
}

// A run that creates thousands of files in a small folder: every name, long
// or 8.3, stays findable as the index grows.
TEST_F(FolderIndexTest, KeepsEveryNameAsTheRunAddsThousands) {
  folder_.write("A1.TAB", "");
  folder_.write("longsheetname.tab", "");
  EXPECT_EQ(found("", "x.tfw"), "(none)");
  constexpr int kAdded = 3000;
  for (int i = 0; i < kAdded; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "S%05d.TFW", i);
    index_.add_entry("", name);
    std::snprintf(name, sizeof name, "longname%05d.tfw", i);
    index_.add_entry("", name);
  }
  int resolved = 0;
  for (int i = 0; i < kAdded; ++i) {
    char name[32];
    char entry[32];
    std::snprintf(name, sizeof name, "s%05d.tfw", i);
    std::snprintf(entry, sizeof entry, "S%05d.TFW", i);
    if (found("", name) == entry) ++resolved;
    std::snprintf(name, sizeof name, "LONGNAME%05d.TFW", i);
    std::snprintf(entry, sizeof entry, "longname%05d.tfw", i);
    if (found("", name) == entry) ++resolved;
  }
  EXPECT_EQ(resolved, 2 * kAdded);
  // All the long names share one short form, which finds none of them.
  EXPECT_EQ(found("", "LONGNAME.TFW"), "(none)");
  EXPECT_EQ(found("", "a1.tab"), "A1.TAB");
  EXPECT_EQ(found("", "LONGSHEETNAME.TAB"), "longsheetname.tab");
  EXPECT_EQ(files_.count(Call::kListFolder), 1);
}
TEST_F(FolderIndexTest, AddingToAFolderNotYetListedListsItFirst) {
  folder_.write("A1.TAB", "");
  index_.add_entry("", "B2.TFW");
  EXPECT_EQ(found("", "b2.tfw"), "B2.TFW");
  EXPECT_EQ(found("", "a1.tab"), "A1.TAB");
  EXPECT_EQ(files_.count(Call::kListFolder), 1);
}

TEST_F(FolderIndexTest, AnAddedEntryDoesNotDisplaceASmallerName) {
  folder_.write("A1.tfw", "");
  index_.add_entry("", "a1.TFW");
  EXPECT_EQ(found("", "A1.TFW"), "A1.tfw");
}

TEST_F(FolderIndexTest, AFolderThatCannotBeListedHasNoEntries) {
  folder_.write("A1.TAB", "");
  files_.fail(Call::kListFolder, EACCES);
  EXPECT_EQ(found("", "a1.tab"), "(none)");
  EXPECT_EQ(found("", "a1.tab"), "(none)");
  EXPECT_EQ(files_.count(Call::kListFolder), 1);
}

// A host whose listing fails after the entries it has handed on.
class ListingBreaksOff final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  int list_folder(const std::string& path, FolderEntrySink& entries) override {
    FileSystemWrapper::list_folder(path, entries);
    return -EIO;
  }
};

TEST_F(FolderIndexTest, AListingThatBreaksOffHasNoEntries) {
  folder_.write("A1.TAB", "");
  folder_.write("B1.tab", "");
  ListingBreaksOff host(files_);
  FolderIndex index(host);
  EXPECT_EQ(index.find_entry("", "a1.tab").match, Match::kNone);
  EXPECT_EQ(index.find_entry("", "B1.tab").match, Match::kNone);
  std::vector<std::string> names;
  EXPECT_FALSE(index.add_names("", 10, names));
  EXPECT_TRUE(names.empty());
}

TEST_F(FolderIndexTest, ACrowdedFolderIsListedOnce) {
  constexpr int kEntries = 20000;
  for (int i = 0; i < kEntries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "S%05d.TAB", i);
    folder_.write(name, "");
  }
  folder_.write("longsheetname.tfw", "");
  int resolved = 0;
  for (int i = 0; i < kEntries; i += 7) {
    char lower[32];
    char upper[32];
    std::snprintf(lower, sizeof lower, "s%05d.tab", i);
    std::snprintf(upper, sizeof upper, "S%05d.TAB", i);
    if (found("", lower) == upper) ++resolved;
  }
  EXPECT_EQ(resolved, (kEntries + 6) / 7);
  EXPECT_EQ(found("", "LongSheetName.TFW"), "longsheetname.tfw");
  EXPECT_EQ(found("", "s20000.tab"), "(none)");
  EXPECT_EQ(files_.count(Call::kListFolder), 1);
}

TEST_F(FolderIndexTest, ResolvesFoldersComponentByComponent) {
  folder_.make_folder("maps");
  folder_.make_folder("maps/sub");
  folder_.make_folder("longfoldername");
  folder_.make_folder("SHORTFOL.DER");
  folder_.make_folder("UPPER");
  struct Case {
    const char* written;
    const char* resolved;
  };
  const Case cases[] = {
      {"", ""},
      {"maps/", "maps/"},
      {"MAPS/", "maps/"},
      {"Maps/SUB/", "maps/sub/"},
      {"maps/Sub/", "maps/sub/"},
      {"LongFolderName/", "longfoldername/"},
      {"shortfolder/", "SHORTFOL.DER/"},  // its ninth letter on: extension
      {"upper/", "UPPER/"},
  };
  for (const Case& test : cases) {
    std::string resolved;
    EXPECT_EQ(index_.resolve_folder(test.written, resolved), 0) << test.written;
    // A disk that ignores letter case finds a folder as written.
    EXPECT_EQ(resolved, kDiskIgnoresLetterCase &&
                                equal_ignoring_case(resolved, test.resolved)
                            ? resolved
                            : test.resolved)
        << test.written;
  }
}

TEST_F(FolderIndexTest, ResolvesTheRootFolderAsItIs) {
  std::string resolved;
  EXPECT_EQ(index_.resolve_folder("/", resolved), 0);
  EXPECT_EQ(resolved, "/");
  EXPECT_EQ(files_.count(Call::kDescribePath), 0);
}

TEST_F(FolderIndexTest, ReportsAMissingFolderOrAFileInItsPlace) {
  folder_.make_folder("maps");
  folder_.write("a1.tab", "");
  std::string resolved = "unchanged";
  auto condition = [&](const char* written) {
    return files_.host_table().condition(
        index_.resolve_folder(written, resolved));
  };
  EXPECT_EQ(condition("nothere/"), HostCondition::kNotFound);
  EXPECT_EQ(condition("maps/nothere/"), HostCondition::kNotFound);
  EXPECT_EQ(condition("A1.TAB/"), HostCondition::kNotAFolder);
  EXPECT_EQ(condition("a1.tab/"), HostCondition::kNotAFolder);
  // A long folder is not found by its short form.
  folder_.make_folder("longfoldername");
  EXPECT_EQ(condition("LONGFOLD.ERN/"), HostCondition::kNotFound);
  EXPECT_EQ(resolved, "unchanged");
}

TEST_F(FolderIndexTest, RemembersAResolvedFolder) {
  folder_.make_folder("maps");
  std::string resolved;
  ASSERT_EQ(index_.resolve_folder("MAPS/", resolved), 0);
  int describes = files_.count(Call::kDescribePath);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(index_.resolve_folder("MAPS/", resolved), 0);
  }
  EXPECT_EQ(resolved, kDiskIgnoresLetterCase ? "MAPS/" : "maps/");
  EXPECT_EQ(files_.count(Call::kDescribePath), describes);
  // The listing is read once, if the host did not find "MAPS" itself.
  EXPECT_EQ(files_.count(Call::kListFolder), kDiskIgnoresLetterCase ? 0 : 1);
}

}  // namespace
}  // namespace korveld::testing
