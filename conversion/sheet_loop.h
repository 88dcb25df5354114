// The walk over a list file's sheets that a conversion, a conversion that
// keeps going, and a check all make: the prompt for the list's name, the
// shift table, the list on its channel, and for every listed sheet (in a
// plain conversion at most kMostSheets) its shift and its files, handed to
// a visitor that does the sheet's own work.
#ifndef KORVELD_CONVERSION_SHEET_LOOP_H_
#define KORVELD_CONVERSION_SHEET_LOOP_H_

#include <string>
#include <string_view>

#include "conversion/conversion.h"
#include "runtime/errors.h"

namespace korveld {

struct ListedSheet;

// The names of a sheet's files, made from its name in one place (see
// name_files()): its table's and its world file's, laid out back to back in
// one buffer and handed out as views of it, which hold until the next
// name_files().
class SheetFiles {
 public:
  std::string_view registration_table() const {  // "K3120001.tab"
    return std::string_view(names_).substr(0, length_);
  }
  std::string_view world_file() const {  // "K3120001.TFW"
    return std::string_view(names_).substr(length_, length_);
  }

  // A file of the sheet's own that the visitor writes beside its table,
  // such as the check's "K3120001.points"; empty until the visitor names it.
  std::string beside;

 private:
  friend void name_files(ListedSheet& sheet);
  std::string names_;
  std::size_t length_ = 0;  // of each name
};

// The host files a sheet's names resolved to, as each was opened.
struct ResolvedFiles {
  // How the registration table was found for its name, which decides the
  // world file's (see short_form_entry_beside()).
  Match registration_table_found_as = Match::kAsWritten;
  std::string world_file;  // the file written or replaced
};

// Which of its files a sheet's work is on, so that a failure can name it.
enum class SheetFile { kNone, kRegistrationTable, kWorldFile, kBeside };

// One listed sheet as the walk hands it to its visitor.
struct ListedSheet {
  std::string name;  // the field read from the list
  Shift shift;       // its own, or the one kept from an earlier sheet
  // The key of shift.txt's row whose shift the sheet has: its own match,
  // or the one an earlier sheet matched; empty while none has matched.
  // It shows the key in the walk's shift table, which lasts the walk.
  std::string_view shift_key;
  // False when the name matched no key and the sheet keeps the shift of
  // the sheet before it.
  bool shift_matched = false;
  // Empty until name_files(); a name too long for them fails the sheet,
  // not the walk.
  SheetFiles files;
  // Set by open_registration_table() and open_world_file().
  ResolvedFiles resolved;
  // The open functions below set it; a visitor sets it again before it
  // reads one file or writes the other.
  SheetFile at_work = SheetFile::kNone;

  // The name of the file the work is on: "K3120001.tab"; "" for none.
  std::string_view file_at_work() const;
};

// Ends the line of a failed sheet with the file it failed on, if any:
// "53 File not found" and "K3130017.tab" -> "53 File not found: K3130017.tab".
void append_failed_file(std::string& line, std::string_view file);

// Fills `sheet.files` from its name. A name too long to take ".tab"
// (32,764 bytes or more) raises 5.
void name_files(ListedSheet& sheet);

// Opens the sheet's registration table for input on the registration
// channel, and notes how it was found.
void open_registration_table(Channels& channels, ListedSheet& sheet);

// Opens the sheet's world file for output on the world file channel, named
// as its registration table was found; OutputUse::kTrial opens it only to
// learn whether a conversion could write it.
void open_world_file(Channels& channels, ListedSheet& sheet, OutputUse use);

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

// The most sheets a plain conversion takes from a list.
inline constexpr std::size_t kMostSheets = 5000;

// Which names of the list a walk takes.
enum class ListNames {
  kFirst5000,  // as a plain conversion always has; the rest are counted
  kEvery,      // every name, however long the list
};

// What a sheet's run-time error does.
enum class SheetFailure {
  kEndsTheRun,  // as in a plain conversion: the error ends the walk
  kRecorded,    // the visitor is told, and the walk goes on
};

// How a walk goes.
struct WalkRules {
  ShiftCount count = ShiftCount::kShown;
  SheetFailure failures = SheetFailure::kEndsTheRun;
  ListNames names = ListNames::kFirst5000;
};

// Asks for the list file (or takes `typed_answer`), loads "shift.txt",
// opens the list on the list channel and hands every listed sheet with its
// shift to `visitor`, until the list ends, or with ListNames::kFirst5000
// once 5000 sheets were visited; the names are read with read_list_name().
// Returns the names left. An error before the first sheet always ends the
// run.
NamesLeft for_each_listed_sheet(Channels& channels,
                                const std::string* typed_answer,
                                const WalkRules& rules, SheetVisitor& visitor);

}  // namespace korveld

#endif  // KORVELD_CONVERSION_SHEET_LOOP_H_
