/*
 * Cuts, joins and makes byte strings, checking arguments before any work. The cutting functions
 * return views and allocate nothing; join() hands its work to join_into(), which holds the length
 * limit.
 */
#include "runtime/strings.h"

#include <new>

#include "runtime/errors.h"

namespace korveld {
namespace {

[[noreturn]] void illegal_call() {
  raise_error(ErrorNumber::kIllegalFunctionCall, ErrorSite::kStringOperation);
}

}  // namespace

std::string_view left_part(std::string_view text, int count) {
  if (count < 0) illegal_call();
  return text.substr(0, static_cast<std::size_t>(count));
}

std::string_view mid_part(std::string_view text, int start, int count) {
  if (count < 0 || start < 1) illegal_call();
  std::size_t offset = static_cast<std::size_t>(start) - 1;
  // substr() throws for an offset past the end, so that case returns early; a count that is too
  // large is simply cut to what remains.
  if (offset >= text.size()) return {};
  return text.substr(offset, static_cast<std::size_t>(count));
}

std::string join(std::string_view first, std::string_view second) {
  std::string result;
  join_into(result, first, second);
  return result;
}

void join_into(std::string& out, std::string_view first,
               std::string_view second) {
  if (first.size() + second.size() > kLongestString) illegal_call();
  try {
    // `second` must not view `out`, whose bytes are replaced here before `second` is read.
    out.assign(first);
    out.append(second);
  } catch (const std::bad_alloc&) {
    raise_error(ErrorNumber::kOutOfStringSpace, ErrorSite::kStringOperation);
  }
}

std::string_view trim_right(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{}
                                       : text.substr(0, end + 1);
}

std::string char_string(int code) {
  if (code < 0 || code > 255) illegal_call();
  // The explicit length of 1 makes code 0 a string of one zero byte, not an empty one.
  return std::string(1, static_cast<char>(code));
}

}  // namespace korveld
