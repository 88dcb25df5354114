// Resolves DOS-style names to the host's entries, for data brought over
// from a system whose file names ignore letter case and are cut to 8.3.
//
// Each folder's listing is read once, the first time one of its names needs
// resolving, and kept for the rest of the run; entries that the run itself
// creates are added to it. Nothing is rescanned per file. Reading it also
// removes the temporaries that killed runs left there.
#ifndef KORVELD_RUNTIME_FOLDER_INDEX_H_
#define KORVELD_RUNTIME_FOLDER_INDEX_H_

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/file_system.h"
#include "runtime/name_table.h"

namespace korveld {

// How an entry was found for a name, from the closest match on.
enum class Match {
  kAsWritten,     // the entry is called exactly that
  kIgnoringCase,  // equal to it once letters are upper-cased
  kShortForm,     // an 8.3 entry equal to the name's short form
  kNone,
};

// What a folder's listing shows an entry to be: a regular file (or one
// this run created), a symbolic link, or kUnknown for anything else.
enum class ListedAs : NameTable::Kind { kUnknown, kRegularFile, kLink };

struct FoundEntry {
  std::string_view name;  // empty for kNone
  Match match = Match::kNone;
  ListedAs kind = ListedAs::kUnknown;  // of the entry `name`
};

class FolderIndex {
 private:
  struct Listing;

 public:
  // Where find_entry() looked a name up: its folder's listing and its
  // place there, so that add_entry() adds that name, once made, without
  // looking it up again.
  class NamePlace {
   public:
    bool known() const { return listing_ != nullptr; }

   private:
    friend class FolderIndex;
    Listing* listing_ = nullptr;
    NameTable::Place place_;
  };

  explicit FolderIndex(FileSystem& file_system) : file_system_(file_system) {}

  // The host form of a folder path as written ("" the current folder, else
  // ending in '/'): each component as written where it exists, else the
  // entry that find_entry() names. 0 and `resolved` set, or a failure.
  //   "MAPS/" with a folder "maps" -> "maps/"
  int resolve_folder(std::string_view written, std::string& resolved);

  // The entry of `folder` (a resolved folder) that `name` means, with what
  // the listing shows it to be, in one look-up: the entry called exactly
  // that, else one equal to it ignoring letter case,
  // else, for a name that is not 8.3 itself, an entry whose own name is a
  // valid 8.3 name equal to the name's short form, as DOS would have
  // stored it. Never a long entry by its short form, which DOS could not
  // have made. The smallest such name when several qualify. The view holds
  // until the next add_entry() to that folder.
  //   "a1.tab" with an entry "a1.tab"           -> "a1.tab", kAsWritten
  //   "a1.tab" with an entry "A1.TAB"           -> "A1.TAB", kIgnoringCase
  //   "longsheetname.tab" with "LONGSHEE.TAB"   -> "LONGSHEE.TAB", kShortForm
  //   "longname2.tab" with only "longname1.tab" -> kNone
  FoundEntry find_entry(std::string_view folder, std::string_view name);
  // The same, telling in `place` where `name` was looked up, for a name
  // whose caller knows whether it is 8.3 (is_dos_name()).
  FoundEntry find_entry(std::string_view folder, std::string_view name,
                        NamePlace& place, bool name_is_dos);

  // True when `folder` could be listed, so that find_entry() knows every
  // entry it holds: a name it does not find is not there.
  bool knows_every_entry(std::string_view folder) {
    return listing(folder).complete;
  }
  // 0 when `folder` could be listed, else the failure of its listing.
  int listing_failure(std::string_view folder) {
    return listing(folder).failure;
  }

  // What `folder`'s listing, when already read, shows `name` (exactly as
  // written) to be; kUnknown for a name it does not hold and before the
  // listing is read. Never reads a listing.
  using ListedAs = korveld::ListedAs;
  ListedAs listed_as(std::string_view folder, std::string_view name);

  // Records a regular file that this run created in `folder`.
  void add_entry(std::string_view folder, std::string_view name);
  // The same for the file `name` whose name find_entry() looked up at
  // `place` (known()).
  void add_entry(const NamePlace& place, std::string_view name);

  // Adds to `names` every entry of `folder` (a resolved folder) equal to
  // `name` ignoring letter case: the one find_entry() names first, then the
  // other spellings a case-sensitive host holds beside it. None when there
  // is none or the folder cannot be listed.
  //   "a1.tfw" with entries "A1.TFW" and "a1.Tfw" -> "A1.TFW", "a1.Tfw"
  void add_spellings(std::string_view folder, std::string_view name,
                     std::vector<std::string>& names);

  // Adds to `names` the names of the entries of `folder` (a resolved
  // folder), every spelling, in no particular order, but no more than
  // `most`; false, adding none, when the folder cannot be listed. For a
  // library that reads a folder's listing, as GDAL does beside a scan.
  bool add_names(std::string_view folder, std::size_t most,
                 std::vector<std::string>& names);

 private:
  struct Listing {
    bool read = false;
    bool complete = false;
    int failure = 0;  // of the listing, when not complete
    // Of the names with the same upper-case form only the smallest.
    NameTable names;
    // The names that differ from one of `names` in letter case alone,
    // which it does not keep; few folders hold any.
    std::vector<std::string> other_spellings;
  };

  // The listing of `folder`, read the first time it is asked for.
  Listing& listing(std::string_view folder);
  // The listing of `folder` when it has been read, else nullptr.
  const Listing* listing_read(std::string_view folder);
  void read_listing(std::string_view folder, Listing& listing);

  FileSystem& file_system_;
  // The current folder ("") holds every name written without a folder,
  // so its listing is kept apart and found without looking up its path.
  Listing current_folder_;
  std::unordered_map<std::string, Listing> listings_;
  std::unordered_map<std::string, std::string> resolved_folders_;
  // Scratch for the keys of look-ups, so that they allocate nothing.
  std::string key_;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_FOLDER_INDEX_H_
