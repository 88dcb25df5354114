#include <cstring>

#include "conversion/conversion.h"
#include "runtime/number_text.h"
#include "runtime/print.h"
#include "runtime/strings.h"

namespace korveld {
namespace {

constexpr std::string_view kIndent = "        ";
constexpr std::string_view kZeroTerm = "         0.0";

// One value line, put together in place and printed as one item, since a
// world file goes to a target of unlimited width (or, on a device, starts
// every line at column 0) where the item's parts would never be parted.
class ValueLine {
 public:
  ValueLine() { append(kIndent); }
  void append(std::string_view text) {
    std::memcpy(bytes_ + length_, text.data(), text.size());
    length_ += text.size();
  }
  void print(PrintTarget& file) const {
    print_text(file, std::string_view(bytes_, length_),
               Separator::kEndOfStatement);
  }

 private:
  char bytes_[kIndent.size() + kRealTextCapacity + 4];
  std::size_t length_ = 0;
};

// A printed real and its one space, as print_real writes them.
void print_size_line(PrintTarget& file, Single value) {
  ValueLine line;
  line.append(real_text(value).view());
  line.append(" ");
  line.print(file);
}

// True when a printed real is a whole number in fixed form: no point, no
// exponent.
bool is_plain_whole(std::string_view printed) {
  for (char byte : printed) {
    if (byte == '.' || byte == 'E') return false;
  }
  return true;
}

// An origin with two decimals. A whole number keeps its printed form with
// ".00" added (" 3456789.00"); any other value, whose printed form holds a
// fraction or an exponent, is written with two correctly rounded decimals
// (" 123456.50", " 12345678.00"), so the line is always a plain number.
void print_origin_line(PrintTarget& file, Single value) {
  ValueLine line;
  const RealText text = real_text(value);
  const std::string_view printed = trim_right(text.view());
  if (is_plain_whole(printed)) {
    line.append(printed);
    line.append(".00");
  } else {
    line.append(fixed_two_decimals(value).view());
  }
  line.print(file);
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
