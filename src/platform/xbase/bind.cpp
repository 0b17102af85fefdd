// The table engine as the evaluator sees it: field references of expressions
// (FIELD->X, ALIAS->X, bare names) and the table functions that stored index keys,
// conditions and the program's texts call by name.
#include <mutex>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/collate.hpp"

namespace zux::xbase {

using eval::Args;
using eval::Value;

namespace {

// The provider holds no state of its own: each call asks workspace() again, so an index key, FOR
// condition or filter run by evalHere sees the workspace of the area that runs it, and other code
// sees its thread's own. One instance therefore serves every thread.
class Provider : public eval::DataProvider {
 public:
  int currentArea() override { return workspace().current(); }
  void selectArea(int area) override { workspace().select(area); }
  int areaOf(std::string_view alias) override { return workspace().areaOf(alias); }
  int fieldPos(int area, std::string_view name) override {
    // An area not in use answers 0, the same as fieldGet's callers must treat as no field; a
    // position other than 0 thus also tells that the area is in use.
    Workspace& ws = workspace();
    return ws.used(area) ? ws.area(area).fieldPos(name) : 0;
  }
  // No test of used() here or in the two calls below, unlike fieldPos: the area must already be
  // known to be in use.
  Value fieldGet(int area, int pos) override { return workspace().area(area).get(pos); }
  bool fieldView(int area, int pos, eval::FieldView& out) override { return workspace().area(area).view(pos, out); }
  void fieldPut(int area, int pos, const Value& v) override { workspace().area(area).put(pos, v); }
  uint64_t layoutStamp(int area) override {
    Workspace& ws = workspace();
    return ws.used(area) ? ws.area(area).stamp() : 0;
  }
  bool recordAtHand(eval::RecordAtHand& out) override {
    Workspace& ws = workspace();
    const int area = ws.current();
    // The area is asked only when in use, and out.area is filled only on success, so after false
    // the caller must not rely on it.
    if (!ws.used(area) || !ws.area(area).recordAtHand(out)) return false;
    out.area = area;
    return true;
  }
};

// The area an optional alias or number argument names (the current one without).
Area* areaArg(const Args& a, std::size_t i) {
  // A number is taken before an alias and loses its fraction (2.9 means area 2); an argument of
  // any other type leaves the current area. The result is null when that area has no table, so
  // callers test it before use.
  Workspace& ws = workspace();
  int n = ws.current();
  if (a[i].isNumber()) n = int(a[i].number());
  else if (a[i].isText()) n = ws.areaOf(a[i].text());
  return ws.used(n) ? &ws.area(n) : nullptr;
}

Value num(double v) { return Value(v, -1, 0); }

void registerAll() {
  using eval::FnPure;
  // The optional area comes after a function's own arguments, hence the differing index given to
  // areaArg. Functions flagged FnPure report on an area without moving its record, though RECNO
  // still differs after a skip; those flagged 0 can move, write, lock or set something.
  auto reg = [](const char* name, eval::NativeFn fn, unsigned flags) { eval::registerFunction(name, std::move(fn), flags); };
  reg("DELETED", [](Args& a) { Area* x = areaArg(a, 0); return Value(x && x->deleted()); }, FnPure);
  reg("RECNO", [](Args& a) { Area* x = areaArg(a, 0); return num(x ? x->recno() : 0); }, FnPure);
  // With no table EOF and BOF are true, so a loop that runs until EOF ends at once.
  reg("EOF", [](Args& a) { Area* x = areaArg(a, 0); return Value(!x || x->eof()); }, FnPure);
  reg("BOF", [](Args& a) { Area* x = areaArg(a, 0); return Value(!x || x->bof()); }, FnPure);
  reg("FOUND", [](Args& a) { Area* x = areaArg(a, 0); return Value(x && x->found()); }, FnPure);
  // On a shared table recCount reads the count anew, so records appended by other programs are
  // included.
  reg("LASTREC", [](Args& a) { Area* x = areaArg(a, 0); return num(x ? x->recCount() : 0); }, FnPure);
  reg("RECCOUNT", [](Args& a) { Area* x = areaArg(a, 0); return num(x ? x->recCount() : 0); }, FnPure);
  reg("USED", [](Args& a) { return Value(areaArg(a, 0) != nullptr); }, FnPure);
  reg("ALIAS", [](Args& a) { Area* x = areaArg(a, 0); return Value(x ? x->alias() : std::string()); }, FnPure);
  reg("SELECT", [](Args& a) {
    Workspace& ws = workspace();
    // An alias gives its area's number without selecting it; any other argument, a number too,
    // gives the current area.
    if (a[0].isText()) return num(ws.areaOf(a[0].text()));
    return num(ws.current());
  }, FnPure);
  reg("FCOUNT", [](Args& a) { Area* x = areaArg(a, 0); return num(x ? x->fieldCount() : 0); }, FnPure);
  reg("FIELDPOS", [](Args& a) { Area* x = areaArg(a, 1); return num(x ? x->fieldPos(a[0].text()) : 0); }, FnPure);
  reg("FIELDNAME", [](Args& a) { Area* x = areaArg(a, 1); return Value(x ? x->fieldName(int(a[0].number())) : std::string()); }, FnPure);
  reg("FIELDGET", [](Args& a) { Area* x = areaArg(a, 1); return x ? x->get(int(a[0].number())) : Value(); }, FnPure);
  reg("INDEXKEY", [](Args& a) { Area* x = areaArg(a, 1); return Value(x ? x->orderKey(int(a[0].number())) : std::string()); }, FnPure);
  reg("INDEXORD", [](Args& a) { Area* x = areaArg(a, 0); return num(x ? x->order() : 0); }, FnPure);
  reg("FIELDPUT", [](Args& a) {
    Area* x = areaArg(a, 2);
    if (x) x->put(int(a[0].number()), a[1]);
    return a[1];
  }, 0);
  reg("DBSEEK", [](Args& a) {
    Area* x = areaArg(a, 3);
    // The result is whether an equal key was found: a soft seek that stops on a later key returns
    // false, yet leaves the record there.
    return Value(x && x->seek(a[0], a[1].logical(), a[2].logical()));
  }, 0);
  reg("DBSKIP", [](Args& a) {
    // A count that is not a number means one step; 0, or a fraction such as 0.5 cut to 0, reads
    // the current record again.
    if (Area* x = areaArg(a, 1)) x->skip(a[0].isNumber() ? long(a[0].number()) : 1);
    return Value();
  }, 0);
  reg("DBGOTO", [](Args& a) {
    // A negative number becomes 0 before the unsigned conversion; goTo has no record 0 and so
    // stands on the blank record past the end.
    if (Area* x = areaArg(a, 1)) x->goTo(uint32_t(std::max(0.0, a[0].number())));
    return Value();
  }, 0);
  reg("DBGOTOP", [](Args& a) {
    if (Area* x = areaArg(a, 0)) x->goTop();
    return Value();
  }, 0);
  reg("DBGOBOTTOM", [](Args& a) {
    if (Area* x = areaArg(a, 0)) x->goBottom();
    return Value();
  }, 0);
  reg("DBSELECTAREA", [](Args& a) {
    Workspace& ws = workspace();
    if (a[0].isText()) {
      if (!ws.select(a[0].text())) eval::raise(eval::EG_NOALIAS, "Nieznany alias", a[0].text());
    } else {
      ws.select(int(a[0].number()));
    }
    return Value();
  }, 0);
  reg("DBRLOCK", [](Args& a) { Area* x = areaArg(a, 1); return Value(x && x->lockRecord(uint32_t(a[0].number()), false)); }, 0);
  reg("RLOCK", [](Args& a) { Area* x = areaArg(a, 0); return Value(x && x->lockRecord()); }, 0);
  reg("FLOCK", [](Args& a) { Area* x = areaArg(a, 0); return Value(x && x->lockFile()); }, 0);
  reg("DBUNLOCK", [](Args& a) {
    if (Area* x = areaArg(a, 0)) x->unlock();
    return Value();
  }, 0);
  reg("NETERR", [](Args& a) {
    // Read before it is set, so NETERR(.F.) returns the old state and clears it in one call.
    bool was = netErr();
    if (a[0].isLogical()) setNetErr(a[0].logical());
    return Value(was);
  }, 0);
  reg("DBCOMMIT", [](Args& a) {
    if (Area* x = areaArg(a, 0)) x->commit();
    return Value();
  }, 0);
}

}  // namespace

using namespace zux::literals;

void bindEvaluator() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Static because the evaluator is given its address, which must stay good after this call
    // returns.
    static Provider provider;
    eval::setDataProvider(&provider);
    // Texts compared in expressions (filters, FOR and WHILE conditions, ranges of
    // keys) must agree with the order of the index keys.
    eval::setCollation(collationWeights());
    registerAll();
  });
}

}  // namespace zux::xbase
