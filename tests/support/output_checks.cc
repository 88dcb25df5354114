/*
 * Reads finished output back as text and reports one problem as a short message, or an empty
 * string for none. CSV goes through a quote-aware byte scan, JSON and GeoJSON through nlohmann's
 * parser and then shape checks, and screen text through searches for the fixed wording around the
 * figures. For SVG the build picks one of two routes, Expat callbacks or a plain text scan, and
 * both leave the number rules to attribute_fault. The checks share no state, so they can run in
 * any order.
 */
#include "tests/support/output_checks.h"

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#if defined(KORVELD_HAVE_EXPAT)
#include <expat.h>
#endif

namespace korveld::testing {
namespace {

using Json = nlohmann::ordered_json;

// The lead byte gives the length of a sequence. Bytes 0x80 to 0xC1 get length 0 and fail: they are
// continuation bytes without a lead, or leads for characters that fit in one byte. For 0xC3 0xA9
// the length is 2 and the second byte must have the bits 10xxxxxx.
bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC2 ? 2
                                        : 0;
    // The length is held against the end of the text before the inner loop reads ahead, so a
    // sequence cut off by the end fails without a read past it.
    if (length == 0 || lead > 0xF4 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

// A whole text that is one finite number, as strtod reads it.
bool is_finite_number(std::string_view text) {
  if (text.empty()) return false;
  // strtod needs a terminated string, which a view into a longer text does not give. Having to
  // stop at the copy's end refuses "12px"; isfinite refuses "nan" and "1e400", which overflows to
  // infinity.
  std::string copy(text);
  char* end = nullptr;
  double value = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && std::isfinite(value);
}

// Runs of blanks and commas separate the numbers, so "0,0 10,5" counts four. A text that is empty
// or holds just separators fails through the count.
bool is_number_list(std::string_view text) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t start = text.find_first_not_of(" ,", at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" ,", start);
    if (end == std::string_view::npos) end = text.size();
    if (!is_finite_number(text.substr(start, end - start))) return false;
    ++count;
    at = end;
  }
  return count > 0;
}

// Attributes outside the two groups pass with any value. A lone "%" fails as a length, because
// nothing is left once the sign is removed.
std::string attribute_fault(std::string_view name, std::string_view value) {
  static const char* const kNumbers[] = {"x",  "y",  "width", "height",
                                         "x1", "y1", "x2",    "y2",
                                         "cx", "cy", "r",     "font-size"};
  for (const char* number : kNumbers) {
    // A length may be a part of the whole: width="100%".
    std::string_view amount = value;
    if (!amount.empty() && amount.back() == '%') amount.remove_suffix(1);
    if (name == number && !is_finite_number(amount)) {
      return std::string(name) + "=\"" + std::string(value) +
             "\" is not a finite number";
    }
  }
  if ((name == "points" || name == "viewBox") && !is_number_list(value)) {
    return std::string(name) + "=\"" + std::string(value).substr(0, 80) +
           "\" is not a list of finite numbers";
  }
  return "";
}

#if defined(KORVELD_HAVE_EXPAT)
// Filled by the Expat callbacks during one parse; svg_fault owns it and passes its address as user
// data. depth counts the open elements, and fault keeps the first problem met.
struct SvgReading {
  int depth = 0;
  bool has_view_box = false;
  std::string fault;
};

void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& reading = *static_cast<SvgReading*>(data);
  // The count before the increment is 0 for the root, so depth 1 in the loop below means the
  // root's own attributes. A viewBox on a nested element does not count.
  if (reading.depth++ == 0) {
    if (std::string_view(name) != "svg") reading.fault = "the root is no svg";
  }
  // Expat passes names and values in turn and ends the array with a null name.
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    if (reading.depth == 1 && std::string_view(attributes[i]) == "viewBox") {
      reading.has_view_box = true;
    }
    std::string fault = attribute_fault(attributes[i], attributes[i + 1]);
    if (reading.fault.empty()) reading.fault = fault;
  }
}

void on_end(void* data, const XML_Char*) {
  --static_cast<SvgReading*>(data)->depth;
}
#endif

}  // namespace

std::string csv_fault(std::string_view text) {
  if (!is_utf8(text)) return "not UTF-8";
  std::size_t header_fields = 0;
  std::size_t fields = 1;
  std::size_t line = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char byte = text[i];
    if (quoted) {
      if (byte == '"') {
        // A doubled quote stands for one quote in the field; stepping over its second half keeps
        // the scan inside the quotes.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          ++i;
        } else {
          quoted = false;
        }
      }
    } else if (byte == '"') {
      quoted = true;
    } else if (byte == ',') {
      ++fields;
    } else if (byte == '\r' || byte == '\n') {
      if (byte != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') {
        return "a line end that is not CR LF in line " +
               std::to_string(line + 1);
      }
      ++i;
      // The header sets the count before the comparison and so matches itself; later lines are
      // held to it.
      if (line == 0) header_fields = fields;
      if (fields != header_fields) {
        return "line " + std::to_string(line + 1) + " has " +
               std::to_string(fields) + " fields, the header " +
               std::to_string(header_fields);
      }
      ++line;
      fields = 1;
    }
  }
  if (quoted) return "a quote is not closed";
  if (text.empty() || text.substr(text.size() - 2) != "\r\n") {
    return "the last line has no end";
  }
  return "";
}

// The order check relies on ordered_json, which keeps members as the text has them; nlohmann's
// default type sorts them by key. An empty list passes.
std::string json_report_fault(std::string_view text) {
  Json records;
  try {
    records = Json::parse(text);
  } catch (const Json::exception& error) {
    return error.what();
  }
  if (!records.is_array()) return "not a list";
  for (const Json& record : records) {
    if (!record.is_object()) return "a record is no object";
    // Equal sizes let `first` advance in step with `member` without passing its end.
    if (record.size() != records[0].size()) return "records differ in size";
    auto first = records[0].begin();
    for (auto member = record.begin(); member != record.end();
         ++member, ++first) {
      if (member.key() != first.key()) return "members out of order";
    }
  }
  return "";
}

std::string geojson_fault(std::string_view text) {
  Json collection;
  try {
    collection = Json::parse(text);
  } catch (const Json::exception& error) {
    return error.what();
  }
  if (collection.value("type", "") != "FeatureCollection") {
    return "no FeatureCollection";
  }
  for (const Json& feature : collection.at("features")) {
    if (feature.value("type", "") != "Feature") return "a feature is not one";
    const Json& geometry = feature.at("geometry");
    if (geometry.is_null()) continue;
    if (geometry.value("type", "") != "Polygon") return "not a Polygon";
    const Json& rings = geometry.at("coordinates");
    // The counts are tested first, so that the indexes 0 and 4 used below exist.
    if (rings.size() != 1 || rings[0].size() != 5) return "not one ring of 5";
    for (const Json& position : rings[0]) {
      if (position.size() != 2 || !position[0].is_number() ||
          !position[1].is_number()) {
        return "a position is not two numbers";
      }
    }
    if (rings[0][0] != rings[0][4]) return "the ring is not closed";
  }
  return "";
}

bool svg_fault_reads_xml() {
#if defined(KORVELD_HAVE_EXPAT)
  return true;
#else
  return false;
#endif
}

std::string svg_fault(std::string_view text) {
  if (!is_utf8(text)) return "not UTF-8";
#if defined(KORVELD_HAVE_EXPAT)
  SvgReading reading;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &reading);
  XML_SetElementHandler(parser, on_start, on_end);
  // The final 1 marks the text as complete, so an element still open at its end is a parse error.
  // The callbacks run inside this call.
  bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()),
                          1) == XML_STATUS_OK;
  // The message is built before the parser is freed, because the parser holds the error code and
  // the line.
  std::string error =
      parsed
          ? ""
          : std::string(XML_ErrorString(XML_GetErrorCode(parser))) +
                " at line " + std::to_string(XML_GetCurrentLineNumber(parser));
  XML_ParserFree(parser);
  if (!error.empty()) return error;
  if (!reading.fault.empty()) return reading.fault;
  if (!reading.has_view_box) return "the svg has no viewBox";
  return "";
#else
  // Without an XML reader: the numbers of every attribute written as
  // name="value".
  for (std::size_t at = text.find("=\""); at != std::string_view::npos;
       at = text.find("=\"", at + 2)) {
    // With no blank or "<" before the name, npos + 1 wraps to 0 and the name starts with the text.
    // In <rect x="12" the name is x and the value 12.
    std::size_t name_start = text.find_last_of(" <", at) + 1;
    std::size_t value_end = text.find('"', at + 2);
    if (value_end == std::string_view::npos) return "an attribute not closed";
    std::string fault =
        attribute_fault(text.substr(name_start, at - name_start),
                        text.substr(at + 2, value_end - at - 2));
    if (!fault.empty()) return fault;
  }
  for (char byte : text) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast, UTF-8 text would
    // count as control bytes.
    if (static_cast<unsigned char>(byte) < 0x20 && byte != '\n') {
      return "a control byte";
    }
  }
  return "";
#endif
}

std::string check_screen_fault(std::string_view screen) {
  // The mantissa needs a point with something on both sides: "-0.25" passes, "5" and ".5" do not.
  // An exponent needs a sign and at least two digits, so "1.5e+07" passes and "1.5e7" does not.
  auto is_figure = [](std::string_view text) {
    if (text == "-") return true;
    std::size_t e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    if (!mantissa.empty() && mantissa.front() == '-') mantissa.remove_prefix(1);
    std::size_t point = mantissa.find('.');
    if (point == std::string_view::npos || point == 0 ||
        point + 1 == mantissa.size() ||
        mantissa.find_first_not_of("0123456789.") != std::string_view::npos) {
      return false;
    }
    if (e == std::string_view::npos) return true;
    std::string_view exponent = text.substr(e + 1);
    return exponent.size() >= 3 && (exponent[0] == '+' || exponent[0] == '-') &&
           exponent.find_first_not_of("0123456789", 1) ==
               std::string_view::npos;
  };
  std::size_t number = 0;
  // The loop header counts skipped lines too, which keeps the reported number right after a
  // continue. Without a closing CR LF, start moves past the end and the loop stops.
  for (std::size_t start = 0; start < screen.size(); ++number) {
    std::size_t end = screen.find("\r\n", start);
    if (end == std::string_view::npos) end = screen.size();
    std::string_view line = screen.substr(start, end - start);
    start = end + 2;
    // The figures follow the name; a failed sheet's line has none.
    std::size_t max = line.rfind("  max ");
    // rfind takes the last "  max ", so the same words inside a name do not shift the figures.
    if (max == std::string_view::npos ||
        line.find("failed   ", max) != std::string_view::npos) {
      continue;
    }
    std::string_view figures = line.substr(max + 6);
    std::string where = "screen line " + std::to_string(number + 1);
    for (char byte : figures) {
      // Bytes from 0x80 up fail whether char is signed (below 0x20) or unsigned (above 0x7E).
      if (byte < 0x20 || byte > 0x7E) return where + ": a byte not ASCII";
    }
    std::size_t px = figures.find(" px  rotation ");
    std::size_t deg = figures.find(" deg");
    // The separator " px  rotation " is 14 characters long. In "1.25 px  rotation 0.01 deg" px is
    // 4 and deg is 22, so the second figure starts at 18 and has 22 - 4 - 14 = 4 characters.
    if (px == std::string_view::npos || deg == std::string_view::npos ||
        !is_figure(figures.substr(0, px)) ||
        !is_figure(figures.substr(px + 14, deg - px - 14))) {
      return where + ": figures not numbers: " + std::string(figures);
    }
  }
  return "";
}

}  // namespace korveld::testing
