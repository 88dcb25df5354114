// The command line: what a run is asked to do.
#ifndef KORVELD_APP_OPTIONS_H_
#define KORVELD_APP_OPTIONS_H_

#include <string>

#include "app/request.h"
#include "runtime/file_system.h"

namespace korveld {

inline constexpr int kUsageStatus = 2;

struct Options {
  bool help = false;
  bool version = false;
  bool sync = false;  // each world file flushed to the disk at its close
  RunRequest run;     // the conversion or check itself
};

// Reads the arguments after the program's name into `options`. On a usage
// error returns false with `message` saying what is wrong:
//   {}                          -> a conversion that asks for the list
//   {"sheets.txt"}              -> a conversion of sheets.txt
//   {"--check", "--tolerance", "0.25", "--report=r.csv", "sheets.txt"}
//                               -> a check with tolerance 0.25 and a report
//   {"--tolerance", "1"}        -> false: "--tolerance needs --check"
//   {"--sync", "--sync"}        -> false: "--sync given twice"
//   {"a", "b"}                  -> false: "more than one list: b"
//   {"-h"}                      -> the help, as {"--help"}
// Options begin with "--" and may come anywhere, each at most once; a value
// follows its option as the next argument or after '='. After "--" every
// argument is a list name.
// `file_system` is the host's, through which --crs loads GDAL's module.
bool parse_options(FileSystem& file_system, int argc, const char* const* argv,
                   Options& options, std::string& message);

// The text of --help: the usage and every option.
std::string usage_text();

// What standard error shows for a usage error: the program's name, the
// message, a blank line and the usage.
//   "no such file" -> "korveld: no such file\n\nUsage: korveld ..."
std::string usage_error_text(const std::string& message);

}  // namespace korveld

#endif  // KORVELD_APP_OPTIONS_H_
