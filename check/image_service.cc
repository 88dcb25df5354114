/*
 * Checks an image service template and fills it in for a sheet. Both is_image_service_template()
 * and image_service_id() walk the text from the front and ask field_at() at each position, so they
 * agree on what a field is. The check comes first: image_service_id() does none of its own and
 * would copy a wrong brace as it stands.
 */
#include "check/image_service.h"

#include "check/dos_text.h"
#include "runtime/dos_name.h"

namespace korveld {
namespace {

constexpr std::string_view kNameField = "{name}";
constexpr std::string_view kScanField = "{scan}";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The field that `text` begins with, or "" when it begins with none.
std::string_view field_at(std::string_view text) {
  for (std::string_view field : {kNameField, kScanField}) {
    // substr() stops at the end of the text, so a tail shorter than the field just compares
    // unequal.
    if (text.substr(0, field.size()) == field) return field;
  }
  return {};
}

// Braces are refused here because the caller has already taken whole fields out; bytes above 7Fh
// pass.
bool is_refused_byte(char byte) {
  unsigned char code = static_cast<unsigned char>(byte);
  return code <= 0x20 || code == 0x7F ||
         std::string_view("\"<>\\^`|{}?#").find(byte) != std::string_view::npos;
}

bool is_unreserved(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
         byte == '_' || byte == '~';
}

void append_percent_encoded(std::string& out, std::string_view dos_bytes) {
  std::string utf8;
  // Converted before encoding, so one byte can become several escapes: 81h in code page 437 is C3h
  // BCh in UTF-8 and gives "%C3%BC".
  append_dos_text_as_utf8(utf8, dos_bytes);
  for (char byte : utf8) {
    if (is_unreserved(byte)) {
      out += byte;
      continue;
    }
    // A negative char would index before the start of kHexDigits.
    unsigned char code = static_cast<unsigned char>(byte);
    out += '%';
    out += kHexDigits[code >> 4];
    out += kHexDigits[code & 0xF];
  }
}

}  // namespace

bool is_image_service_template(std::string_view text) {
  bool web = false;
  for (std::string_view scheme : {"http://", "https://"}) {
    web = web || (text.size() > scheme.size() &&
                  equal_ignoring_case(text.substr(0, scheme.size()), scheme));
  }
  if (!web) return false;
  bool has_field = false;
  while (!text.empty()) {
    std::string_view field = field_at(text);
    if (!field.empty()) {
      has_field = true;
      text.remove_prefix(field.size());
      continue;
    }
    if (is_refused_byte(text.front())) return false;
    text.remove_prefix(1);
  }
  return has_field;
}

std::string image_service_id(std::string_view template_text,
                             std::string_view sheet,
                             std::string_view scan_file) {
  std::string id;
  while (!template_text.empty()) {
    std::string_view field = field_at(template_text);
    if (field.empty()) {
      // The template's own text is copied unencoded, so a "%2F" in it stays "%2F".
      id += template_text.front();
      template_text.remove_prefix(1);
      continue;
    }
    // The filled-in value is never searched for fields: a sheet named "{scan}" gives "%7Bscan%7D".
    append_percent_encoded(id, field == kNameField ? sheet : scan_file);
    template_text.remove_prefix(field.size());
  }
  return id;
}

std::string georeference_annotation_id(std::string_view service_id) {
  std::string id(service_id);
  id += "#georeference";
  return id;
}

}  // namespace korveld
