// Checks that the check's output files are valid for their readers,
// whatever the input: each returns "" when the text is valid, else what is
// wrong with it. Shared by the end-to-end tests and the run fuzzer.
#ifndef KORVELD_TESTS_SUPPORT_OUTPUT_CHECKS_H_
#define KORVELD_TESTS_SUPPORT_OUTPUT_CHECKS_H_

#include <string>
#include <string_view>

namespace korveld::testing {

// A CSV report: valid UTF-8, CR LF line ends, quotes closed, and every line
// with as many fields as the header.
std::string csv_fault(std::string_view text);

// A JSON report, read strictly (no NaN or Infinity, UTF-8 only): a list of
// objects, each with the same members in the same order.
std::string json_report_fault(std::string_view text);

// Footprints: strict JSON, a FeatureCollection whose every feature has a
// null geometry or a Polygon of one closed ring of five positions of two
// numbers.
std::string geojson_fault(std::string_view text);

// An overview: well-formed XML (where the build has an XML reader) with an
// <svg> root that has a viewBox, and every number in a position or size
// attribute a finite number.
std::string svg_fault(std::string_view text);

// True when svg_fault reads the XML itself, not only its numbers.
bool svg_fault_reads_xml();

// The screen of a check: every sheet's line shows its figures as
// "max N px  rotation N deg" with N a plain or exponent number or "-", and
// nothing but printable ASCII follows the name.
std::string check_screen_fault(std::string_view screen);

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_SUPPORT_OUTPUT_CHECKS_H_
