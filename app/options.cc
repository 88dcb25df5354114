/*
 * Turns the command line into Options by way of one table, in which each option has a row with its
 * name, its help and a reader that checks and stores the value. parse_options walks the arguments,
 * hands each value to its row's reader and marks the row in `given`, an array with the same order
 * as the table. Rules between options wait until the last argument is read, so the order in which
 * options are given does not matter to them. The refusals and the help text are built from the
 * same rows.
 */
#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <string_view>

#include "app/gis_parts.h"
#include "check/image_service.h"
#include "check/report.h"

namespace korveld {
namespace {

// Takes an option's value (empty for a flag) into `options`; false when the
// value is not one the option accepts. `file_system` is the host's, for an
// option that needs GDAL's module.
using TakeValue = bool (*)(std::string_view value, Options& options,
                           FileSystem& file_system);

// One row of kOptions. An empty `value_name` changes the parsing too: the option then refuses
// "=value" and leaves the next argument alone.
struct OptionEntry {
  std::string_view name;
  std::string_view value_name;  // empty: a flag, which takes no value
  std::string_view accepted;    // the values it takes, for a refusal
  bool for_check;               // only with --check
  // The readers store only after their checks, so a refused value leaves the member as it was; the
  // parser then builds the message from `accepted`.
  TakeValue take;
  std::string_view help;
};

// The member that the member pointers `path` lead to, from `options` down:
//   member<&Options::run, &RunRequest::check>(options) is options.run.check
template <auto... path>
auto& member(Options& options) {
  // clang-format off
  return (options .* ... .* path);
  // clang-format on
}

// The shared step in the paths of options kept in the check's settings. Not all of them are for a
// check alone: --annotations is stored there and works for a conversion too.
constexpr auto kSettings = &RunRequest::check_settings;

// A flag: sets the bool at `path`.
template <auto... path>
bool set_flag(std::string_view, Options& options, FileSystem&) {
  member<path...>(options) = true;
  return true;
}

// from_chars ignores the locale and skips no leading space, so the decimal sign is a point
// everywhere.
bool take_tolerance(std::string_view value, Options& options, FileSystem&) {
  double tolerance = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(),
                                      tolerance, std::chars_format::general);
  // The end must be the value's end, or "0.5px" would pass as 0.5. "inf" and "nan" are read
  // without an error, so they need the isfinite test; 0 is allowed.
  if (error != std::errc() || end != value.data() + value.size() ||
      !std::isfinite(tolerance) || tolerance < 0) {
    return false;
  }
  options.run.rules.tolerance = tolerance;
  return true;
}

// A file name with an ending that `kind` takes, into the string at `path`.
template <const OutputKind* kind, auto... path>
bool take_output(std::string_view value, Options& options, FileSystem&) {
  // The name is stored as given. The rules between options take an empty string in such a member
  // as "not asked for".
  if (!has_ending_of(*kind, value)) return false;
  member<path...>(options) = value;
  return true;
}

// A template of image service addresses with a field of each sheet.
bool take_image_service(std::string_view value, Options& options, FileSystem&) {
  if (!is_image_service_template(value)) return false;
  options.run.annotations.image_service = value;
  return true;
}

// "2" or "3", the IIIF Image API of the image server.
bool take_image_service_type(std::string_view value, Options& options,
                             FileSystem&) {
  ImageApi& api = options.run.annotations.image_api;
  // The whole value is compared, so "3.0" is refused, and the default stays when neither matches.
  if (value == "2") {
    api = ImageApi::kVersion2;
  } else if (value == "3") {
    api = ImageApi::kVersion3;
  } else {
    return false;
  }
  return true;
}

// The served image's scale: above 0, at most 1.
bool take_image_scale(std::string_view value, Options& options, FileSystem&) {
  double scale = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(),
                                      scale, std::chars_format::general);
  // Written as a negated range so that "nan" is refused as well: both comparisons are false for
  // it. "inf" fails the upper bound. So 0.25 and 1 pass, 0 and 1.5 do not.
  if (error != std::errc() || end != value.data() + value.size() ||
      !(scale > 0 && scale <= 1)) {
    return false;
  }
  options.run.annotations.image_scale = scale;
  return true;
}

// The name, and the format it asks for, which the check then writes.
bool take_report(std::string_view value, Options& options, FileSystem&) {
  std::optional<ReportFormat> format = report_format(value);
  if (!format) return false;
  options.run.check_settings.report = value;
  // Set together with the name, so that a stored report always has the format that belongs to it.
  options.run.check_settings.report_format = *format;
  return true;
}

// A cell size above 0, in the CRS's units.
bool take_resolution(std::string_view value, Options& options, FileSystem&) {
  double resolution = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(),
                                      resolution, std::chars_format::general);
  // The same tests as for --tolerance, but 0 is refused too, since a cell must have a size.
  if (error != std::errc() || end != value.data() + value.size() ||
      !std::isfinite(resolution) || resolution <= 0) {
    return false;
  }
  options.run.resolution = resolution;
  return true;
}

// "point" or "area".
bool take_pixel_is(std::string_view value, Options& options, FileSystem&) {
  PixelIs& pixel_is = options.run.rules.pixel_is;
  if (value == "point") {
    pixel_is = PixelIs::kPoint;
  } else if (value == "area") {
    pixel_is = PixelIs::kArea;
  } else {
    return false;
  }
  return true;
}

// "EPSG:31467" (the prefix in any letter case) -> "31467"; leading zeros
// are dropped, and a code must be above 0.
bool take_epsg_code(std::string_view value, Options& options) {
  // For a value shorter than five characters this is the whole value; the size test must therefore
  // come first below, before any character is looked at.
  std::string_view prefix = value.substr(0, 5);
  // Setting bit 0x20 turns an ASCII capital into its small letter: 'E' is 0x45 and becomes 0x65,
  // 'e'.
  bool epsg = prefix.size() == 5 && (prefix[0] | 0x20) == 'e' &&
              (prefix[1] | 0x20) == 'p' && (prefix[2] | 0x20) == 's' &&
              (prefix[3] | 0x20) == 'g' && prefix[4] == ':';
  std::string_view code = value.substr(prefix.size());
  bool digits = !code.empty() &&
                code.find_first_not_of("0123456789") == std::string_view::npos;
  if (!epsg || !digits) return false;
  // "0031467" loses two characters and becomes "31467". For "000" the search gives npos, which
  // min() cuts to the length, so nothing is left and the next test refuses it.
  code.remove_prefix(std::min(code.find_first_not_of('0'), code.size()));
  // The length is counted after the zeros are gone, so padding does not matter; the largest code
  // that passes is 999999999, which fits a 32-bit integer.
  if (code.empty() || code.size() > 9) return false;
  options.run.check_settings.epsg_code = code;
  return true;
}

// --crs: with GDAL any CRS it knows, for conversions and checks; without,
// an EPSG code for the footprints of a check.
bool take_crs(std::string_view value, Options& options,
              FileSystem& file_system) {
  // When GDAL is in a module that cannot be loaded, this is false as well, and the user sees the
  // same refusal as for an unknown CRS, after the loader's own message on standard error.
  if (kHasGisParts) return take_gis_crs(file_system, value, options.run);
  return take_epsg_code(value, options);
}

// Every option, in the order --help shows them. A row names the member it
// sets through its reader; the parser knows no option by name.
constexpr OptionEntry kOptions[] = {
    {"--check", "", "", false, set_flag<&Options::run, &RunRequest::check>,
     "check every sheet and write no world file"},
    {"--fit", "", "", false,
     set_flag<&Options::run, &RunRequest::rules, &SheetRules::fit>,
     "world files from the fit of all four points"},
    {"--pixel-is", "point|area", "point or area", false, take_pixel_is,
     "a table's pixel (0, 0): centre or corner (point)"},
    {"--tolerance", "PX", "a number of pixels, 0 or more", false,
     take_tolerance, "pixels a figure may be off before a flag (0.5)"},
    {"--report", "FILE", "a file name ending in .csv or .json", true,
     take_report, "one record per sheet, FILE.csv or FILE.json"},
    {"--footprints", "FILE", "a file name ending in .geojson or .json", true,
     take_output<&kFootprintsOutput, &Options::run, kSettings,
                 &CheckSettings::footprints>,
     "the sheets' outlines as GeoJSON"},
    kHasGisParts
        ? OptionEntry{"--crs", "CRS",
                      "a coordinate system that GDAL knows, such as "
                      "EPSG:31467",
                      false, take_crs,
                      "the map's CRS: scan sidecars, footprints, area of use"}
        : OptionEntry{"--crs", "EPSG:N",
                      "an EPSG code above 0, such as EPSG:31467", false,
                      take_crs, "the footprints' coordinate system"},
    {"--mosaic", "FILE", "a file name ending in .vrt", false,
     take_output<&kMosaicOutput, &Options::run, &RunRequest::mosaic>,
     "convert: the sheets as one mosaic cut to their neatlines"},
    {"--index", "FILE", "a file name ending in .geojson or .json", false,
     take_output<&kIndexOutput, &Options::run, &RunRequest::index>,
     "the sheet index for catalogues, OpenIndexMaps GeoJSON"},
    {"--resolution", "M", "a cell size above 0", false, take_resolution,
     "the mosaic's cell size (the sheets' finest)"},
    {"--overview", "FILE", "a file name ending in .svg", true,
     take_output<&kOverviewOutput, &Options::run, kSettings,
                 &CheckSettings::overview>,
     "a picture of the batch as SVG"},
    {"--annotations", "FILE", "a file name ending in .json", false,
     take_output<&kAnnotationsOutput, &Options::run, kSettings,
                 &CheckSettings::annotations>,
     "IIIF georeference annotations of the scans, FILE.json"},
    {"--image-service", "TEMPLATE",
     "an http:// or https:// address with {name} or {scan}, such as "
     "https://iiif.example.org/iiif/3/{name}",
     false, take_image_service,
     "the scans' IIIF image service addresses, {name} filled in"},
    {"--image-service-type", "2|3", "2 or 3", false, take_image_service_type,
     "the image server's IIIF Image API version (3)"},
    {"--image-scale", "S", "a number above 0 and at most 1", false,
     take_image_scale, "the served images' size per pixel of the scan (1)"},
    {"--points", "", "", true,
     set_flag<&Options::run, kSettings, &CheckSettings::points>,
     "NAME.points for the QGIS georeferencer beside each flagged sheet"},
    {"--keep-going", "", "", false,
     set_flag<&Options::run, &RunRequest::keep_going>,
     "convert: a sheet that fails does not end the run"},
    {"--sync", "", "", false, set_flag<&Options::sync>,
     "flush each world file and its folder to the disk before going on"},
    {"--help", "", "", false, set_flag<&Options::help>, "this text (also -h)"},
    {"--version", "", "", false, set_flag<&Options::version>, "the version"},
};
// Also the size of `given`, so a new row gets its mark without further changes.
constexpr std::size_t kOptionCount = std::size(kOptions);

// Only the full name matches; there are no abbreviations. The result points into kOptions, so
// subtracting kOptions from it gives the row's index in `given`.
const OptionEntry* find_option(std::string_view name) {
  for (const OptionEntry& entry : kOptions) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// "--tolerance needs a number of pixels, 0 or more: half"
std::string refusal(const OptionEntry& entry, std::string_view value) {
  std::string message = std::string(entry.name) + " needs ";
  message += entry.accepted;
  // After "--tolerance=" there is no value to show, and the message ends with what the option
  // accepts.
  if (!value.empty()) {
    message += ": ";
    message += value;
  }
  return message;
}

// `option` must be a name in the table, as the result of the search is used without a test for
// nullptr. "--tolerance" is the fourth row, so its mark is given[3].
bool was_given(const bool* given, std::string_view option) {
  return given[find_option(option) - kOptions];
}

// What --annotations needs, and the options that need it.
bool annotation_combination(const Options& options, const bool* given,
                            std::string& message) {
  const RunRequest& run = options.run;
  if (run.check_settings.annotations.empty()) {
    for (std::string_view option :
         {"--image-service", "--image-service-type", "--image-scale"}) {
      // Asks whether the option was on the command line, not what value it left: "--image-scale 1"
      // equals the default and is still refused without --annotations.
      if (was_given(given, option)) {
        message = std::string(option) + " needs --annotations";
        return false;
      }
    }
    return true;
  }
  // The build is tested first, so that a user without GDAL is not told to add a --crs that could
  // not help. One missing thing is named at a time.
  if (!kHasGisParts) {
    message =
        "--annotations needs korveld built with GDAL; this build has no GDAL "
        "(see korveld --version)";
  } else if (run.crs.empty()) {
    message = "--annotations needs --crs, the map's coordinate system";
  } else if (run.annotations.image_service.empty()) {
    message = "--annotations needs --image-service, the scans' addresses";
  } else {
    return true;
  }
  return false;
}

// The rules between options, once every argument is read.
bool check_combination(const Options& options, const bool* given,
                       const OptionEntry* check_option, std::string& message) {
  const RunRequest& run = options.run;
  // Tested after the whole command line is read, so "--report a.csv --check" is as good as the
  // other order.
  if (check_option != nullptr && !run.check) {
    message = std::string(check_option->name) + " needs --check";
    return false;
  }
  // The annotations place each point by --pixel-is, and judge its fit by
  // --tolerance, as --fit does.
  if (!run.check && !run.rules.fit && run.check_settings.annotations.empty()) {
    for (std::string_view option : {"--tolerance", "--pixel-is"}) {
      if (was_given(given, option)) {
        message = std::string(option) + " needs --check or --fit";
        return false;
      }
    }
  }
  if (!annotation_combination(options, given, message)) return false;
  if (run.check && run.keep_going) {
    message = "--keep-going is for a conversion; a check always goes on";
    return false;
  }
  if (given[find_option("--resolution") - kOptions] && run.mosaic.empty()) {
    message = "--resolution needs --mosaic";
    return false;
  }
  // Unlike --mosaic below, the index goes with a check as well as with a conversion, so
  // `run.check` plays no part here.
  if (!run.index.empty()) {
    if (!kHasGisParts) {
      message =
          "--index needs korveld built with GDAL; this build has no GDAL "
          "(see korveld --version)";
      return false;
    }
    if (run.crs.empty()) {
      message = "--index needs --crs";
      return false;
    }
  }
  if (!run.mosaic.empty()) {
    if (run.check) {
      message = "--mosaic is for a conversion";
      return false;
    }
    if (!kHasGisParts) {
      message =
          "--mosaic needs korveld built with GDAL; this build has no GDAL "
          "(see korveld --version)";
      return false;
    }
    if (run.crs.empty()) {
      message = "--mosaic needs --crs";
      return false;
    }
  }
  // Without GDAL the --crs reader fills only the EPSG code and leaves `run.crs` empty, so the code
  // is what shows that --crs was given. With GDAL the option has uses of its own and needs no
  // partner.
  if (!kHasGisParts && !run.check_settings.epsg_code.empty()) {
    if (!run.check) {
      message =
          "--crs for a conversion needs korveld built with GDAL; this build "
          "has no GDAL (see korveld --version)";
      return false;
    }
    // In this build the code serves the footprints alone, so without them --crs would have no
    // effect.
    if (run.check_settings.footprints.empty()) {
      message = "--crs needs --footprints";
      return false;
    }
  }
  return true;
}

}  // namespace

// Stops at the first argument it refuses and tells why in `message`. By then `options` may hold
// the values of earlier arguments, so it is of use only when the result is true.
bool parse_options(FileSystem& file_system, int argc, const char* const* argv,
                   Options& options, std::string& message) {
  bool only_lists = false;
  bool given[kOptionCount] = {};
  // One is enough for the refusal, which names it: "--report a.csv --points" without --check gives
  // "--points needs --check".
  const OptionEntry* check_option = nullptr;  // the last one given
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    // The short form of --help that most programs take; a list of that
    // name follows "--".
    if (!only_lists && argument == "-h") {
      options.help = true;
      continue;
    }
    // Whatever does not start with "--" and go on after it is a list name, "-x" included. The
    // first bare "--" makes all later arguments list names, even a second "--".
    if (only_lists || argument.size() < 3 || argument.substr(0, 2) != "--") {
      if (argument == "--" && !only_lists) {
        only_lists = true;
        continue;
      }
      // Asks whether a list was taken, not whether its name is empty, so an empty argument counts
      // as one too.
      if (options.run.list_name) {
        message = "more than one list: ";
        message += argument;
        return false;
      }
      options.run.list_name = argument;
      continue;
    }
    // The first "=" divides, so a value may contain more of them: "--report=a=b.csv" names the
    // file "a=b.csv". Without one, npos makes the name the whole argument.
    std::size_t equals = argument.find('=');
    std::string_view name = argument.substr(0, equals);
    const OptionEntry* entry = find_option(name);
    if (entry == nullptr) {
      message = "unknown option: ";
      message += name;
      return false;
    }
    bool& seen = given[entry - kOptions];
    // Tested before the value is read, so a repeated option is reported as such, whatever its
    // value. "-h" has no row and may be repeated.
    if (seen) {
      message = std::string(name) + " given twice";
      return false;
    }
    seen = true;
    std::string_view value;
    if (entry->value_name.empty()) {
      // Looks for the "=" itself, so that "--check=" with nothing after it is refused too.
      if (equals != std::string_view::npos) {
        message = std::string(name) + " takes no value";
        return false;
      }
    } else if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < argc) {
      // The next argument is the value whatever it looks like, even with "--" in front, and the
      // step of `i` keeps it from being read again as an option or a list.
      value = argv[++i];
    } else {
      message = std::string(name) + " needs " + std::string(entry->value_name);
      return false;
    }
    if (!entry->take(value, options, file_system)) {
      message = refusal(*entry, value);
      return false;
    }
    if (entry->for_check) check_option = entry;
  }
  // Someone who asks for help or the version gets it even when the options do not fit together; an
  // argument that is wrong by itself has already been refused in the loop.
  if (options.help || options.version) return true;
  return check_combination(options, given, check_option, message);
}

// The synopsis depends on whether the build has GDAL, but the rows below are all listed in either
// build, those that need GDAL included.
std::string usage_text() {
  std::string text =
      kHasGisParts
          ? "Usage: korveld [--sync] [--keep-going] [--crs CRS] [LIST]\n"
            "       korveld --fit [--pixel-is point|area] [--tolerance PX]\n"
            "               [--sync] [--keep-going] [--crs CRS] [LIST]\n"
            "       korveld --check [--fit] [--pixel-is point|area]"
            " [--tolerance PX]\n"
            "               [--report FILE] [--footprints FILE] [--crs CRS]\n"
            "               [--overview FILE] [--points] [LIST]\n"
            "       korveld [--check] ... --annotations FILE --crs CRS\n"
            "               --image-service TEMPLATE [--image-service-type "
            "2|3]\n"
            "               [--image-scale S] [LIST]\n"
            "       korveld [--fit] ... --crs CRS [--mosaic FILE [--resolution "
            "M]]\n"
            "               [--index FILE] [LIST]\n"
            "       korveld --check ... --crs CRS --index FILE [LIST]\n"
          : "Usage: korveld [--sync] [--keep-going] [LIST]\n"
            "       korveld --fit [--pixel-is point|area] [--tolerance PX]\n"
            "               [--sync] [--keep-going] [LIST]\n"
            "       korveld --check [--fit] [--pixel-is point|area]"
            " [--tolerance PX]\n"
            "               [--report FILE] [--footprints FILE [--crs "
            "EPSG:N]]\n"
            "               [--overview FILE] [--points] [LIST]\n";
  text +=
      "\n"
      "Writes a world file for every scanned map sheet named in LIST, a list\n"
      "file in the current folder. Without LIST, korveld asks for its name.\n"
      "With --fit each world file comes from the least-squares fit of all\n"
      "four control points; a sheet whose points disagree keeps its world\n"
      "file. With --check it reads the same files, writes no world file,\n"
      "and shows for each sheet how well its control points agree.\n"
      "\n"
      "Options:\n";
  for (const OptionEntry& entry : kOptions) {
    std::string line = "  ";
    line += entry.name;
    if (!entry.value_name.empty()) {
      line += ' ';
      line += entry.value_name;
    }
    // Pads the help to column 24: "  --tolerance PX" has 16 characters and gets 8 spaces. "
    // --image-service TEMPLATE" has 26, for which 24 - 26 would wrap round in an unsigned size, so
    // a long name gets one space instead.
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
      "        SCAN.aux.xml  with --crs, the CRS of the scan NAME.tif beside\n"
      "                      it, when korveld is built with GDAL\n"
      "        FILE.json     with --annotations, a IIIF annotation page: each\n"
      "                      scan's control points for web map viewers\n"
      "\n"
      "Exit status: 0 when every sheet is done; the run-time error's number\n"
      "when the run ends with an error report (53: a file not found); 130\n"
      "when interrupted with Ctrl-C at the prompt; 128 + N when stopped by\n"
      "signal N (SIGTERM, SIGHUP, SIGQUIT); 255 on an internal fault; 2 for\n"
      "a usage error, such as more than one LIST or an option given twice,\n"
      "and for an output file that would replace an input, another output\n"
      "or a file another run is writing. With --keep-going, --fit or\n"
      "--check: 1 when a sheet failed, (--fit) was not written or (--check)\n"
      "was flagged.\n";
  return text;
}

// The reason comes first, then the whole usage text, which ends its own last line.
std::string usage_error_text(const std::string& message) {
  return "korveld: " + message + "\n\n" + usage_text();
}

}  // namespace korveld
