// The walk over a list file's sheets that a conversion, a conversion that
// keeps going, and a check all make: the prompt for the list's name, the
// shift table, the list on its channel, and for every listed sheet, at most
// kMostSheets, its shift and its files, handed to a visitor that does the
// sheet's own work.
#ifndef KORVELD_CONVERSION_SHEET_LOOP_H_
#define KORVELD_CONVERSION_SHEET_LOOP_H_

#include <string>
#include <string_view>

#include "conversion/conversion.h"
#include "runtime/errors.h"

namespace korveld {

// The names of a sheet's files, made from its name in one place.
struct SheetFiles {
  std::string registration_table;  // "K3120001.tab"
  std::string world_file;          // "K3120001.TFW"
  std::string world_file_shown;    // "K3120001.tfw", as the screen shows it
};

// Which of its files a sheet's work is on, so that a failure can name it.
enum class SheetFile { kNone, kRegistrationTable, kWorldFile };

// One listed sheet as the walk hands it to its visitor.
struct ListedSheet {
  std::string name;  // the field read from the list
  Shift shift;       // its own, or the one kept from an earlier sheet
  // Empty until name_files(); a name too long for them fails the sheet,
  // not the walk.
  SheetFiles files;
  SheetFile at_work = SheetFile::kNone;

  // The name of the file the work is on: "K3120001.tab"; "" for none.
  std::string_view file_at_work() const;
};

// Fills `sheet.files` from its name. A name too long to take ".tab"
// (32,764 bytes or more) raises 5.
void name_files(ListedSheet& sheet);

// What the walk does with each sheet.
class SheetVisitor {
 public:
  virtual ~SheetVisitor() = default;
  // Once the list's name is known, before shift.txt or any sheet is read:
  // for what a run must settle before its first sheet.
  virtual void begin(const std::string& /*list_name*/) {}
  // The sheet's own work; a run-time error it raises ends the run, or with
  // SheetFailure::kRecorded only the sheet.
  virtual void visit(ListedSheet& sheet) = 0;
  // After visit() raised `error` and the sheet's channels were abandoned:
  // its registration table closed, an unfinished world file removed.
  virtual void failed(const ListedSheet& sheet, const RuntimeError& error) = 0;
};

// Whether the shift table's count is shown on the screen, as a conversion
// does.
enum class ShiftCount { kShown, kHidden };

// The most sheets a list yields; later names are ignored.
inline constexpr Single kMostSheets = 5000;

// What a sheet's run-time error does.
enum class SheetFailure {
  kEndsTheRun,  // as in a plain conversion: the error ends the walk
  kRecorded,    // the visitor is told, and the walk goes on
};

// Asks for the list file (or takes `typed_answer`), loads "shift.txt",
// opens the list on the list channel and hands every listed sheet with its
// shift to `visitor`, until the list ends or 5000 sheets were visited.
// An error before the first sheet always ends the run.
void for_each_listed_sheet(Channels& channels, const std::string* typed_answer,
                           ShiftCount count, SheetFailure failures,
                           SheetVisitor& visitor);

}  // namespace korveld

#endif  // KORVELD_CONVERSION_SHEET_LOOP_H_
