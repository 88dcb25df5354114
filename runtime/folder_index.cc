#include "runtime/folder_index.h"

#include <algorithm>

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

// FNV-1a over the upper-case bytes, then mixed so that the low bits, which
// pick the slot, depend on every byte.
std::uint32_t folded_hash(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (char byte : text) {
    hash ^= static_cast<unsigned char>(upper_case(byte));
    hash *= 16777619u;
  }
  hash ^= hash >> 16;
  hash *= 0x85ebca6bu;
  hash ^= hash >> 13;
  return hash;
}

}  // namespace

std::size_t FolderIndex::NameTable::probe(const std::string& names,
                                          std::string_view name,
                                          std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  for (;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.length == 0) return at;
    if (slot.hash != hash) continue;
    std::string_view kept(names.data() + slot.offset, slot.length);
    bool same_key = key_ == Key::kFolded
                        ? equal_ignoring_case(kept, name)
                        : short_form(kept) == short_form(name);
    if (same_key) return at;
  }
}

void FolderIndex::NameTable::reserve(std::size_t count) {
  std::size_t size = std::max<std::size_t>(16, slots_.size());
  while (size < 2 * count) size *= 2;
  if (size > slots_.size()) rehash(size);
}

void FolderIndex::NameTable::grow() {
  rehash(std::max<std::size_t>(16, 2 * slots_.size()));
}

void FolderIndex::NameTable::rehash(std::size_t size) {
  std::vector<Slot> old(size);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  // Keys are unique, so each kept name only needs a free slot.
  for (const Slot& slot : old) {
    if (slot.length == 0) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].length != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

void FolderIndex::NameTable::insert(const std::string& names,
                                    std::uint32_t offset,
                                    std::uint32_t length,
                                    bool is_regular_file) {
  if (2 * (used_ + 1) > slots_.size()) grow();
  std::string_view name(names.data() + offset, length);
  const std::uint32_t hash = folded_hash(
      key_ == Key::kFolded ? name : std::string_view(short_form(name)));
  Slot& slot = slots_[probe(names, name, hash)];
  if (slot.length == 0) {
    slot = Slot{hash, offset, length, is_regular_file};
    ++used_;
  } else if (name < std::string_view(names.data() + slot.offset,
                                     slot.length)) {
    slot = Slot{hash, offset, length, is_regular_file};
  }
}

const FolderIndex::NameTable::Slot* FolderIndex::NameTable::find(
    const std::string& names, std::string_view name) const {
  if (used_ == 0) return nullptr;
  const std::uint32_t hash = folded_hash(
      key_ == Key::kFolded ? name : std::string_view(short_form(name)));
  const Slot& slot = slots_[probe(names, name, hash)];
  return slot.length == 0 ? nullptr : &slot;
}

std::string_view FolderIndex::name_in(const Listing& listing,
                                      const NameTable::Slot* slot) {
  if (slot == nullptr) return {};
  return std::string_view(listing.names.data() + slot->offset, slot->length);
}

void FolderIndex::add_to(Listing& listing, std::string_view name,
                         bool is_regular_file) {
  const auto offset = static_cast<std::uint32_t>(listing.names.size());
  const auto length = static_cast<std::uint32_t>(name.size());
  listing.names.append(name);
  if (!is_its_own_short_form(name)) {
    listing.by_short_form.insert(listing.names, offset, length,
                                 is_regular_file);
  }
  listing.by_folded_name.insert(listing.names, offset, length,
                                is_regular_file);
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
    std::size_t bytes = 0;
    for (const FolderEntry& entry : entries) bytes += entry.name.size();
    listing.names.reserve(bytes);
    listing.by_folded_name.reserve(entries.size());
    for (const FolderEntry& entry : entries) {
      add_to(listing, entry.name, entry.is_regular_file);
    }
  }
  return listing;
}

std::string_view FolderIndex::find_entry(std::string_view folder,
                                         std::string_view name) {
  Listing& entries = listing(folder);
  std::string_view folded =
      name_in(entries, entries.by_folded_name.find(entries.names, name));
  if (!folded.empty()) return folded;
  // The names with this short form: those kept by it, and those that are
  // their own short form, kept by their upper-case form (which was just
  // looked for when `name` is its own short form too).
  std::string_view best =
      name_in(entries, entries.by_short_form.find(entries.names, name));
  if (is_its_own_short_form(name)) return best;
  std::string_view own_short = name_in(
      entries, entries.by_folded_name.find(entries.names, short_form(name)));
  if (!own_short.empty() && (best.empty() || own_short < best)) {
    best = own_short;
  }
  return best;
}

bool FolderIndex::lists_regular_file(std::string_view folder,
                                     std::string_view name) {
  key_.assign(folder);
  auto found = listings_.find(key_);
  if (found == listings_.end()) return false;
  const Listing& entries = found->second;
  const NameTable::Slot* slot = entries.by_folded_name.find(entries.names, name);
  return slot != nullptr && slot->is_regular_file &&
         name_in(entries, slot) == name;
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
