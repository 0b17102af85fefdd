/*
 * Opens the plan's tables on demand and restores the positions look-ups disturb. An opener may
 * change the selected area, so it is selected back afterwards. A guard must be given a table
 * before its order or record is changed.
 */
#include "accounts/places.hpp"

#include <algorithm>

#include "data/openers.hpp"

namespace zux::accounts {

namespace {

xbase::Area* opened(const char* alias, bool (*opener)()) {
  if (xbase::Area* a = openTable(alias)) return a;
  xbase::Workspace& ws = xbase::workspace();
  const int selected = ws.current();
  const bool ok = opener();
  ws.select(selected);
  return ok ? openTable(alias) : nullptr;
}

}  // namespace

xbase::Area* openTable(const char* alias) {
  xbase::Area* a = xbase::workspace().find(alias);
  return a && a->used() ? a : nullptr;
}

xbase::Area* planTable() {
  return opened("DEFPLK", [] { return data::OPENDEFP(); });
}
xbase::Area* chartTable() {
  return opened("KSO", [] { return data::OPENKSO(); });
}
xbase::Area* segmentTable() {
  return opened("SLOWSPEC", [] { return data::OPENSSPE(); });
}
xbase::Area* dictionaryDefs() {
  return opened("SLOWDEF", [] { return data::OPENSDEF(); });
}
xbase::Area* dictionaryTable() {
  return opened("SLOWNIKI", [] { return data::OPENSLOW(); });
}

std::string fieldText(xbase::Area& a, const std::string& name) { return a.get(name).text(); }

bool beginsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

PlaceGuard::PlaceGuard() : ws_(xbase::workspace()), selected_(ws_.current()) {}

// Areas closed in the meantime are skipped. The order is set before the record, so that the record
// is the last thing placed.
PlaceGuard::~PlaceGuard() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (!ws_.used(it->area)) continue;
    xbase::Area& a = ws_.area(it->area);
    a.setOrder(it->order);
    // No record number stands for past the end, so it is reached again by a skip from the last
    // record.
    if (it->eof) {
      a.goBottom();
      a.skip();
    } else {
      a.goTo(it->recno);
    }
  }
  ws_.select(selected_);
}

xbase::Area& PlaceGuard::keep(xbase::Area& a) {
  const bool known =
      std::any_of(saved_.begin(), saved_.end(), [&a](const Saved& s) { return s.area == a.number(); });
  // Only the first call counts; saving again after a move would lose the caller's place.
  if (!known) saved_.push_back({a.number(), a.order(), a.recno(), a.eof()});
  return a;
}

}  // namespace zux::accounts
