/*
 * Writes checked sheets as CSV or JSON from a single walk over their fields, so that both forms
 * carry the same fields in the same order. for_each_field turns a sheet into pairs of name and
 * FieldValue, and the CSV and JSON value writers decide how each kind of value looks. A field
 * added to that walk therefore appears in the CSV header, the CSV rows and the JSON objects at
 * once.
 */
#include "check/report.h"

#include <array>
#include <cmath>

#include "check/dos_text.h"
#include "check/number_forms.h"
#include "runtime/errors.h"

namespace korveld {
namespace {

constexpr std::size_t kFigureCount = 10;
// Paired with figures() by index alone, so both must keep one order. A list that is too short
// still compiles and leaves an empty name here or a 0 there.
constexpr std::string_view kFigureNames[kFigureCount] = {
    "pixel_size_x", "pixel_size_y",       "origin_x",         "origin_y",
    "rms_px",       "max_residual_px",    "fit_rotation_deg", "fit_scale_x",
    "fit_scale_y",  "fit_max_residual_px"};
constexpr std::size_t kPointFigureCount = 6;
// Row k names the fields of `sheet.points[k]`, so index 0 gives x_1; the columns follow the order
// of point_figures().
constexpr std::string_view kPointFieldNames[4][kPointFigureCount] = {
    {"x_1", "y_1", "px_1", "py_1", "residual_x_1", "residual_y_1"},
    {"x_2", "y_2", "px_2", "py_2", "residual_x_2", "residual_y_2"},
    {"x_3", "y_3", "px_3", "py_3", "residual_x_3", "residual_y_3"},
    {"x_4", "y_4", "px_4", "py_4", "residual_x_4", "residual_y_4"}};

std::array<double, kFigureCount> figures(const SheetCheck& sheet) {
  return {sheet.pixel_size_x,       sheet.pixel_size_y, sheet.origin_x,
          sheet.origin_y,           sheet.rms_px,       sheet.max_residual_px,
          sheet.fit_rotation_deg,   sheet.fit_scale_x,  sheet.fit_scale_y,
          sheet.fit_max_residual_px};
}

// Takes residual_x and residual_y, not the residual_px_x and residual_px_y that points_file_text
// writes.
std::array<double, kPointFigureCount> point_figures(const PointFigures& point) {
  return {point.x,  point.y,          point.px,
          point.py, point.residual_x, point.residual_y};
}

// The value of one field of a record, whichever the output.
struct FieldValue {
  // kEmpty is a value the sheet does not have: nothing between the commas in CSV, null in JSON.
  enum class Kind { kEmpty, kText, kWhole, kNumber, kFlags, kNames };
  Kind kind = Kind::kEmpty;
  // A view, like `names` below a pointer: nothing is copied, so a FieldValue must not outlive the
  // sheet or text it was made from.
  std::string_view text;  // kText: bytes as the sheet has them
  long long whole = 0;    // kWhole
  double number = 0;      // kNumber: finite
  unsigned flags = 0;     // kFlags
  const std::vector<std::string>* names = nullptr;  // kNames

  static FieldValue empty() { return {}; }
  static FieldValue of_text(std::string_view text) {
    FieldValue value;
    value.kind = Kind::kText;
    value.text = text;
    return value;
  }
  static FieldValue of_whole(long long whole) {
    FieldValue value;
    value.kind = Kind::kWhole;
    value.whole = whole;
    return value;
  }
  // A figure that is not finite is one the sheet does not have.
  static FieldValue of_number(double number) {
    // JSON has no number for NaN or infinity, so they become kEmpty here, before either writer
    // sees them.
    if (!std::isfinite(number)) return empty();
    FieldValue value;
    value.kind = Kind::kNumber;
    value.number = number;
    return value;
  }
  static FieldValue of_names(const std::vector<std::string>& names) {
    FieldValue value;
    value.kind = Kind::kNames;
    value.names = &names;
    return value;
  }
  static FieldValue of_flags(unsigned flags) {
    FieldValue value;
    value.kind = Kind::kFlags;
    value.flags = flags;
    return value;
  }
};

// The names of a kNames value; none for any other.
const std::vector<std::string>& names_of(const FieldValue& value) {
  // Static, so that the reference stays good after the return.
  static const std::vector<std::string> kNone;
  return value.names != nullptr ? *value.names : kNone;
}

// Gives `put` each field of the record in report order, with its value.
template <typename Put>
void for_each_field(const SheetCheck& sheet, Put&& put) {
  // `put` is called for the same names in the same order whatever the sheet holds, with an empty
  // value where there is none. The CSV columns line up only because no field is ever skipped.
  bool failed = sheet.status == SheetStatus::kFailed;
  put("sheet", FieldValue::of_text(sheet.sheet));
  put("status", FieldValue::of_text(status_name(sheet.status)));
  put("error", failed ? FieldValue::of_whole(sheet.error) : FieldValue());
  put("error_text",
      failed ? FieldValue::of_text(error_text(sheet.error)) : FieldValue());
  put("flags", FieldValue::of_flags(sheet.flags));
  // Holds back all 34 figures (10 of the sheet, 6 for each of 4 points) when has_figures is false,
  // as the doubles stored there would otherwise pass for measured values.
  auto figure = [&](double value) {
    return sheet.has_figures ? FieldValue::of_number(value) : FieldValue();
  };
  std::array<double, kFigureCount> values = figures(sheet);
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    put(kFigureNames[i], figure(values[i]));
  }
  for (std::size_t k = 0; k < 4; ++k) {
    std::array<double, kPointFigureCount> point =
        point_figures(sheet.points[k]);
    for (std::size_t i = 0; i < kPointFigureCount; ++i) {
      put(kPointFieldNames[k][i], figure(point[i]));
    }
  }
  // The scan's name decides for its size too: without a name, width and height stay empty whatever
  // they hold.
  bool has_scan = !sheet.scan.empty();
  put("scan", has_scan ? FieldValue::of_text(sheet.scan) : FieldValue());
  put("scan_width",
      has_scan ? FieldValue::of_whole(sheet.scan_width) : FieldValue());
  put("scan_height",
      has_scan ? FieldValue::of_whole(sheet.scan_height) : FieldValue());
  put("georef_source", sheet.georef_source.empty()
                           ? FieldValue()
                           : FieldValue::of_text(sheet.georef_source));
  put("suspect_point", sheet.suspect_point != 0
                           ? FieldValue::of_whole(sheet.suspect_point)
                           : FieldValue());
  // Every sheet, a failed one too, had its shift looked up.
  put("shift_key", sheet.shift_key.empty()
                       ? FieldValue()
                       : FieldValue::of_text(sheet.shift_key));
  // Not passed through figure(), so a sheet without figures still reports its shift.
  put("shift_dx", FieldValue::of_number(sheet.shift_dx));
  put("shift_dy", FieldValue::of_number(sheet.shift_dy));
  put("overlaps", FieldValue::of_names(sheet.overlaps));
}

// Quotes a field only if it holds a comma, a quote, CR or LF, and doubles the quotes inside: a,"b"
// becomes "a,""b""".
void append_csv_field(std::string& line, std::string_view utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += utf8;
    return;
  }
  line += '"';
  for (char byte : utf8) {
    if (byte == '"') line += '"';
    line += byte;
  }
  line += '"';
}

// Only text and names go through append_csv_field. Flag names are appended as they are, so they
// must stay free of commas and quotes.
void append_csv_value(std::string& line, const FieldValue& value) {
  switch (value.kind) {
    case FieldValue::Kind::kEmpty:
      break;
    case FieldValue::Kind::kText: {
      std::string utf8;
      // Converted first, so that the test for quoting sees the bytes that are written.
      append_dos_text_as_utf8(utf8, value.text);
      append_csv_field(line, utf8);
      break;
    }
    case FieldValue::Kind::kWhole:
      line += std::to_string(value.whole);
      break;
    case FieldValue::Kind::kNumber:
      append_shortest_number(line, value.number);
      break;
    case FieldValue::Kind::kFlags:
      line += flag_names(value.flags, ";");
      break;
    case FieldValue::Kind::kNames: {
      std::string utf8;
      for (const std::string& name : names_of(value)) {
        // Names A and B give A;B. They are joined before quoting, so a comma in one name puts the
        // whole list in quotes.
        if (!utf8.empty()) utf8 += ';';
        append_dos_text_as_utf8(utf8, name);
      }
      append_csv_field(line, utf8);
      break;
    }
  }
}

// Hands text on as the sheet's own bytes, leaving their encoding to JsonWriter, where the CSV side
// converts them itself.
void write_json_value(JsonWriter& json, const FieldValue& value) {
  switch (value.kind) {
    case FieldValue::Kind::kEmpty:
      json.null();
      break;
    case FieldValue::Kind::kText:
      json.text(value.text);
      break;
    case FieldValue::Kind::kWhole:
      json.whole(value.whole);
      break;
    case FieldValue::Kind::kNumber:
      json.number(value.number);
      break;
    case FieldValue::Kind::kFlags:
      json.begin_list();
      for (int flag = 0; flag < kCheckFlagCount; ++flag) {
        // A CheckFlag's value is its bit position, and the shift binds before the &: flags 5 lists
        // the flags with values 0 and 2.
        if (value.flags >> flag & 1u) {
          json.text(flag_name(static_cast<CheckFlag>(flag)));
        }
      }
      json.end_list();
      break;
    case FieldValue::Kind::kNames:
      json.begin_list();
      for (const std::string& name : names_of(value)) json.text(name);
      json.end_list();
      break;
  }
}

}  // namespace

std::optional<ReportFormat> report_format(std::string_view file_name) {
  auto ends_with = [&](std::string_view ending) {
    // Keeps the start of the tail from going below zero, and refuses a name that is nothing but
    // the ending, such as ".csv".
    if (file_name.size() <= ending.size()) return false;
    std::string_view tail = file_name.substr(file_name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
      char byte = tail[i];
      // Lowers ASCII letters only, whatever the locale, so the endings passed in must be lower
      // case.
      if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte + 32);
      if (byte != ending[i]) return false;
    }
    return true;
  };
  if (ends_with(".csv")) return ReportFormat::kCsv;
  if (ends_with(".json")) return ReportFormat::kJson;
  return std::nullopt;
}

// Adds one object where the writer stands; opening a list around it and calling finish() are up to
// the caller.
void write_record_json(JsonWriter& json, const SheetCheck& sheet) {
  json.begin_object();
  for_each_field(sheet, [&](std::string_view name, const FieldValue& value) {
    json.key(name);
    write_json_value(json, value);
  });
  json.end_object();
}

std::string report_csv(const std::vector<SheetCheck>& sheets) {
  std::string text;
  bool first = true;
  // Only the names of this default sheet are used, so the header is written even when `sheets` is
  // empty.
  for_each_field(SheetCheck{}, [&](std::string_view name, const FieldValue&) {
    if (!first) text += ',';
    first = false;
    text += name;
  });
  text += "\r\n";
  for (const SheetCheck& sheet : sheets) {
    // Reset for each row, or the row would begin with a comma; `text` cannot tell, as it already
    // holds the lines before.
    first = true;
    for_each_field(sheet, [&](std::string_view, const FieldValue& value) {
      if (!first) text += ',';
      first = false;
      append_csv_value(text, value);
    });
    text += "\r\n";
  }
  return text;
}

std::string report_json(const std::vector<SheetCheck>& sheets) {
  JsonWriter json;
  json.begin_list();
  for (const SheetCheck& sheet : sheets) write_record_json(json, sheet);
  json.end_list();
  return json.finish();
}

}  // namespace korveld
