// The evaluator's adapters of the plan of accounts: arguments in, out-arguments
// by reference, the register's work values read from its variables.
#include "accounts/setup.hpp"

#include "accounts/checks.hpp"
#include "accounts/month_choice.hpp"
#include "accounts/plan_changes.hpp"
#include "accounts/plan_register.hpp"
#include "accounts/searches.hpp"
#include "accounts/structure.hpp"
#include "accounts/window.hpp"
#include "data/globals.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"
#include "session/account_lists.hpp"

namespace zux::accounts {

using eval::Args;
using eval::Value;

namespace {

// A value that is not text becomes an empty string, which the adapters treat as "not given".
std::string textArg(Args& a, std::size_t i) { return a[i].isText() ? a[i].text() : std::string(); }

// Reads rows laid out as dictionary, start, check, length, ident, width. Short rows leave the
// remaining members at their defaults, and elements that are not arrays are skipped. The attached
// flag has no column and is not filled.
std::vector<Segment> segmentsFrom(const Value& v) {
  std::vector<Segment> out;
  if (!v.isArray()) return out;
  for (const Value& row : v.array()->items) {
    if (!row.isArray()) continue;
    const auto& r = row.array()->items;
    Segment s;
    if (r.size() > 0) s.dictionary = r[0].text();
    if (r.size() > 1) s.start = int(r[1].number());
    if (r.size() > 2) s.check = r[2].logical();
    if (r.size() > 3) s.length = int(r[3].number());
    if (r.size() > 4) s.ident = r[4].text();
    if (r.size() > 5) s.width = int(r[5].number());
    out.push_back(s);
  }
  return out;
}

// The column order must match segmentsFrom, since the result of INFO_KONTA can be handed to
// ROB_PICT.
Value segmentRows(const std::vector<Segment>& segments) {
  std::vector<Value> rows;
  for (const Segment& s : segments)
    rows.push_back(Value::array({Value(s.dictionary), Value(s.start), Value(s.check), Value(s.length),
                                 Value(s.ident), Value(s.width)}));
  return Value::array(std::move(rows));
}

// The register's work values (R_KONTO, R_NAZWA, R_TYP_K, R_STRUKT, R_DL).
PlanValues workValues() {
  namespace g = data::globals;
  PlanValues v;
  v.code = g::text("R_KONTO").value_or("");
  v.name = g::text("R_NAZWA").value_or("");
  // Left as an optional: when R_TYP_K is absent, RP_PL does not touch the stored TYP_K.
  v.kind = g::text("R_TYP_K");
  v.picture = g::text("R_STRUKT").value_or("");
  // A zero R_DL counts as no length, and ZMIEN_STRUKT then uses the full code width.
  if (std::optional<double> dl = g::number("R_DL"); dl && *dl != 0) v.length = int(*dl);
  return v;
}

// Up to five positions are taken; missing ones stay 0 and extra ones are ignored. Only the first
// character of the fill text counts, with 'X' when it is empty.
Value formKonto(Args& a) {
  std::array<int, 5> positions{};
  if (a[0].isArray()) {
    const auto& items = a[0].array()->items;
    for (std::size_t i = 0; i < 5 && i < items.size(); ++i) positions[i] = int(items[i].number());
  }
  const std::string fill = textArg(a, 2);
  return Value(FORMKONTO(positions, int(a[1].number()), fill.empty() ? 'X' : fill[0]));
}

// Gives the synthetic length and the picture through the first two arguments, and the picture
// again as the result.
Value uniStru(Args& a) {
  DefaultStructure d = UNI_STRU();
  a.set(0, Value(d.syntheticLength));
  a.set(1, Value(d.picture));
  return Value(d.picture);
}

Value robStrukt(Args& a) {
  std::string synthetic = textArg(a, 0);
  // Without a code the plan's current record supplies it, provided DEFPLK is open and not at its
  // end. Otherwise the code stays empty.
  if (synthetic.empty())
    if (xbase::Area* plan = xbase::workspace().find("DEFPLK"); plan && plan->used() && !plan->eof())
      synthetic = plan->get("KONTO").text();
  std::string picture = ROB_STRUKT(synthetic);
  // The same argument carries the code in and the picture out, so it is overwritten only when
  // passed by reference.
  if (a.byRef(0)) a.set(0, Value(picture));
  return Value(picture);
}

Value modDlstruk(Args& a) {
  std::string picture = textArg(a, 0);
  // The picture is changed in place and handed back through the first argument; the result is the
  // number of code positions kept.
  const int n = MOD_DLSTRUK(picture, textArg(a, 1), int(a[2].number()));
  a.set(0, Value(picture));
  return Value(n);
}

Value pisPict(Args& a) {
  AccountMask m = PIS_PICT(textArg(a, 0));
  if (a.byRef(1)) a.set(1, Value(m.length));
  return Value(m.mask);
}

// On failure KZ_KRES leaves the account as it was, so the write-back then returns the same text.
Value kzKres(Args& a) {
  std::string account = textArg(a, 0);
  const bool ok = KZ_KRES(account);
  a.set(0, Value(account));
  return Value(ok);
}

Value kontrKont(Args& a) {
  std::vector<std::string> list;
  const bool ok = KONTR_KONT(a[0].logical(), textArg(a, 1), &list);
  if (a.byRef(2)) {
    // An array passed by the caller is extended, so lines from several calls collect in one list.
    // Lines already present are skipped: {"A"} with new lines "A", "B", "B" becomes {"A", "B"}.
    Value target = a[2].isArray() ? a[2] : Value::newArray();
    for (const std::string& line : list) {
      bool known = false;
      for (const Value& v : target.array()->items) known = known || (v.isText() && v.text() == line);
      if (!known) target.array()->items.push_back(Value(line));
    }
    a.set(2, target);
  }
  return Value(ok);
}

// Gives ZM_MC a plain signature from which the typed adapter converts the arguments; both may be
// absent.
std::optional<std::string> zmMc(std::optional<std::string> prompt, std::optional<std::string> preselected) {
  return ZM_MC(prompt, preselected);
}

// The names are those by which evaluated code calls these functions. SPR_KR starts at position 1
// when its first argument is absent. ZMIEN_STRUKT has no outcome of its own, so its row answers
// true in every case, while SPEC_SLOW returns an empty value.
const eval::FnRow kAccountFunctions[] = {
    {"FORMKONTO", formKonto},
    {"UNI_STRU", uniStru},
    {"ROB_PICT", [](Args& a) { return Value(ROB_PICT(a[0].logical(), segmentsFrom(a[1]))); }},
    {"ROB_STRUKT", robStrukt},
    {"MOD_DLSTRUK", modDlstruk},
    {"PIS_PICT", pisPict},
    {"RYS_PICT", [](Args& a) { return Value(RYS_PICT(textArg(a, 0), a[1].logical(), int(a[2].number()))); }},
    {"SPR_KR", [](Args& a) { return Value(SPR_KR(a.has(0) ? int(a[0].number()) : 1, textArg(a, 1))); }},
    {"KZ_KRES", kzKres},
    {"DOP_SYNT", [](Args& a) { return Value(DOP_SYNT(textArg(a, 0))); }},
    {"RP_PL", [](Args&) { return Value(RP_PL(workValues())); }},
    {"ZMIEN_STRUKT", [](Args& a) {
       ZMIEN_STRUKT(workValues(), a[0].logical());
       return Value(true);
     }},
    {"POLE_NAZWA", [](Args&) { return Value(POLE_NAZWA()); }},
    {"ZM_ROK", [](Args& a) { return Value(ZM_ROK(textArg(a, 0))); }},
    {"INFO_KONTA", [](Args& a) { return segmentRows(segmentsOf(textArg(a, 0))); }},
    {"KONTR_KONT", kontrKont},
    {"WYP_FAK", [](Args& a) { return Value(WYP_FAK(textArg(a, 0), textArg(a, 1), textArg(a, 2))); }},
    {"DEFSUBSYNT", [](Args&) { return Value(DEFSUBSYNT()); }},
    {"ZM_MC", eval::typed<&zmMc>},
    {"SPEC_SLOW", [](Args&) {
       SPEC_SLOW();
       return Value();
     }},
};

}  // namespace

void registerAccountFunctions() {
  eval::registerFunctions(kAccountFunctions);
  registerSegmentEditorCallbacks();
  registerWindowFunctions();
  // The session layer reaches the pick lists through these hooks. Both leave the name-order flag
  // at its default, so the lists open in code order.
  session::accountLists().chartAccounts = [](console::Get* field, const std::string& prefix) {
    return SZUKKONTO(field, prefix);
  };
  session::accountLists().syntheticAccounts = [](console::Get* field) { return SZUKKSYNT(field); };
}

}  // namespace zux::accounts
