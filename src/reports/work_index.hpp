#pragma once
// The work indexes of the reports: an index built for one printout in this
// process's private work folder, used alone while the printout runs; the
// area's own index files, order and record come back and the file goes on
// every way out.
#include <string>
#include <vector>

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

}  // namespace zux::reports
