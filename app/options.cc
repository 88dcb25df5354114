#include "app/options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "check/report.h"

namespace korveld {
namespace {

// Takes an option's value into `options`; false with `message` when the
// value is not one the option accepts.
using TakeValue = bool (*)(std::string_view value, Options& options,
                           std::string& message);

struct OptionEntry {
  std::string_view name;
  std::string_view value_name;  // empty: the option takes no value
  bool for_check;               // only with --check
  TakeValue take;
  std::string_view help;
};

bool take_tolerance(std::string_view value, Options& options,
                    std::string& message) {
  double tolerance = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(),
                                      tolerance, std::chars_format::general);
  if (error != std::errc() || end != value.data() + value.size() ||
      !std::isfinite(tolerance) || tolerance < 0) {
    message = "--tolerance needs a number of pixels, 0 or more: ";
    message += value;
    return false;
  }
  options.check_settings.tolerance = tolerance;
  return true;
}

bool take_report(std::string_view value, Options& options,
                 std::string& message) {
  if (!report_format(value)) {
    message = "--report needs a file name ending in .csv or .json: ";
    message += value;
    return false;
  }
  options.check_settings.report = value;
  return true;
}

bool take_file(std::string_view value, std::string& file,
               std::string_view option, std::string& message) {
  if (value.empty()) {
    message = std::string(option) + " needs a file name";
    return false;
  }
  file = value;
  return true;
}

bool take_footprints(std::string_view value, Options& options,
                     std::string& message) {
  return take_file(value, options.check_settings.footprints, "--footprints",
                   message);
}

bool take_overview(std::string_view value, Options& options,
                   std::string& message) {
  return take_file(value, options.check_settings.overview, "--overview",
                   message);
}

// "EPSG:31467" (the prefix in any letter case) -> "31467".
bool take_crs(std::string_view value, Options& options, std::string& message) {
  std::string_view prefix = value.substr(0, 5);
  bool epsg = prefix.size() == 5 && (prefix[0] | 0x20) == 'e' &&
              (prefix[1] | 0x20) == 'p' && (prefix[2] | 0x20) == 's' &&
              (prefix[3] | 0x20) == 'g' && prefix[4] == ':';
  std::string_view code = value.substr(prefix.size());
  bool digits = !code.empty() && code.size() <= 9 &&
                code.find_first_not_of("0123456789") == std::string_view::npos;
  if (!epsg || !digits) {
    message = "--crs needs an EPSG code such as EPSG:31467: ";
    message += value;
    return false;
  }
  options.check_settings.epsg_code = code;
  return true;
}

bool take_check(std::string_view, Options& options, std::string&) {
  options.check = true;
  return true;
}

bool take_keep_going(std::string_view, Options& options, std::string&) {
  options.keep_going = true;
  return true;
}

bool take_sync(std::string_view, Options& options, std::string&) {
  options.sync = true;
  return true;
}

bool take_help(std::string_view, Options& options, std::string&) {
  options.help = true;
  return true;
}

bool take_version(std::string_view, Options& options, std::string&) {
  options.version = true;
  return true;
}

constexpr OptionEntry kOptions[] = {
    {"--check", "", false, take_check,
     "check every sheet and write no world file"},
    {"--tolerance", "PX", true, take_tolerance,
     "pixels a figure may be off before a flag (0.5)"},
    {"--report", "FILE", true, take_report,
     "one record per sheet, FILE.csv or FILE.json"},
    {"--footprints", "FILE", true, take_footprints,
     "the sheets' outlines as GeoJSON"},
    {"--crs", "EPSG:N", true, take_crs, "the footprints' coordinate system"},
    {"--overview", "FILE", true, take_overview,
     "a picture of the batch as SVG"},
    {"--keep-going", "", false, take_keep_going,
     "convert: a sheet that fails does not end the run"},
    {"--sync", "", false, take_sync,
     "flush each world file and its folder to the disk before going on"},
    {"--help", "", false, take_help, "this text"},
    {"--version", "", false, take_version, "the version"},
};

const OptionEntry* find_option(std::string_view name) {
  for (const OptionEntry& entry : kOptions) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace

bool parse_options(int argc, const char* const* argv, Options& options,
                   std::string& message) {
  bool only_lists = false;
  bool any_check_option = false;
  const OptionEntry* check_option = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (only_lists || argument.size() < 3 || argument.substr(0, 2) != "--") {
      if (argument == "--" && !only_lists) {
        only_lists = true;
        continue;
      }
      if (options.list_given) {
        message = "more than one list: ";
        message += argument;
        return false;
      }
      options.list_given = true;
      options.list_name = argument;
      continue;
    }
    std::size_t equals = argument.find('=');
    std::string_view name = argument.substr(0, equals);
    const OptionEntry* entry = find_option(name);
    if (entry == nullptr) {
      message = "unknown option: ";
      message += name;
      return false;
    }
    std::string_view value;
    if (entry->value_name.empty()) {
      if (equals != std::string_view::npos) {
        message = std::string(name) + " takes no value";
        return false;
      }
    } else if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      message = std::string(name) + " needs " + std::string(entry->value_name);
      return false;
    }
    if (!entry->take(value, options, message)) return false;
    if (entry->for_check) {
      any_check_option = true;
      check_option = entry;
    }
  }
  if (options.help || options.version) return true;
  if (any_check_option && !options.check) {
    message = std::string(check_option->name) + " needs --check";
    return false;
  }
  if (options.check && options.keep_going) {
    message = "--keep-going is for a conversion; a check always goes on";
    return false;
  }
  if (!options.check_settings.epsg_code.empty() &&
      options.check_settings.footprints.empty()) {
    message = "--crs needs --footprints";
    return false;
  }
  return true;
}

std::string usage_text() {
  std::string text =
      "Usage: korveld [--sync] [--keep-going] [LIST]\n"
      "       korveld --check [--tolerance PX] [--report FILE]\n"
      "               [--footprints FILE [--crs EPSG:N]] [--overview FILE]"
      " [LIST]\n"
      "\n"
      "Writes a world file for every scanned map sheet named in LIST, a list\n"
      "file in the current folder. Without LIST, korveld asks for its name.\n"
      "With --check it reads the same files, writes no world file, and\n"
      "shows for each sheet how well its control points agree.\n"
      "\n"
      "Options:\n";
  for (const OptionEntry& entry : kOptions) {
    std::string line = "  ";
    line += entry.name;
    if (!entry.value_name.empty()) {
      line += ' ';
      line += entry.value_name;
    }
    line.append(line.size() < 24 ? 24 - line.size() : 1, ' ');
    line += entry.help;
    text += line;
    text += '\n';
  }
  text +=
      "\n"
      "Reads:  shift.txt     shifts by the first four characters of a name\n"
      "        LIST          sheet names, separated by commas or line ends\n"
      "        NAME.tab      each sheet's registration table\n"
      "Writes: NAME.TFW      each sheet's world file\n"
      "\n"
      "Exit status: 0 when every sheet is done; the run-time error's number\n"
      "when the run ends with an error report (53: a file not found); 130\n"
      "when interrupted with Ctrl-C at the prompt; 128 + N when stopped by\n"
      "signal N (SIGTERM, SIGHUP, SIGQUIT); 255 on an internal fault; 2 for\n"
      "a usage error, such as more than one LIST. With --keep-going or\n"
      "--check: 1 when a sheet failed or (--check) was flagged.\n";
  return text;
}

}  // namespace korveld
