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

}  // namespace zux::data
