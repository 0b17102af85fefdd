// The plan register: the list of plan codes with their flags and structure
// length, the edit rules of each column, flag propagation before the write,
// the structure stored after it, and the checks before a delete.
#include "accounts/plan_register.hpp"

#include <algorithm>

#include "accounts/places.hpp"
#include "accounts/searches.hpp"
#include "accounts/plan_changes.hpp"
#include "accounts/settings.hpp"
#include "accounts/structure.hpp"
#include "data/account_code.hpp"
#include "data/by_name.hpp"
#include "data/frontend.hpp"
#include "data/openers.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/columns.hpp"
#include "registers/form.hpp"
#include "registers/stack.hpp"
#include "session/module.hpp"
#include "session/plan.hpp"
#include "session/reporting.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/support.hpp"

namespace zux::accounts {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using text::padRight;
using text::trim;

namespace {

using namespace registers::columns;

// Columns of the register.
enum Column { kCode = 0, kName, kKind, kOffBalance, kCost, kLength, kKindField, kOffField, kCostField, kStrukt };

// "Szukaj": the query form over the plan's code (order 1) and name (order 2);
// the record picked becomes current.
void searchPlan() {
  searchCodeOrName(xbase::workspace().current(), {"Konto ", "Nazwa ", "Symbol konta", "Nazwa konta"});
}

std::string textOf(const Value& columns, int col) {
  const Value& v = cellOf(columns, col, kValue);
  return v.isText() ? v.text() : std::string();
}
bool marked(const Value& columns, int col) { return textOf(columns, col) == "X"; }

// Whether the read is checking every field of a confirmed form (the third
// argument of a column's VALID and WHEN): a warning given when its field was
// left is not given again then.
bool checkingAll(Args& a) { return a.size() > 2 && a[2].isLogical() && a[2].logical(); }

bool appending() {
  std::optional<Value> f = eval::varValue("F");
  return f && f->isText() && f->text() == "D";
}

// The flags of the record being edited as it was before the edit.
PlanFlags gBefore;

void twoLineHeading(int row, int col, const std::string& top, const std::string& bottom) {
  console::say(row, col, top);
  console::say(row + 1, col, bottom);
}


}  // namespace

std::string planCodeShown(xbase::Area& plan) {
  const std::string strukt = trim(fieldText(plan, "STRUKT"));
  const std::string code = trim(fieldText(plan, "KONTO"));
  const int n = codeLength(strukt);
  std::string padded = padRight(code, std::max(n, int(code.size())), '.');
  return strukt.empty() ? padded : eval::transform(Value(padded), "@R " + strukt);
}

int longestPlanCode(const std::string& synthetic) {
  xbase::Area* plan = planTable();
  if (!plan || synthetic.empty()) return 0;
  PlaceGuard guard;
  guard.keep(*plan).setOrder(1);
  int longest = 0;
  for (plan->seek(Value(synthetic)); !plan->eof() && beginsWith(fieldText(*plan, "KONTO"), synthetic); plan->skip())
    longest = std::max(longest, int(trim(fieldText(*plan, "KONTO")).size()));
  return longest;
}

bool planCodeAccepted(const std::string& typed, bool append, std::string* stored) {
  const std::optional<data::AccountCode> given = data::AccountCode::typed(typed);
  if (!given || given->empty()) return false;
  const std::string code = given->characters();
  xbase::Area* plan = planTable();
  if (!plan) return false;
  PlaceGuard guard;
  guard.keep(*plan).setOrder(1);
  const int synt = settings::MEMSYNT();
  const std::string synthetic = code.substr(0, std::size_t(std::min<int>(synt, int(code.size()))));
  if (plan->seek(Value(synthetic)) && trim(fieldText(*plan, "KONTO")) == synthetic) {
    const int defined = codeLength(trim(fieldText(*plan, "STRUKT")));
    if (int(code.size()) > defined) {
      data::alert("To konto ma już zdefiniowaną długość - "_cp + twoDigits(defined) + " znaków !"_cp);
      return false;
    }
  }
  if (append && plan->seek(Value(padRight(code, settings::DL_K()))) && trim(fieldText(*plan, "KONTO")) == code) {
    data::alert("Duplikat!!!  " + code);
    return false;
  }
  if (stored) *stored = given->in(data::AccountField::Plan);
  return true;
}

bool hasPostings(const std::string& code) {
  const std::string prefix = trim(code);
  if (prefix.empty()) return false;
  for (const char* alias : {"OBRMC", "OBRROCZ"}) {
    xbase::Area* a = openTable(alias);
    if (!a) continue;
    PlaceGuard guard;
    guard.keep(*a).setOrder(1);
    if (a->seek(Value(prefix))) return true;
  }
  return false;
}

namespace {

Value planColumns() {
  const int k = settings::DL_K();
  std::vector<Value> cols(10);
  cols[kCode] = column("KONTO", 1);
  cols[kName] = column("NAZWA", k + 7, "@K@S33");
  cols[kKind] = column(nullptr, k + 42, "!");
  cols[kOffBalance] = column(nullptr, k + 48, "!");
  cols[kCost] = column(nullptr, k + 54, "!");
  cols[kLength] = column(nullptr, k + 60, "99");
  cols[kKindField] = column("TYP_K", 0);
  cols[kOffField] = column("POZABILANS", 0);
  cols[kCostField] = column("KOSZT", 0);
  cols[kStrukt] = column("STRUKT", 0);
  Value columns = Value::array(std::move(cols));

  // The code: shown through its structure; typed on append only.
  cellOf(columns, kCode, kShow) = block([](Args&) {
    xbase::Area* plan = openTable("DEFPLK");
    return plan && !plan->eof() ? Value(planCodeShown(*plan)) : Value("");
  });
  cellOf(columns, kCode, kWhen) = block([](Args&) { return Value(appending()); });
  cellOf(columns, kCode, kValid) = block([](Args& a) {
    if (!appending()) return Value(true);
    std::string stored;
    if (!planCodeAccepted(textOf(a[1], kCode), true, &stored)) return Value(false);
    // A code typed with its structure's separators is stored without them.
    if (auto g = a[0].as<console::Get>()) g->varPut(Value(stored));
    return Value(true);
  });

  // The settlement box: only for a code up to the synthetic length without a
  // shorter plan code beginning it (whose kind it then takes).
  cellOf(columns, kKind, kWhen) = block([](Args& a) {
    const Value& cols = a[1];
    const std::string code = trim(textOf(cols, kCode));
    if (int(code.size()) > settings::MEMSYNT()) return Value(false);
    xbase::Area* plan = planTable();
    if (!plan) return Value(false);
    PlaceGuard guard;
    guard.keep(*plan).setOrder(1);
    for (std::size_t n = 1; n < code.size(); ++n)
      if (plan->seek(Value(code.substr(0, n))) && trim(fieldText(*plan, "KONTO")) == code.substr(0, n)) {
        cellOf(cols, kKind, kValue) = Value(fieldText(*plan, "TYP_K").substr(0, 1) == "R" ? "X" : " ");
        return Value(false);
      }
    return Value(true);
  });
  for (int c : {kKind, kOffBalance, kCost})
    cellOf(columns, c, kValid) = block([c](Args& a) {
      const Value& cols = a[1];
      const std::string v = textOf(cols, c);
      return Value(v == "X" || trim(v).empty());
    });

  // The off-balance box: once the account has postings it may only become
  // off-balance, after the warning, and never go back.
  cellOf(columns, kOffBalance, kWhen) = block([](Args& a) {
    const Value& cols = a[1];
    if (!hasPostings(textOf(cols, kCode))) return Value(true);
    if (gBefore.offBalance == "T") return Value(false);
    if (!checkingAll(a))
      data::alert("Uwaga ! Dla tego konta istnieją już obroty.;Możesz zmienić status konta na pozabilansowe,;"_cp +
                  "ale będzie to operacja nieodwracalna !"_cp);
    return Value(true);
  });
  cellOf(columns, kCost, kValid) = block([](Args& a) {
    const Value& cols = a[1];
    const std::string v = textOf(cols, kCost);
    if (!(v == "X" || trim(v).empty())) return Value(false);
    if (v == "X" && gBefore.cost != "T" && beginsWith(trim(textOf(cols, kCode)), "4") && !checkingAll(a))
      data::alert("Uwaga !;Zdefiniowanie konta zespołu 4 jako kosztowego, może być;"_cp +
                  "powodem problemów podczas edycji i kontroli kręgu kosztowego"_cp);
    return Value(true);
  });

  // The length: for a synthetic account without segments (on update not in the
  // groups 4 and 5), from MEMSYNT to DL_K, not below the plan's longer codes.
  cellOf(columns, kLength, kWhen) = block([](Args& a) {
    const Value& cols = a[1];
    const std::string code = trim(textOf(cols, kCode));
    const int synt = settings::MEMSYNT();
    if (int(code.size()) != synt || !segmentsOf(code).empty()) return Value(false);
    if (!appending() && (beginsWith(code, "4") || beginsWith(code, "5"))) return Value(false);
    return Value(true);
  });
  cellOf(columns, kLength, kValid) = block([](Args& a) {
    const Value& cols = a[1];
    const int n = int(cellOf(cols, kLength, kValue).number());
    if (n < settings::MEMSYNT() || n > settings::DL_K()) return Value(false);
    const std::string synthetic = trim(textOf(cols, kCode));
    const int longest = longestPlanCode(synthetic);
    if (n < longest) {
      data::alert("Istnieją już dłuższe konta "_cp + synthetic + " . Długość musi być >= od "_cp +
                  twoDigits(longest) + " !");
      return Value(false);
    }
    return Value(true);
  });

  // What is written (the store blocks get the columns): the flags from the
  // boxes, the structure cut to the length.
  cellOf(columns, kKindField, kStore) = block([](Args& a) { return Value(marked(a[0], kKind) ? "R" : " "); });
  cellOf(columns, kOffField, kStore) =
      block([](Args& a) { return Value(marked(a[0], kOffBalance) ? "T" : " "); });
  cellOf(columns, kCostField, kStore) = block([](Args& a) { return Value(marked(a[0], kCost) ? "T" : " "); });
  cellOf(columns, kStrukt, kStore) = block([](Args& a) {
    const Value& columns = a[0];
    std::string picture = textOf(columns, kStrukt);
    if (trim(picture).empty()) picture = defaultPicture();
    MOD_DLSTRUK(picture, defaultPicture(), int(cellOf(columns, kLength, kValue).number()));
    return Value(picture);
  });
  return columns;
}

// The boxes and the length of the record just loaded.
void loadComputed(const Value& cols) {
  cellOf(cols, kKind, kValue) = Value(textOf(cols, kKindField).substr(0, 1) == "R" ? "X" : " ");
  cellOf(cols, kOffBalance, kValue) = Value(textOf(cols, kOffField).substr(0, 1) == "T" ? "X" : " ");
  cellOf(cols, kCost, kValue) = Value(textOf(cols, kCostField).substr(0, 1) == "T" ? "X" : " ");
  cellOf(cols, kLength, kValue) = Value(codeLength(trim(textOf(cols, kStrukt))));
}

PlanFlags flagsOf(const Value& cols) {
  return {marked(cols, kKind) ? "R" : "", marked(cols, kOffBalance) ? "T" : "", marked(cols, kCost) ? "T" : ""};
}

void setSlots(bool closedYear) {
  using registers::BLCHANGE;
  // After a record is loaded: the computed columns.
  BLCHANGE(5, Value(), Value(), block([](Args& a) {
             loadComputed(a[1]);
             return Value();
           }));
  // The headings over the list.
  BLCHANGE(6, Value(), Value(), block([](Args&) {
             const int k = settings::DL_K();
             console::scroll(3, 0, 4, console::maxCol());
             twoLineHeading(3, 1, "Konto", "");
             twoLineHeading(3, k + 7, "Nazwa", "");
             twoLineHeading(3, k + 41, "Rozra", "chunk");
             twoLineHeading(3, k + 47, "Pozabi", "lans");
             twoLineHeading(3, k + 53, "Kosz", "towe");
             twoLineHeading(3, k + 59, "Dług."_cp, "konta");
             return Value();
           }));
  // The edit: the code typed by its width on append; the flags before it kept.
  BLCHANGE(9,
           block([](Args& a) {
             const Value& cols = a[3];
             const bool add = a[2].number() == 1;
             gBefore = add ? PlanFlags{} : flagsOf(cols);
             if (add) {
               loadComputed(cols);
               cellOf(cols, kCode, kValue) = Value(std::string(std::size_t(settings::DL_K()), ' '));
               cellOf(cols, kLength, kValue) = Value(settings::DL_K());
               cellOf(cols, kStrukt, kValue) = Value(defaultPicture());
             }
             cellOf(cols, kCode, kPicture) = Value("@K " + std::string(std::size_t(settings::DL_K()), '#'));
             return Value();
           }),
           Value(),
           block([](Args& a) {
             const Value& cols = a[3];
             cellOf(cols, kCode, kPicture) = Value();
             // Before the write: the changed flags go to every code beginning with this one.
             if (a[4].logical() && console::lastKey() != console::K_ESC &&
                 !propagateFlags(textOf(cols, kCode), gBefore, flagsOf(cols)))
               a.set(4, Value(false));
             return Value();
           }));
  // After the write: the structure of the synthetic account stored.
  BLCHANGE(14, Value(), Value(), block([](Args& a) {
             const Value& cols = a[2];
             xbase::Area* plan = openTable("DEFPLK");
             if (!plan || plan->eof()) return Value();
             TableFileLock lock(*plan);
             if (!lock.held()) return Value();
             PlanValues v;
             v.code = fieldText(*plan, "KONTO");
             v.picture = fieldText(*plan, "STRUKT");
             v.length = int(cellOf(cols, kLength, kValue).number());
             ZMIEN_STRUKT(v);
             plan->commit();
             return Value();
           }));
  // Before a delete: the chart must hold no account of the synthetic account.
  BLCHANGE(15, block([](Args& a) {
             xbase::Area* plan = openTable("DEFPLK");
             if (!plan || plan->eof()) return Value();
             xbase::Area* chart = chartTable();
             if (!chart) {
               data::alert("Błąd otwarcia Kartoteki Sald i Obrotów.;Nie można skasować pozycji bez uprzedniej kontroli."_cp);
               a.set(2, Value(false));
               return Value();
             }
             const std::string code = trim(fieldText(*plan, "KONTO"));
             const std::string synthetic = code.substr(0, std::size_t(std::min<int>(settings::MEMSYNT(), int(code.size()))));
             PlaceGuard guard;
             guard.keep(*chart).setOrder(1);
             if (chart->seek(Value(synthetic))) {
               data::alert("Nie można skasować konta "_cp + synthetic + ",; gdyż istnieje to konto w KSO!"_cp);
               a.set(2, Value(false));
             }
             return Value();
           }),
           Value(), Value());
  // The start: the standard print action replaced, the changes closed with the year.
  BLCHANGE(4, Value(), Value(), block([closedYear](Args&) {
             registers::SETSTDPRINT(true);
             if (closedYear)
               for (int item : {4, 5, 6}) registers::DELMENU(item);
             return Value();
           }));
  BLCHANGE(26, Value(), block([](Args&) {
             // The reports install the printout; without them the action says so.
             if (const auto& print = session::reporting().printPlan) print();
             else ui::notAvailable();
             return Value();
           }),
           Value());
  // The orders by their names: the engine's order choice over "Symbol konta"
  // and "Nazwa konta".
  const Value engineOrder = BLCHANGE(31, Value(), Value(), Value()).array()->items[1];
  BLCHANGE(31, Value(), block([engineOrder](Args& a) {
             Args named = a;
             named.set(1, Value::array({Value("Symbol konta"), Value("Nazwa konta")}));
             return eval::evalValue(engineOrder, named);
           }),
           Value());
  // "Szukaj": the query form by "Konto" or "Nazwa".
  BLCHANGE(27, Value(), block([](Args&) {
             searchPlan();
             return Value();
           }),
           Value());
}

void setHotKeys() {
  registers::HKEYADD(console::K_CTRL_F2, block([](Args&) {
                       SPEC_SLOW();
                       return Value();
                     }),
                     Value("Struktura konta-SŁOWNIKI"_cp), std::nullopt, Value(), std::nullopt);
  registers::HKEYADD(console::K_ALT_F3, block([](Args&) {
                       session::PRZEP_KSO(false);
                       registers::F_REDISP();
                       return Value();
                     }),
                     Value("Dopisanie kont z Planu Kont"), 4, Value(), std::nullopt);
}

}  // namespace

bool DEFSUBSYNT() {
  if (!planTable() || !data::OPENOM() || !data::OPENOR()) return false;
  const bool closedYear = !session::MC_NIE14(true);
  setSlots(closedYear);
  setHotKeys();
  registers::SETPCARGO(planColumns());
  registers::FormDefinition def;
  def.top = 5, def.left = 0, def.bottom = 22, def.right = 79;
  def.table = 122;
  def.order = 1;
  def.rows = 1;
  registers::NFORM(def);
  return true;
}

}  // namespace zux::accounts
