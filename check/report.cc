#include "check/report.h"

#include <charconv>
#include <cmath>

namespace korveld {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kFigureCount = 10;
constexpr std::string_view kFigureNames[kFigureCount] = {
    "pixel_size_x", "pixel_size_y",       "origin_x",         "origin_y",
    "rms_px",       "max_residual_px",    "fit_rotation_deg", "fit_scale_x",
    "fit_scale_y",  "fit_max_residual_px"};
constexpr std::string_view kPointNames[6] = {"x",  "y",          "px",
                                             "py", "residual_x", "residual_y"};

std::array<double, kFigureCount> figures(const SheetCheck& sheet) {
  return {sheet.pixel_size_x,       sheet.pixel_size_y, sheet.origin_x,
          sheet.origin_y,           sheet.rms_px,       sheet.max_residual_px,
          sheet.fit_rotation_deg,   sheet.fit_scale_x,  sheet.fit_scale_y,
          sheet.fit_max_residual_px};
}

std::array<double, 6> point_figures(const PointFigures& point) {
  return {point.x,  point.y,          point.px,
          point.py, point.residual_x, point.residual_y};
}

std::string point_field(std::string_view name, int k) {
  std::string field(name);
  field += '_';
  field += static_cast<char>('1' + k);
  return field;
}

// The fields in report order, each value given to `put` as the JSON value
// it has.
template <typename Put>
void for_each_field(const SheetCheck& sheet, Put&& put) {
  bool failed = sheet.status == SheetStatus::kFailed;
  put("sheet", Json(sheet.sheet));
  put("status", Json(std::string(status_name(sheet.status))));
  put("error", failed ? Json(sheet.error) : Json());
  put("error_text",
      failed ? Json(std::string(error_text(sheet.error))) : Json());
  Json flags = Json::array();
  for (int flag = 0; flag < kCheckFlagCount; ++flag) {
    if (sheet.has(static_cast<CheckFlag>(flag))) {
      flags.push_back(std::string(flag_name(static_cast<CheckFlag>(flag))));
    }
  }
  put("flags", flags);
  auto number = [&](double value) {
    return sheet.has_figures && std::isfinite(value) ? Json(value) : Json();
  };
  std::array<double, kFigureCount> values = figures(sheet);
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    put(std::string(kFigureNames[i]), number(values[i]));
  }
  for (int k = 0; k < 4; ++k) {
    std::array<double, 6> point =
        point_figures(sheet.points[static_cast<std::size_t>(k)]);
    for (std::size_t i = 0; i < 6; ++i) {
      put(point_field(kPointNames[i], k), number(point[i]));
    }
  }
  bool has_scan = !sheet.scan.empty();
  put("scan", has_scan ? Json(sheet.scan) : Json());
  put("scan_width", has_scan ? Json(sheet.scan_width) : Json());
  put("scan_height", has_scan ? Json(sheet.scan_height) : Json());
  put("georef_source",
      sheet.georef_source.empty() ? Json() : Json(sheet.georef_source));
  put("suspect_point",
      sheet.suspect_point != 0 ? Json(sheet.suspect_point) : Json());
}

void append_csv_field(std::string& line, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += text;
    return;
  }
  line += '"';
  for (char byte : text) {
    if (byte == '"') line += '"';
    line += byte;
  }
  line += '"';
}

// The shortest text that reads back as the same double: 1.25 -> "1.25",
// 3456782 -> "3456782", 1e-08 -> "1e-08".
void append_number(std::string& line, double value) {
  char digits[64];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  line.append(digits, result.ptr);
}

void append_csv_value(std::string& line, const Json& value) {
  if (value.is_null()) return;
  if (value.is_string()) {
    append_csv_field(line, value.get_ref<const std::string&>());
  } else if (value.is_number_float()) {
    append_number(line, value.get<double>());
  } else if (value.is_number()) {
    line += std::to_string(value.get<int>());
  } else {
    std::string joined;
    for (const Json& item : value) {
      if (!joined.empty()) joined += ';';
      joined += item.get_ref<const std::string&>();
    }
    append_csv_field(line, joined);
  }
}

}  // namespace

std::optional<ReportFormat> report_format(std::string_view file_name) {
  auto ends_with = [&](std::string_view ending) {
    if (file_name.size() <= ending.size()) return false;
    std::string_view tail = file_name.substr(file_name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
      char byte = tail[i];
      if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte + 32);
      if (byte != ending[i]) return false;
    }
    return true;
  };
  if (ends_with(".csv")) return ReportFormat::kCsv;
  if (ends_with(".json")) return ReportFormat::kJson;
  return std::nullopt;
}

Json record_json(const SheetCheck& sheet) {
  Json record = Json::object();
  for_each_field(sheet, [&](const std::string& name, Json value) {
    record[name] = std::move(value);
  });
  return record;
}

std::string report_csv(const std::vector<SheetCheck>& sheets) {
  std::string text;
  bool first = true;
  for_each_field(SheetCheck{}, [&](const std::string& name, const Json&) {
    if (!first) text += ',';
    first = false;
    text += name;
  });
  text += "\r\n";
  for (const SheetCheck& sheet : sheets) {
    first = true;
    for_each_field(sheet, [&](const std::string&, const Json& value) {
      if (!first) text += ',';
      first = false;
      append_csv_value(text, value);
    });
    text += "\r\n";
  }
  return text;
}

std::string report_json(const std::vector<SheetCheck>& sheets) {
  Json records = Json::array();
  for (const SheetCheck& sheet : sheets) records.push_back(record_json(sheet));
  return json_text(records);
}

std::string json_text(const Json& document) {
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace korveld
