// Names as they are written into the check's files. A sheet's name is the
// bytes of the list file, which the older system shows in the DOS code page
// 437; every report, footprint and picture takes a name's bytes above 7Fh
// as those characters in UTF-8, so one spelling maps back to one file.
#ifndef KORVELD_CHECK_DOS_TEXT_H_
#define KORVELD_CHECK_DOS_TEXT_H_

#include <string>
#include <string_view>

namespace korveld {

// Appends `bytes` with each byte above 7Fh as its code page 437 character
// in UTF-8, every other byte as it is: "K\x81\xE9" -> "Kü" followed by "Θ"
// (bytes 4B C3 BC CE 98).
void append_dos_text_as_utf8(std::string& out, std::string_view bytes);

}  // namespace korveld

#endif  // KORVELD_CHECK_DOS_TEXT_H_
