// A step over the batch as a whole that a conversion adds, such as the
// mosaic of its sheets: told what became of every sheet, it writes its
// files into the run's outputs after the last, before they are completed.
#ifndef KORVELD_CONVERSION_BATCH_STEP_H_
#define KORVELD_CONVERSION_BATCH_STEP_H_

#include "conversion/sheet_loop.h"
#include "conversion/sheet_pass.h"
#include "runtime/channels.h"

namespace korveld {

class BatchStep {
 public:
  virtual ~BatchStep() = default;
  // Before shift.txt or any sheet is read, once the outputs are open.
  virtual void begin(Channels& channels) = 0;
  // After each listed sheet's pass, whatever became of it; it may show a
  // line on the screen. A run-time error it raises ends the run.
  virtual void add(Channels& channels, const ListedSheet& sheet,
                   const SheetOutcome& outcome) = 0;
  // After the last sheet and the tally: writes its files, with a line on
  // the screen.
  virtual void finish(Channels& channels) = 0;
  // 1 when a sheet was left out of what it makes, else 0.
  virtual int status() const = 0;
};

}  // namespace korveld

#endif  // KORVELD_CONVERSION_BATCH_STEP_H_
