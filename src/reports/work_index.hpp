#pragma once
// The work indexes of the reports: an index built for one printout in this
// process's private work folder, used alone while the printout runs; the
// area's own index files, order and record come back and the file goes on
// every way out.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/posting_walk.hpp"

#include "platform/xbase/area.hpp"

namespace zux::reports {

// An area's index list, order and record, put back when the object goes (or at
// restore()).
class SavedOrders {
 public:
  explicit SavedOrders(xbase::Area* a);
  ~SavedOrders() { restore(); }
  void restore();
  SavedOrders(const SavedOrders&) = delete;
  SavedOrders& operator=(const SavedOrders&) = delete;

 private:
  xbase::Area* a_;
  int order_ = 0;
  uint32_t recno_ = 0;
  std::vector<std::string> files_;
  bool restored_ = false;
};

// A work index named from `prefix` (".ntx" added) built on the area with the
// options; afterwards the area is on it alone, at its top. built() is false
// when it could not be made (the area is then as before).
class WorkIndex {
 public:
  WorkIndex(xbase::Area& a, const std::string& prefix, const xbase::IndexOptions& options);
  ~WorkIndex();
  bool built() const { return built_; }
  const std::string& file() const { return file_; }
  WorkIndex(const WorkIndex&) = delete;
  WorkIndex& operator=(const WorkIndex&) = delete;

 private:
  SavedOrders saved_;
  std::string file_;
  bool built_ = false;
};

// The records of a printout in the order of a work index's key, the area on
// each in turn. The table is read in record order in large blocks and the
// keys of the records `take` accepts are sorted in memory (key bytes and
// record numbers only, the number breaking ties as in an index), so that no
// index of the whole year is built; where that cannot stand for the index (a
// filter on the area, a key the record bytes cannot give) the work index is
// built from the options as before. `take` tests a record's stored bytes and
// must accept what the options' condition (with their while-condition) does.
class KeyedWalk {
 public:
  using Take = std::function<bool(const char* record)>;
  KeyedWalk(xbase::Area& a, const std::string& prefix, const xbase::IndexOptions& options, Take take);
  bool built() const { return sorted_ || (index_ && index_->built()); }
  // The area on the first (or next) record of the walk; false at the end.
  bool step(bool first);

 private:
  xbase::Area& a_;
  bool sorted_ = false;
  std::vector<uint32_t> recnos_;  // of the sorted records, in their order
  std::unique_ptr<xbase::Area::Scan> scan_;  // the records read a buffer at a time
  std::unique_ptr<WorkIndex> index_;
  std::size_t at_ = 0;
};

}  // namespace zux::reports
