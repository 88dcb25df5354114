// A file of the whole batch that a run writes sheet by sheet beside its
// world files, such as the annotation page of the sheets' scans, so that
// a batch of any size holds one sheet's part of it in memory at a time.
#ifndef KORVELD_CONVERSION_BATCH_FILE_H_
#define KORVELD_CONVERSION_BATCH_FILE_H_

#include <cstddef>
#include <string>

#include "conversion/sheet_loop.h"
#include "conversion/sheet_pass.h"
#include "runtime/print_target.h"

namespace korveld {

// The files a run writes once over the whole batch: settled before the
// first sheet, written under temporary names, completed after the last.
class BatchOutputs {
 public:
  // Guards and opens every file (refusing one with OutputRefused) once the
  // list's name is known, before shift.txt or any sheet is read.
  virtual void open_all(const std::string& list_name) = 0;
  // The open file of output `index`, in the order the outputs were added.
  virtual PrintTarget& file(std::size_t index) = 0;
  // Gives every file its name, once each of them is whole.
  virtual void complete_all() = 0;

 protected:
  ~BatchOutputs() = default;
};

// What a run writes into a batch file: its start before the first sheet, a
// part for each sheet whose pass did not fail, its end after the last.
class BatchFile {
 public:
  virtual ~BatchFile() = default;
  // Writes the start into `file`, which stays open until end().
  virtual void begin(PrintTarget& file) = 0;
  // The sheet's part, or why it has none, for the sheet's line: "" when
  // the file holds it, else a phrase such as "no annotation: no scan". A
  // run-time error of writing the file is kept for end(), so that it ends
  // the run rather than failing one sheet.
  virtual std::string add(const ListedSheet& sheet,
                          const SheetOutcome& outcome) = 0;
  // Ends the file, or raises the run-time error a write met.
  virtual void end() = 0;
  // 1 when a sheet that could have had its part has none, else 0.
  virtual int status() const = 0;
};

}  // namespace korveld

#endif  // KORVELD_CONVERSION_BATCH_FILE_H_
