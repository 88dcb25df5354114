// Makes a folder of map sheets for the whole-run benchmark: a shift list of
// 89 records, a sheet list, and a registration table of about 1 KiB for
// every listed sheet.
//
//   generate_sheets FOLDER SHEETS [--entries TOTAL] [--upper-case-files]
//
// --entries pads the folder to TOTAL entries, as a real scan folder is
// full: every sheet also gets its scan (an empty NAME.tif), and sheets
// that the list does not name are added until the folder holds TOTAL
// entries. --upper-case-files names every file in upper case (SHIFT.TXT,
// SHEETS.TXT, NAME.TAB, NAME.TIF) while the list keeps its lower-case
// names, as data copied from a DOS disk looks.
//
// Sheet names are eight characters, a four-character map key and a serial
// number ("maa70012"). The keys cycle through the 89 keys of the shift list
// and one key that has no shift, so every kind of lookup occurs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "tests/support/registration_line.h"

namespace {

using korveld::testing::PointTexts;
using korveld::testing::registration_line;
using korveld::testing::Slice;
using korveld::testing::slice_column;
using korveld::testing::slice_width;
using korveld::testing::with_text_at;

constexpr int kShiftRecords = 89;
constexpr int kKeys = kShiftRecords + 1;  // the last one has no shift
constexpr std::size_t kTableSize = 1024;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "generate_sheets: %s: %s\n", what.c_str(),
               std::strerror(errno));
  std::exit(1);
}

std::string upper_case(std::string text) {
  for (char& byte : text) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return text;
}

void write_file(const std::string& path, const std::string& bytes) {
  int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (handle < 0) fail(path);
  if (::write(handle, bytes.data(), bytes.size()) !=
          static_cast<ssize_t>(bytes.size()) ||
      ::close(handle) != 0) {
    fail(path);
  }
}

std::string map_key(int key) {
  std::string text = "m";
  text.push_back(static_cast<char>('a' + key % 26));
  text.push_back(static_cast<char>('a' + key / 26));
  text.push_back('7');
  return text;
}

std::string sheet_name(int sheet) {
  char serial[8];
  std::snprintf(serial, sizeof serial, "%04d", (sheet / kKeys) % 10000);
  return map_key(sheet % kKeys) + serial;
}

std::string number_text(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A registration table: its first line holds a header of the scan, then
// four control points of 59 columns each from column 106 (map x and y in
// kilometres, pixel column and row, and a label of the corner), then a
// remark; further lines describe the projection. The sheet is 5 km square,
// scanned at 4000 x 4000 pixels.
std::string registration_table(int sheet, const std::string& name) {
  char header[106];
  std::snprintf(header, sizeof header,
                "\"%s.TIF\",\"TOPO 1:25000\",4000,4000,\"GK zone 3\","
                "\"Bessel 1841\",\"400 dpi\",\"Scan %04d\"",
                upper_case(name).c_str(), sheet % 10000);

  double west = 3400.0 + 5.0 * (sheet % 150) + 0.001 * (sheet % 997);
  double north = 5505.0 + 5.0 * (sheet / 150 % 100) + 0.001 * (sheet % 991);
  double left = 212.0 + sheet % 40;
  double top = 187.0 + sheet % 30;
  struct Corner {
    double x, y, px, py;
  };
  // North-west, south-west, south-east, north-east.
  const Corner corners[4] = {
      {west, north, left, top},
      {west, north - 5.0, left, top + 4000.0},
      {west + 5.0, north - 5.0, left + 4000.0, top + 4000.0},
      {west + 5.0, north, left + 4000.0, top},
  };
  std::array<PointTexts, 4> points;
  for (std::size_t k = 0; k < 4; ++k) {
    const Corner& corner = corners[k];
    points[k] = {number_text("%.3f", corner.x), number_text("%.3f", corner.y),
                 number_text("%.2f", corner.px),
                 number_text("%.2f", corner.py)};
  }
  std::string line = registration_line(points, header);
  // Each label stands right-aligned in the 10 columns after a blank that
  // follows the point's pixel row (148 to 157 for point 1); the fourth would
  // lie beyond the line's 323 columns.
  constexpr int kLabelWidth = 10;
  const std::string labels[3] = {"\"NW\"", "\"SW\"", "\"SE\""};
  for (int k = 1; k <= 3; ++k) {
    const std::string& label = labels[k - 1];
    int start = slice_column(k, Slice::kPy) +
                static_cast<int>(slice_width(Slice::kPy)) + 1;
    line = with_text_at(std::move(line),
                        start + kLabelWidth - static_cast<int>(label.size()),
                        label);
  }
  line += ",\"rms 0.41 px\",\"checked 1994-03-11\"\r\n";

  std::string table = line;
  for (int row = 1; table.size() < kTableSize - 66; ++row) {
    char text[80];
    std::snprintf(text, sizeof text,
                  "Definition %02d,\"Transverse Mercator\",9,%d,0.9996,%d\r\n",
                  row, 3 * row, 500000 + row);
    table += text;
  }
  table.resize(kTableSize - 2, ' ');
  table += "\r\n";
  return table;
}

std::string shift_list() {
  std::string text;
  for (int key = 0; key < kShiftRecords; ++key) {
    char record[48];
    std::snprintf(record, sizeof record, "%s,%g,%d\r\n", map_key(key).c_str(),
                  2.5 * (key % 9) - 10.0, key % 5 - 2);
    text += record;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs(
        "usage: generate_sheets FOLDER SHEETS [--entries TOTAL] "
        "[--upper-case-files]\n",
        stderr);
    return 2;
  }
  std::string folder = argv[1];
  int sheets = std::atoi(argv[2]);
  long entries = 0;
  bool upper = false;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc) {
      entries = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--upper-case-files") == 0) {
      upper = true;
    } else {
      std::fprintf(stderr, "generate_sheets: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (sheets < 1 || sheets > 10000 * kKeys) {
    std::fputs("generate_sheets: SHEETS out of range\n", stderr);
    return 2;
  }
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) fail(folder);
  auto file = [&](const std::string& name) {
    return folder + "/" + (upper ? upper_case(name) : name);
  };

  write_file(file("shift.txt"), shift_list());
  std::string list;
  for (int sheet = 0; sheet < sheets; ++sheet) {
    std::string name = sheet_name(sheet);
    list += name + "\r\n";
    write_file(file(name + ".tab"), registration_table(sheet, name));
  }
  write_file(file("sheets.txt"), list);

  long count = 2 + sheets;
  for (int sheet = 0; entries > 0 && sheet < sheets && count < entries;
       ++sheet, ++count) {
    write_file(file(sheet_name(sheet) + ".tif"), "");
  }
  for (int sheet = sheets; count < entries; ++sheet) {
    std::string name = sheet_name(sheet);
    write_file(file(name + ".tab"), registration_table(sheet, name));
    if (++count < entries) {
      write_file(file(name + ".tif"), "");
      ++count;
    }
  }
  return 0;
}
