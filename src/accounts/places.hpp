#pragma once
// The tables of the plan of accounts as the look-ups reach them, and the guard
// every look-up keeps: the caller's selected area, and the order and record of
// each table it moves, come back on every way out.
#include <string>
#include <vector>

#include "platform/xbase/area.hpp"

namespace zux::accounts {

// The table open under its alias, opened by its opener when it is not (the
// caller's selected area kept); null when it cannot be opened.
xbase::Area* planTable();        // DEFPLK
xbase::Area* chartTable();       // KSO
xbase::Area* segmentTable();     // SLOWSPEC
xbase::Area* dictionaryDefs();   // SLOWDEF
xbase::Area* dictionaryTable();  // SLOWNIKI
// The table under its alias when it is open; null otherwise.
xbase::Area* openTable(const char* alias);

// A field of the current record as text.
std::string fieldText(xbase::Area& a, const std::string& name);
// Whether a text (a code) begins with the prefix.
bool beginsWith(const std::string& s, const std::string& prefix);

// Keeps the selected area and, for each area given to keep(), its order and
// record (a record past the end stays past the end).
class PlaceGuard {
 public:
  PlaceGuard();
  ~PlaceGuard();
  PlaceGuard(const PlaceGuard&) = delete;
  PlaceGuard& operator=(const PlaceGuard&) = delete;
  // Remembers the area's place (once per area) and returns it.
  xbase::Area& keep(xbase::Area& a);

 private:
  struct Saved {
    int area;
    int order;
    uint32_t recno;
    bool eof;
  };
  xbase::Workspace& ws_;
  int selected_;
  std::vector<Saved> saved_;
};

}  // namespace zux::accounts
