// Work areas: filters, relations to other areas, scans with FOR and WHILE
// conditions, locate and append from another table.
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/area_internal.hpp"

namespace zux::xbase {

using namespace zux::literals;
using eval::Value;
using detail::truthy;
using detail::upper;

// --- filters, relations, scans --------------------------------------------------------
void Area::setFilter(std::string_view text) { setFilter(compileExpression(text)); }
void Area::setFilter(Expression e) {
  need();
  filter_ = std::move(e);
}
void Area::clearFilter() { filter_ = {}; }

void Area::setRelation(int childArea, std::string_view keyText) { setRelation(childArea, compileExpression(keyText)); }
void Area::setRelation(int childArea, Expression key) {
  need();
  if (childArea == number_) eval::raise(eval::EG_ARG, "Relacja obszaru z samym sobą"_cp, "SET RELATION");
  ws_.area(childArea);
  relations_.push_back({childArea, std::move(key)});
  afterMove();
}
void Area::clearRelations() { relations_.clear(); }

long Area::evalEach(const std::function<void()>& fn, const Expression& forCond, const Expression& whileCond,
                    long next, bool rest) {
  need();
  if (!rest && !whileCond && next <= 0) goTop();
  long count = 0, seen = 0;
  while (!eof_) {
    if (whileCond && !truthy(evalHere(whileCond))) break;
    if (!forCond || truthy(evalHere(forCond))) {
      fn();
      ++count;
    }
    if (next > 0 && ++seen >= next) break;
    skip(1);
  }
  return count;
}

bool Area::locate(const Expression& forCond, const Expression& whileCond, long next, bool rest) {
  need();
  locateFor_ = forCond;
  locateWhile_ = whileCond;
  locateNext_ = next;
  if (!rest && !whileCond && next <= 0) goTop();
  long seen = 0;
  while (!eof_) {
    if (whileCond && !truthy(evalHere(whileCond))) break;
    if (!forCond || truthy(evalHere(forCond))) {
      found_ = true;
      return true;
    }
    if (next > 0 && ++seen >= next) break;
    skip(1);
  }
  found_ = false;
  if (!eof_ && !(next > 0 && seen >= next)) loadBlank();
  return false;
}

bool Area::continueLocate() {
  need();
  if (eof_) return found_ = false;
  skip(1);
  return locate(locateFor_, locateWhile_, locateNext_, true);
}

long Area::appendFrom(const std::string& file, const Expression& forCond) {
  need();
  int src = ws_.freeArea();
  int self = number_;
  long added = 0;
  {
    AreaScope scope(src, ws_);
    Area& s = ws_.area(src);
    UseOptions uo;
    uo.alias = "APPFROM_" + std::to_string(src);
    uo.share = Share::Shared;
    uo.readOnly = true;
    s.driver_ = &defaultDriver();
    s.driver_->open(s, file, uo);
    struct Closer {
      Area& a;
      ~Closer() {
        try {
          a.driver_->close(a);
        } catch (...) {
        }
      }
    } closer{s};
    std::vector<std::pair<int, int>> map;  // source field -> target field
    for (int i = 1; i <= s.fieldCount(); ++i) {
      int t = fieldPos(s.fieldName(i));
      if (t && dbf_->fields()[std::size_t(t - 1)].type == s.dbf_->fields()[std::size_t(i - 1)].type) map.push_back({i, t});
    }
    s.goTop();
    while (!s.eof()) {
      if (!forCond || truthy(s.evalHere(forCond))) {
        if (!ws_.area(self).append()) fail(eval::EG_APPENDLOCK, path(), "Dopisanie rekordu niemożliwe"_cp);
        for (auto [i, t] : map) put(t, s.get(i));
        ++added;
      }
      s.skip(1);
    }
  }
  flushRecord();
  return added;
}

}  // namespace zux::xbase
