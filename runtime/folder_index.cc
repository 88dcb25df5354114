#include "runtime/folder_index.h"

#include <utility>
#include <vector>

#include "runtime/dos_name.h"

namespace korveld {

namespace {

// True when a name's 8.3 short form is just its upper-case form: a base of
// at most 8 characters, and after the first dot 1 to 3 more.
bool is_its_own_short_form(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return name.size() <= 8;
  std::size_t extension = name.size() - dot - 1;
  return dot <= 8 && extension >= 1 && extension <= 3;
}

}  // namespace

void FolderIndex::keep_smallest(Table& table, std::string key,
                                const Entry& entry) {
  auto [kept, added] = table.try_emplace(std::move(key), entry);
  if (!added && entry.name < kept->second.name) kept->second = entry;
}

void FolderIndex::add_to(Listing& listing, std::string_view name,
                         bool is_regular_file) {
  const Entry entry{std::string(name), is_regular_file};
  std::string folded;
  fold_case(name, folded);
  keep_smallest(listing.by_folded_name, std::move(folded), entry);
  if (!is_its_own_short_form(name)) {
    keep_smallest(listing.by_short_form, short_form(name), entry);
  }
}

FolderIndex::Listing& FolderIndex::listing(std::string_view folder) {
  key_.assign(folder);
  auto found = listings_.find(key_);
  if (found != listings_.end()) return found->second;

  Listing& listing = listings_[key_];
  // A folder that cannot be listed simply has no entries to offer.
  std::vector<FolderEntry> entries;
  listing.complete = file_system_.list_folder(key_, entries) == 0;
  if (listing.complete) {
    listing.by_folded_name.reserve(entries.size());
    for (const FolderEntry& entry : entries) {
      add_to(listing, entry.name, entry.is_regular_file);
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

std::string_view FolderIndex::find_entry(std::string_view folder,
                                         std::string_view name) {
  const Listing& entries = listing(folder);
  if (const Entry* folded = find_folded(entries, name)) return folded->name;
  // The names with this short form: those kept by it, and those that are
  // their own short form, kept by their upper-case form (which was just
  // looked for when `name` is its own short form too).
  const std::string name_short_form = short_form(name);
  std::string_view best;
  auto by_short = entries.by_short_form.find(name_short_form);
  if (by_short != entries.by_short_form.end()) best = by_short->second.name;
  if (is_its_own_short_form(name)) return best;
  const Entry* own_short = find_folded(entries, name_short_form);
  if (own_short != nullptr && (best.empty() || own_short->name < best)) {
    best = own_short->name;
  }
  return best;
}

bool FolderIndex::lists_regular_file(std::string_view folder,
                                     std::string_view name) {
  key_.assign(folder);
  auto found = listings_.find(key_);
  if (found == listings_.end()) return false;
  const Entry* entry = find_folded(found->second, name);
  return entry != nullptr && entry->is_regular_file && entry->name == name;
}

void FolderIndex::add_entry(std::string_view folder, std::string_view name) {
  add_to(listing(folder), name, true);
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
    if (host.condition(status) == HostCondition::kNotFound) {
      std::string_view entry = find_entry(path, component);
      if (entry.empty()) return status;
      candidate = path;
      candidate.append(entry);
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
