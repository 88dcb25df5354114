// A set of file names looked up ignoring letter case: one folder's
// listing, as the folder index keeps it.
//
// The names lie back to back in one block of bytes; an open-addressing
// table of slots (offset, length, hash, kind) finds them, so a folder of
// 50,000 entries costs two allocations, not 50,000 nodes. A name's hash is
// that of its upper-case form, computed once (FoldedName) and passed to
// every look-up and insertion of it.
#ifndef KORVELD_RUNTIME_NAME_TABLE_H_
#define KORVELD_RUNTIME_NAME_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korveld {

// A name with the hash of its upper-case form (letters a to z folded).
//   FoldedName("a1.tab").hash == FoldedName("A1.TAB").hash
struct FoldedName {
  explicit FoldedName(std::string_view name);
  // A name whose hash is known already (NameTable::Place).
  FoldedName(std::string_view known_name, std::uint32_t known_hash)
      : name(known_name), hash(known_hash) {}
  std::string_view name;
  std::uint32_t hash;
};

class NameTable {
 public:
  // What a table knows of a name besides its spelling; the folder index
  // keeps there what the listing said the entry is.
  using Kind = std::uint8_t;

  struct Entry {
    std::string_view name;  // as it was added
    Kind kind;
  };

  // Where a look-up of a name ended: its hash and the slot that holds it or
  // where it would go, while the table stays as the look-up left it, so
  // that adding the name after the look-up needs no second one.
  class Place {
   public:
    std::uint32_t hash() const { return hash_; }

   private:
    friend class NameTable;
    std::uint32_t hash_ = 0;
    std::size_t slot_ = 0;
    std::uint64_t version_ = 0;  // of the table at the look-up
  };

  // The entry whose name equals `key` once letters are upper-cased, or
  // nothing (an empty name). The view holds until the next add().
  //   add("A1.TAB"), then find("a1.tab") -> "A1.TAB"
  Entry find(const FoldedName& key) const;
  // The same, telling in `place` where the look-up ended.
  Entry find(const FoldedName& key, Place& place) const;

  // Adds a name that is not empty and shorter than 65,536 bytes (std::bad_alloc
  // beyond that, or beyond 4 GiB of names). Of the names with one upper-case
  // form the table keeps only the smallest (by bytes), with its kind, and
  // returns the other spelling that it does not keep ("" when there is
  // none); the view holds until the next add():
  //   add("a1.TAB"), add("A1.TAB") -> find("A1.tab") is "A1.TAB"; "a1.TAB"
  //   add("A1.TAB"), add("a1.TAB") -> still "A1.TAB"; "a1.TAB"
  std::string_view add(const FoldedName& key, Kind kind);
  // The same for the name whose look-up ended at `place`: its hash is
  // taken from there, and its slot too while the table is unchanged.
  std::string_view add(std::string_view name, const Place& place, Kind kind);

  // A folder's listing is added in two steps, so that the slots are made
  // once for all its names instead of growing name by name: keep() takes
  // each name's bytes as the listing gives it, add_kept() then adds every
  // kept name in turn, as add() would, and appends to `others` each
  // spelling that the table does not keep. A kept name is found only once
  // it is added.
  void keep(const FoldedName& key, Kind kind);
  void add_kept(std::vector<std::string>& others);

  // Calls `visit` with each entry, in no particular order.
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (const Slot& slot : slots_) {
      if (slot.length != 0) visit(Entry{name_at(slot), slot.kind});
    }
  }

  std::size_t size() const { return used_; }

 private:
  // 12 bytes: a folder of 50,000 entries takes 1.5 MiB of slots. A host's
  // file name is far shorter than 65,536 bytes.
  struct Slot {
    std::uint32_t offset = 0;  // of the name in names_
    std::uint32_t hash = 0;
    std::uint16_t length = 0;  // 0: the slot is free
    Kind kind = 0;
  };

  // The slot that holds `key`, or the free slot where it would go.
  std::size_t slot_for(const FoldedName& key) const;
  // add() with the slot of `key`, when known, after the table has grown.
  std::string_view add_at(const FoldedName& key, Kind kind, const Place* place);
  std::string_view name_at(const Slot& slot) const {
    return {names_.data() + slot.offset, slot.length};
  }
  // Puts the name in the block and returns the slot that describes it.
  Slot store(const FoldedName& key, Kind kind);
  // Puts the stored name `stored` in `slot`, the slot found for it, unless
  // that holds a smaller spelling of it; returns the spelling that the
  // table does not keep, if any. The slot never holds `stored`'s own.
  std::string_view put(Slot& slot, const Slot& stored);
  // Makes room for `names` names in all, at most half the slots.
  void grow_for(std::size_t names);
  // Re-spreads the slots over `capacity` (a power of two), by their hashes.
  void rehash(std::size_t capacity);

  std::vector<char> names_;
  std::vector<Slot> slots_;  // a power of two of them, at most half used
  std::vector<Slot> kept_;   // stored by keep(), not yet in slots_
  std::size_t used_ = 0;
  // Counts the changes of the slots, so that a Place tells whether its
  // slot still is the name's.
  std::uint64_t version_ = 0;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_NAME_TABLE_H_
