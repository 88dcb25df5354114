/*
 * Turns a host's negated failure values into run-time errors and conditions, and device names into
 * paths, by searching the host's tables in order, so the first matching row wins.
 */
#include "runtime/file_system.h"

namespace korveld {
namespace {

// Rows hold positive values, so a failure of -2 matches the row with value 2; the reference
// returned points into `table`.
const HostFailure& row_of(const HostTable& table, int failure) {
  for (std::size_t i = 0; i < table.failure_count; ++i) {
    if (-table.failures[i].value == failure) return table.failures[i];
  }
  return table.otherwise;
}

}  // namespace

ErrorNumber HostTable::error_number(HostOperation operation,
                                    int failure) const {
  const HostFailure& row = row_of(*this, failure);
  switch (operation) {
    case HostOperation::kOpenForInput:
      return row.open_for_input;
    case HostOperation::kCreate:
      return row.create;
    case HostOperation::kTransfer:
      return row.transfer;
    case HostOperation::kFolderListing:
      return row.folder_listing;
  }
  return row.transfer;
}

HostCondition HostTable::condition(int failure) const {
  // Zero and up are successes, such as handles or byte counts, and skip the search.
  return failure < 0 ? row_of(*this, failure).condition : HostCondition::kOther;
}

int HostTable::failure_for(HostCondition condition) const {
  for (std::size_t i = 0; i < failure_count; ++i) {
    // Where rows share a condition, their order decides which value is reported.
    if (failures[i].condition == condition) return -failures[i].value;
  }
  return -otherwise.value;
}

const char* HostTable::device_path(std::string_view name) const {
  for (std::size_t i = 0; i < device_count; ++i) {
    // The match is exact, case included: "com1" does not find "COM1".
    if (devices[i].name == name) return devices[i].path;
  }
  return nullptr;
}

}  // namespace korveld
