// Resolves DOS-style names to the host's entries, for data brought over
// from a system whose file names ignore letter case and are cut to 8.3.
//
// Each folder's listing is read once, the first time one of its names needs
// resolving, and kept for the rest of the run; entries that the run itself
// creates are added to it. Nothing is rescanned per file.
#ifndef KORVELD_RUNTIME_FOLDER_INDEX_H_
#define KORVELD_RUNTIME_FOLDER_INDEX_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/file_system.h"

namespace korveld {

class FolderIndex {
 public:
  explicit FolderIndex(FileSystem& file_system) : file_system_(file_system) {}

  // The host form of a folder path as written ("" the current folder, else
  // ending in '/'): each component as written where it exists, else the
  // entry that find_entry() names. 0 and `resolved` set, or a failure.
  //   "MAPS/" with a folder "maps" -> "maps/"
  int resolve_folder(std::string_view written, std::string& resolved);

  // The entry of `folder` (a resolved folder) that `name` means when no
  // entry is called exactly that: one equal to it ignoring letter case, else
  // one with the same 8.3 short form; the smallest such name when several
  // qualify. Empty when there is none. The view holds until the next
  // add_entry() to that folder.
  //   "a1.tab" with an entry "A1.TAB" -> "A1.TAB"
  //   "longsheetname.tab" with an entry "LONGSHEE.TAB" -> "LONGSHEE.TAB"
  std::string_view find_entry(std::string_view folder, std::string_view name);

  // True when `folder` could be listed, so that find_entry() knows every
  // entry it holds: a name it does not find is not there.
  bool knows_every_entry(std::string_view folder) {
    return listing(folder).complete;
  }

  // True when `folder`'s listing has already been read and holds `name`,
  // exactly as written, as a regular file (or one this run created). Never
  // reads a listing.
  bool lists_regular_file(std::string_view folder, std::string_view name);

  // Records a regular file that this run created in `folder`.
  void add_entry(std::string_view folder, std::string_view name);

 private:
  struct Entry {
    std::string name;
    bool is_regular_file = false;
  };

  // Of the names with the same key only the smallest is kept. A name whose
  // short form is its own upper-case form (any name that is already 8.3)
  // is kept only by its folded name, where a short-form search looks too:
  // most folders then need one table, not two.
  using Table = std::unordered_map<std::string, Entry>;
  struct Listing {
    bool complete = false;
    Table by_folded_name;
    Table by_short_form;
  };

  Listing& listing(std::string_view folder);
  static void add_to(Listing& listing, std::string_view name,
                     bool is_regular_file);
  // Keeps `entry` under `key` unless a smaller name holds that key already.
  static void keep_smallest(Table& table, std::string key, const Entry& entry);
  // The entry kept for `name`'s upper-case form, or nullptr.
  const Entry* find_folded(const Listing& listing, std::string_view name);

  FileSystem& file_system_;
  std::unordered_map<std::string, Listing> listings_;
  std::unordered_map<std::string, std::string> resolved_folders_;
  // Scratch for the keys of look-ups, so that they allocate nothing.
  std::string key_;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_FOLDER_INDEX_H_
