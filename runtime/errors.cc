/*
 * Turns a failure's number and code site into a thrown exception, and later turns that exception
 * into the text shown on the screen. The two halves share no mutable state: the exception carries
 * just the number and the site, and the wording is looked up in a constant table when a report is
 * built. A new error number therefore needs an entry in that table as well as in the enumeration,
 * or its report falls back to the generic text.
 */
#include "runtime/errors.h"

#include <array>
#include <utility>

namespace korveld {
namespace {

// clang-format off
constexpr std::array<std::pair<ErrorNumber, std::string_view>, 43> kMessages = {{
    {ErrorNumber::kSyntaxError, "Syntax error"},
    {ErrorNumber::kReturnWithoutGosub, "RETURN without GOSUB"},
    {ErrorNumber::kOutOfData, "Out of DATA"},
    {ErrorNumber::kIllegalFunctionCall, "Illegal function call"},
    {ErrorNumber::kOverflow, "Overflow"},
    {ErrorNumber::kOutOfMemory, "Out of memory"},
    {ErrorNumber::kSubscriptOutOfRange, "Subscript out of range"},
    {ErrorNumber::kDuplicateDefinition, "Duplicate definition"},
    {ErrorNumber::kDivisionByZero, "Division by zero"},
    {ErrorNumber::kTypeMismatch, "Type mismatch"},
    {ErrorNumber::kOutOfStringSpace, "Out of string space"},
    {ErrorNumber::kStringFormulaTooComplex, "String formula too complex"},
    {ErrorNumber::kNoResume, "No RESUME"},
    {ErrorNumber::kResumeWithoutError, "RESUME without error"},
    {ErrorNumber::kDeviceTimeout, "Device timeout"},
    {ErrorNumber::kDeviceFault, "Device fault"},
    {ErrorNumber::kOutOfPaper, "Out of paper"},
    {ErrorNumber::kCaseElseExpected, "CASE ELSE expected"},
    {ErrorNumber::kVariableRequired, "Variable required"},
    {ErrorNumber::kFieldOverflow, "FIELD overflow"},
    {ErrorNumber::kInternalError, "Internal error"},
    {ErrorNumber::kBadFileNameOrNumber, "Bad file name or number"},
    {ErrorNumber::kFileNotFound, "File not found"},
    {ErrorNumber::kBadFileMode, "Bad file mode"},
    {ErrorNumber::kFileAlreadyOpen, "File already open"},
    {ErrorNumber::kFieldStatementActive, "FIELD statement active"},
    {ErrorNumber::kDeviceIoError, "Device I/O error"},
    {ErrorNumber::kFileAlreadyExists, "File already exists"},
    {ErrorNumber::kBadRecordLength, "Bad record length"},
    {ErrorNumber::kDiskFull, "Disk full"},
    {ErrorNumber::kInputPastEndOfFile, "Input past end of file"},
    {ErrorNumber::kBadRecordNumber, "Bad record number"},
    {ErrorNumber::kBadFileName, "Bad file name"},
    {ErrorNumber::kTooManyFiles, "Too many files"},
    {ErrorNumber::kDeviceUnavailable, "Device unavailable"},
    {ErrorNumber::kCommunicationBufferOverflow, "Communication-buffer overflow"},
    {ErrorNumber::kPermissionDenied, "Permission denied"},
    {ErrorNumber::kDiskNotReady, "Disk not ready"},
    {ErrorNumber::kDiskMediaError, "Disk-media error"},
    {ErrorNumber::kAdvancedFeatureUnavailable, "Advanced feature unavailable"},
    {ErrorNumber::kRenameAcrossDisks, "Rename across disks"},
    {ErrorNumber::kPathFileAccessError, "Path/File access error"},
    {ErrorNumber::kPathNotFound, "Path not found"},
}};
// clang-format on

void append_hex4(std::string& out, unsigned value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  // Takes the highest four bits first and keeps leading zeros, so 0x0112 gives "0112"; bits above
  // the low sixteen are dropped.
  for (int shift = 12; shift >= 0; shift -= 4) {
    out.push_back(kDigits[(value >> shift) & 0xF]);
  }
}

}  // namespace

void raise_error(ErrorNumber number, ErrorSite site) {
  // RuntimeError has no base class, so a handler for std::exception does not catch it.
  throw RuntimeError(number, site);
}

std::string_view error_text(int number) {
  // A linear search is enough for so short a table. The array's stated size must grow with its
  // entries: a size too large would leave blank entries numbered 0, and 0 would then find an empty
  // message.
  for (const auto& [message_number, text] : kMessages) {
    if (static_cast<int>(message_number) == number) return text;
  }
  // Reached for gaps in the numbering, such as 8. Like the table's texts it is a literal, so the
  // returned view never dangles.
  return "Unprintable error";
}

std::string error_report(const RuntimeError& error) {
  std::string report = "\r\n";
  report += error_text(error.number());
  report += " in module ";
  // The module name ends in a space of its own, so two spaces stand before "at".
  report += kModuleName;
  report += " at address ";
  append_hex4(report, kCodeSegment);
  report += ':';
  append_hex4(report, static_cast<unsigned>(error.site()));
  report += "\r\n";
  return report;
}

}  // namespace korveld
