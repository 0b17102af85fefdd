/*
 * Prints the records of a statement table as a report, one line per record, with a heading
 * wherever the section changes. PRINTESPR opens the table, puts it in section order, leaves the
 * kind in t_print and starts WYDRUK. WGLOFJIN builds the descriptions and flags that WLINFJIN
 * looks up for its lines, and WNAGFJIN prints the column headings. The callbacks share t_print, so
 * it must be set before WYDRUK runs and is cleared afterwards.
 */
#include "statutory/statement_print.hpp"

#include <cstdlib>
#include <map>
#include <set>

#include "data/areas.hpp"
#include "data/frontend.hpp"
#include "data/widths.hpp"
#include "output/dispatcher.hpp"
#include "output/textout.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "statutory/jpk_text.hpp"
#include "statutory/statement_data.hpp"
#include "statutory/statement_templates.hpp"

namespace zux::statutory {

using eval::Args;
using eval::Value;
using namespace zux::literals;

namespace {

// WLINFJIN compares a record only with the one before it, so this order is what gives each section
// a single heading.
constexpr int kByRow = 2;  // DZIAL+NR
constexpr int kNameWidth = 59;

// What the callbacks of one printout share: the kind, the rows' descriptions
// by section and key, the flags among the built-in rows, and the section
// printed last.
struct Printout {
  // Not owned. While it is null, WLINFJIN prints nothing.
  const StatementKind* kind = nullptr;
  std::map<EntryKey, std::string> descriptions;
  std::set<EntryKey> flags;
  // No section is -1, so the first record printed gets a heading.
  int section = -1;
};
thread_local Printout t_print;

int amountWidth() { return data::width(data::Width::W); }

// The layout stays in force for the print calls that follow, until another one is set.
void layout(std::vector<int> widths) {
  std::vector<Value> spec;
  for (int w : widths) spec.emplace_back(w);
  output::OUTLINE(Value::array(std::move(spec)), Value(true), Value(), Value());
}
// {59 left, the amount width right twice, what is left of 60}.
void amountLayout() { layout({kNameWidth, -amountWidth(), -amountWidth(), 60 - 2 * amountWidth()}); }
// {59, 3, 8, 50}: the description, the flag, the date and the text.
void dataLayout() { layout({kNameWidth, 3, 8, 50}); }

// The column widths add up to 119 whatever the amount width is: with 14 they are 59, 14, 14 and
// 32.
int lineWidth() {
  return output::layoutWidth(output::layoutFrom(Value::array(
      {Value(kNameWidth), Value(amountWidth()), Value(amountWidth()), Value(60 - 2 * amountWidth())})));
}

// Formats the cells by the layout set last, so amountLayout or dataLayout must come first; both
// expect four cells.
void print(const std::vector<std::string>& cells) {
  std::vector<Value> values;
  for (const std::string& c : cells) values.emplace_back(c);
  const Value line = output::OUTLINE(Value::array(std::move(values)), Value(), Value(), Value());
  output::reportLine(line.isText() ? line.text() : std::string());
}

void pageHeader() { output::N_POCZ(lineWidth(), "Dane do e-sprawozdania finansowego", "", ""); }

// A text of the table as a line shows it: control bytes as blanks, the
// box-drawing and block characters left out.
std::string printable(const std::string& cp852) {
  std::string out;
  for (char c : cp852) {
    // The cast matters where char is signed: letters above 0x7F would be negative and pass for
    // control bytes.
    if (static_cast<unsigned char>(c) < 0x20) out += ' ';
    else if (!jpkText(std::string(1, c)).empty()) out += c;
  }
  return text::trim(out);
}

std::string fieldText(xbase::Area& a, const char* name) { return text::trim(a.get(name).text()); }

}  // namespace

Value WGLOFJIN(Args&) {
  t_print.descriptions.clear();
  t_print.flags.clear();
  t_print.section = -1;
  if (const StatementKind* k = t_print.kind) {
    // A missing template is skipped, and its section's lines then show the bare keys. For a
    // repeated key, emplace keeps the first description.
    for (int section = 3; section <= 6; ++section) {
      std::optional<std::string> text = readTemplate(*k, section);
      if (!text) continue;
      for (const SectionRow& r : templateRows(*text, *k, section))
        t_print.descriptions.emplace(EntryKey{section, r.key}, text::trim(r.description));
    }
    for (const BuiltInRow& r : introductionRows(*k)) {
      if (r.key.empty()) continue;
      t_print.descriptions.emplace(EntryKey{kIntroductionSection, r.key}, text::trim(r.label));
      if (r.type == 'L') t_print.flags.insert({kIntroductionSection, r.key});
    }
    for (const BuiltInRow& r : companyRows()) t_print.descriptions.emplace(EntryKey{kCompanySection, r.key}, r.label);
  }
  amountLayout();
  pageHeader();
  return Value();
}

Value WNAGFJIN(Args&) {
  // WGLOFJIN has already printed the page header once, so it is repeated here only from LS() 2 on.
  if (output::vars::LS() >= 2) pageHeader();
  // Two heading lines are needed because amount lines and data lines use different layouts.
  amountLayout();
  print({"Nazwa", "Kwota A", "Kwota B", ""});
  dataLayout();
  print({"", "", "Data", "Dane"});
  output::reportLine(std::string(std::size_t(lineWidth()), '-'));
  return Value();
}

Value WLINFJIN(Args&) {
  xbase::Area* a = xbase::workspace().find("SFIN");
  if (!a || !t_print.kind) return Value();
  // A blank or non-numeric DZIAL gives 0, and the record is passed over.
  const int section = std::atoi(fieldText(*a, "DZIAL").c_str());
  if (section <= 0) return Value();
  if (section != t_print.section) {
    t_print.section = section;
    output::reportLine(std::string(kNameWidth, '-'));
    output::reportLine(">>> " + t_print.kind->sectionName(section));
    output::reportLine(std::string(kNameWidth, '-'));
  }
  const std::string key = fieldText(*a, "NAZWA");
  auto it = t_print.descriptions.find({section, key});
  const std::string description = it == t_print.descriptions.end() ? key : it->second;
  // From section 3 on only the two amounts are printed; date, flag and text belong to sections 1
  // and 2.
  if (section >= 3) {
    amountLayout();
    print({description, amountText(a->money("KWOTAA")), amountText(a->money("KWOTAB")), ""});
    return Value();
  }
  const Value date = a->get("DATA");
  const std::string text = printable(a->get("OPIS").text());
  // A row the program knows is a flag by its type (an empty text is no
  // "NIE"); another program's entry by having neither date nor text.
  const bool known = it != t_print.descriptions.end();
  // A known text row left empty thus prints a blank cell, while an unknown entry with neither date
  // nor text prints TAK or NIE from LOG.
  const bool flag = known ? t_print.flags.count({section, key}) > 0
                          : (!date.isDate() || date.date().empty()) && text.empty();
  dataLayout();
  print({description, flag ? (a->get("LOG").logical() ? "TAK" : "NIE") : "",
         date.isDate() && !date.date().empty() ? eval::dtoc(date.date()) : "", text});
  return Value();
}

bool PRINTESPR(int table) {
  eval::ProcFrame frame("PRINTESPR");
  const StatementKind* kind = statementKind(table);
  if (!kind) {
    data::alert("Błędny typ raportu."_cp);
    return false;
  }
  if (!openStatementTable(table)) return false;
  os::ScopeGuard close([table] { data::TAVOCLOSE(table); });
  xbase::Workspace& ws = xbase::workspace();
  const int caller = ws.current();
  // The guards run in reverse order: the shared state is cleared, the caller's area selected
  // again, and only then the table closed.
  os::ScopeGuard back([&ws, caller] { ws.select(caller); });
  ws.select(table);
  // Acts on the selected area, so the select must come first.
  ws.area().setOrder(kByRow);
  t_print = Printout{kind, {}, {}, -1};
  os::ScopeGuard forget([] { t_print = Printout{}; });
  eval::PrivateScope contract;
  contract.declare("czy_ekr", Value(true));
  // FJIN is also the ending of the three callbacks' names.
  contract.declare("NT", Value("FJIN"));
  output::WYDRUK(Value(), {}, Value());
  return true;
}

}  // namespace zux::statutory
