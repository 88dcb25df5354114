// Writes a JSON document as text, two spaces of indent, each member and
// item on a line of its own, an empty object or list closed at once:
//   {
//     "type": "FeatureCollection",
//     "features": []
//   }
// Strings take their bytes above 7Fh in code page 437 (see dos_text.h);
// numbers are never NaN or infinite, which JSON does not allow.
#ifndef KORVELD_CHECK_JSON_WRITER_H_
#define KORVELD_CHECK_JSON_WRITER_H_

#include <string>
#include <string_view>
#include <vector>

namespace korveld {

class JsonWriter {
 public:
  // A writer whose document sits `depth` levels into an enclosing one: its
  // lines are indented by as many more steps, and it may be placed as an
  // item of that document's list at that depth.
  explicit JsonWriter(std::size_t depth = 0) : base_depth_(depth) {}

  void begin_object();
  void end_object();
  void begin_list();
  void end_list();
  // Names the member that the next value is of.
  void key(std::string_view name);

  // A string: "A\"1" -> "\"A\\\"1\"", a control byte as \u0001.
  void text(std::string_view bytes);
  // A string whose bytes are UTF-8 already, such as a name GDAL gives:
  // written as they are, escaped.
  void utf8_text(std::string_view utf8);
  // A floating-point number (append_json_number): "null" for a NaN or an
  // infinity, "0.0" for -0.
  void number(double value);
  void whole(long long value);
  void null();
  // A number laid out by its caller, such as a plain decimal
  // (append_plain_decimal): written as it is.
  void number_text(std::string_view digits);

  // The document, ended by a line end.
  std::string finish();
  // The document as it stands, without a line end, for placing it into an
  // enclosing one.
  std::string_view written() const { return out_; }
  // Empties the writer for another document, keeping its buffer.
  void clear();

 private:
  // The separator and indent before a value, unless it is a member's.
  void start_value();
  void close(char bracket);

  std::size_t base_depth_;
  std::string out_;
  // One entry per open object or list: whether it holds an item yet.
  std::vector<bool> filled_;
  bool after_key_ = false;
};

}  // namespace korveld

#endif  // KORVELD_CHECK_JSON_WRITER_H_
