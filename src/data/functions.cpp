// The adapters between the evaluator's dynamic arguments and the typed functions.
#include "data/functions.hpp"

#include <cstdio>

#include "data/areas.hpp"
#include "data/audit.hpp"
#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/structures.hpp"
#include "data/widths.hpp"
#include "platform/eval/eval.hpp"

namespace zux::data {

namespace {

using eval::Args;
using eval::Value;

std::optional<std::string> optText(const Args& a, std::size_t i) {
  if (!a.has(i) || !a[i].isText()) return std::nullopt;
  return a[i].text();
}
std::optional<bool> optLogical(const Args& a, std::size_t i) {
  if (!a.has(i) || !a[i].isLogical()) return std::nullopt;
  return a[i].logical();
}
int intArg(const Args& a, std::size_t i) { return static_cast<int>(a[i].number()); }
Value optValue(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }

Value structureValue(const Structure& s) {
  std::vector<Value> out;
  for (const auto& f : s) {
    out.push_back(Value::array({Value(f.name), Value(std::string(1, f.type)), Value(f.width), Value(f.decimals)}));
  }
  return Value::array(std::move(out));
}

Structure structureFrom(const Value& v) {
  Structure s;
  if (auto a = v.array()) {
    for (const auto& item : a->items) {
      auto f = item.array();
      if (!f || f->items.size() < 3) continue;
      xbase::FieldDef d;
      d.name = f->items[0].text();
      d.type = f->items[1].text().empty() ? 'C' : f->items[1].text()[0];
      d.width = static_cast<int>(f->items[2].number());
      if (f->items.size() > 3) d.decimals = static_cast<int>(f->items[3].number());
      s.push_back(d);
    }
  }
  return s;
}

std::vector<IndexDef> indexesFrom(const Value& v) {
  auto e = entryFromValue(Value::array({Value(0), Value(""), Value(""), Value(""), Value("X"), Value(""), Value(""),
                                        v, Value::newArray()}));
  return e ? e->indexes : std::vector<IndexDef>{};
}

FieldTemplate templateFrom(const Value& v) {
  auto e = entryFromValue(Value::array({Value(0), Value(""), Value(""), Value(""), Value("X"), Value(""), Value(""),
                                        Value::newArray(), v}));
  return e ? e->fields : FieldTemplate{};
}

Value rozlDataK(const Value& rrmm) {
  const std::string& t = rrmm.text();
  if (t.size() < 6) return Value(eval::Date{});
  int year = std::atoi(t.substr(0, 4).c_str());
  int month = std::atoi(t.substr(4, 2).c_str());
  if (month > 12) month = 12;
  if (month < 1) return Value(eval::Date{});
  char m[3];
  std::snprintf(m, sizeof m, "%02d", month);
  int day = std::atoi(LAST_DAY(t.substr(0, 4), m).c_str());
  return Value(eval::makeDate(year, month, day));
}

void reg(std::string_view name, eval::NativeFn fn, unsigned flags = eval::FnNone) {
  eval::registerFunction(name, std::move(fn), flags);
}

void reg0(std::string_view name, bool (*fn)()) {
  reg(name, [fn](Args&) { return Value(fn()); });
}

void regStruc(std::string_view name, Structure (*fn)(const Widths&)) {
  reg(name, [fn](Args&) { return structureValue(fn(currentWidths())); });
}

void regStrucNamed(std::string_view name, Structure (*fn)(bool, const Widths&)) {
  reg(name, [fn](Args& a) { return structureValue(fn(a[0].logical(), currentWidths())); });
}

}  // namespace

void registerDataFunctions() {
  registerAreaFunctions();
  registerAuditFunctions();
  registerLockFunctions();
  registerOpenerFunctions();
  // Catalogue.
  reg("TAVOFILE", [](Args& a) {
    int number = intArg(a, 0);
    AdHoc adhoc;
    adhoc.alias = optText(a, 1);
    adhoc.folder = optText(a, 2);
    adhoc.dbf = optText(a, 3).value_or("");
    adhoc.dbt = optText(a, 4);
    adhoc.folderClass = optText(a, 5);
    if (a[6].isArray()) adhoc.indexes = indexesFrom(a[6]);
    if (a[7].isArray()) adhoc.fields = templateFrom(a[7]);
    auto e = TAVOFILE(number, &adhoc);
    return e ? entryToValue(*e) : Value();
  });
  reg("TAVOPREPARE", [](Args& a) {
    PrepareFiles files;
    bool haveFiles = false;
    if (auto f = a[2].array()) {
      haveFiles = true;
      if (!f->items.empty()) files.dbf = f->items[0].text();
      if (f->items.size() > 1) {
        if (auto list = f->items[1].array()) {
          for (const auto& n : list->items) files.ntx.push_back(n.text());
        }
      }
    }
    auto e = TAVOPREPARE(entryFromValue(a[0]), optText(a, 1).value_or(""), haveFiles ? &files : nullptr,
                         optText(a, 3));
    return e ? entryToValue(*e) : Value();
  });
  reg("TAVOCLASS", [](Args& a) { return optValue(TAVOCLASS(intArg(a, 0))); });
  reg("TAVODBF", [](Args& a) { return optValue(TAVODBF(intArg(a, 0))); });
  reg("TAVODBT", [](Args& a) { return optValue(TAVODBT(intArg(a, 0))); });
  reg("TAVONTX", [](Args& a) {
    std::vector<Value> out;
    for (auto& n : TAVONTX(intArg(a, 0))) out.emplace_back(n);
    return Value::array(std::move(out));
  });
  reg(
      "SSS",
      [](Args& a) {
        if (!a.has(1)) return Value(SSS(a[0].number()));
        int w = std::max(1, intArg(a, 1));
        char buf[64];
        std::snprintf(buf, sizeof buf, "%*.0f", w, a[0].number());
        std::string s = buf;
        if (static_cast<int>(s.size()) > w) s = std::string(w, '*');
        return Value(s);
      },
      eval::FnPure);
  reg("OPUM", [](Args& a) { return Value(OPUM(optLogical(a, 0))); });
  reg("GETOPENMODE", [](Args& a) { return Value(GETOPENMODE(optLogical(a, 0))); });
  reg("SELDICTINIT", [](Args&) {
    SELDICTINIT();
    return Value();
  });
  reg("SELDICTPUT", [](Args& a) {
    SELDICTPUT(intArg(a, 0), intArg(a, 1), optText(a, 2));
    return Value();
  });
  reg("SELDICTREMOVE", [](Args& a) {
    SELDICTREMOVE(intArg(a, 0));
    return Value();
  });
  reg("SELDICTSCAN", [](Args& a) {
    auto r = SELDICTSCAN(intArg(a, 0));
    return r ? Value(*r) : Value();
  });
  reg("SELDICTSTATSCAN", [](Args& a) { return Value(SELDICTSTATSCAN(intArg(a, 0))); });
  reg("SELDICTTBLSCAN", [](Args& a) { return optValue(SELDICTTBLSCAN(intArg(a, 0))); });

  // Widths and structures.
  reg("FIND_ZERO", [](Args& a) { return Value(FIND_ZERO(structureFrom(a[0]))); }, eval::FnPure);
  reg0("PODZ_K", PODZ_K);
  reg("LOAD_DL_X", [](Args& a) { return Value(LOAD_DL_X(!a.has(0) || a[0].logical(), optText(a, 1))); });
  regStrucNamed("STRUC_RMC", STRUC_RMC);
  regStruc("STRUC_FROB", STRUC_FROB);
  regStruc("STRUC_NOWEKONT", STRUC_NOWEKONT);
  regStruc("STRUC_RRR", STRUC_RRR);
  regStruc("STRUC_PKDOW", STRUC_PKDOW);
  regStruc("STRUC_KBODOW", STRUC_KBODOW);
  regStruc("STRUC_KONP", STRUC_KONP);
  regStruc("STRUC_KODY", STRUC_KODY);
  regStruc("STRUC_BLPOL", STRUC_BLPOL);
  regStruc("STRUC_ROBFK", STRUC_ROBFK);
  regStrucNamed("STRUC_PACZ", STRUC_PACZ);
  regStrucNamed("STRUC_KORBO", STRUC_KORBO);
  regStruc("STRUC_KOSZ", STRUC_KOSZ);
  regStruc("STRUC_KSO", STRUC_KSO);
  regStruc("STRUC_OM", STRUC_OM);
  regStruc("STRUC_OR", STRUC_OR);
  regStruc("STRUC_ROB", STRUC_ROB);
  regStruc("STRUC_ROZL", STRUC_ROZL);
  regStruc("STRUC_DEFP", STRUC_DEFP);
  regStruc("STRUC_SLOW", STRUC_SLOW);
  regStruc("STRUC_SDEF", STRUC_SDEF);
  regStruc("STRUC_SSPE", STRUC_SSPE);
  regStruc("STRUC_GKSO", STRUC_GKSO);
  regStruc("STRUC_GROZ", STRUC_GROZ);

  // Creation.
  reg("SETARCH", [](Args& a) { return Value(SETARCH(optText(a, 0).value_or(""))); });
  reg("CREATE_RMC", [](Args& a) { return Value(CREATE_RMC(a[0].logical())); });
  reg0("CREATE_FROB", CREATE_FROB);
  reg0("CREATE_RRR", CREATE_RRR);
  reg0("CREATE_ROBFK", CREATE_ROBFK);
  reg0("CREATE_NOWEKONT", CREATE_NOWEKONT);
  reg0("CREATE_KONP", CREATE_KONP);
  reg0("CREATE_KODY", CREATE_KODY);
  reg0("CREATE_KOSZ", CREATE_KOSZ);
  reg0("CREATE_KSO", CREATE_KSO);
  reg0("CREATE_OM", CREATE_OM);
  reg0("CREATE_OR", CREATE_OR);
  reg0("CREATE_ROZL", CREATE_ROZL);
  reg0("CREATE_DEFP", CREATE_DEFP);
  reg0("CREATE_SLOW", CREATE_SLOW);
  reg0("CREATE_FS", CREATE_FS);
  reg0("CREATE_SS", CREATE_SS);
  reg0("CREATE_KORBO", CREATE_KORBO);
  reg0("CREATE_KBODOW", CREATE_KBODOW);
  reg("CREATE_PKDOW", [](Args& a) { return Value(CREATE_PKDOW(optText(a, 0))); });
  reg("CREATE_BLPOL", [](Args& a) { return Value(CREATE_BLPOL(optText(a, 0), optText(a, 1))); });
  reg("CREATE_PACZ", [](Args& a) { return Value(CREATE_PACZ(optText(a, 0))); });
  reg("DEL_BLPOL", [](Args& a) { return Value(DEL_BLPOL(optText(a, 0), optText(a, 1))); });

  // Fiscal periods.
  reg("MCFIN", [](Args& a) { return Value(MCFIN(a[0].text())); });
  reg("STRMCFIN", [](Args& a) { return Value(STRMCFIN(intArg(a, 0))); }, eval::FnPure);
  reg("D2MM", [](Args& a) { return D2MM(a[0].date(), a[1].logical()); });
  reg("MCNUMPRAWD", [](Args& a) { return Value(MCNUMPRAWD(a[0], !a[1].empty())); });
  reg("MCPRAWD", [](Args& a) { return Value(MCPRAWD(a[0], !a[1].empty())); });
  reg("LAST_DAY", [](Args& a) { return Value(LAST_DAY(a[0].text(), a[1].text())); }, eval::FnPure);
  reg("TRAN_MC", [](Args& a) {
    std::string ym = a[0].text();
    bool r = TRAN_MC(ym);
    a.set(0, Value(ym));
    return Value(r);
  });
  reg("TRAN2_MC", [](Args& a) { return Value(TRAN2_MC(a[0])); });
  reg("MC13", [](Args& a) {
    auto t = optText(a, 0);
    return Value(t ? MC13(std::string_view(*t)) : MC13());
  });
  reg0("SPRARCH", SPRARCH);
  reg("RAMKA", [](Args& a) {
    RAMKA(optText(a, 0).value_or(""));
    return Value();
  });
  reg("WEZ_DATA", [](Args& a) { return Value(WEZ_DATA(a[0])); });
  reg("WST_DATA", [](Args& a) { return Value(wstData(a[0].text())); }, eval::FnPure);
  reg0("PROBAOK", PROBAOK);
  reg("RRMM_OK", [](Args& a) { return Value(RRMM_OK(a[0].text())); });
  reg("RROK_OK", [](Args& a) { return Value(RROK_OK(a[0].text())); });
  reg("RRMM_OPR", [](Args& a) {
    RRMM_OPR(intArg(a, 0));
    return Value();
  });
  reg("RROK_OPR", [](Args& a) {
    RROK_OPR(intArg(a, 0));
    return Value();
  });
  reg("ROK", [](Args& a) { return Value(ROK(!a.has(0))); });
  reg("ROZL_DATA_K", [](Args& a) { return rozlDataK(a[0]); }, eval::FnPure);
}

}  // namespace zux::data
