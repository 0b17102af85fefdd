// The evaluator names of the journal numbering.
#include "booking/functions.hpp"
#include "booking/numbering.hpp"
#include "platform/eval/typed.hpp"

namespace zux::booking {

using eval::Args;
using eval::Value;

namespace {

// WEZ_LP by name keeps its cache in an array the caller holds: rows of
// {journal, document, position, number}.
Value wezLp(Args& a) {
  Value cache = a.size() > 0 && a[0].isArray() ? a[0] : Value::newArray();
  LpCache rows;
  for (const Value& r : cache.array()->items) {
    if (!r.isArray() || r.array()->items.size() < 4) continue;
    const auto& it = r.array()->items;
    rows.push_back({it[0].isText() ? it[0].text() : std::string(), it[1].isText() ? it[1].text() : std::string(),
                    it[2].isNumber() ? int(it[2].number()) : 0, it[3].isNumber() ? int(it[3].number()) : 0});
  }
  std::string mm = a.size() > 1 && a[1].isText() ? a[1].text() : std::string();
  std::string lp = WEZ_LP(rows, mm, a.size() > 2 && a[2].logical());
  auto& items = cache.array()->items;
  items.clear();
  for (const LpRow& r : rows)
    items.push_back(Value::array({Value(r.journal), Value(r.nrdow), Value(double(r.nrPoz)), Value(double(r.lp))}));
  if (a.size() > 0 && a.byRef(0)) a.set(0, cache);
  return Value(lp);
}

constexpr eval::FnRow kCheckFunctions[] = {
    {"WEZ_LP", wezLp},
    {"POB_OSTP", eval::typed<&POB_OSTP>},
};

}  // namespace

void registerCheckFunctions() { eval::registerFunctions(kCheckFunctions); }

}  // namespace zux::booking
