// The DOS name rules over arbitrary names: normalise_file_name either
// refuses a name with 64 or 68 or gives a clean host path, and short_form
// gives an 8.3 name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "runtime/dos_name.h"
#include "runtime/errors.h"
#include "tests/support/raised.h"

namespace korveld::fuzzing {
namespace {

void check_short_form(std::string_view component, bool checked) {
  const std::string short_name = short_form(component);
  require(short_form(short_name) == short_name,
          "the short form of a short form is itself");
  for (char byte : short_name) {
    require(byte < 'a' || byte > 'z', "a short form has no small letters");
  }
  if (!checked) return;
  // A component that passed the rules has at most one dot, not in front.
  std::size_t dot = short_name.find('.');
  std::size_t base = dot == std::string::npos ? short_name.size() : dot;
  std::size_t extension =
      dot == std::string::npos ? 0 : short_name.size() - dot - 1;
  require(base >= 1 && base <= 8 && extension <= 3 &&
              (dot == std::string::npos || extension >= 1),
          "a short form is a base of 1 to 8 and an extension of 1 to 3");
}

// Components of a host path: leading ".." only, as many as `parents`
// counts, none empty or ".".
void check_host_path(const FileName& name) {
  const std::string_view path = name.host_path;
  require(path.find('\\') == std::string::npos,
          "a host path separates with '/' only");
  require(name.file_start <= path.size(), "the file part lies in the path");
  require(name.file().find('/') == std::string_view::npos,
          "the file part is one component");
  std::size_t at = !path.empty() && path[0] == '/' ? 1 : 0;
  bool parents_allowed = at == 0;
  std::size_t parents = 0;
  while (at < path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string_view component = std::string_view(path).substr(at, end - at);
    require(!component.empty() && component != ".",
            "a host path has no empty or '.' component");
    if (component == "..") {
      require(parents_allowed, "'..' only leads a relative host path");
      ++parents;
    } else {
      parents_allowed = false;
      check_short_form(component, true);
    }
    at = end + 1;
  }
  require(parents == name.parents, "parents counts the leading '..'");
}

void check_name(std::string_view name) {
  check_short_form(name, false);
  FileName normalised;
  const int refused =
      testing::raised([&] { normalise_file_name(name, normalised); }).number();
  if (refused != 0) {
    require(refused == 64 || refused == 68,
            "a name is refused with 64 or 68 only");
    return;
  }
  check_host_path(normalised);
  // The host path is a name that passes the rules and stays the same.
  FileName again;
  require(testing::raised([&] {
            normalise_file_name(normalised.host_path, again);
          }).number() == 0,
          "a host path passes the name rules");
  require(again.host_path == normalised.host_path &&
              again.file_start == normalised.file_start &&
              again.parents == normalised.parents,
          "a host path normalises to itself");
}

}  // namespace
}  // namespace korveld::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  korveld::fuzzing::check_name(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
