#include "runtime/folder_index.h"

#include <utility>
#include <vector>

#include "runtime/dos_name.h"
#include "runtime/replacement.h"

namespace korveld {

void FolderIndex::add_to(Listing& listing, std::string_view name,
                         ListedAs kind) {
  std::string folded;
  fold_case(name, folded);
  auto [kept, added] = listing.by_folded_name.try_emplace(folded);
  if (added) {
    kept->second = Entry{std::string(name), kind};
    return;
  }
  if (name == kept->second.name) return;
  if (name < kept->second.name) {
    listing.other_spellings.emplace(folded, std::move(kept->second.name));
    kept->second = Entry{std::string(name), kind};
    return;
  }
  listing.other_spellings.emplace(std::move(folded), std::string(name));
}

FolderIndex::Listing& FolderIndex::listing(std::string_view folder) {
  key_.assign(folder);
  auto found = listings_.find(key_);
  if (found != listings_.end()) return found->second;

  Listing& listing = listings_[key_];
  // A folder that cannot be listed simply has no entries to offer.
  std::vector<FolderEntry> entries;
  listing.failure = file_system_.list_folder(key_, entries);
  listing.complete = listing.failure == 0;
  if (listing.complete) {
    remove_stale_temporaries(file_system_, key_, entries);
    // Room for as many again: a run adds a world file per table it lists.
    listing.by_folded_name.reserve(2 * entries.size());
    for (const FolderEntry& entry : entries) {
      add_to(listing, entry.name,
             entry.is_regular_file ? ListedAs::kRegularFile
             : entry.is_link       ? ListedAs::kLink
                                   : ListedAs::kUnknown);
    }
  }
  return listing;
}

const FolderIndex::Entry* FolderIndex::find_folded(const Listing& listing,
                                                   std::string_view name) {
  fold_case(name, key_);
  auto found = listing.by_folded_name.find(key_);
  return found == listing.by_folded_name.end() ? nullptr : &found->second;
}

FoundEntry FolderIndex::find_entry(std::string_view folder,
                                   std::string_view name) {
  const Listing& entries = listing(folder);
  if (const Entry* folded = find_folded(entries, name)) {
    return {folded->name,
            folded->name == name ? Match::kAsWritten : Match::kIgnoringCase};
  }
  if (is_dos_name(name)) return {};
  const Entry* short_entry = find_folded(entries, short_form(name));
  if (short_entry != nullptr && is_dos_name(short_entry->name)) {
    return {short_entry->name, Match::kShortForm};
  }
  return {};
}

FolderIndex::ListedAs FolderIndex::listed_as(std::string_view folder,
                                             std::string_view name) {
  key_.assign(folder);
  auto found = listings_.find(key_);
  if (found == listings_.end()) return ListedAs::kUnknown;
  const Entry* entry = find_folded(found->second, name);
  return entry != nullptr && entry->name == name ? entry->kind
                                                 : ListedAs::kUnknown;
}

void FolderIndex::add_entry(std::string_view folder, std::string_view name) {
  add_to(listing(folder), name, ListedAs::kRegularFile);
}

void FolderIndex::add_spellings(std::string_view folder, std::string_view name,
                                std::vector<std::string>& names) {
  const Listing& entries = listing(folder);
  const Entry* first = find_folded(entries, name);
  if (first == nullptr) return;
  names.push_back(first->name);
  // find_folded() left the upper-case name in key_.
  auto [begin, end] = entries.other_spellings.equal_range(key_);
  for (auto other = begin; other != end; ++other) {
    names.push_back(other->second);
  }
}

bool FolderIndex::add_names(std::string_view folder, std::size_t most,
                            std::vector<std::string>& names) {
  const Listing& entries = listing(folder);
  if (!entries.complete) return false;
  for (const auto& [folded, entry] : entries.by_folded_name) {
    if (most-- == 0) return true;
    names.push_back(entry.name);
  }
  for (const auto& [folded, name] : entries.other_spellings) {
    if (most-- == 0) return true;
    names.push_back(name);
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
  std::size_t at = path.size();
  const HostTable& host = file_system_.host_table();
  FileInfo info;
  while (at < written.size()) {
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
  resolved_folders_.emplace(std::string(written), path);
  resolved = path;
  return 0;
}

}  // namespace korveld
