#include "runtime/dos_name.h"

#include <array>

#include "runtime/errors.h"

namespace korveld {
namespace {

constexpr std::size_t kLongestDosPath = 129;
constexpr std::string_view kDrivePrefix = "C:\\";

bool is_separator(char byte) { return byte == '\\' || byte == '/'; }

bool is_forbidden(unsigned char byte) {
  if (byte < 0x20) return true;
  switch (byte) {
    case '"': case '+': case ',': case ':': case ';': case '<': case '=':
    case '>': case '[': case ']': case '|': case '*': case '?':
      return true;
    default:
      return false;
  }
}

[[noreturn]] void bad_name() { raise_error(ErrorNumber::kBadFileName, ErrorSite::kOpenChannel); }

// Length of a component's 8.3 form, or raises 64 for a component DOS
// refuses: a forbidden character, a leading dot or a second dot.
std::size_t checked_short_length(std::string_view component) {
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = 0; i < component.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(component[i]);
    if (is_forbidden(byte)) bad_name();
    if (byte == '.') {
      if (i == 0 || dot != std::string_view::npos) bad_name();
      dot = i;
    }
  }
  std::size_t base = dot == std::string_view::npos ? component.size() : dot;
  std::size_t extension =
      dot == std::string_view::npos ? 0 : component.size() - dot - 1;
  if (dot == std::string_view::npos && base > 8) {
    extension = base - 8;
  }
  std::size_t length = base < 8 ? base : 8;
  if (extension > 0) length += 1 + (extension < 3 ? extension : 3);
  return length;
}

}  // namespace

bool is_dos_name(std::string_view component) {
  std::size_t dot = component.find('.');
  std::size_t base = dot == std::string_view::npos ? component.size() : dot;
  std::size_t extension =
      dot == std::string_view::npos ? 0 : component.size() - dot - 1;
  if (base < 1 || base > 8 || extension > 3) return false;
  if (dot != std::string_view::npos && extension == 0) return false;
  for (std::size_t i = 0; i < component.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(component[i]);
    if (is_forbidden(byte) || (byte == '.' && i != dot)) return false;
  }
  return true;
}

void fold_case(std::string_view text, std::string& out) {
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = upper_case(text[i]);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper_case(a[i]) != upper_case(b[i])) return false;
  }
  return true;
}

std::string short_form(std::string_view component) {
  std::size_t dot = component.find('.');
  std::string_view base = component.substr(0, dot);
  std::string_view extension;
  if (dot != std::string_view::npos) {
    extension = component.substr(dot + 1);
  } else if (base.size() > 8) {
    extension = base.substr(8);
  }
  std::string result;
  fold_case(base.substr(0, 8), result);
  if (!extension.empty()) {
    result.push_back('.');
    for (char byte : extension.substr(0, 3)) result.push_back(upper_case(byte));
  }
  return result;
}

void normalise_file_name(std::string_view name, FileName& out) {
  std::string& path = out.host_path;
  path.clear();
  std::size_t at = 0;
  if (name.size() >= 2 && name[1] == ':') {
    if (upper_case(name[0]) != 'C') {
      if (upper_case(name[0]) < 'A' || upper_case(name[0]) > 'Z') bad_name();
      raise_error(ErrorNumber::kDeviceUnavailable, ErrorSite::kOpenChannel);
    }
    at = 2;
  }
  bool absolute = at < name.size() && is_separator(name[at]);
  if (absolute) {
    path.push_back('/');
    ++at;
  }

  // Start offsets in `path` of the components kept so far, with their DOS
  // lengths, so that ".." can take the last one back.
  struct Kept {
    std::size_t start;
    std::size_t dos_length;
  };
  constexpr std::size_t kMostComponents = kLongestDosPath + 1;
  std::array<Kept, kMostComponents> kept;
  std::size_t kept_count = 0;
  std::size_t parents = 0;  // leading ".." of a relative name
  std::size_t dos_length = kDrivePrefix.size();

  while (at <= name.size()) {
    std::size_t end = at;
    while (end < name.size() && !is_separator(name[end])) ++end;
    std::string_view component = name.substr(at, end - at);
    bool last = end == name.size();
    at = end + 1;

    if (component.empty()) {
      // "a\\b" and a trailing separator name nothing; a bare "C:" or "\"
      // names the folder itself.
      if (!(last && kept_count == 0 && parents == 0)) bad_name();
      break;
    }
    if (component == ".") continue;
    if (component == "..") {
      if (kept_count > 0) {
        --kept_count;
        path.resize(kept[kept_count].start);
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        dos_length -= kept[kept_count].dos_length;
        continue;
      }
      if (absolute) bad_name();
      if (!path.empty()) path.push_back('/');
      path += "..";
      dos_length += parents > 0 ? 3 : 2;
      ++parents;
      continue;
    }
    if (kept_count == kMostComponents) bad_name();
    std::size_t length = checked_short_length(component);
    std::size_t start = path.size();
    if (!path.empty() && path.back() != '/') {
      path.push_back('/');
      ++start;
    }
    path.append(component.data(), component.size());
    std::size_t separator = kept_count + parents > 0 ? 1 : 0;
    kept[kept_count++] = {start, length + separator};
    dos_length += length + separator;
  }
  if (dos_length > kLongestDosPath) bad_name();

  std::size_t slash = path.rfind('/');
  out.file_start = slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace korveld
