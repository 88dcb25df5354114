// Something a print statement writes to: the screen or an output channel.
#ifndef KORVELD_RUNTIME_PRINT_TARGET_H_
#define KORVELD_RUNTIME_PRINT_TARGET_H_

#include <string_view>

namespace korveld {

// Width of a target on which lines are never broken.
inline constexpr int kUnlimitedWidth = 255;
inline constexpr int kScreenWidth = 80;

class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  // Stores bytes as they are; the print statements keep `column`.
  virtual void write_bytes(std::string_view bytes) = 0;
  // Stores bytes and the line end CR LF after them, as two write_bytes()
  // would; a target that buffers takes both in one step.
  virtual void write_line(std::string_view bytes) {
    write_bytes(bytes);
    write_bytes("\r\n");
  }

  int column = 0;  // 0-based; 0 after a carriage return
  int width = kScreenWidth;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_PRINT_TARGET_H_
