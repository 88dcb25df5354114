// Resolving DOS-style names to the entries of host folders: letter case,
// short forms, and a listing read once per folder.
#include "runtime/folder_index.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "runtime/dos_name.h"
#include "tests/fake_file_system.h"
#include "tests/host_facts.h"
#include "tests/support/test_folder.h"

namespace korveld::testing {
namespace {

class FolderIndexTest : public ::testing::Test {
 protected:
  // The entry `name` resolves to in `folder`, or "(none)".
  std::string found(std::string_view folder, std::string_view name) {
    std::string_view entry = index_.find_entry(folder, name);
    return entry.empty() ? "(none)" : std::string(entry);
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
      // The name's short form is an entry's name ...
      {"longsheetname.tab", "LONGSHEE.TAB"},
      {"LongSheet.TABLE", "LONGSHEE.TAB"},
      // ... or an entry's short form is the name ...
      {"VERYLONG.TFW", "verylongname.tfw"},
      {"verylong.tfw", "verylongname.tfw"},
      // ... or both have the same short form.
      {"verylongothername.tfwx", "verylongname.tfw"},
      {"a1.tabx", "A1.TAB"},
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
  if (!kDiskIgnoresLetterCase) {
    EXPECT_EQ(found("", "a1.TAB"), "A1.TAB");
  }
  EXPECT_EQ(found("", "SHEETNAM.TFW"), "SHEETNAM-ONE.tfw");
  EXPECT_EQ(found("", "sheetnam-xyz.tfw"), "SHEETNAM-ONE.tfw");
}

// An 8.3 name is its own short form; it competes with the long names of
// that short form, the smallest winning either way.
TEST_F(FolderIndexTest, ShortFormMatchWeighsShortAndLongNamesAlike) {
  folder_.write("sheetnam.tfw", "");
  folder_.write("SHEETNAM-ONE.tfw", "");
  folder_.write("LONGSHEE.TAB", "");
  folder_.write("longsheetname.tab", "");
  EXPECT_EQ(found("", "sheetnam-xyz.tfw"), "SHEETNAM-ONE.tfw");
  EXPECT_EQ(found("", "longsheetother.tab"), "LONGSHEE.TAB");
  index_.add_entry("", "LONGSHEETA.TAB");
  EXPECT_EQ(found("", "longsheetother.tab"), "LONGSHEE.TAB");
  index_.add_entry("", "LONGSHEE-0.TAB");
  EXPECT_EQ(found("", "longsheetother.tab"), "LONGSHEE-0.TAB");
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
  // All the long names share one short form; the smallest holds it.
  EXPECT_EQ(found("", "LONGNAME.TFW"), "longname00000.tfw");
  EXPECT_EQ(found("", "a1.tab"), "A1.TAB");
  EXPECT_EQ(found("", "LONGSHEE.TAB"), "longsheetname.tab");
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
  EXPECT_EQ(found("", "LONGSHEE.TFW"), "longsheetname.tfw");
  EXPECT_EQ(found("", "s20000.tab"), "(none)");
  EXPECT_EQ(files_.count(Call::kListFolder), 1);
}

TEST_F(FolderIndexTest, ResolvesFoldersComponentByComponent) {
  folder_.make_folder("maps");
  folder_.make_folder("maps/sub");
  folder_.make_folder("longfoldername");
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
      {"LONGFOLD.ERN/",
       "longfoldername/"},  // its ninth letter on is the extension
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
