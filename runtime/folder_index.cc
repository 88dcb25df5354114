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

FolderIndex::Listing& FolderIndex::listing(std::string_view folder) {
  key_.assign(folder);
  auto found = listings_.find(key_);
  if (found != listings_.end()) return found->second;

  Listing& listing = listings_[key_];
  // A folder that cannot be listed simply has no entries to offer.
  if (file_system_.list_folder(key_, names_) == 0) {
    listing.by_folded_name.reserve(names_.size());
    listing.by_short_form.reserve(names_.size());
    std::string folded;
    for (const std::string& name : names_) {
      fold_case(name, folded);
      keep_smallest(listing.by_folded_name, folded, name);
      keep_smallest(listing.by_short_form, short_form(name), name);
    }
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
  auto short_match = entries.by_short_form.find(short_form(name));
  if (short_match != entries.by_short_form.end()) return &short_match->second;
  return nullptr;
}

void FolderIndex::add_entry(std::string_view folder, std::string_view name) {
  Listing& entries = listing(folder);
  std::string folded;
  fold_case(name, folded);
  keep_smallest(entries.by_folded_name, std::move(folded), name);
  keep_smallest(entries.by_short_form, short_form(name), name);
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
