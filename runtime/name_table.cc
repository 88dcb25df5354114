/*
 * Hashes names by their upper-case form and keeps them in a linear-probing table. add() finds the
 * slot, store() appends the name's bytes to names_, and put() decides which spelling the slot
 * keeps; keep() and add_kept() run the same steps over a whole listing, storing first and placing
 * later. Slots refer to names by offset, so names_ may move as it grows, though views into it do
 * not survive that. Each change to the slots raises version_, which tells add_at() whether a
 * remembered slot can still be used.
 */
#include "runtime/name_table.h"

#include <limits>
#include <new>

#include "runtime/dos_name.h"
#include "runtime/upper_case_words.h"

namespace korveld {
namespace {

constexpr std::uint64_t kHashStart = 0x9e3779b97f4a7c15u;
// Odd, so multiplying by it modulo 2^64 maps different words to different results.
constexpr std::uint64_t kHashFactor = 0xff51afd7ed558ccdu;

// A power of two, which doubling preserves, so that size - 1 works as a mask.
constexpr std::size_t kSmallestCapacity = 16;

std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
  return (hash ^ word) * kHashFactor;
}

}  // namespace

// Eight upper-cased bytes at a time; the last few are the end of the last
// eight bytes, or for a name shorter than eight, its bytes one by one.
// The high bits are folded down at the end, as the table takes the low
// ones.
FoldedName::FoldedName(std::string_view text) : name(text) {
  const std::size_t size = text.size();
  // The size is part of the hash, as a short last word is padded with zero bits and would not show
  // its length.
  std::uint64_t folded = kHashStart ^ size;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    folded = mix(folded, upper_case_word(load_word(text.data() + at)));
  }
  const std::size_t rest = size - at;
  if (rest > 0) {
    std::uint64_t word = 0;
    if (size >= 8) {
      // For 10 bytes `rest` is 2: bytes 2 to 9 are loaded and 48 bits shifted out, so nothing past
      // the name's end is read.
      word = load_word(text.data() + size - 8) >> (8 * (8 - rest));
    } else {
      for (std::size_t i = 0; i < rest; ++i) {
        word |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
      }
    }
    folded = mix(folded, upper_case_word(word));
  }
  folded ^= folded >> 29;
  folded *= kHashFactor;
  folded ^= folded >> 32;
  hash = static_cast<std::uint32_t>(folded);
}

std::size_t NameTable::slot_for(const FoldedName& key) const {
  // The slots must not be empty, or the mask would wrap. The probe ends because at least half of
  // them are free.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = key.hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.length == 0) return at;
    // The stored hash and length rule out nearly all other names before the bytes are compared.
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

NameTable::Entry NameTable::find(const FoldedName& key, Place& place) const {
  place.hash_ = key.hash;
  // Recorded for an empty table too. The first add() then makes the slots, which raises version_,
  // so the unset slot_ is not used.
  place.version_ = version_;
  if (slots_.empty()) return {{}, 0};
  place.slot_ = slot_for(key);
  const Slot& slot = slots_[place.slot_];
  return {name_at(slot), slot.kind};
}

NameTable::Slot NameTable::store(const FoldedName& key, Kind kind) {
  // Checked before names_ changes: an offset has 32 bits in a Slot and a length 16.
  if (key.name.size() > std::numeric_limits<std::uint16_t>::max() ||
      names_.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::bad_alloc();
  }
  Slot slot;
  slot.offset = static_cast<std::uint32_t>(names_.size());
  slot.length = static_cast<std::uint16_t>(key.name.size());
  slot.hash = key.hash;
  slot.kind = kind;
  names_.insert(names_.end(), key.name.begin(), key.name.end());
  return slot;
}

std::string_view NameTable::add(const FoldedName& key, Kind kind) {
  return add_at(key, kind, nullptr);
}

std::string_view NameTable::add(std::string_view name, const Place& place,
                                Kind kind) {
  return add_at(FoldedName(name, place.hash_), kind, &place);
}

std::string_view NameTable::add_at(const FoldedName& key, Kind kind,
                                   const Place* place) {
  if (key.name.empty()) return {};
  // Growing moves the slots, so it comes before the slot is chosen; a Place from before the growth
  // no longer matches version_.
  grow_for(used_ + 1);
  const bool slot_known = place != nullptr && place->version_ == version_;
  Slot& slot = slots_[slot_known ? place->slot_ : slot_for(key)];
  // The same spelling again stores no second copy of its bytes and leaves the kind as it was.
  if (slot.length != 0 && name_at(slot) == key.name) return {};
  return put(slot, store(key, kind));
}

void NameTable::keep(const FoldedName& key, Kind kind) {
  if (!key.name.empty()) kept_.push_back(store(key, kind));
}

void NameTable::add_kept(std::vector<std::string>& others) {
  // An upper bound, as spellings that differ only in case share a slot. No growth can then happen
  // inside the loop.
  grow_for(used_ + kept_.size());
  for (const Slot& stored : kept_) {
    const FoldedName key(name_at(stored), stored.hash);
    Slot& slot = slots_[slot_for(key)];
    if (slot.length != 0 && name_at(slot) == key.name) continue;
    std::string_view other = put(slot, stored);
    if (!other.empty()) others.emplace_back(other);
  }
  // Assigning a new vector gives the memory back, which clear() would not.
  kept_ = std::vector<Slot>();
}

std::string_view NameTable::put(Slot& slot, const Slot& stored) {
  if (slot.length == 0) {
    slot = stored;
    ++used_;
    ++version_;
    return {};
  }
  // 'A' (65) sorts before 'a' (97), so "a1.TAB" arriving at the slot of "A1.TAB" is handed back
  // and the slots stay unchanged.
  if (!(name_at(stored) < name_at(slot))) return name_at(stored);
  // The larger name's bytes stay in the block, unused: this happens only
  // for names that differ in letter case alone.
  const Slot larger = slot;
  slot = stored;
  ++version_;
  return name_at(larger);
}

void NameTable::grow_for(std::size_t names) {
  // With 16 slots, 8 names fit; a ninth needs 18 and doubles them to 32. For 50,000 names the
  // first growth goes straight to 131,072.
  if (2 * names <= slots_.size()) return;
  std::size_t capacity = slots_.empty() ? kSmallestCapacity : slots_.size();
  while (capacity < 2 * names) capacity *= 2;
  rehash(capacity);
}

void NameTable::rehash(std::size_t capacity) {
  ++version_;
  std::vector<Slot> old(capacity);
  old.swap(slots_);
  const std::size_t mask = capacity - 1;
  for (const Slot& slot : old) {
    if (slot.length == 0) continue;
    // No names are compared: those in the slots already differ ignoring case, so the first free
    // slot from the stored hash will do.
    std::size_t at = slot.hash & mask;
    while (slots_[at].length != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace korveld
