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

// An argument of another type counts as omitted, not as an error: the typed function then falls
// back as if nothing had been passed.
std::optional<std::string> optText(const Args& a, std::size_t i) {
  if (!a.has(i) || !a[i].isText()) return std::nullopt;
  return a[i].text();
}
std::optional<bool> optLogical(const Args& a, std::size_t i) {
  if (!a.has(i) || !a[i].isLogical()) return std::nullopt;
  return a[i].logical();
}
// Cuts the fraction off towards zero (3.9 gives 3) and does not test whether the argument is
// there; rows where that matters ask a.has(i) first.
int intArg(const Args& a, std::size_t i) { return static_cast<int>(a[i].number()); }
// An empty optional becomes a default-constructed Value, so evaluator code can tell "nothing" from
// an empty text.
Value optValue(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }

// Each field becomes a row of name, type as a one-character text, width and decimals.
// structureFrom reads the same order back, so the two must change together.
Value structureValue(const Structure& s) {
  std::vector<Value> out;
  for (const auto& f : s) {
    out.push_back(Value::array({Value(f.name), Value(std::string(1, f.type)), Value(f.width), Value(f.decimals)}));
  }
  return Value::array(std::move(out));
}

// Reads rows of name, type, width and optional decimals. Anything that is not an array gives an
// empty structure, and a row that is not an array or has fewer than three elements is skipped, so
// the result can be shorter than the input. An empty type text becomes 'C'; without a fourth
// element the decimals keep the default of FieldDef.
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

// Borrows entryFromValue as the parser of index lists: v is placed as the eighth element of an
// otherwise filler catalogue row, and only the indexes of the resulting entry are kept. The
// position has to match the row layout entryFromValue expects. A row it rejects gives an empty
// list.
std::vector<IndexDef> indexesFrom(const Value& v) {
  auto e = entryFromValue(Value::array({Value(0), Value(""), Value(""), Value(""), Value("X"), Value(""), Value(""),
                                        v, Value::newArray()}));
  return e ? e->indexes : std::vector<IndexDef>{};
}

// The same device as indexesFrom, with v as the ninth element and an empty array in the place of
// the indexes.
FieldTemplate templateFrom(const Value& v) {
  auto e = entryFromValue(Value::array({Value(0), Value(""), Value(""), Value(""), Value("X"), Value(""), Value(""),
                                        Value::newArray(), v}));
  return e ? e->fields : FieldTemplate{};
}

// Only the first six characters count. "202415" is read as year 2024 and month 15, which is
// lowered to 12, so the result is 31 December 2024. A text shorter than six characters, or one
// whose month reads as zero or less (atoi gives 0 for letters), yields an empty date.
Value rozlDataK(const Value& rrmm) {
  const std::string& t = rrmm.text();
  if (t.size() < 6) return Value(eval::Date{});
  int year = std::atoi(t.substr(0, 4).c_str());
  int month = std::atoi(t.substr(4, 2).c_str());
  if (month > 12) month = 12;
  if (month < 1) return Value(eval::Date{});
  // The month lies between 1 and 12 here, so two digits and the terminator fit exactly; moving the
  // checks below this line would let snprintf cut the text.
  char m[3];
  std::snprintf(m, sizeof m, "%02d", month);
  int day = std::atoi(LAST_DAY(t.substr(0, 4), m).c_str());
  return Value(eval::makeDate(year, month, day));
}

// Taking the function as a template argument makes each instance a plain function that fits a
// table row without a lambda. Arguments passed by the caller are ignored.
template <bool (*F)()>
Value boolFn(Args&) {
  return Value(F());
}

// The widths are read from the evaluator's variables at each call, so the structure follows their
// present values rather than those at registration.
template <Structure (*F)(const Widths&)>
Value strucFn(Args&) {
  return structureValue(F(currentWidths()));
}

// As strucFn, with the first argument handed on as the structure function's logical parameter.
template <Structure (*F)(bool, const Widths&)>
Value strucNamedFn(Args& a) {
  return structureValue(F(a[0].logical(), currentWidths()));
}

}  // namespace

// Each row ties an evaluator name to an adapter that unpacks the arguments, calls the typed
// function and wraps its result. The FnPure mark is for rows that work from their arguments alone:
// STRMCFIN has it, while MCFIN, which reads MEMMC and can show an alert, does not. Check this
// before marking a row. The lambdas capture nothing, which lets them stand in a constexpr table.
constexpr eval::FnRow kDataFunctions[] = {
    // Catalogue.
    {"TAVOFILE",
     [](Args& a) {
       int number = intArg(a, 0);
       // The ad hoc description is handed over at every call, even when only the number was given;
       // the omitted parts are then empty optionals or, for dbf, an empty text.
       AdHoc adhoc;
       adhoc.alias = optText(a, 1);
       adhoc.folder = optText(a, 2);
       adhoc.dbf = optText(a, 3).value_or("");
       adhoc.dbt = optText(a, 4);
       adhoc.folderClass = optText(a, 5);
       // Only an array replaces the indexes or the field template; with any other value the member
       // stays as AdHoc initialises it.
       if (a[6].isArray()) adhoc.indexes = indexesFrom(a[6]);
       if (a[7].isArray()) adhoc.fields = templateFrom(a[7]);
       auto e = TAVOFILE(number, &adhoc);
       return e ? entryToValue(*e) : Value();
     }},
    {"TAVOPREPARE",
     [](Args& a) {
       // The third argument has the form {dbf, {ntx, ntx, ...}}, and either part may be left out.
       PrepareFiles files;
       // Keeps an empty array apart from no array: the first passes a pointer to an empty
       // PrepareFiles, the second a null pointer.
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
       // An argument that does not parse as an entry arrives in TAVOPREPARE as an empty optional;
       // the adapter does not stop at it.
       auto e =
           TAVOPREPARE(entryFromValue(a[0]), optText(a, 1).value_or(""), haveFiles ? &files : nullptr, optText(a, 3));
       return e ? entryToValue(*e) : Value();
     }},
    {"TAVOCLASS", [](Args& a) { return optValue(TAVOCLASS(intArg(a, 0))); }},
    {"TAVODBF", [](Args& a) { return optValue(TAVODBF(intArg(a, 0))); }},
    {"TAVODBT", [](Args& a) { return optValue(TAVODBT(intArg(a, 0))); }},
    {"TAVONTX",
     [](Args& a) {
       // An unknown number gives an empty array, not NIL as in the three rows above, so callers
       // can loop over the result directly.
       std::vector<Value> out;
       for (auto& n : TAVONTX(intArg(a, 0))) out.emplace_back(n);
       return Value::array(std::move(out));
     }},
    {"SSS",
     [](Args& a) {
       if (!a.has(1)) return Value(SSS(a[0].number()));
       // A width of zero or less is raised to 1.
       int w = std::max(1, intArg(a, 1));
       char buf[64];
       // Rounds to a whole number and pads on the left: 7 in width 3 gives two blanks and "7".
       std::snprintf(buf, sizeof buf, "%*.0f", w, a[0].number());
       std::string s = buf;
       // The width given to snprintf is only a minimum, so a longer number comes out whole. 1234
       // in width 3 has four characters and is replaced by "***".
       if (static_cast<int>(s.size()) > w) s = std::string(w, '*');
       return Value(s);
     },
     eval::FnPure},
    {"OPUM", [](Args& a) { return Value(OPUM(optLogical(a, 0))); }},
    {"GETOPENMODE", [](Args& a) { return Value(GETOPENMODE(optLogical(a, 0))); }},
    {"SELDICTINIT",
     [](Args&) {
       SELDICTINIT();
       return Value();
     }},
    {"SELDICTPUT",
     [](Args& a) {
       SELDICTPUT(intArg(a, 0), intArg(a, 1), optText(a, 2));
       return Value();
     }},
    {"SELDICTREMOVE",
     [](Args& a) {
       SELDICTREMOVE(intArg(a, 0));
       return Value();
     }},
    {"SELDICTSCAN",
     [](Args& a) {
       auto r = SELDICTSCAN(intArg(a, 0));
       return r ? Value(*r) : Value();
     }},
    {"SELDICTSTATSCAN", [](Args& a) { return Value(SELDICTSTATSCAN(intArg(a, 0))); }},
    {"SELDICTTBLSCAN", [](Args& a) { return optValue(SELDICTTBLSCAN(intArg(a, 0))); }},
    // Widths and structures.
    {"FIND_ZERO", [](Args& a) { return Value(FIND_ZERO(structureFrom(a[0]))); }, eval::FnPure},
    {"PODZ_K", boolFn<PODZ_K>},
    {"LOAD_DL_X", [](Args& a) { return Value(LOAD_DL_X(!a.has(0) || a[0].logical(), optText(a, 1))); }},
    {"STRUC_RMC", strucNamedFn<STRUC_RMC>},
    {"STRUC_FROB", strucFn<STRUC_FROB>},
    {"STRUC_NOWEKONT", strucFn<STRUC_NOWEKONT>},
    {"STRUC_RRR", strucFn<STRUC_RRR>},
    {"STRUC_PKDOW", strucFn<STRUC_PKDOW>},
    {"STRUC_KBODOW", strucFn<STRUC_KBODOW>},
    {"STRUC_KONP", strucFn<STRUC_KONP>},
    {"STRUC_KODY", strucFn<STRUC_KODY>},
    {"STRUC_BLPOL", strucFn<STRUC_BLPOL>},
    {"STRUC_ROBFK", strucFn<STRUC_ROBFK>},
    {"STRUC_PACZ", strucNamedFn<STRUC_PACZ>},
    {"STRUC_KORBO", strucNamedFn<STRUC_KORBO>},
    {"STRUC_KOSZ", strucFn<STRUC_KOSZ>},
    {"STRUC_KSO", strucFn<STRUC_KSO>},
    {"STRUC_OM", strucFn<STRUC_OM>},
    {"STRUC_OR", strucFn<STRUC_OR>},
    {"STRUC_ROB", strucFn<STRUC_ROB>},
    {"STRUC_ROZL", strucFn<STRUC_ROZL>},
    {"STRUC_DEFP", strucFn<STRUC_DEFP>},
    {"STRUC_SLOW", strucFn<STRUC_SLOW>},
    {"STRUC_SDEF", strucFn<STRUC_SDEF>},
    {"STRUC_SSPE", strucFn<STRUC_SSPE>},
    {"STRUC_GKSO", strucFn<STRUC_GKSO>},
    {"STRUC_GROZ", strucFn<STRUC_GROZ>},
    // Creation.
    {"SETARCH", [](Args& a) { return Value(SETARCH(optText(a, 0).value_or(""))); }},
    {"CREATE_RMC", [](Args& a) { return Value(CREATE_RMC(a[0].logical())); }},
    {"CREATE_FROB", boolFn<CREATE_FROB>},
    {"CREATE_RRR", boolFn<CREATE_RRR>},
    {"CREATE_ROBFK", boolFn<CREATE_ROBFK>},
    {"CREATE_NOWEKONT", [](Args&) { return Value(CREATE_NOWEKONT()); }},
    {"CREATE_KONP", boolFn<CREATE_KONP>},
    {"CREATE_KODY", boolFn<CREATE_KODY>},
    {"CREATE_KOSZ", boolFn<CREATE_KOSZ>},
    {"CREATE_KSO", boolFn<CREATE_KSO>},
    {"CREATE_OM", boolFn<CREATE_OM>},
    {"CREATE_OR", boolFn<CREATE_OR>},
    {"CREATE_ROZL", boolFn<CREATE_ROZL>},
    {"CREATE_DEFP", boolFn<CREATE_DEFP>},
    {"CREATE_SLOW", boolFn<CREATE_SLOW>},
    {"CREATE_FS", boolFn<CREATE_FS>},
    {"CREATE_SS", boolFn<CREATE_SS>},
    {"CREATE_KORBO", boolFn<CREATE_KORBO>},
    {"CREATE_KBODOW", boolFn<CREATE_KBODOW>},
    {"CREATE_PKDOW", [](Args& a) { return Value(CREATE_PKDOW(optText(a, 0))); }},
    {"CREATE_BLPOL", [](Args& a) { return Value(CREATE_BLPOL(optText(a, 0), optText(a, 1))); }},
    {"CREATE_PACZ", [](Args& a) { return Value(CREATE_PACZ(optText(a, 0))); }},
    {"DEL_BLPOL", [](Args& a) { return Value(DEL_BLPOL(optText(a, 0), optText(a, 1))); }},
    {"CREATGRAP", [](Args& a) { return Value(CREATGRAP(optText(a, 0).value_or(""))); }},
    {"CREATRAP", boolFn<CREATRAP>},
    {"STRUC_GRAP", [](Args& a) { return structureValue(STRUC_GRAP(a.has(0) ? intArg(a, 0) : 128)); }},
    {"STRUC_RAP", [](Args& a) { return structureValue(STRUC_RAP(a.has(0) ? intArg(a, 0) : 140)); }},
    // Fiscal periods.
    {"MCFIN", [](Args& a) { return Value(MCFIN(a[0].text())); }},
    {"STRMCFIN", [](Args& a) { return Value(STRMCFIN(intArg(a, 0))); }, eval::FnPure},
    {"D2MM", [](Args& a) { return D2MM(a[0].date(), a[1].logical()); }},
    {"MCNUMPRAWD", [](Args& a) { return Value(MCNUMPRAWD(a[0], !a[1].empty())); }},
    {"MCPRAWD", [](Args& a) { return Value(MCPRAWD(a[0], !a[1].empty())); }},
    {"LAST_DAY", [](Args& a) { return Value(LAST_DAY(a[0].text(), a[1].text())); }, eval::FnPure},
    {"TRAN_MC",
     [](Args& a) {
       // TRAN_MC changes its parameter in place, so it works on a copy that is then set back as
       // argument 0. The logical result is true in every case and says nothing about the
       // conversion.
       std::string ym = a[0].text();
       bool r = TRAN_MC(ym);
       a.set(0, Value(ym));
       return Value(r);
     }},
    {"TRAN2_MC", [](Args& a) { return Value(TRAN2_MC(a[0])); }},
    {"MC13",
     [](Args& a) {
       // A text sets the label and returns it; without one the call only reads the label set last.
       auto t = optText(a, 0);
       return Value(t ? MC13(std::string_view(*t)) : MC13());
     }},
    {"SPRARCH", boolFn<SPRARCH>},
    {"RAMKA",
     [](Args& a) {
       RAMKA(optText(a, 0).value_or(""));
       return Value();
     }},
    {"WEZ_DATA", [](Args& a) { return Value(WEZ_DATA(a[0])); }},
    {"WST_DATA", [](Args& a) { return Value(wstData(a[0].text())); }, eval::FnPure},
    {"PROBAOK", boolFn<PROBAOK>},
    {"PROBAEXIST", [](Args& a) { return Value(PROBAEXIST(optText(a, 0).value_or(""))); }},
    {"RRMM_OK", [](Args& a) { return Value(RRMM_OK(a[0].text())); }},
    {"RROK_OK", [](Args& a) { return Value(RROK_OK(a[0].text())); }},
    {"RRMM_OPR",
     [](Args& a) {
       RRMM_OPR(intArg(a, 0));
       return Value();
     }},
    {"RROK_OPR",
     [](Args& a) {
       RROK_OPR(intArg(a, 0));
       return Value();
     }},
    {"ROK", [](Args& a) { return Value(ROK(!a.has(0))); }},
    {"ROZL_DATA_K", [](Args& a) { return rozlDataK(a[0]); }, eval::FnPure},
};

// Adds the area, audit, lock and opener functions first, then this table. The table has static
// storage, so its rows stay valid for the whole run.
void registerDataFunctions() {
  registerAreaFunctions();
  registerAuditFunctions();
  registerLockFunctions();
  registerOpenerFunctions();
  eval::registerFunctions(kDataFunctions);
}

}  // namespace zux::data
