// A step over the batch as a whole that a conversion adds, such as the
// mosaic of its sheets: it settles its files before the first sheet, is
// told what became of every sheet, and writes its files after the last.
#ifndef KORVELD_CONVERSION_BATCH_STEP_H_
#define KORVELD_CONVERSION_BATCH_STEP_H_

#include <string>

#include "conversion/sheet_loop.h"
#include "conversion/sheet_pass.h"
#include "runtime/channels.h"

namespace korveld {

class BatchStep {
 public:
  virtual ~BatchStep() = default;
  // Once the list's name is known, before shift.txt or any sheet is read;
  // what it throws ends the run before any file is written.
  virtual void begin(Channels& channels, const std::string& list_name) = 0;
  // After each listed sheet's pass, whatever became of it; it may show a
  // line on the screen. A run-time error it raises ends the run.
  virtual void add(Channels& channels, const ListedSheet& sheet,
                   const SheetOutcome& outcome) = 0;
  // After the last sheet and the tally: writes its files, with lines on
  // the screen.
  virtual void finish(Channels& channels) = 0;
  // 1 when a sheet was left out of what it makes, else 0.
  virtual int status() const = 0;
};

}  // namespace korveld

#endif  // KORVELD_CONVERSION_BATCH_STEP_H_
