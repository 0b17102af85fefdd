// The evaluator names of the package check and the journal numbering.
#include "booking/check/check.hpp"
#include "booking/functions.hpp"
#include "booking/numbering/numbering.hpp"
#include "platform/eval/typed.hpp"

namespace zux::booking {

using eval::Args;
using eval::Value;

namespace {

// WEZ_LP by name keeps its cache in an array the caller holds: rows of
// {journal, document, position, number}.
Value wezLp(Args& a) {
  // With no array in the first argument the work starts on a fresh, empty cache.
  Value cache = a.size() > 0 && a[0].isArray() ? a[0] : Value::newArray();
  LpCache rows;
  for (const Value& r : cache.array()->items) {
    // A row that is no array or has fewer than four values is left out of rows, and since the
    // cache is refilled from rows below, it disappears from the caller's cache too.
    if (!r.isArray() || r.array()->items.size() < 4) continue;
    const auto& it = r.array()->items;
    rows.push_back({it[0].isText() ? it[0].text() : std::string(), it[1].isText() ? it[1].text() : std::string(),
                    it[2].isNumber() ? int(it[2].number()) : 0, it[3].isNumber() ? int(it[3].number()) : 0});
  }
  std::string mm = a.size() > 1 && a[1].isText() ? a[1].text() : std::string();
  std::string lp = WEZ_LP(rows, mm, a.size() > 2 && a[2].logical());
  // The cache is emptied and filled again from rows, so it ends up holding the rows as they stand
  // after the call, in the same four-value layout they were read from.
  auto& items = cache.array()->items;
  items.clear();
  for (const LpRow& r : rows)
    items.push_back(Value::array({Value(r.journal), Value(r.nrdow), Value(double(r.nrPoz)), Value(double(r.lp))}));
  // Needed when the caller's variable held no array: by this it receives the new one.
  if (a.size() > 0 && a.byRef(0)) a.set(0, cache);
  return Value(lp);
}

// Plain functions go through eval::typed. The lambdas take their arguments by position, put a
// default in place of a missing or wrongly typed one, and hand extra results back through
// arguments passed by reference.
constexpr eval::FnRow kCheckFunctions[] = {
    {"WEZ_LP", wezLp},
    {"POB_OSTP", eval::typed<&POB_OSTP>},
    {"FKKONTR", [](Args& a) {
       // Two results come back: the function's own value, and the verdict for the second argument.
       // An omitted fourth or fifth argument counts as true.
       bool result = false;
       bool ok = FKKONTR(a.size() > 0 && a[0].isText() ? a[0].text() : std::string(), result,
                         a.size() > 2 && a[2].isText() ? a[2].text() : std::string(),
                         a.size() > 3 && a[3].isLogical() ? a[3].logical() : true,
                         a.size() > 4 && a[4].isLogical() ? a[4].logical() : true);
       if (a.size() > 1 && a.byRef(1)) a.set(1, Value(result));
       return Value(ok);
     }},
    {"KTRKOSZ", eval::typed<&KTRKOSZ>},
    {"DRUKBD", [](Args& a) { return Value(DRUKBD(a.size() > 0 && a[0].logical(), a.size() > 1 && a[1].logical())); }},
    {"POPRD", [](Args& a) {
       // The third argument is the cash program's and not read here.
       return Value(POPRD(a.size() > 0 && a[0].logical(), a.size() > 1 && a[1].logical(), a.size() > 3 && a[3].logical()));
     }},
    {"SUM_DOW", [](Args& a) {
       // Both sums go back through the second and third arguments; the function's own value is
       // empty.
       Money wn, ma;
       SUM_DOW(a.size() > 0 && a[0].isText() ? a[0].text() : std::string(), wn, ma);
       if (a.size() > 1 && a.byRef(1)) a.set(1, Value(wn.number()));
       if (a.size() > 2 && a.byRef(2)) a.set(2, Value(ma.number()));
       return Value();
     }},
    {"K2ST", [](Args& a) { return Value(K2ST(a.size() > 0 && a[0].isNumber() ? a[0].number() : 0)); }},
    {"KONTR_NRDOW", eval::typed<&KONTR_NRDOW>},
    {"KONTR_PA", eval::typed<&KONTR_PA>},
    {"PRZEN_DZ", [](Args& a) {
       std::vector<TdzRow> rows;
       int mode = a.size() > 2 && a[2].isNumber() ? int(a[2].number()) : 0;
       bool ok = PRZEN_DZ(a.size() > 0 && a[0].isText() ? a[0].text() : std::string(),
                          a.size() > 1 && a[1].logical(), mode, &rows);
       // The check's rows go to the caller's list TDZ.
       auto tdz = eval::varValue("TDZ");
       // Rows are appended to what TDZ already holds. In a mode other than 5, or when TDZ is no
       // array, they are dropped and the return value alone tells the outcome.
       if (mode == 5 && tdz && tdz->isArray())
         for (const TdzRow& r : rows)
           tdz->array()->items.push_back(Value::array({Value(r.line), Value(r.key), Value(r.difference)}));
       return Value(ok);
     }},
    {"PRZ_INST", eval::typed<&PRZ_INST>},
    {"PRZ_DZ_MIES", [](Args& a) { return Value(PRZ_DZ_MIES(!(a.size() > 0 && a[0].isLogical() && !a[0].logical()))); }},
    {"UST_NUM", eval::typed<&UST_NUM>},
    {"IND_OBRMC", eval::typed<&IND_OBRMC>},
    {"IND_OBRROCZ", eval::typed<&IND_OBRROCZ>},
};

}  // namespace

void registerCheckFunctions() { eval::registerFunctions(kCheckFunctions); }

}  // namespace zux::booking
