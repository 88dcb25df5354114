// The overview picture rendered by a real browser: headless Chromium draws
// the SVG that korveld --check writes, and the PNG it makes is decoded and
// looked at: in a window smaller than the picture, the sheets' fills by
// severity cover it and nothing is cut off.
// Skipped where Chromium is not installed.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
// The overview is rendered by the build machine's Chromium, a Linux
// program that a test running under Wine cannot start.
constexpr const char* kNoChromium =
    "the build machine's Chromium (Linux) cannot be started from Windows";
std::string find_chromium() { return ""; }
#else
constexpr const char* kNoChromium = "Chromium is not installed";
std::string find_chromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}
#endif

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel
};

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

int paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a);
  int pb = std::abs(p - b);
  int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Decodes an 8-bit RGB or RGBA PNG without interlacing, as Chromium writes
// its screenshots; false for anything else.
bool decode_png(const std::string& png, Image& image) {
  if (png.size() < 33 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    return false;
  }
  std::string compressed;
  int channels = 0;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    std::uint32_t length = big_endian(png, at);
    std::string type = png.substr(at + 4, 4);
    if (at + 12 + length > png.size()) return false;
    if (type == "IHDR") {
      image.width = big_endian(png, at + 8);
      image.height = big_endian(png, at + 12);
      int depth = static_cast<unsigned char>(png[at + 16]);
      int colour = static_cast<unsigned char>(png[at + 17]);
      int interlace = static_cast<unsigned char>(png[at + 20]);
      if (depth != 8 || interlace != 0 || (colour != 2 && colour != 6)) {
        return false;
      }
      channels = colour == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      compressed += png.substr(at + 8, length);
    }
    at += 12 + length;
  }
  std::size_t stride = static_cast<std::size_t>(image.width) * channels;
  std::vector<std::uint8_t> raw((stride + 1) * image.height);
  // zlib's lengths are longs, 32 bits on Windows.
  uLongf size = static_cast<uLongf>(raw.size());
  if (channels == 0 ||
      uncompress(raw.data(), &size,
                 reinterpret_cast<const Bytef*>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      size != raw.size()) {
    return false;
  }
  std::vector<std::uint8_t> previous(stride, 0);
  std::vector<std::uint8_t> line(stride);
  image.rgba.clear();
  for (std::uint32_t row = 0; row < image.height; ++row) {
    const std::uint8_t* in = raw.data() + row * (stride + 1);
    int filter = in[0];
    for (std::size_t i = 0; i < stride; ++i) {
      bool first = i < static_cast<std::size_t>(channels);
      int left = first ? 0 : line[i - channels];
      int up = previous[i];
      int corner = first ? 0 : previous[i - channels];
      int predicted = filter == 1   ? left
                      : filter == 2 ? up
                      : filter == 3 ? (left + up) / 2
                      : filter == 4 ? paeth(left, up, corner)
                                    : 0;
      line[i] = static_cast<std::uint8_t>(in[1 + i] + predicted);
    }
    for (std::size_t x = 0; x < image.width; ++x) {
      for (int c = 0; c < 3; ++c) image.rgba.push_back(line[x * channels + c]);
      image.rgba.push_back(channels == 4 ? line[x * channels + 3] : 255);
    }
    previous = line;
  }
  return true;
}

// The part of the picture's pixels within a few levels of a colour.
double share_of(const Image& image, int red, int green, int blue) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    if (std::abs(image.rgba[i] - red) < 8 &&
        std::abs(image.rgba[i + 1] - green) < 8 &&
        std::abs(image.rgba[i + 2] - blue) < 8) {
      ++count;
    }
  }
  return static_cast<double>(count) / (image.width * image.height);
}

// The window the pictures are looked at in: smaller than the picture's
// own units, so that it must scale to fit.
constexpr int kWindowWidth = 1200;
constexpr int kWindowHeight = 1000;

// Renders `svg` of `folder` into `png` with headless Chromium, in a window
// of kWindowWidth x kWindowHeight.
Image render(const TestFolder& folder, const std::string& svg,
             const std::string& png) {
  const int width = kWindowWidth;
  const int height = kWindowHeight;
  folder.make_folder("profile");
  std::vector<std::string> arguments = {
      "--headless",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--hide-scrollbars",
      "--user-data-dir=" + folder.path_of("profile"),
      "--window-size=" + std::to_string(width) + "," + std::to_string(height),
      "--screenshot=" + folder.path_of(png),
      "file://" + folder.path_of(svg)};
#if !defined(_WIN32)
  if (::geteuid() == 0) arguments.emplace_back("--no-sandbox");
#endif
  RunResult run = run_program(find_chromium(), folder, "", arguments,
                              {"HOME=" + folder.path_of("profile")});
  EXPECT_EQ(run.status, 0) << run.screen;
  Image image;
  std::optional<std::string> bytes = folder.read(png);
  EXPECT_TRUE(bytes && decode_png(*bytes, image)) << "a PNG Chromium wrote";
  EXPECT_EQ(image.width, static_cast<std::uint32_t>(width));
  EXPECT_EQ(image.height, static_cast<std::uint32_t>(height));
  return image;
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(OverviewRender, ExampleBatchShowsItsSheetsByStatus) {
  if (find_chromium().empty()) GTEST_SKIP() << kNoChromium;
  TestFolder folder;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(KORVELD_EXAMPLES)) {
    if (entry.is_regular_file()) {
      folder.write(entry.path().filename().string(), read_file(entry.path()));
    }
  }
  RunResult run = run_korveld(
      folder, "", {"--check", "--overview", "overview.svg", "faults.txt"});
  ASSERT_EQ(run.status, 1);
  std::string svg = *folder.read("overview.svg");
  EXPECT_NE(svg.find(">N6010001</text>"), std::string::npos) << "labelled";
  EXPECT_NE(svg.find("N6010008  53 File not found"), std::string::npos)
      << "the failed sheet in the legend";
  EXPECT_NE(svg.find(" km</text>"), std::string::npos) << "a scale bar";
  Image image = render(folder, "overview.svg", "overview.png");
  if (const char* keep = std::getenv("KORVELD_KEEP_EXAMPLE_OVERVIEW")) {
    std::ofstream(keep, std::ios::binary) << *folder.read("overview.png");
  }
  // 9 sheets of about a ninth of the map each: 3 ok, 2 whose points
  // disagree or are out of order (one of them an hourglass), 2 placed off,
  // 1 changed; the missing one only in the legend.
  EXPECT_GT(share_of(image, 0x7b, 0xc8, 0x7b), 0.12) << "ok fill";
  EXPECT_GT(share_of(image, 0x9b, 0x59, 0xb6), 0.05) << "disagree fill";
  EXPECT_GT(share_of(image, 0xf5, 0xa6, 0x23), 0.08) << "placed-off fill";
  EXPECT_GT(share_of(image, 0x4a, 0x90, 0xd9), 0.04) << "changed fill";
  // Nothing is cut off: the legend's swatch of failed sheets at its right
  // and the scale bar under the map are in the window.
  EXPECT_GT(share_of(image, 0xd0, 0x34, 0x2c), 0.0) << "failed swatch";
  EXPECT_GT(share_of(image, 0x22, 0x22, 0x22), 0.0005) << "scale bar";
}

TEST(OverviewRender, FiveThousandSheetsStayReadable) {
  if (find_chromium().empty()) GTEST_SKIP() << kNoChromium;
  TestFolder folder;
  folder.write("shift.txt", "");
  std::string list;
  for (int row = 0; row < 50; ++row) {
    for (int column = 0; column < 100; ++column) {
      char name[16];
      std::snprintf(name, sizeof name, "S%03d%04d", row, column);
      list += name;
      list += "\r\n";
      if (row == 10 && column % 10 == 0) continue;  // missing tables
      std::array<PointTexts, 4> points;
      double x = 3400 + column;
      double y = 5700 - row;
      auto km = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", value);
        return std::string(text);
      };
      points = {{{km(x), km(y), "0", "0"},
                 {km(x), km(y - 1), "0", "400"},
                 {km(x + 1), km(y), "400", "0"},
                 {km(x + 1), km(y - 1), "400", "400"}}};
      if (row % 7 == 3) points[3].x = km(x + 1.1);  // a typo in point 4
      folder.write(std::string(name) + ".tab",
                   registration_line(points) + "\r\n");
    }
  }
  folder.write("list.txt", list);
  RunResult run = run_korveld(
      folder, "", {"--check", "--overview", "overview.svg", "list.txt"});
  ASSERT_EQ(run.status, 1);
  EXPECT_NE(run.screen.find("5000 sheets: 4300 ok, 690 flagged, 10 failed"),
            std::string::npos);
  std::string svg = *folder.read("overview.svg");
  EXPECT_LT(svg.size(), 4u << 20) << "a picture a browser opens at once";
  EXPECT_NE(svg.find("S0100090  53 File not found"), std::string::npos);
  Image image = render(folder, "overview.svg", "overview.png");
  if (const char* keep = std::getenv("KORVELD_KEEP_OVERVIEW")) {
    std::ofstream(keep, std::ios::binary) << *folder.read("overview.png");
  }
  EXPECT_GT(share_of(image, 0x7b, 0xc8, 0x7b), 0.09) << "ok fill";
  EXPECT_GT(share_of(image, 0x9b, 0x59, 0xb6), 0.012)
      << "the fill of sheets whose point 4 disagrees";
}

}  // namespace
}  // namespace korveld::testing
