// The overlap test of a checked batch: each sheet's neatline kept as it is
// checked, one per name however often the list names it, and the sheets
// that land on each other found after the last. A sheet whose points
// disagree (`inconsistent`) or are out of order (`order`) has no neatline
// to go by and is left out of the test.
#ifndef KORVELD_CHECK_BATCH_OVERLAPS_H_
#define KORVELD_CHECK_BATCH_OVERLAPS_H_

#include <cstddef>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/figures.h"
#include "check/overlaps.h"

namespace korveld {

class BatchOverlaps {
 public:
  // No record of the sheet is kept.
  static constexpr std::size_t kNoRecord =
      std::numeric_limits<std::size_t>::max();

  // A checked sheet, its record at `record` among the check's records (or
  // kNoRecord). Names are one when DOS takes them for one file name: equal
  // but for letter case.
  void add(const SheetCheck& sheet, std::size_t record);

  // A name that was listed more than once, or whose sheet overlaps others.
  struct Listed {
    const std::string* name;   // as first listed
    std::size_t times = 0;     // how often it was listed
    std::size_t ok_times = 0;  // how often it was checked ok
    // The names it overlaps, in the order they were first listed.
    std::vector<const std::string*> overlaps;
    std::vector<std::size_t> records;  // its kept records
  };

  // Every such name, in the order they were first listed; an overlap is
  // one by more than `tolerance` pixels of either sheet (find_overlaps()).
  std::vector<Listed> find(double tolerance) const;

 private:
  struct Name {
    std::string name;
    std::size_t times = 0;
    std::size_t ok_times = 0;
    std::vector<std::size_t> records;
    std::size_t neatline = kNoRecord;  // its index in `neatlines_`
  };
  std::vector<Name> names_;
  std::unordered_map<std::string, std::size_t> by_name_;  // in capitals
  std::vector<Neatline> neatlines_;
  std::vector<std::size_t> owners_;  // the name of each neatline
  std::string key_;                  // scratch space
};

}  // namespace korveld

#endif  // KORVELD_CHECK_BATCH_OVERLAPS_H_
