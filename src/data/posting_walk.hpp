#pragma once
// The postings of the year's table and of the open months' table walked as one
// sequence: each table on an index of the same key, the two merged record by
// record in key order (the first table added wins a tie), nothing copied. The
// reports that read the closed and the open months together (the turnover
// ledger, the audit file) walk them through this, so both see one set of
// postings in one order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/area.hpp"
#include "platform/xbase/money.hpp"

namespace zux::data {

class PostingWalk {
 public:
  // Brings a table from its current record to the walk's next posting in it
  // (it may seek past records the walk leaves out); false when the table has
  // none left. Without one every record up to the end belongs to the walk.
  using Settle = std::function<bool(xbase::Area&)>;

  PostingWalk() = default;
  PostingWalk(const PostingWalk&) = delete;
  PostingWalk& operator=(const PostingWalk&) = delete;

  // A table of the walk, on its index and on its first record. The walk is a
  // scan of it: on a shared table the steps read the header and take the
  // index semaphore once per buffer of records instead of once per posting
  // (another program's change is seen by the next buffer).
  void add(xbase::Area& area, Settle settle = {});
  // Steps to the next posting (the first on the first call); false at the end.
  bool next(bool first);
  // The table of the posting stepped to.
  xbase::Area& area() { return *current_->area; }

 private:
  struct Side {
    xbase::Area* area;
    Settle settle;
    xbase::Expression key;
    bool fresh = true;
    uint32_t keyRec = 0;
    std::string keyText;
  };
  bool live(Side& s);
  const std::string& key(Side& s);

  std::vector<std::unique_ptr<Side>> sides_;
  std::vector<std::unique_ptr<xbase::Area::Scan>> scans_;
  std::vector<Side*> live_;  // the tables with postings left, at each step
  Side* current_ = nullptr;
};

// The postings of one or two tables read in record order, a large block of
// records at a time, and put in memory in the order of each table's
// controlling index: the tables merged by key, the one added first before the
// other on equal keys, and within a table the record number breaking ties, as
// the index walk goes. Each posting kept is a compact entry (its key's bytes
// and the bytes of the few fields the caller names), not the whole record, so
// a year of postings takes a fraction of its table's size. A deleted record is
// left out as the index walk leaves it out (kept while deleted records are
// shown). A table whose index walk the record bytes cannot stand for (a filter,
// a conditional, descending or unique index, no index) is refused: add() says false, nothing is
// read, and the caller walks its index as before.
class SortedPostings {
 public:
  // Whether a record is kept: its key's bytes and the record's bytes (the
  // deletion flag first, the fields at their offsets after it).
  using Keep = std::function<bool(std::string_view key, const char* record)>;

  // `fields`: the names of the fields each entry carries, in the order
  // field() numbers them (0 on). A field the index key holds as stored is
  // read from the key (a date field there as DTOS gives it).
  explicit SortedPostings(std::vector<std::string> fields) : names_(std::move(fields)) {}
  SortedPostings(const SortedPostings&) = delete;
  SortedPostings& operator=(const SortedPostings&) = delete;

  // Whether the table's walk can be read so; add() refuses the same tables.
  static bool readable(xbase::Area& area);
  // Reads the table's records and keeps those `keep` takes (every visible
  // one without it); false, keeping nothing, when the table is refused or
  // its fields or index key differ from the first table's. The area is left
  // where it was. `key`: another key than the controlling index's (a work
  // index's), the table then refused only for a filter.
  bool add(xbase::Area& area, const Keep& keep = {}, const std::string& key = {});
  // Puts the entries in key order (call once, after the last add()).
  void sort();

  std::size_t size() const { return order_.size(); }
  // The entry at a place of the order.
  std::string_view key(std::size_t i) const { return {keyOf(order_[i]), keyWidth_}; }
  std::string_view field(std::size_t i, int k) const {
    const Slot& s = slots_[std::size_t(k)];
    return {(s.inKey ? keyOf(order_[i]) : at(i)) + s.offset, s.width};
  }
  xbase::Money money(std::size_t i, int k) const { return xbase::Money::parse(field(i, k)); }
  // Asks the processor for the entry at a place ahead of the reader: entries
  // lie in record order, so a walk in key order would wait on memory at
  // nearly every step.
  void prefetch(std::size_t i) const {
    if (i >= order_.size()) return;
    const char* e = at(i);
    for (std::size_t b = 0; b < stride_; b += 64) __builtin_prefetch(e + b);
    __builtin_prefetch(keyOf(order_[i]));
  }
  // The table (0 the first added) and record number of the entry.
  int table(std::size_t i) const { return tables_[order_[i]]; }
  uint32_t recno(std::size_t i) const { return recnos_[order_[i]]; }
  // The first place whose key is not before `key` (compared over the key's
  // length, as a soft seek of the index finds it); size() when none.
  std::size_t lowerBound(std::string_view key) const;

 private:
  // A field's place: in the entry's key, or in the rest of the entry.
  struct Slot {
    std::size_t offset, width;
    bool inKey;
  };
  // Entries are kept in chunks of a fixed count: no copy of them all while
  // they grow.
  static constexpr uint32_t kChunkMask = 0xFFFF;
  char* entry(uint32_t e) const { return chunks_[e >> 16].get() + std::size_t(e & kChunkMask) * stride_; }
  const char* at(std::size_t i) const { return entry(order_[i]); }
  // The entries' keys lie one after another, as the index build's sort takes them.
  const char* keyOf(uint32_t e) const { return keys_.data() + std::size_t(e) * keyWidth_; }

  std::vector<std::string> names_;
  std::vector<Slot> slots_;
  std::vector<char> fieldTypes_;
  std::size_t keyWidth_ = 0, stride_ = 0;
  std::string keyText_;
  bool first_ = true;
  int count_ = 0;  // tables added
  std::vector<char> keys_;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::vector<uint32_t> recnos_;
  std::vector<uint8_t> tables_;
  std::vector<uint32_t> order_;
};

}  // namespace zux::data
