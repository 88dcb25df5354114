// One sheet's work, run so that a run-time error ends that sheet only.
#ifndef KORVELD_CONVERSION_SHEET_ATTEMPT_H_
#define KORVELD_CONVERSION_SHEET_ATTEMPT_H_

#include <optional>

#include "conversion/conversion.h"
#include "runtime/errors.h"

namespace korveld {

// Runs `work`, one sheet's reading and writing, and returns the run-time
// error it raised, if any, after abandoning the sheet's channels: the
// registration table is closed and an unfinished world file removed, so the
// sheet keeps its earlier one.
//
// A run-time error otherwise ends the whole run and is caught only at the
// program's entry. Checking a batch, and a conversion told to keep going,
// are asked to record a sheet's error and go on with the next sheet; this
// is the one place below the entry that catches an error for that. It
// catches nothing else: a break, a lack of memory or an internal fault
// still end the run.
template <typename Work>
std::optional<RuntimeError> attempt_sheet(Channels& channels, Work&& work) {
  try {
    work();
    return std::nullopt;
  } catch (const RuntimeError& error) {
    channels.abandon_channel(kRegistrationChannel);
    channels.abandon_channel(kWorldFileChannel);
    return error;
  }
}

}  // namespace korveld

#endif  // KORVELD_CONVERSION_SHEET_ATTEMPT_H_
