#include "runtime/name_table.h"

#include <limits>
#include <new>

#include "runtime/dos_name.h"

namespace korveld {
namespace {

// FNV-1a over the upper-case bytes.
constexpr std::uint32_t kHashStart = 2166136261u;
constexpr std::uint32_t kHashFactor = 16777619u;

constexpr std::size_t kSmallestCapacity = 16;

}  // namespace

FoldedName::FoldedName(std::string_view text) : name(text), hash(kHashStart) {
  for (char byte : text) {
    hash = (hash ^ static_cast<unsigned char>(upper_case(byte))) * kHashFactor;
  }
}

void NameTable::reserve(std::size_t names, std::size_t bytes) {
  std::size_t capacity = kSmallestCapacity;
  while (capacity < 2 * names) capacity *= 2;
  if (capacity > slots_.size()) rehash(capacity);
  names_.reserve(bytes);
}

std::size_t NameTable::slot_for(const FoldedName& key) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = key.hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.length == 0) return at;
    if (slot.hash == key.hash && slot.length == key.name.size() &&
        equal_ignoring_case(name_at(slot), key.name)) {
      return at;
    }
  }
}

NameTable::Entry NameTable::find(const FoldedName& key) const {
  if (slots_.empty()) return {{}, 0};
  const Slot& slot = slots_[slot_for(key)];
  return {name_at(slot), slot.kind};
}

NameTable::Slot NameTable::store(const FoldedName& key, Kind kind) {
  if (key.name.size() > std::numeric_limits<std::uint16_t>::max() ||
      names_.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::bad_alloc();
  }
  Slot slot;
  slot.offset = static_cast<std::uint32_t>(names_.size());
  slot.length = static_cast<std::uint16_t>(key.name.size());
  slot.hash = key.hash;
  slot.kind = kind;
  names_.append(key.name);
  return slot;
}

std::string_view NameTable::add(const FoldedName& key, Kind kind) {
  if (key.name.empty()) return {};
  if (2 * (used_ + 1) > slots_.size()) {
    rehash(slots_.empty() ? kSmallestCapacity : 2 * slots_.size());
  }
  Slot& slot = slots_[slot_for(key)];
  if (slot.length == 0) {
    slot = store(key, kind);
    ++used_;
    return {};
  }
  if (name_at(slot) == key.name) return {};
  if (!(key.name < name_at(slot))) return key.name;
  // The larger name's bytes stay in the block, unused: this happens only
  // for names that differ in letter case alone.
  const Slot larger = slot;
  slot = store(key, kind);
  return name_at(larger);
}

void NameTable::rehash(std::size_t capacity) {
  std::vector<Slot> old(capacity);
  old.swap(slots_);
  const std::size_t mask = capacity - 1;
  for (const Slot& slot : old) {
    if (slot.length == 0) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].length != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace korveld
