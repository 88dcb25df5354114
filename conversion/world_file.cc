#include <cstring>

#include "conversion/conversion.h"
#include "runtime/number_text.h"
#include "runtime/print.h"

namespace korveld {
namespace {

constexpr std::string_view kIndent = "        ";
constexpr std::string_view kZeroTerm = "         0.0";
constexpr std::string_view kLineEnd = "\r\n";

// The seven lines of a world file put together in one buffer, each value
// line an item that ends its statement, so the file reaches its target in
// one write. A world file goes to a target of unlimited width (or, on a
// device, starts every line at column 0), where no line is ever broken.
class WorldFileText {
 public:
  void append(std::string_view text) {
    std::memcpy(bytes_ + length_, text.data(), text.size());
    length_ += text.size();
  }
  std::string_view view() const { return {bytes_, length_}; }

  // A printed real and its one space, as print_real writes them.
  void size_line(Single value) {
    append(kIndent);
    advance_to(write_real_text(value, bytes_ + length_).end);
    append(" ");
    append(kLineEnd);
  }

  // An origin with two decimals. A whole number keeps its printed form with
  // ".00" added (" 3456789.00"); any other value, whose printed form holds
  // a fraction or an exponent, is written with two correctly rounded
  // decimals (" 123456.50", " 12345678.00"), so the line is always a plain
  // number.
  void origin_line(Single value) {
    append(kIndent);
    const WrittenReal printed = write_real_text(value, bytes_ + length_);
    if (printed.whole) {
      advance_to(printed.end);
      append(".00");
    } else {
      append(fixed_two_decimals(value).view());
    }
    append(kLineEnd);
  }

 private:
  // Takes the bytes written in place up to `end`.
  void advance_to(const char* end) {
    length_ = static_cast<std::size_t>(end - bytes_);
  }

  static constexpr std::size_t kLongestValueLine =
      kIndent.size() + kRealTextCapacity + 4;
  char bytes_[4 * kLongestValueLine + 2 * (kZeroTerm.size() + 2) + 3];
  std::size_t length_ = 0;
};

}  // namespace

void print_world_file(PrintTarget& file, const GeoReference& reference) {
  WorldFileText text;
  text.size_line(reference.pixel_size_x);
  for (int term = 0; term < 2; ++term) {
    text.append(kZeroTerm);
    text.append(kLineEnd);
  }
  text.size_line(store_single(Extended{reference.pixel_size_y} * Single{-1}));
  text.origin_line(reference.origin_x);
  text.origin_line(reference.origin_y);
  text.append("\x1A");  // the end-of-file mark
  text.append(kLineEnd);
  print_statements(file, text.view());
}

void write_world_file(Channels& channels, int channel,
                      const GeoReference& reference) {
  print_world_file(channels.select_output(channel), reference);
}

}  // namespace korveld
