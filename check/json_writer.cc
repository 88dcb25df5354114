/*
 * Builds JSON by appending to one string, with no tree behind it. Each key and value first calls
 * start_value(), which writes the comma and indent due; filled_ has an entry per open bracket, and
 * after_key_ marks that a key awaits its value. Calls must nest: each begin needs its end, and in
 * an object each value needs a key() before it.
 */
#include "check/json_writer.h"

#include "check/dos_text.h"
#include "check/number_forms.h"

namespace korveld {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_indent(std::string& out, std::size_t depth) {
  out += '\n';
  out.append(2 * depth, ' ');
}

// A string's bytes between its quotes, escaped as JSON asks.
void append_escaped(std::string& out, std::string_view utf8) {
  for (char byte : utf8) {
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Without the cast, UTF-8 bytes above 7Fh would count as control bytes where char is
        // signed.
        if (static_cast<unsigned char>(byte) < 0x20) {
          out += "\\u00";
          out += kHexDigits[byte >> 4];
          out += kHexDigits[byte & 0xF];
        } else {
          out += byte;
        }
    }
  }
}

}  // namespace

void JsonWriter::start_value() {
  // key() has already written the comma and indent, so its value only clears the flag and stays on
  // the same line.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // The outermost value has no separator, which lets written() be placed into another document.
  if (filled_.empty()) return;
  if (filled_.back()) out_ += ',';
  filled_.back() = true;
  append_indent(out_, base_depth_ + filled_.size());
}

void JsonWriter::close(char bracket) {
  // Popped before the indent, so that the bracket lines up with the line that opened it. An open
  // bracket must exist.
  bool filled = filled_.back();
  filled_.pop_back();
  if (filled) append_indent(out_, base_depth_ + filled_.size());
  out_ += bracket;
}

void JsonWriter::begin_object() {
  start_value();
  out_ += '{';
  filled_.push_back(false);
}

void JsonWriter::end_object() { close('}'); }

void JsonWriter::begin_list() {
  start_value();
  out_ += '[';
  filled_.push_back(false);
}

void JsonWriter::end_list() { close(']'); }

void JsonWriter::key(std::string_view name) {
  start_value();
  out_ += '"';
  // Unlike text(), a key is not converted from code page 437; its bytes must be UTF-8 already.
  append_escaped(out_, name);
  out_ += "\": ";
  after_key_ = true;
}

void JsonWriter::text(std::string_view bytes) {
  std::string utf8;
  append_dos_text_as_utf8(utf8, bytes);
  // utf8_text() calls start_value(); a call here too would write a second separator.
  utf8_text(utf8);
}

void JsonWriter::utf8_text(std::string_view utf8) {
  start_value();
  out_ += '"';
  append_escaped(out_, utf8);
  out_ += '"';
}

void JsonWriter::number(double value) {
  start_value();
  append_json_number(out_, value);
}

void JsonWriter::whole(long long value) {
  start_value();
  out_ += std::to_string(value);
}

void JsonWriter::null() {
  start_value();
  out_ += "null";
}

void JsonWriter::number_text(std::string_view digits) {
  start_value();
  out_ += digits;
}

std::string JsonWriter::finish() {
  out_ += '\n';
  // The buffer is moved out, so clear() must come before another document is written.
  return std::move(out_);
}

void JsonWriter::clear() {
  out_.clear();
  filled_.clear();
  after_key_ = false;
}

}  // namespace korveld
