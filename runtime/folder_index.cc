/*
 * Answers name look-ups from folder listings held in memory. resolve_folder() turns a written path
 * into the host's spelling, which is the `folder` that the other methods expect; they get its
 * Listing from listing(), which reads it on first use, or from listing_read(), which does not. In
 * a Listing, `names` holds one spelling per name ignoring case and other_spellings the rest, so
 * whatever adds a name must also keep the spelling that the table hands back. key_ is scratch
 * shared by the look-ups and lasts only until the next one.
 */
#include "runtime/folder_index.h"

#include <vector>

#include "runtime/dos_name.h"
#include "runtime/replacement.h"

namespace korveld {

namespace {

// The table's Kind is the underlying type of ListedAs, so the value comes back as it went in. The
// 0 of a look-up that found nothing reads as kUnknown.
ListedAs kind_of(const NameTable::Entry& entry) {
  return static_cast<ListedAs>(entry.kind);
}

}  // namespace

FolderIndex::Listing& FolderIndex::listing(std::string_view folder) {
  if (folder.empty()) {
    if (!current_folder_.read) read_listing(folder, current_folder_);
    return current_folder_;
  }
  key_.assign(folder);
  auto found = listings_.find(key_);
  if (found != listings_.end()) return found->second;
  // The map's elements stay where they are when it grows, so the references returned here and the
  // pointer in a NamePlace outlast the reading of further folders.
  Listing& listing = listings_[key_];
  read_listing(folder, listing);
  return listing;
}

const FolderIndex::Listing* FolderIndex::listing_read(std::string_view folder) {
  if (folder.empty()) return current_folder_.read ? &current_folder_ : nullptr;
  key_.assign(folder);
  auto found = listings_.find(key_);
  return found == listings_.end() ? nullptr : &found->second;
}

void FolderIndex::read_listing(std::string_view folder, Listing& listing) {
  // Set before the outcome is known, so a folder that fails is not listed again: its failure is
  // kept like a listing.
  listing.read = true;
  // Generic, because it serves both the FolderEntry of the running listing and the StoredEntry
  // copies of the hidden names.
  auto kind_listed = [](const auto& entry) {
    const ListedAs kind = entry.is_regular_file ? ListedAs::kRegularFile
                          : entry.is_link       ? ListedAs::kLink
                                                : ListedAs::kUnknown;
    return static_cast<NameTable::Kind>(kind);
  };
  // Each entry's name is kept in the table as the listing gives it, and
  // all are added at its end, with the slots sized once. A hidden one may
  // be a temporary that a killed run left, which is removed rather than
  // listed: those few wait until the listing is done. Of names that differ in
  // letter case alone the table keeps the same one in any order, and a
  // hidden name is the same ignoring case only as another hidden one,
  // whose order among them is kept.
  std::vector<StoredEntry> hidden;
  const std::string path(folder);
  listing.failure =
      list_folder_with(file_system_, path, [&](const FolderEntry& entry) {
        if (may_be_temporary(entry.name)) {
          hidden.push_back(
              {std::string(entry.name), entry.is_regular_file, entry.is_link});
        } else {
          listing.names.keep(FoldedName(entry.name), kind_listed(entry));
        }
      });
  listing.complete = listing.failure == 0;
  if (!listing.complete) {
    // A folder that cannot be listed simply has no entries to offer.
    listing.names = NameTable();
    listing.other_spellings.clear();
    return;
  }
  listing.names.add_kept(listing.other_spellings);
  // Has to come before the loop below, which lists what is left in `hidden`.
  remove_stale_temporaries(file_system_, path, hidden);
  for (const StoredEntry& entry : hidden) {
    std::string_view other =
        listing.names.add(FoldedName(entry.name), kind_listed(entry));
    // The view returned by add() lasts only until the next add(), so it is copied at once.
    if (!other.empty()) listing.other_spellings.emplace_back(other);
  }
}

FoundEntry FolderIndex::find_entry(std::string_view folder,
                                   std::string_view name) {
  NamePlace place;
  return find_entry(folder, name, place, is_dos_name(name));
}

FoundEntry FolderIndex::find_entry(std::string_view folder,
                                   std::string_view name, NamePlace& place,
                                   bool name_is_dos) {
  // Set before the search, so that the place is known() even when nothing matches, which is when a
  // caller goes on to create the file.
  place.listing_ = &listing(folder);
  const NameTable& names = place.listing_->names;
  const NameTable::Entry folded = names.find(FoldedName(name), place.place_);
  if (!folded.name.empty()) {
    return {folded.name,
            folded.name == name ? Match::kAsWritten : Match::kIgnoringCase,
            kind_of(folded)};
  }
  if (name_is_dos) return {};
  const std::string short_name = short_form(name);
  // Looked up without `place`, which must stay that of the full name: add_entry() would otherwise
  // put the long name in the slot of its short form.
  const NameTable::Entry short_entry = names.find(FoldedName(short_name));
  if (!short_entry.name.empty() && is_dos_name(short_entry.name)) {
    return {short_entry.name, Match::kShortForm, kind_of(short_entry)};
  }
  return {};
}

ListedAs FolderIndex::listed_as(std::string_view folder,
                                std::string_view name) {
  const Listing* read = listing_read(folder);
  if (read == nullptr) return ListedAs::kUnknown;
  const NameTable::Entry entry = read->names.find(FoldedName(name));
  // The kind belongs to the spelling that the table keeps, so a name differing from it in letter
  // case gives kUnknown.
  return entry.name == name ? kind_of(entry) : ListedAs::kUnknown;
}

void FolderIndex::add_entry(std::string_view folder, std::string_view name) {
  // If this is the first use of the folder, the reading may already list the new file. add() then
  // leaves that entry, with its kind, as it is.
  Listing& entries = listing(folder);
  std::string_view other = entries.names.add(
      FoldedName(name), static_cast<NameTable::Kind>(ListedAs::kRegularFile));
  if (!other.empty()) entries.other_spellings.emplace_back(other);
}

void FolderIndex::add_entry(const NamePlace& place, std::string_view name) {
  // `place` must be known(), and `name` the one it was looked up for, since the hash is taken from
  // the place.
  Listing& entries = *place.listing_;
  std::string_view other = entries.names.add(
      name, place.place_, static_cast<NameTable::Kind>(ListedAs::kRegularFile));
  if (!other.empty()) entries.other_spellings.emplace_back(other);
}

void FolderIndex::add_spellings(std::string_view folder, std::string_view name,
                                std::vector<std::string>& names) {
  const Listing& entries = listing(folder);
  const NameTable::Entry first = entries.names.find(FoldedName(name));
  if (first.name.empty()) return;
  names.emplace_back(first.name);
  for (const std::string& other : entries.other_spellings) {
    if (equal_ignoring_case(other, name)) names.push_back(other);
  }
}

bool FolderIndex::add_names(std::string_view folder, std::size_t most,
                            std::vector<std::string>& names) {
  const Listing& entries = listing(folder);
  if (!entries.complete) return false;
  entries.names.for_each([&](const NameTable::Entry& entry) {
    // for_each() cannot be stopped early, so the limit is tested at each entry. It counts what
    // `names` held before: with 3 names there and `most` 5, two are added, and the result is still
    // true.
    if (names.size() < most) names.emplace_back(entry.name);
  });
  for (const std::string& other : entries.other_spellings) {
    if (names.size() < most) names.push_back(other);
  }
  return true;
}

int FolderIndex::resolve_folder(std::string_view written,
                                std::string& resolved) {
  if (written.empty() || written == "/") {
    resolved.assign(written);
    return 0;
  }
  key_.assign(written);
  auto known = resolved_folders_.find(key_);
  if (known != resolved_folders_.end()) {
    resolved = known->second;
    return 0;
  }

  std::string path = written.front() == '/' ? "/" : "";
  // For a rooted path this is 1, past the leading '/'.
  std::size_t at = path.size();
  const HostTable& host = file_system_.host_table();
  FileInfo info;
  while (at < written.size()) {
    // For "MAPS/OLD/" the components are [0, 4) and [5, 8), and `at` ends at 9, the size. The
    // final '/' is required: without it `end` would be npos, and end + 1 would wrap to 0 and start
    // the walk again.
    std::size_t end = written.find('/', at);
    std::string_view component = written.substr(at, end - at);
    at = end + 1;
    std::string candidate = path;
    candidate.append(component);
    int status = file_system_.describe_path(candidate, info);
    // A component too long for the host may still be found by its short
    // form, as DOS would have stored it.
    HostCondition condition = host.condition(status);
    if (condition == HostCondition::kNotFound ||
        condition == HostCondition::kNameTooLong) {
      // `path` holds the parents already resolved, so a listing is read only for a folder in which
      // a component was not found as written.
      FoundEntry entry = find_entry(path, component);
      if (entry.match == Match::kNone) {
        return host.failure_for(HostCondition::kNotFound);
      }
      candidate = path;
      candidate.append(entry.name);
      status = file_system_.describe_path(candidate, info);
    }
    if (status != 0) return status;
    if (!info.is_directory) return host.failure_for(HostCondition::kNotAFolder);
    path = candidate + "/";
  }
  // The key is made from `written` again because find_entry() may have overwritten key_. Only
  // successes are kept, so a folder that was missing is looked for afresh next time.
  resolved_folders_.emplace(std::string(written), path);
  resolved = path;
  return 0;
}

}  // namespace korveld
