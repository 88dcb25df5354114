#include "runtime/dos_name.h"

#include <array>

#include "runtime/errors.h"
#include "runtime/path_parts.h"
#include "runtime/upper_case_words.h"

namespace korveld {
namespace {

constexpr std::size_t kLongestDosPath = 129;
constexpr std::string_view kDrivePrefix = "C:\\";

bool is_separator(char byte) { return byte == '\\' || byte == '/'; }

// What a byte is in a DOS name, in one table so that a name is checked
// with one look per byte: DOS refuses control characters and
// "+,:;<=>[]|*?; a dot ends the base; '\' and '/' separate components.
enum class ByteClass : unsigned char { kPlain, kDot, kSeparator, kForbidden };

constexpr std::array<ByteClass, 256> make_byte_classes() {
  std::array<ByteClass, 256> classes{};
  for (int byte = 0; byte < 0x20; ++byte) classes[byte] = ByteClass::kForbidden;
  for (unsigned char byte : std::string_view("\"+,:;<=>[]|*?")) {
    classes[byte] = ByteClass::kForbidden;
  }
  classes['.'] = ByteClass::kDot;
  classes['\\'] = ByteClass::kSeparator;
  classes['/'] = ByteClass::kSeparator;
  return classes;
}
constexpr std::array<ByteClass, 256> kByteClasses = make_byte_classes();

ByteClass class_of(char byte) {
  return kByteClasses[static_cast<unsigned char>(byte)];
}

bool is_forbidden(unsigned char byte) {
  return kByteClasses[byte] == ByteClass::kForbidden;
}

[[noreturn]] void bad_name() {
  raise_error(ErrorNumber::kBadFileName, ErrorSite::kOpenChannel);
}

// A component's base and extension lengths, split at its only dot `dot`
// (npos for none): "A1.tab" -> {2, 3}   "A1" -> {2, 0}   "A1." -> {2, 0}
struct BaseAndExtension {
  std::size_t base;
  std::size_t extension;
};
BaseAndExtension split_at_dot(std::size_t size, std::size_t dot) {
  if (dot == std::string_view::npos) return {size, 0};
  return {dot, size - dot - 1};
}

// Whether a component so split is 8.3: a base of 1 to 8 bytes and, after
// a dot, an extension of 1 to 3.
bool has_dos_shape(std::size_t size, std::size_t dot) {
  const auto [base, extension] = split_at_dot(size, dot);
  return base >= 1 && base <= 8 && extension <= 3 &&
         (dot == std::string_view::npos || extension >= 1);
}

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
  auto [base, extension] = split_at_dot(component.size(), dot);
  if (dot == std::string_view::npos && base > 8) {
    extension = base - 8;
  }
  std::size_t length = base < 8 ? base : 8;
  if (extension > 0) length += 1 + (extension < 3 ? extension : 3);
  return length;
}

// A leading drive letter and colon: only the current drive C: is there.
// Returns where the rest of the name begins.
//   "c:a1" -> 2   "a1" -> 0   "d:a1" -> error 68   "1:a1" -> error 64
std::size_t skip_drive(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return 0;
  const char drive = upper_case(name[0]);
  if (drive == 'C') return 2;
  if (drive < 'A' || drive > 'Z') bad_name();
  raise_error(ErrorNumber::kDeviceUnavailable, ErrorSite::kOpenChannel);
}

// A name of one component without a drive, as a list names its sheets'
// files, is its own host path: checked here in one pass, which also tells
// whether it is 8.3 (is_dos_name()). False, raising nothing, for any other
// name, which the general way takes; a byte DOS refuses raises 64 at once,
// as it would there, where every component that holds one is kept and
// checked. A leading or second dot is judged only once the name is known
// to be one component: "." and ".." are not.
bool checked_plain_component(std::string_view name, bool& is_dos) {
  if (name.empty() || (name.size() >= 2 && name[1] == ':')) return false;
  std::size_t dot = std::string_view::npos;
  bool bad_dot = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const ByteClass byte = class_of(name[i]);
    if (byte == ByteClass::kPlain) continue;
    if (byte == ByteClass::kSeparator) return false;
    if (byte == ByteClass::kForbidden) bad_name();
    bad_dot = bad_dot || i == 0 || dot != std::string_view::npos;
    dot = i;
  }
  if (bad_dot) {
    if (name == "." || name == "..") return false;
    bad_name();
  }
  is_dos = has_dos_shape(name.size(), dot);
  return true;
}

// The host path of a name, built one component at a time: "." is dropped,
// ".." takes back the component before it (or, at the start of a relative
// name, stays as a climb out of the current folder), and any other
// component is checked and kept as written. It counts the length of the
// DOS path ("C:\" and the components' short forms) as it goes.
class HostPath {
 public:
  HostPath(std::string& path, bool absolute)
      : path_(path), absolute_(absolute) {
    path_.clear();
    if (absolute_) path_.push_back('/');
  }

  // `last`: the component ends the name. An empty one names nothing
  // ("a\\b", "a\\"), except for the whole rest of a bare "C:" or "\",
  // which names the folder itself.
  void take_component(std::string_view component, bool last) {
    if (component.empty()) {
      if (!(last && kept_count_ == 0 && parents_ == 0)) bad_name();
    } else if (component == "..") {
      climb();
    } else if (component != ".") {
      keep(component);
    }
  }

  std::size_t dos_length() const { return dos_length_; }
  std::size_t parents() const { return parents_; }

 private:
  struct Kept {
    std::size_t start;       // offset in the path
    std::size_t dos_length;  // with the separator before it
  };
  static constexpr std::size_t kMostComponents = kLongestDosPath + 1;

  void climb() {
    if (kept_count_ > 0) {
      --kept_count_;
      path_.resize(kept_[kept_count_].start);
      if (path_.size() > 1 && path_.back() == '/') path_.pop_back();
      dos_length_ -= kept_[kept_count_].dos_length;
      return;
    }
    if (absolute_) bad_name();
    if (!path_.empty()) path_.push_back('/');
    path_ += "..";
    dos_length_ += parents_ > 0 ? 3 : 2;
    ++parents_;
  }

  void keep(std::string_view component) {
    if (kept_count_ == kMostComponents) bad_name();
    const std::size_t length = checked_short_length(component);
    std::size_t start = path_.size();
    if (!path_.empty() && path_.back() != '/') {
      path_.push_back('/');
      ++start;
    }
    path_.append(component.data(), component.size());
    const std::size_t separator = kept_count_ + parents_ > 0 ? 1 : 0;
    kept_[kept_count_++] = {start, length + separator};
    dos_length_ += length + separator;
  }

  std::string& path_;
  const bool absolute_;
  std::array<Kept, kMostComponents> kept_;
  std::size_t kept_count_ = 0;
  std::size_t parents_ = 0;  // leading ".." of a relative name
  std::size_t dos_length_ = kDrivePrefix.size();
};

}  // namespace

bool is_dos_name(std::string_view component) {
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = 0; i < component.size(); ++i) {
    const ByteClass byte = class_of(component[i]);
    if (byte == ByteClass::kForbidden) return false;
    if (byte == ByteClass::kDot) {
      if (dot != std::string_view::npos) return false;
      dot = i;
    }
  }
  return has_dos_shape(component.size(), dot);
}

void fold_case(std::string_view text, std::string& out) {
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = upper_case(text[i]);
}

// Eight bytes at a time; the last few as the end of the last eight, or
// for names shorter than eight, one by one.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  const std::size_t size = a.size();
  if (b.size() != size) return false;
  if (size < 8) {
    for (std::size_t i = 0; i < size; ++i) {
      if (upper_case(a[i]) != upper_case(b[i])) return false;
    }
    return true;
  }
  auto same_at = [&](std::size_t at) {
    return upper_case_word(load_word(a.data() + at)) ==
           upper_case_word(load_word(b.data() + at));
  };
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    if (!same_at(at)) return false;
  }
  return size % 8 == 0 || same_at(size - 8);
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
  // Its short form, at most 12 characters, keeps the DOS path of a name of
  // one component far within its limit.
  if (checked_plain_component(name, out.file_is_dos_name)) {
    out.host_path = name;
    out.file_start = 0;
    out.parents = 0;
    return;
  }
  std::size_t at = skip_drive(name);
  const bool absolute = at < name.size() && is_separator(name[at]);
  if (absolute) ++at;
  HostPath path(out.built, absolute);
  for (;;) {
    std::size_t end = at;
    while (end < name.size() && !is_separator(name[end])) ++end;
    const bool last = end == name.size();
    path.take_component(name.substr(at, end - at), last);
    if (last) break;
    at = end + 1;
  }
  if (path.dos_length() > kLongestDosPath) bad_name();
  out.host_path = out.built;
  out.parents = path.parents();
  out.file_start = file_start(out.host_path);
  out.file_is_dos_name = is_dos_name(out.file());
}

void HostRoot::check(const FileName& name) {
  if (name.parents == 0) return;
  const std::size_t to_root = depth();
  if (to_root != kUnknown && name.parents > to_root) bad_name();
}

std::size_t HostRoot::depth() {
  if (searched_) return depth_;
  searched_ = true;
  // The root is the folder that is its own parent. A path of this many
  // components is longer than any host allows.
  constexpr std::size_t kDeepest = 4096;
  std::string path;
  FileInfo folder;
  if (file_system_.describe_path(path, folder) != 0) return depth_;
  for (std::size_t climbed = 0; climbed < kDeepest; ++climbed) {
    if (!path.empty()) path.push_back('/');
    path += "..";
    FileInfo parent;
    // A host that gives folders no identity (file number 0) cannot tell.
    if (file_system_.describe_path(path, parent) != 0 ||
        parent.identity.file == 0) {
      return depth_;
    }
    if (parent.identity == folder.identity) {
      depth_ = climbed;
      return depth_;
    }
    folder = parent;
  }
  return depth_;
}

}  // namespace korveld
