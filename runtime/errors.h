// Run-time errors: the numbered failures of every run-time service.
//
// A service that fails calls raise_error(number, site). The exception
// travels to the program entry, which writes the report and ends the run.
// The one place in between that catches it is the per-sheet attempt of a
// check or a conversion told to keep going, which records the error and
// goes on with the next sheet.
#ifndef KORVELD_RUNTIME_ERRORS_H_
#define KORVELD_RUNTIME_ERRORS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace korveld {

// The numbers of the run-time errors. Each is also the run's exit status
// when it ends the run.
enum class ErrorNumber : int {
  kSyntaxError = 2,
  kReturnWithoutGosub = 3,
  kOutOfData = 4,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kDuplicateDefinition = 10,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kStringFormulaTooComplex = 16,
  kNoResume = 19,
  kResumeWithoutError = 20,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kCaseElseExpected = 39,
  kVariableRequired = 40,
  kFieldOverflow = 50,
  kInternalError = 51,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kFieldStatementActive = 56,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kBadRecordLength = 59,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kCommunicationBufferOverflow = 69,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kAdvancedFeatureUnavailable = 73,
  kRenameAcrossDisks = 74,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The place in the program's code that raised an error. The report shows it
// as segment:offset; each run-time service has an offset of its own so that
// a report tells which kind of operation failed and stays the same from run
// to run.
enum class ErrorSite : std::uint16_t {
  kOpenChannel = 0x0112,
  kCloseChannel = 0x0186,
  kEndOfFileTest = 0x01C4,
  kSelectChannel = 0x01F2,
  kReadData = 0x0238,
  kWriteData = 0x0274,
  kFieldInput = 0x02B6,
  kLineInput = 0x02F8,
  kConsoleInput = 0x0330,
  kTextToNumber = 0x036A,
  kStringOperation = 0x03A4,
  kArithmetic = 0x03DE,
  kMemory = 0x0418,
};

class RuntimeError {
 public:
  RuntimeError(ErrorNumber number, ErrorSite site)
      : number_(number), site_(site) {}
  int number() const { return static_cast<int>(number_); }
  ErrorSite site() const { return site_; }

 private:
  ErrorNumber number_;
  ErrorSite site_;
};

// Thrown when the user breaks the run (Ctrl-C) at the keyboard prompt.
struct UserBreak {};

// Thrown when the host asks the run to stop (SIGTERM, SIGHUP, SIGQUIT): the
// run ends as after an error, without a report, with `exit_status`.
struct StopRequest {
  int exit_status;
};

[[noreturn]] void raise_error(ErrorNumber number, ErrorSite site);

// The message of a run-time error number: 53 -> "File not found";
// a number without a message -> "Unprintable error".
std::string_view error_text(int number);

// The report of a run-time error, exactly as written to the screen:
// 53 -> "\r\nFile not found in module KORVELD  at address 1C3F:0112\r\n".
std::string error_report(const RuntimeError& error);

inline constexpr std::string_view kModuleName = "KORVELD ";
inline constexpr std::uint16_t kCodeSegment = 0x1C3F;
inline constexpr std::string_view kFinalPrompt =
    "Hit any key to return to system";
inline constexpr std::string_view kBreakText = "*Break*";

}  // namespace korveld

#endif  // KORVELD_RUNTIME_ERRORS_H_
