#include "conversion/conversion.h"
#include "runtime/number_text.h"
#include "runtime/print.h"
#include "runtime/strings.h"

namespace korveld {
namespace {

constexpr std::string_view kIndent = "        ";
constexpr std::string_view kZeroTerm = "         0.0";

void print_size_line(PrintTarget& file, Single value) {
  print_text(file, kIndent, Separator::kContinue);
  print_real(file, value, Separator::kEndOfStatement);
}

// An origin with two decimals. A whole number keeps its printed form with
// ".00" added (" 3456789.00"); any other value, whose printed form holds a
// fraction or an exponent, is written with two correctly rounded decimals
// (" 123456.50", " 12345678.00"), so the line is always a plain number.
void print_origin_line(PrintTarget& file, Single value) {
  print_text(file, kIndent, Separator::kContinue);
  RealText text = real_text(value);
  std::string_view printed = trim_right(text.view());
  if (printed.find_first_of(".E") == std::string_view::npos) {
    print_text(file, printed, Separator::kContinue);
    print_text(file, ".00", Separator::kEndOfStatement);
  } else {
    print_text(file, fixed_two_decimals(value).view(),
               Separator::kEndOfStatement);
  }
}

}  // namespace

void print_world_file(PrintTarget& file, const GeoReference& reference) {
  print_size_line(file, reference.pixel_size_x);
  print_text(file, kZeroTerm, Separator::kEndOfStatement);
  print_text(file, kZeroTerm, Separator::kEndOfStatement);
  print_size_line(file,
                  store_single(Extended{reference.pixel_size_y} * Single{-1}));
  print_origin_line(file, reference.origin_x);
  print_origin_line(file, reference.origin_y);
  print_text(file, char_string(0x1A), Separator::kEndOfStatement);
}

void write_world_file(Channels& channels, int channel,
                      const GeoReference& reference) {
  print_world_file(channels.select_output(channel), reference);
}

}  // namespace korveld
