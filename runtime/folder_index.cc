#include "runtime/folder_index.h"

#include <cerrno>

#include "runtime/dos_name.h"

namespace korveld {

void FolderIndex::keep_smallest(
    std::unordered_map<std::string, std::string>& map, std::string key,
    std::string_view name) {
  auto [entry, inserted] = map.try_emplace(std::move(key), name);
  if (!inserted && name < entry->second) entry->second = name;
}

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

void FolderIndex::add_to(Listing& listing, std::string_view name,
                         std::string& folded) {
  fold_case(name, folded);
  if (!is_its_own_short_form(name)) {
    keep_smallest(listing.by_short_form, short_form(name), name);
  }
  keep_smallest(listing.by_folded_name, folded, name);
}

FolderIndex::Listing& FolderIndex::listing(std::string_view folder) {
  key_.assign(folder);
  auto found = listings_.find(key_);
  if (found != listings_.end()) return found->second;

  Listing& listing = listings_[key_];
  // A folder that cannot be listed simply has no entries to offer.
  listing.complete = file_system_.list_folder(key_, names_) == 0;
  if (listing.complete) {
    listing.by_folded_name.reserve(names_.size());
    std::string folded;
    for (const std::string& name : names_) add_to(listing, name, folded);
  }
  names_.clear();
  names_.shrink_to_fit();
  return listing;
}

const std::string* FolderIndex::find_entry(std::string_view folder,
                                           std::string_view name) {
  Listing& entries = listing(folder);
  fold_case(name, key_);
  auto folded = entries.by_folded_name.find(key_);
  if (folded != entries.by_folded_name.end()) return &folded->second;
  // The names with this short form: those kept by it, and those that are
  // their own short form, kept by their upper-case form (which was just
  // looked for when `name` is its own short form too).
  std::string short_name = short_form(name);
  const std::string* best = nullptr;
  auto short_match = entries.by_short_form.find(short_name);
  if (short_match != entries.by_short_form.end()) best = &short_match->second;
  if (short_name == key_) return best;
  auto own_short = entries.by_folded_name.find(short_name);
  if (own_short != entries.by_folded_name.end() &&
      (best == nullptr || own_short->second < *best)) {
    best = &own_short->second;
  }
  return best;
}

void FolderIndex::add_entry(std::string_view folder, std::string_view name) {
  std::string folded;
  add_to(listing(folder), name, folded);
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
  FileInfo info;
  while (at < written.size()) {
    std::size_t end = written.find('/', at);
    std::string_view component = written.substr(at, end - at);
    at = end + 1;
    std::string candidate = path;
    candidate.append(component);
    int status = file_system_.describe_path(candidate, info);
    if (status == -ENOENT) {
      const std::string* entry = find_entry(path, component);
      if (entry == nullptr) return -ENOENT;
      candidate = path + *entry;
      status = file_system_.describe_path(candidate, info);
    }
    if (status != 0) return status;
    if (!info.is_directory) return -ENOTDIR;
    path = candidate + "/";
  }
  resolved_folders_.emplace(std::string(written), path);
  resolved = path;
  return 0;
}

}  // namespace korveld
