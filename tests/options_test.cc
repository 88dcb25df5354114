// The command line read into Options, or refused with its usage message.
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gis_parts.h"
#include "tests/support/fake_file_system.h"

namespace korveld {
namespace {

// Options written out as the words a row expects: the flags that are set,
// then each check setting that differs from the default, then the list.
//   "check tolerance=0.25 report=r.csv(csv) list=a.txt"
std::string described(const Options& options) {
  // The words come out in the fixed order of the tests below, whatever order the arguments came
  // in: --overview maps/B.SVG before --footprints F.GeoJSON still gives "footprints=F.GeoJSON
  // overview=maps/B.SVG". The expected texts depend on that order, so moving a test here breaks
  // rows. A setting that gets no word here can be wrong without any row noticing.
  std::vector<std::string> words;
  const RunRequest& run = options.run;
  const CheckSettings& settings = run.check_settings;
  // Help and version are flags beside the rest and do not cut the description short: --help
  // --tolerance 1 gives "help tolerance=1.000000", which shows that the other options were read as
  // well.
  if (options.help) words.emplace_back("help");
  if (options.version) words.emplace_back("version");
  if (options.sync) words.emplace_back("sync");
  if (run.check) words.emplace_back("check");
  if (run.keep_going) words.emplace_back("keep-going");
  if (run.rules.fit) words.emplace_back("fit");
  // Point gets no word, so --pixel-is=point reads the same as leaving the option out: --keep-going
  // --fit --pixel-is=point gives just "keep-going fit".
  if (run.rules.pixel_is == PixelIs::kArea) words.emplace_back("pixel-is=area");
  if (settings.points) words.emplace_back("points");
  // The default is taken from a fresh SheetRules, so a changed default needs no edit here. A
  // tolerance given with exactly the default value shows no word, while 0 does, because it differs
  // from the default.
  if (run.rules.tolerance != SheetRules{}.tolerance) {
    // std::to_string writes a floating-point number with six decimals, which is why rows expect
    // 0.25 as "0.250000" and 1 as "1.000000". Differences beyond the sixth decimal would not show.
    words.push_back("tolerance=" + std::to_string(run.rules.tolerance));
  }
  if (!settings.report.empty()) {
    // The format stands beside the name because the parser derives it from the name's ending. The
    // row with maps/R.Json expects "(json)", so upper and lower case count alike there while the
    // name keeps its spelling.
    words.push_back(
        "report=" + settings.report +
        (settings.report_format == ReportFormat::kJson ? "(json)" : "(csv)"));
  }
  if (!settings.footprints.empty()) {
    words.push_back("footprints=" + settings.footprints);
  }
  // The EPSG number and the CRS are separate fields. With GDAL, EPSG:0031467 gives both
  // "epsg=31467", without the leading zeros, and further down "crs=EPSG:0031467", as typed. A
  // +proj text has no code and gives the crs word alone; a build without GDAL gives the epsg word
  // alone.
  if (!settings.epsg_code.empty())
    words.push_back("epsg=" + settings.epsg_code);
  if (!settings.overview.empty()) {
    words.push_back("overview=" + settings.overview);
  }
  if (!run.crs.empty()) words.push_back("crs=" + run.crs);
  if (!run.mosaic.empty()) words.push_back("mosaic=" + run.mosaic);
  if (!run.index.empty()) words.push_back("index=" + run.index);
  // Zero stands for no resolution given. It cannot be mistaken for a typed value, since rows
  // expect --resolution 0 to be refused as not above 0.
  if (run.resolution != 0) {
    words.push_back("resolution=" + std::to_string(run.resolution));
  }
  // The file name sits in the check settings, while the service, version and scale sit in the
  // run's annotation settings, so the name decides whether the four are shown. Version and scale
  // are then shown even at their defaults: a row that gives neither expects "api=3
  // scale=1.000000". Without a file name they need no words, because rows expect each --image
  // option to be refused without --annotations.
  if (!settings.annotations.empty()) {
    const AnnotationSettings& annotations = run.annotations;
    words.push_back("annotations=" + settings.annotations +
                    " service=" + annotations.image_service + " api=" +
                    (annotations.image_api == ImageApi::kVersion2 ? "2" : "3") +
                    " scale=" + std::to_string(annotations.image_scale));
  }
  // This asks whether a list was given, not whether its name is empty, so an empty name would show
  // as "list=" and a missing one as nothing. After "--" a name may look like an option: the
  // arguments "--" and "--check" give "list=--check".
  if (run.list_name) words.push_back("list=" + *run.list_name);
  std::string text;
  for (const std::string& word : words) {
    // The space goes before each word but the first, so a command line that sets nothing gives "",
    // as the row with no arguments expects. A word may hold spaces itself, as a +proj CRS does, so
    // the text is meant to be compared whole and not split again.
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

// The options that `arguments` give, or "usage: " and the message.
std::string parsed(const std::vector<std::string>& arguments) {
  // The program's name takes the first place, as in main, and the count passed below includes it.
  // Rows leave it out. Unlike main's argv, the vector has no null pointer after the last argument,
  // so the parser has to stop at the count.
  std::vector<const char*> argv = {"korveld"};
  // The pointers borrow the characters of the caller's strings, which outlive the call. The loop
  // must go by reference: a copy would die at the end of each turn and leave its pointer dangling.
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  // Options, message and file system are made anew for each command line, so no row can pass a
  // setting on to the next and the rows may stand in any order.
  Options options;
  std::string message;
  testing::FakeFileSystem file_system;
  if (!parse_options(file_system, static_cast<int>(argv.size()), argv.data(),
                     options, message)) {
    // The prefix marks a refusal, so that a message can never pass for a description of options.
    // On this path the options are not looked at, however far the parser had filled them.
    return "usage: " + message;
  }
  // A failure here does not end the function, so the caller still compares the description and one
  // run can show both faults.
  EXPECT_EQ(message, "") << "no message without a usage error";
  return described(options);
}

// One command line and the text that parsed() must make of it. The arguments leave out the
// program's name, and each string is one argument, even when it is empty or holds spaces.
struct Case {
  std::vector<std::string> arguments;
  // Either the words of described() or "usage: " and the message. Empty means that the line is
  // accepted and leaves every described setting at its default.
  std::string expected;
};

// These rows run with and without GDAL, so each must give the same result in both. A bad
// --resolution or a wrong ending for --mosaic may stand here, but a plain --mosaic m.vrt may not:
// its message depends on the build, so it stands in the two tables for --crs. Some rows also fix
// which error wins. With --check twice and then --bogus, the repeated option is told, as it comes
// first; with --overview before --footprints and no --check, --footprints is told, so missing
// companions are not reported in typed order.
const Case kCases[] = {
    // Runs.
    {{}, ""},
    {{"sheets.txt"}, "list=sheets.txt"},
    {{"--sync", "--keep-going", "sheets.txt"},
     "sync keep-going list=sheets.txt"},
    {{"sheets.txt", "--sync"}, "sync list=sheets.txt"},
    {{"--check"}, "check"},
    {{"--check", "--tolerance", "0.25", "--report=r.csv", "sheets.txt"},
     "check tolerance=0.250000 report=r.csv(csv) list=sheets.txt"},
    {{"--tolerance=0", "--check"}, "check tolerance=0.000000"},
    {{"--check", "--report", "maps/R.Json"}, "check report=maps/R.Json(json)"},
    {{"--check", "--overview", "batch.svg"}, "check overview=batch.svg"},
    {{"--check", "--overview", "maps/B.SVG", "--footprints", "F.GeoJSON"},
     "check footprints=F.GeoJSON overview=maps/B.SVG"},
    {{"--fit", "sheets.txt"}, "fit list=sheets.txt"},
    {{"--fit", "--pixel-is", "area", "--tolerance", "1"},
     "fit pixel-is=area tolerance=1.000000"},
    {{"--keep-going", "--fit", "--pixel-is=point"}, "keep-going fit"},
    {{"--check", "--fit", "--pixel-is=area"}, "check fit pixel-is=area"},
    {{"--check", "--pixel-is", "area"}, "check pixel-is=area"},
    {{"--check", "--fit", "--points"}, "check fit points"},
    {{"--", "--check"}, "list=--check"},
    {{"--check", "--", "--"}, "check list=--"},
    {{"-"}, "list=-"},
    {{"--"}, ""},
    // --help and --version stand for themselves, whatever else is asked.
    {{"--help", "--tolerance", "1"}, "help tolerance=1.000000"},
    {{"--version", "--check", "--keep-going"}, "version check keep-going"},
    // Usage errors.
    {{"a", "b"}, "usage: more than one list: b"},
    {{"a", "--", "b"}, "usage: more than one list: b"},
    {{"--bogus"}, "usage: unknown option: --bogus"},
    {{"--bogus=1"}, "usage: unknown option: --bogus"},
    {{"--check=yes"}, "usage: --check takes no value"},
    {{"--check", "--tolerance"}, "usage: --tolerance needs PX"},
    {{"--check", "--report"}, "usage: --report needs FILE"},
    {{"--check", "--tolerance", "-1"},
     "usage: --tolerance needs a number of pixels, 0 or more: -1"},
    {{"--check", "--tolerance", "half"},
     "usage: --tolerance needs a number of pixels, 0 or more: half"},
    {{"--check", "--tolerance", "inf"},
     "usage: --tolerance needs a number of pixels, 0 or more: inf"},
    {{"--check", "--tolerance", "1e999"},
     "usage: --tolerance needs a number of pixels, 0 or more: 1e999"},
    {{"--check", "--tolerance="},
     "usage: --tolerance needs a number of pixels, 0 or more"},
    {{"--check", "--report", "r.txt"},
     "usage: --report needs a file name ending in .csv or .json: r.txt"},
    {{"--check", "--report="},
     "usage: --report needs a file name ending in .csv or .json"},
    {{"--check", "--footprints="},
     "usage: --footprints needs a file name ending in .geojson or .json"},
    {{"--check", "--overview", ""},
     "usage: --overview needs a file name ending in .svg"},
    // Each output's name ends as its contents are.
    {{"--check", "--overview", "o.png"},
     "usage: --overview needs a file name ending in .svg: o.png"},
    {{"--check", "--overview", "svg"},
     "usage: --overview needs a file name ending in .svg: svg"},
    {{"--check", "--overview", ".svg"},
     "usage: --overview needs a file name ending in .svg: .svg"},
    {{"--check", "--footprints", "f.csv"},
     "usage: --footprints needs a file name ending in .geojson or .json: "
     "f.csv"},
    {{"--check", "--footprints", "f.geojson.txt"},
     "usage: --footprints needs a file name ending in .geojson or .json: "
     "f.geojson.txt"},
    {{"--check", "--report", "r.svg"},
     "usage: --report needs a file name ending in .csv or .json: r.svg"},
    {{"--tolerance", "1"}, "usage: --tolerance needs --check or --fit"},
    {{"--pixel-is", "area", "a"}, "usage: --pixel-is needs --check or --fit"},
    {{"--keep-going", "--pixel-is", "area"},
     "usage: --pixel-is needs --check or --fit"},
    {{"--fit", "--pixel-is", "corner"},
     "usage: --pixel-is needs point or area: corner"},
    {{"--fit", "--pixel-is", "Area"},
     "usage: --pixel-is needs point or area: Area"},
    {{"--fit", "--pixel-is"}, "usage: --pixel-is needs point|area"},
    {{"--fit", "--report", "r.csv"}, "usage: --report needs --check"},
    {{"--fit", "--points"}, "usage: --points needs --check"},
    {{"--check", "--points=yes"}, "usage: --points takes no value"},
    {{"--report", "r.csv", "list.txt"}, "usage: --report needs --check"},
    {{"--overview", "o.svg", "--footprints", "f.json"},
     "usage: --footprints needs --check"},
    {{"--check", "--keep-going"},
     "usage: --keep-going is for a conversion; a check always goes on"},
    // Each option at most once, even with the same value.
    {{"--sync", "--sync"}, "usage: --sync given twice"},
    {{"--check", "--check"}, "usage: --check given twice"},
    {{"--keep-going", "a", "--keep-going"}, "usage: --keep-going given twice"},
    {{"--help", "--help"}, "usage: --help given twice"},
    {{"--fit", "--fit"}, "usage: --fit given twice"},
    {{"--fit", "--pixel-is", "area", "--pixel-is", "area"},
     "usage: --pixel-is given twice"},
    {{"--check", "--tolerance", "1", "--tolerance=1"},
     "usage: --tolerance given twice"},
    {{"--check", "--report", "a.csv", "--report", "b.json"},
     "usage: --report given twice"},
    {{"--check", "--footprints", "f.json", "--footprints", "f.json"},
     "usage: --footprints given twice"},
    {{"--check", "--overview=o.svg", "--overview=p.svg"},
     "usage: --overview given twice"},
    // The mosaic's options, which need GDAL and its --crs.
    {{"--resolution", "5"}, "usage: --resolution needs --mosaic"},
    {{"--mosaic", "m.vrt", "--resolution", "0"},
     "usage: --resolution needs a cell size above 0: 0"},
    {{"--mosaic", "m.vrt", "--resolution", "-2.5"},
     "usage: --resolution needs a cell size above 0: -2.5"},
    {{"--mosaic", "m.vrt", "--resolution", "nan"},
     "usage: --resolution needs a cell size above 0: nan"},
    {{"--mosaic", "m.tif"},
     "usage: --mosaic needs a file name ending in .vrt: m.tif"},
    {{"--check", "--mosaic", "m.vrt"}, "usage: --mosaic is for a conversion"},
    {{"--index", "i.csv"},
     "usage: --index needs a file name ending in .geojson or .json: i.csv"},
    // The first error found is the one shown.
    {{"--bogus", "a", "b"}, "usage: unknown option: --bogus"},
    {{"--check", "--check", "--bogus"}, "usage: --check given twice"},
};

// --crs in a build without GDAL: an EPSG code for the footprints of a
// check.
const Case kEpsgCodeCases[] = {
    {{"--mosaic", "m.vrt"},
     "usage: --mosaic needs korveld built with GDAL; this build has no GDAL "
     "(see korveld --version)"},
    {{"--check", "--index", "i.geojson"},
     "usage: --index needs korveld built with GDAL; this build has no GDAL "
     "(see korveld --version)"},
    {{"--check", "--footprints", "f.geojson", "--crs", "EPSG:31467"},
     "check footprints=f.geojson epsg=31467"},
    {{"--check", "--footprints=f.json", "--crs=epsg:4326"},
     "check footprints=f.json epsg=4326"},
    {{"--check", "--footprints", "f.json", "--crs", "EPSG:0031467"},
     "check footprints=f.json epsg=31467"},
    {{"--check", "--crs", "EPSG:999999999", "--footprints", "f.json"},
     "check footprints=f.json epsg=999999999"},
    {{"--check", "--crs"}, "usage: --crs needs EPSG:N"},
    {{"--check", "--crs", "EPSG:31467"}, "usage: --crs needs --footprints"},
    // An EPSG code is a positive number.
    {{"--check", "--footprints", "f.json", "--crs", "WGS84"},
     "usage: --crs needs an EPSG code above 0, such as EPSG:31467: WGS84"},
    {{"--check", "--footprints", "f.json", "--crs", "EPSG:000"},
     "usage: --crs needs an EPSG code above 0, such as EPSG:31467: EPSG:000"},
    {{"--check", "--footprints", "f.json", "--crs", "EPSG:0"},
     "usage: --crs needs an EPSG code above 0, such as EPSG:31467: EPSG:0"},
    {{"--check", "--footprints", "f.json", "--crs", "EPSG:-1"},
     "usage: --crs needs an EPSG code above 0, such as EPSG:31467: EPSG:-1"},
    {{"--check", "--footprints", "f.json", "--crs", "EPSG:+5"},
     "usage: --crs needs an EPSG code above 0, such as EPSG:31467: EPSG:+5"},
    {{"--check", "--footprints", "f.json", "--crs", "EPSG:"},
     "usage: --crs needs an EPSG code above 0, such as EPSG:31467: EPSG:"},
    {{"--check", "--footprints", "f.json", "--crs", "EPSG:1000000000"},
     "usage: --crs needs an EPSG code above 0, such as EPSG:31467: "
     "EPSG:1000000000"},
    {{"--check", "--footprints", "f.json", "--crs", "EPSG 4326"},
     "usage: --crs needs an EPSG code above 0, such as EPSG:31467: EPSG 4326"},
    {{"--check", "--footprints", "f.json", "--crs", "EPSG:1", "--crs",
      "EPSG:2"},
     "usage: --crs given twice"},
    {{"--crs", "EPSG:31467", "sheets.txt"},
     "usage: --crs for a conversion needs korveld built with GDAL; this "
     "build has no GDAL (see korveld --version)"},
};

// --crs in a build with GDAL: any CRS it knows, for conversions and checks.
const Case kGdalCrsCases[] = {
    {{"--mosaic", "m.vrt", "--crs", "EPSG:31467", "--resolution", "2.5"},
     "epsg=31467 crs=EPSG:31467 mosaic=m.vrt resolution=2.500000"},
    {{"--fit", "--mosaic=out/M.VRT", "--crs", "EPSG:31467"},
     "fit epsg=31467 crs=EPSG:31467 mosaic=out/M.VRT"},
    {{"--mosaic", "m.vrt"}, "usage: --mosaic needs --crs"},
    {{"--check", "--index", "i.geojson", "--crs", "EPSG:31467"},
     "check epsg=31467 crs=EPSG:31467 index=i.geojson"},
    {{"--index=I.JSON", "--mosaic", "m.vrt", "--crs", "EPSG:31467"},
     "epsg=31467 crs=EPSG:31467 mosaic=m.vrt index=I.JSON"},
    {{"--check", "--index", "i.geojson"}, "usage: --index needs --crs"},
    {{"--check", "--footprints", "f.geojson", "--crs", "EPSG:31467"},
     "check footprints=f.geojson epsg=31467 crs=EPSG:31467"},
    {{"--check", "--footprints=f.json", "--crs=epsg:4326"},
     "check footprints=f.json epsg=4326 crs=epsg:4326"},
    {{"--check", "--footprints", "f.json", "--crs", "EPSG:0031467"},
     "check footprints=f.json epsg=31467 crs=EPSG:0031467"},
    // Without footprints, for the area of use; and for a conversion.
    {{"--check", "--crs", "EPSG:31467"}, "check epsg=31467 crs=EPSG:31467"},
    {{"--crs", "EPSG:31467", "sheets.txt"},
     "epsg=31467 crs=EPSG:31467 list=sheets.txt"},
    {{"--keep-going", "--crs=EPSG:25832"},
     "keep-going epsg=25832 crs=EPSG:25832"},
    // Any CRS GDAL knows; one that is no EPSG code has none.
    {{"--crs", "WGS84"}, "epsg=4326 crs=WGS84"},
    {{"--crs", "+proj=utm +zone=32 +ellps=GRS80 +units=m"},
     "crs=+proj=utm +zone=32 +ellps=GRS80 +units=m"},
    {{"--check", "--crs"}, "usage: --crs needs CRS"},
    {{"--crs", "EPSG:999999999"},
     "usage: --crs needs a coordinate system that GDAL knows, such as "
     "EPSG:31467: EPSG:999999999"},
    {{"--crs", "EPSG:000"},
     "usage: --crs needs a coordinate system that GDAL knows, such as "
     "EPSG:31467: EPSG:000"},
    {{"--crs", "EPSG:0"},
     "usage: --crs needs a coordinate system that GDAL knows, such as "
     "EPSG:31467: EPSG:0"},
    {{"--crs", "EPSG:-1"},
     "usage: --crs needs a coordinate system that GDAL knows, such as "
     "EPSG:31467: EPSG:-1"},
    {{"--crs", "EPSG:+5"},
     "usage: --crs needs a coordinate system that GDAL knows, such as "
     "EPSG:31467: EPSG:+5"},
    {{"--crs", "EPSG:"},
     "usage: --crs needs a coordinate system that GDAL knows, such as "
     "EPSG:31467: EPSG:"},
    {{"--crs", "EPSG 4326"},
     "usage: --crs needs a coordinate system that GDAL knows, such as "
     "EPSG:31467: EPSG 4326"},
    {{"--crs", "NoSuchCRS"},
     "usage: --crs needs a coordinate system that GDAL knows, such as "
     "EPSG:31467: NoSuchCRS"},
    {{"--crs", "no_such_file.prj"},
     "usage: --crs needs a coordinate system that GDAL knows, such as "
     "EPSG:31467: no_such_file.prj"},
    {{"--crs", "http://example.com/crs.wkt"},
     "usage: --crs needs a coordinate system that GDAL knows, such as "
     "EPSG:31467: http://example.com/crs.wkt"},
    {{"--crs", "EPSG:4326", "--crs", "EPSG:4326"}, "usage: --crs given twice"},
};

// --annotations, which needs GDAL, a CRS and the scans' addresses.
const Case kAnnotationCases[] = {
    {{"--annotations", "a.json", "--crs", "EPSG:31467", "--image-service",
      "https://i.example/iiif/3/{name}", "sheets.txt"},
     "epsg=31467 crs=EPSG:31467 annotations=a.json "
     "service=https://i.example/iiif/3/{name} api=3 scale=1.000000 "
     "list=sheets.txt"},
    // In a check; a conversion's --pixel-is and --tolerance place and judge
    // its points.
    {{"--check", "--annotations=A.JSON", "--crs=EPSG:31467",
      "--image-service=http://i.example/{scan}", "--image-service-type=2",
      "--image-scale=0.25"},
     "check epsg=31467 crs=EPSG:31467 annotations=A.JSON "
     "service=http://i.example/{scan} api=2 scale=0.250000"},
    {{"--annotations", "a.json", "--crs", "EPSG:31467", "--image-service",
      "https://i.example/{name}", "--pixel-is", "area", "--tolerance", "1"},
     "pixel-is=area tolerance=1.000000 epsg=31467 crs=EPSG:31467 "
     "annotations=a.json service=https://i.example/{name} api=3 "
     "scale=1.000000"},
    {{"--annotations", "a.json", "--image-service", "https://i.example/{name}"},
     "usage: --annotations needs --crs, the map's coordinate system"},
    {{"--annotations", "a.json", "--crs", "EPSG:31467"},
     "usage: --annotations needs --image-service, the scans' addresses"},
    {{"--annotations", "a.geojson"},
     "usage: --annotations needs a file name ending in .json: a.geojson"},
    {{"--image-service", "https://i.example/{name}"},
     "usage: --image-service needs --annotations"},
    {{"--image-scale", "0.5"}, "usage: --image-scale needs --annotations"},
    {{"--image-service-type", "2"},
     "usage: --image-service-type needs --annotations"},
    {{"--image-service-type", "1"},
     "usage: --image-service-type needs 2 or 3: 1"},
    {{"--image-service", "https://i.example/map"},
     "usage: --image-service needs an http:// or https:// address with "
     "{name} or {scan}, such as https://iiif.example.org/iiif/3/{name}: "
     "https://i.example/map"},
    {{"--image-scale", "0"},
     "usage: --image-scale needs a number above 0 and at most 1: 0"},
    {{"--image-scale", "1.5"},
     "usage: --image-scale needs a number above 0 and at most 1: 1.5"},
    {{"--image-scale", "nan"},
     "usage: --image-scale needs a number above 0 and at most 1: nan"},
};

// Takes a half-open range, end being one past the last row, so that tables of different lengths
// share one loop.
void expect_each(const Case* begin, const Case* end) {
  for (const Case* test = begin; test != end; ++test) {
    std::string arguments;
    for (const std::string& argument : test->arguments) {
      // Brackets show where each argument starts and ends. An empty one appears as "[]", and
      // "[EPSG 4326]" is seen to be one argument and not two.
      arguments += " [" + argument + "]";
    }
    // All rows fail at this same place in the source, so the arguments are what tells them apart.
    // EXPECT rather than ASSERT lets the rows after a failing one run too.
    EXPECT_EQ(parsed(test->arguments), test->expected) << arguments;
  }
}

TEST(Options, EachCommandLineGivesItsOptionsOrItsUsageMessage) {
  expect_each(std::begin(kCases), std::end(kCases));
}

TEST(Options, TheCrsIsWhatThisBuildTakes) {
  // Both tables are compiled in every build and the constant picks the one to run, since the same
  // words can give opposite results. --check --crs EPSG:31467 is accepted with GDAL, but needs
  // --footprints without it.
  if (kHasGisParts) {
    expect_each(std::begin(kGdalCrsCases), std::end(kGdalCrsCases));
  } else {
    expect_each(std::begin(kEpsgCodeCases), std::end(kEpsgCodeCases));
  }
}

TEST(Options, AnnotationsNeedGdalACrsAndTheScansAddresses) {
  if (kHasGisParts) {
    expect_each(std::begin(kAnnotationCases), std::end(kAnnotationCases));
    // The expectation below holds for a build without GDAL. With GDAL the same arguments are
    // refused for the missing --crs instead, as a row of the table expects.
    return;
  }
  // The line lacks --crs as well, so this also fixes the order of the checks: the missing GDAL is
  // told before the missing coordinate system.
  EXPECT_EQ(parsed({"--annotations", "a.json", "--image-service",
                    "https://i.example/{name}"}),
            "usage: --annotations needs korveld built with GDAL; this build "
            "has no GDAL (see korveld --version)");
}

TEST(Options, AUsageErrorShowsTheMessageThenTheUsage) {
  std::string text = usage_error_text("unknown option: --bogus");
  // The help is taken from usage_text() and not written out, so its wording can change without
  // touching this test. What is fixed is the frame: the program's name, the message, an empty
  // line, then the whole help. The "usage: " of the tables is added by parsed() and is no part of
  // this text.
  EXPECT_EQ(text, "korveld: unknown option: --bogus\n\n" + usage_text());
  // With position 0, rfind can match at the very start alone, so this asks whether the text begins
  // with these words; otherwise it gives npos.
  EXPECT_EQ(usage_text().rfind("Usage: korveld ", 0), 0u);
}

TEST(Options, HelpShowsEveryOptionOnALineOfItsOwn) {
  const std::string help = usage_text();
  // The leading line break and two spaces tie each entry to the start of a line, so an option
  // merely mentioned in another's description does not count. Name and padding together fill 22
  // characters, which keeps the descriptions in one column: "--pixel-is point|area" has 21 and
  // leaves one space. Entries that stop at the padding leave the description free to change; those
  // that end in a line break fix the whole line.
  for (const char* line :
       {"\n  --check               check every sheet and write no world "
        "file\n",
        "\n  --tolerance PX        pixels a figure may be off before a flag "
        "(0.5)\n",
        "\n  --report FILE         ", "\n  --footprints FILE     ",
        kHasGisParts ? "\n  --crs CRS             "
                     : "\n  --crs EPSG:N          ",
        "\n  --overview FILE       ", "\n  --keep-going          ",
        "\n  --sync                ", "\n  --fit                 ",
        "\n  --pixel-is point|area ",
        "\n  --help                this text (also -h)\n",
        "\n  --version             the version\n"}) {
    // Each entry is searched for from the start of the help, so the order of the options is not
    // checked.
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace korveld
