#include "runtime/name_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "runtime/dos_name.h"

namespace korveld {
namespace {

std::string found(const NameTable& table, std::string_view name) {
  return std::string(table.find(FoldedName(name)).name);
}

TEST(FoldedNameTest, HashesTheUpperCaseForm) {
  EXPECT_EQ(FoldedName("a1.tab").hash, FoldedName("A1.TAB").hash);
  EXPECT_EQ(FoldedName("maa70000.tfw").hash, FoldedName("MAA70000.TFW").hash);
  EXPECT_NE(FoldedName("A1.TAB").hash, FoldedName("A2.TAB").hash);
  // Only a to z fold: "{" is not "[" and bytes above 7Fh stay as they are.
  EXPECT_NE(FoldedName("{").hash, FoldedName("[").hash);
  EXPECT_NE(FoldedName("\xe4").hash, FoldedName("\xc4").hash);
}

// Every byte value at every place of names from 1 to 17 bytes, which
// covers the whole words, the last word that overlaps them and the names
// shorter than a word: a name hashes as its upper-case form does, and a
// byte that is not a to z is hashed as it is.
TEST(FoldedNameTest, FoldsEveryByteAsUpperCaseDoesWhereverItIs) {
  for (std::size_t size = 1; size <= 17; ++size) {
    const std::string base(size, '_');
    for (std::size_t at = 0; at < size; ++at) {
      for (int value = 0; value < 256; ++value) {
        std::string name = base;
        name[at] = static_cast<char>(value);
        std::string upper = name;
        upper[at] = upper_case(name[at]);
        ASSERT_EQ(FoldedName(name).hash, FoldedName(upper).hash)
            << size << " " << at << " " << value;
        if (upper == name && value != '_') {
          ASSERT_NE(FoldedName(name).hash, FoldedName(base).hash)
              << size << " " << at << " " << value;
        }
      }
    }
  }
}

// The table takes the low bits of the hash: a series of sheet names that
// differ in their digits spreads over the low 16 bits with few collisions.
TEST(FoldedNameTest, SpreadsSeriesOfNamesOverTheLowBits) {
  std::vector<int> used(1 << 16);
  int collisions = 0;
  for (int i = 0; i < 20000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "K31%05d.TFW", i);
    if (used[FoldedName(name).hash & 0xffff]++ > 0) ++collisions;
  }
  // Random hashes collide about 2,700 times here.
  EXPECT_LT(collisions, 3300);
}

TEST(NameTableTest, FindsANameInAnyLetterCase) {
  NameTable table;
  EXPECT_EQ(found(table, "A1.TAB"), "");  // an empty table
  table.add(FoldedName("A1.TAB"), 1);
  table.add(FoldedName("notes.txt"), 2);
  EXPECT_EQ(found(table, "a1.tab"), "A1.TAB");
  EXPECT_EQ(found(table, "A1.tab"), "A1.TAB");
  EXPECT_EQ(table.find(FoldedName("NOTES.TXT")).kind, 2);
  EXPECT_EQ(found(table, "A1.TA"), "");
  EXPECT_EQ(found(table, "A1.TAB "), "");
  EXPECT_EQ(found(table, ""), "");
  EXPECT_EQ(table.size(), 2u);
}

TEST(NameTableTest, KeepsTheSmallestOfNamesThatDifferInLetterCase) {
  struct Case {
    std::vector<std::string> added;
    std::string kept;
  };
  const Case cases[] = {
      {{"a1.TAB", "A1.TAB"}, "A1.TAB"},
      {{"A1.TAB", "a1.TAB"}, "A1.TAB"},
      {{"a1.tab", "A1.tab", "A1.TAB", "a1.TAB"}, "A1.TAB"},
      {{"A1.TAB", "A1.TAB"}, "A1.TAB"},
  };
  for (const Case& c : cases) {
    NameTable table;
    NameTable::Kind kind = 0;
    for (const std::string& name : c.added) table.add(FoldedName(name), ++kind);
    EXPECT_EQ(found(table, "a1.tab"), c.kept) << c.added.front();
    EXPECT_EQ(table.size(), 1u);
  }
  // The kind goes with the name kept.
  NameTable table;
  table.add(FoldedName("b.TAB"), 1);
  table.add(FoldedName("B.TAB"), 2);
  table.add(FoldedName("b.tab"), 3);
  EXPECT_EQ(table.find(FoldedName("B.tab")).kind, 2);
}

TEST(NameTableTest, TakesNamesUpTo65535Bytes) {
  NameTable table;
  const std::string longest(65535, 'n');
  table.add(FoldedName(longest), 1);
  EXPECT_EQ(found(table, std::string(65535, 'N')), longest);
  EXPECT_THROW(table.add(FoldedName(longest + "n"), 1), std::bad_alloc);
  EXPECT_EQ(found(table, longest + "n"), "");
  EXPECT_EQ(table.size(), 1u);
}

TEST(NameTableTest, AnEmptyNameIsNeverAdded) {
  NameTable table;
  table.add(FoldedName(""), 1);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(found(table, ""), "");
}

// A name of 1 to `longest` bytes drawn from `letters`.
std::string random_name(std::mt19937& random, const std::string& letters,
                        unsigned longest) {
  std::string name;
  const int length = 1 + static_cast<int>(random() % longest);
  for (int k = 0; k < length; ++k) name += letters[random() % letters.size()];
  return name;
}

// Against a map of upper-case names over many names, some of them of one
// hash bucket's neighbourhood, as the table grows from empty.
TEST(NameTableTest, AgreesWithAMapAsItGrows) {
  NameTable table;
  std::map<std::string, std::string> expected;
  std::mt19937 random(7);
  const std::string letters = "abAB01._~";
  for (int i = 0; i < 30000; ++i) {
    const std::string name = random_name(random, letters, 12);
    table.add(FoldedName(name), 1);
    std::string folded;
    fold_case(name, folded);
    auto [kept, added] = expected.emplace(folded, name);
    if (!added && name < kept->second) kept->second = name;
    if (i % 1000 == 0) {
      // A view found before the table grows is looked at again after.
      ASSERT_EQ(found(table, folded), expected[folded]);
    }
  }
  ASSERT_EQ(table.size(), expected.size());
  for (const auto& [folded, name] : expected) {
    ASSERT_EQ(found(table, folded), name) << folded;
  }
  EXPECT_EQ(found(table, "not there, too long to be made"), "");
}

// A listing kept and then added at once ends as its names added one by
// one: the same entries with their kinds, and the same spellings not kept,
// in the same order, whatever the table held before.
TEST(NameTableTest, KeptNamesEndAsNamesAddedInTurn) {
  std::mt19937 random(11);
  const std::string letters = "abAB1.";
  NameTable in_turn;
  NameTable kept;
  for (const char* earlier : {"AB", "b1"}) {
    in_turn.add(FoldedName(earlier), 7);
    kept.add(FoldedName(earlier), 7);
  }
  std::vector<std::string> others_in_turn;
  for (int i = 0; i < 5000; ++i) {
    const std::string name = random_name(random, letters, 6);
    const auto kind = static_cast<NameTable::Kind>(i % 3);
    std::string_view other = in_turn.add(FoldedName(name), kind);
    if (!other.empty()) others_in_turn.emplace_back(other);
    kept.keep(FoldedName(name), kind);
  }
  std::vector<std::string> others_kept;
  kept.add_kept(others_kept);
  EXPECT_EQ(others_kept, others_in_turn);
  ASSERT_EQ(kept.size(), in_turn.size());
  in_turn.for_each([&](const NameTable::Entry& entry) {
    const NameTable::Entry found = kept.find(FoldedName(entry.name));
    EXPECT_EQ(found.name, entry.name);
    EXPECT_EQ(found.kind, entry.kind) << entry.name;
  });
}

// A name added at the place its look-up left off, right after the look-up
// or after other names were added and the table grew (the place then no
// longer holds), ends as it would added by its name alone.
TEST(NameTableTest, AddingAtALookedUpPlaceIsAddingByName) {
  struct Pending {
    std::string name;
    NameTable::Place place;
  };
  NameTable by_place;
  NameTable by_name;
  std::vector<Pending> pending;
  std::vector<std::string> seen;
  std::mt19937 random(11);
  const std::string letters = "abAB1.";
  for (int i = 0; i < 20000; ++i) {
    const std::string name = random_name(random, letters, 6);
    Pending looked_up{name, {}};
    by_place.find(FoldedName(name), looked_up.place);
    EXPECT_EQ(looked_up.place.hash(), FoldedName(name).hash);
    pending.push_back(looked_up);
    seen.push_back(name);
    // Mostly at once, now and then a few look-ups later.
    while (!pending.empty() && (random() % 4 != 0 || pending.size() > 5)) {
      const std::size_t at = random() % pending.size();
      const Pending added = pending[at];
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(at));
      const NameTable::Kind kind = static_cast<NameTable::Kind>(i % 3);
      ASSERT_EQ(by_place.add(added.name, added.place, kind),
                by_name.add(FoldedName(added.name), kind))
          << added.name;
    }
  }
  ASSERT_EQ(by_place.size(), by_name.size());
  for (const std::string& name : seen) {
    const NameTable::Entry expected = by_name.find(FoldedName(name));
    const NameTable::Entry entry = by_place.find(FoldedName(name));
    ASSERT_EQ(entry.name, expected.name) << name;
    ASSERT_EQ(entry.kind, expected.kind) << name;
  }
}

}  // namespace
}  // namespace korveld
