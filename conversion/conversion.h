// The sheet conversion: for every sheet named in a list file, read its
// registration table (sheet name + ".tab"), compute the pixel sizes and the
// shifted upper-left origin, and write its world file (sheet name + ".TFW").
#ifndef KORVELD_CONVERSION_CONVERSION_H_
#define KORVELD_CONVERSION_CONVERSION_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/channels.h"
#include "runtime/real_arith.h"

namespace korveld {

// Channel numbers of the run.
inline constexpr int kListChannel =
    1;  // shift.txt while loading, then the list
inline constexpr int kRegistrationChannel = 2;
inline constexpr int kWorldFileChannel = 3;

// ---- Shift table ---------------------------------------------------------

struct ShiftEntry {
  std::string key;  // compared whole with the first 4 bytes of a sheet name
  Single dy = 0;    // added to the origin's y
  Single dx = 0;    // added to the origin's x
};

// The current shift; it keeps its value from sheet to sheet until another
// sheet finds a row.
struct Shift {
  Single dy = 0;
  Single dx = 0;
};

struct ShiftTable {
  // Rows 1 to 100 are loaded; row 0 is never used and row 101 never filled,
  // so the lookup, which scans to the count, always ends on an empty row.
  static constexpr int kMostRecords = 100;
  std::array<ShiftEntry, kMostRecords + 2> rows;
  // Where loading stopped: records read + 1, or 101 after 100 records.
  Single count = 0;

  // The rows a lookup can find, built once by index_shift_table(): for
  // each key of at most 4 bytes (a longer one never equals a 4-byte
  // prefix) the first of rows 1 to the count that holds it, by the key
  // packed into one integer, in an open-addressing table more than twice
  // as large as the rows, so that a lookup is a hash and a compare or two.
  struct IndexedKey {
    std::uint64_t packed_key = 0;
    std::uint8_t row = 0;  // 0 in an empty slot
  };
  static constexpr std::size_t kIndexSlots = 256;
  std::array<IndexedKey, kIndexSlots> index;
};

// Builds `table.index` from its rows and count; called once the rows are
// loaded, and again after any change to them.
void index_shift_table(ShiftTable& table);

// Reads "shift.txt" on the list channel into `table`, indexes it and
// closes the channel.
void read_shift_table(Channels& channels, ShiftTable& table);

// Reads "shift.txt" and prints the count and a line end on the screen.
// 3 records -> " 4 ".
void load_shift_table(Channels& channels, ShiftTable& table);

// Sets `shift` from the first row whose key equals the first 4 bytes of
// `sheet_name` (the whole key: "R55" and "R5510001" never match
// "R5510001"), and returns that row; without a match `shift` keeps its
// value and the result is nullptr.
const ShiftEntry* look_up_shift(const ShiftTable& table,
                                std::string_view sheet_name, Shift& shift);

// ---- Registration table --------------------------------------------------

struct ControlPoint {
  Single x = 0;  // map coordinate, the column value times 1000
  Single y = 0;
  Single px = 0;  // pixel column
  Single py = 0;  // pixel row
};

struct GeoReference {
  Single pixel_size_x = 0;
  Single pixel_size_y = 0;
  Single origin_x = 0;
  Single origin_y = 0;
};

// The four control points of a registration line, cut from fixed columns.
std::array<ControlPoint, 4> read_control_points(std::string_view line);

// Pixel sizes from points 1 and 3 (x) and 1 and 2 (y); the origin is point
// 1 plus the shift.
GeoReference compute_georeference(const std::array<ControlPoint, 4>& points,
                                  Shift shift);

// ---- World file ----------------------------------------------------------

// Prints the six lines of a world file and the closing 1Ah line to `file`.
void print_world_file(PrintTarget& file, const GeoReference& reference);

// Prints the world file to `channel`.
void write_world_file(Channels& channels, int channel,
                      const GeoReference& reference);

// What the pixel positions of a registration table mean to a fitted world
// file.
enum class PixelIs {
  kPoint,  // (0, 0) is the centre of the upper-left pixel
  kArea,   // (0, 0) is the outer corner of the upper-left pixel
};

// Pixels by which control points may disagree, by default.
inline constexpr double kDefaultTolerancePx = 0.5;

// How each sheet's world file is made, and how far its points may
// disagree: the rules of a conversion, which a check of it shares.
struct SheetRules {
  // The world file from the least-squares fit of all four points (--fit),
  // not from points 1, 2 and 3 alone.
  bool fit = false;
  PixelIs pixel_is = PixelIs::kPoint;      // --pixel-is
  double tolerance = kDefaultTolerancePx;  // --tolerance, in pixels
};

// ---- Driver --------------------------------------------------------------

struct FailedSheet {
  std::string sheet;
  int error = 0;     // the run-time error's number
  std::string file;  // the sheet's file it concerns: "K3130017.tab"; "" if none
};

// A sheet whose fitted world file was not written, and why:
//   "K3120004  not written  fit max 3.21 px  inconsistent"
struct KeptSheet {
  std::string line;
};

// The names of a list that a plain conversion did not take:
// how many, and the first of them. None when the list held no more, or is
// a device, whose names are not read ahead.
struct NamesLeft {
  std::size_t count = 0;
  std::string first;
};

// The outcome of a conversion that keeps going after a failed sheet, or
// that fits its world files.
struct ConversionTally {
  int converted = 0;
  std::vector<FailedSheet> failed;
  std::vector<KeptSheet> not_written;  // with fitted world files only
  NamesLeft names_left;                // of a plain conversion only
};

// A step added to each converted sheet, such as giving its scan the map's
// CRS: `world_file` is the host path of the sheet's world file. It may show
// lines on `screen`, and names in `file_at_work` the file it works on, for
// the line of a failure.
class SheetStep {
 public:
  virtual ~SheetStep() = default;
  virtual void run(PrintTarget& screen, std::string_view sheet,
                   std::string_view world_file, std::string& file_at_work) = 0;
  // Once the last sheet is done: a line on `screen` for what the exit
  // status will tell, if anything.
  virtual void end(PrintTarget& /*screen*/) {}
};

class BatchOutputs;
class BatchFile;
class BatchStep;

// How a conversion treats its sheets; by default as it always has.
struct ConversionRules {
  bool keep_going = false;  // a failed sheet does not end the run
  SheetRules sheets;        // how each world file is made
  // Added to every sheet whose world file is written, before it replaces
  // the earlier one; a run-time error it raises fails the sheet as any
  // other. None when nullptr.
  SheetStep* after = nullptr;
  // The files of the whole batch (none when nullptr), and the one of them,
  // its output 0, written sheet by sheet after every sheet whose pass did
  // not fail (none when nullptr); see batch_file.h.
  BatchOutputs* outputs = nullptr;
  BatchFile* batch = nullptr;
  // Told of every sheet, and finished after the tally before the outputs
  // are completed (batch_step.h); none when nullptr.
  BatchStep* series = nullptr;
};

// The whole run: asks for the list file (or takes `typed_answer`), loads
// the shift table and converts every listed sheet: at most 5000 in a plain
// conversion, which counts the names it leaves in the tally; every one
// with `keep_going` or `fit`. A sheet
// that fails ends the run with its error; with `keep_going` it gets its
// error report on the screen instead, keeps its earlier world file, and
// the run goes on; the end prints the tally:
//   "6 sheets converted, 1 failed:" /
//   "  K3130017  53 File not found: K3130017.tab"
//
// With `sheets.fit` each world file is written from the fit of its four points,
// or, when they disagree, are out of order or allow no fit, not written:
// the sheet keeps its earlier world file, a line after its name and files
// says why, and the run goes on. The end prints the tally:
//   "5 sheets converted, 1 not written, 0 failed:"
//   "  K3120004  not written  fit max 3.21 px  inconsistent"
ConversionTally run_conversion(Channels& channels,
                               const std::string* typed_answer,
                               const ConversionRules& rules = {});

}  // namespace korveld

#endif  // KORVELD_CONVERSION_CONVERSION_H_
