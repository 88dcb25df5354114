/*
 * Builds a fixed-column line by starting from blanks and overwriting one field at a time. The
 * tables below turn a slice into a start column and a width, with_slice fits the text to that
 * width, and with_text_at puts it in place.
 */
#include "tests/support/registration_line.h"

#include <cstdio>
#include <utility>

namespace korveld::testing {
namespace {

// These values depend on each other: the header ends just before column 106, and the last slice
// starts at 139 + 3 * 59 = 316 and ends at 316 + 8 - 1 = 323. Both arrays follow the order of
// Slice.
constexpr std::size_t kLineLength = 323;
constexpr std::size_t kHeaderLength = 105;
constexpr int kFirstColumns[4] = {106, 117, 130, 139};
constexpr std::size_t kWidths[4] = {10, 10, 8, 8};
constexpr int kPointStride = 59;

std::size_t index_of(Slice slice) { return static_cast<std::size_t>(slice); }

std::string kilometres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

int slice_column(int point, Slice slice) {
  return kFirstColumns[index_of(slice)] + kPointStride * (point - 1);
}

std::size_t slice_width(Slice slice) { return kWidths[index_of(slice)]; }

// Columns count from 1, so `column` must be at least 1. Padding comes first because replace throws
// when its start lies past the end; equal lengths then keep later columns in place.
std::string with_text_at(std::string line, int column, std::string_view text) {
  std::size_t start = static_cast<std::size_t>(column - 1);
  if (line.size() < start + text.size()) line.resize(start + text.size(), ' ');
  line.replace(start, text.size(), text);
  return line;
}

std::string with_slice(std::string line, int point, Slice slice,
                       std::string_view text) {
  // The field is filled to its full width, so a shorter text also blanks out what the slice held
  // before: "400" in a pixel slice becomes five blanks and 400.
  std::size_t width = slice_width(slice);
  std::string field = text.size() < width
                          ? std::string(width - text.size(), ' ').append(text)
                          : std::string(text.substr(0, width));
  return with_text_at(std::move(line), slice_column(point, slice), field);
}

std::string registration_line(const std::array<PointTexts, 4>& points,
                              std::string_view header) {
  std::string line(kLineLength, ' ');
  header = header.substr(0, kHeaderLength);
  line.replace(0, header.size(), header);
  for (int k = 1; k <= 4; ++k) {
    const PointTexts& point = points[static_cast<std::size_t>(k - 1)];
    line = with_slice(std::move(line), k, Slice::kX, point.x);
    line = with_slice(std::move(line), k, Slice::kY, point.y);
    line = with_slice(std::move(line), k, Slice::kPx, point.px);
    line = with_slice(std::move(line), k, Slice::kPy, point.py);
  }
  return line;
}

std::string sheet_registration(double x_km, double y_km) {
  const std::string west = kilometres(x_km);
  const std::string east = kilometres(x_km + 1);
  const std::string north = kilometres(y_km);
  const std::string south = kilometres(y_km - 1);
  return registration_line({{{west, north, "0", "0"},
                             {west, south, "0", "400"},
                             {east, north, "400", "0"},
                             {east, south, "400", "400"}}});
}

}  // namespace korveld::testing
