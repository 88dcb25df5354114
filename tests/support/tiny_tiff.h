// The bytes of a small TIFF, made without GDAL, so that a scan can be held
// by a file system in memory and by the tests of builds without GDAL: a
// baseline little-endian TIFF of one 8-bit grey band, uncompressed, one
// strip, every pixel 0. GDAL opens it as a `width` by `height` raster with
// no placement of its own.
#ifndef KORVELD_TESTS_SUPPORT_TINY_TIFF_H_
#define KORVELD_TESTS_SUPPORT_TINY_TIFF_H_

#include <cstdint>
#include <string>

namespace korveld::testing {

inline std::string tiny_tiff(std::uint32_t width, std::uint32_t height) {
  std::string bytes;
  auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
      bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    }
  };
  constexpr std::uint16_t kShort = 3;
  constexpr std::uint16_t kLong = 4;
  // A tag of one value, left in its four bytes.
  auto tag = [&](std::uint16_t id, std::uint16_t type, std::uint32_t value) {
    put(id, 2);
    put(type, 2);
    put(1, 4);
    put(value, type == kShort ? 2 : 4);
    if (type == kShort) put(0, 2);
  };
  constexpr std::uint32_t kTags = 8;
  constexpr std::uint32_t kPixels = 8 + 2 + kTags * 12 + 4;
  bytes = "II";
  put(42, 2);
  put(8, 4);  // the first IFD
  put(kTags, 2);
  tag(256, kLong, width);           // ImageWidth
  tag(257, kLong, height);          // ImageLength
  tag(258, kShort, 8);              // BitsPerSample
  tag(259, kShort, 1);              // Compression: none
  tag(262, kShort, 1);              // PhotometricInterpretation: black is 0
  tag(273, kLong, kPixels);         // StripOffsets
  tag(278, kLong, height);          // RowsPerStrip
  tag(279, kLong, width * height);  // StripByteCounts
  put(0, 4);                        // no further IFD
  bytes.append(static_cast<std::size_t>(width) * height, '\0');
  return bytes;
}

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_SUPPORT_TINY_TIFF_H_
