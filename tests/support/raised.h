// Catching the run-time error that an operation raises, for tests.
#ifndef KORVELD_TESTS_SUPPORT_RAISED_H_
#define KORVELD_TESTS_SUPPORT_RAISED_H_

#include "runtime/errors.h"

namespace korveld::testing {

// The run-time error that `operation` raises; number 0 when it raises none.
template <class Operation>
RuntimeError raised(Operation operation) {
  try {
    operation();
  } catch (const RuntimeError& error) {
    return error;
  }
  return RuntimeError(ErrorNumber{}, ErrorSite{});
}

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_SUPPORT_RAISED_H_
