/*
 * Prints the statement of turnovers and balances for a chosen range and group of accounts.
 * DRUK_OBR collects the choice on screen, settles the months and hands it to DRUK_OBR1, which
 * opens the areas and runs a StatementPrint inside CALLPRINT. That object takes sets one by one
 * from its StatementWalk, prints each according to its kind and adds it to the sums of the
 * account, the control-level groups and the report. A change of account prints and clears the sums
 * that have ended. Body lines go through ZW_LW, which turns the page when it is full.
 */
#include "reports/statement_print.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "data/account_code.hpp"
#include "data/areas.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "output/nodata.hpp"
#include "output/printers.hpp"
#include "output/services.hpp"
#include "output/sink.hpp"
#include "output/textout.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/form.hpp"
#include "reports/document_lines.hpp"
#include "reports/kernel.hpp"
#include "reports/report_parts.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using xbase::Money;

// ---------------------------------------------------------------------------
// The small routines.

std::vector<int> SPR_SK_K(const Levels& levels) {
  // Turns the levels into distinct positive lengths, longest first: 3, 0, 5, 3, 0 gives 5, 3.
  std::vector<int> out;
  for (int l : levels)
    if (l > 0 && std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
  std::sort(out.rbegin(), out.rend());
  return out;
}

// Accepts one or two digits from 1 to 12, blanks around them ignored, and rewrites the month as
// two digits: "7" becomes "07". On false the caller's text is unchanged.
bool SPR_M(std::string& month) {
  const std::string t = text::trim(month);
  if (t.empty() || t.size() > 2 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int m = std::atoi(t.c_str());
  if (m < 1 || m > 12) return false;
  month = (m < 10 ? "0" : "") + std::to_string(m);
  return true;
}

std::string FKSUM0() { return N2STR(0); }

std::vector<std::string> TYTUZYT() {
  // The blank first line also carries the page-start sequence that GLOWA puts before it. The outer
  // trim removes the joining blank when either firm line is empty.
  return {"", text::trim(text::trim(output::firmLine(1)) + " " + text::trim(output::firmLine(2))), ""};
}

// Adds the mask's condition to those already given, joined with ".and.". An empty mask is accepted
// and adds nothing; one longer than the account width is refused with the conditions untouched.
bool SPR_K(const std::string& mask, std::string& conditions) {
  const std::string m = text::trim(mask);
  if (int(m.size()) > data::dlK()) return false;
  if (m.empty()) return true;
  const std::string c = groupMask(m, "KONTO").condition;
  conditions = text::trim(conditions).empty() ? c : conditions + ".and." + c;
  return true;
}

bool ST_WYW(DayBookTotals& totals) {
  // Cleared before the question, so the totals are zero even when the mask is abandoned with Esc.
  totals = {};
  return POCZ_GRUP("konto", "Grupa kont ");
}

std::vector<std::string> KONWY_W(const DayBookTotals& t, const std::string& month) {
  auto line = [](const std::string& label, const MoneyPair& p) {
    return text::padRight(label, 40) + moneyText(p.wn) + moneyText(p.ma);
  };
  // The closing line shows the overall difference, debit less credit: 100 and 60 net to 40.
  const MoneyPair net = MoneyPair::net(t.overall.wn - t.overall.ma);
  return {line("Razem mc " + month, t.month), line("Razem", t.total), line("Ogółem"_cp, t.overall),
          line("OGÓŁEM"_cp, net)};
}

std::optional<GroupRange> SPRGRKON() {
  std::optional<GroupRange> r = POCZ_GR_Z("konto", "Grupa kont", "Zakres kont od");
  if (!r) return std::nullopt;
  // POCZ_GR_Z has just set the walk's variables, so the range and the group are read back from
  // there for display.
  const GroupWalk w = groupWalk();
  console::say(6, 47, "ZAKRES KONT ");
  console::say(7, 47, text::padRight("OD " + accountShown(w.from), 32));
  console::say(8, 47, text::padRight("DO " + accountShown(w.to), 32));
  console::say(10, 47, "GRUPA KONT");
  const std::string mask = text::trim(w.group);
  // Cut to 32 characters from column 47, the text ends at column 78 and leaves the frame DRUK_OBR
  // draws at column 79 intact.
  console::say(11, 47,
               text::padRight(mask.empty() ? "   WSZYSTKIE" : mask + " " + SKOK_NKSO(mask, SKOK_NAZ(mask, "")), 32)
                   .substr(0, 32));
  return r;
}

// ---------------------------------------------------------------------------
// DRUK_OBR.

namespace {

// The columns of the lines: document and month, invoice, description, the
// turnover and the balance.
const std::vector<int> kColumns = {14, 15, 31, -18, -18, -18, -18};

// One run of the printout: the walk, the sums of the account, of up to five
// control levels and of the report, and the page with its line counter.
class StatementPrint {
 public:
  StatementPrint(const TurnoverStatementChoice& c, std::string title, xbase::Area& kso, xbase::Area& postings)
      : c_(c), title_(std::move(title)), walk_(c, kso, postings) {
    // A level as long as the whole account is dropped, since the account's own sums already cover
    // it.
    for (int l : SPR_SK_K(c.levels))
      if (l < data::dlK()) groups_.push_back({l, {}, {}});
    // ZMIEN_AG relies on this order: walking it backwards, it meets the longest key first.
    std::reverse(groups_.begin(), groups_.end());  // the shortest outermost
    width_ = totalWidth(kColumns);
  }

  long run() {
    StatementSet s;
    // Asked before the printer is touched, so a choice without data starts no document and returns
    // 0.
    if (!SKIP_1(true, s)) return 0;
    const output::PrinterDef d = output::currentDefinition();
    pageLength_ = d.pageLength;
    newLine_ = output::PRNPARGET(5);
    newPage_ = output::PRNPARGET(6);
    output::PrinterPtr printer = output::GETDEFPRINTER();
    if (printer) printer->StartDoc(title_);
    os::ScopeGuard endDoc([printer] {
      if (printer) printer->EndDoc();
    });
    const output::Device back = output::setDevice(output::Device::Printer);
    // Guards unwind in reverse order, so the output device is restored first and the document is
    // ended after that.
    os::ScopeGuard screen([back] { output::setDevice(back); });
    // Needs the page length, the control sequences and the printer device set above, because it
    // already writes lines.
    GLOWA();
    long count = 0;
    bool more = true;
    while (more) {
      ++count;
      // The Before set has to come first for an account: it prints the heading and sets the group
      // keys that ZMIEN_AG compares later.
      if (s.kind == SetKind::Before) UST_KONT(s);
      else if (s.kind == SetKind::Posting) DRUK_DOW_Z_OBR(s);
      add(s);
      // The account before the next set is read over it, kept in a string
      // whose storage stays from set to set.
      lastAccount_.assign(s.account);
      more = SKIP_1(false, s);
      // By now s holds the next set, so the ended account is passed from the kept copy. After the
      // last set the null pointer makes every group print its sums.
      if (!more || s.account != lastAccount_) ZMIEN_AG(lastAccount_, more ? &s.account : nullptr);
    }
    DRUK_RAZEM("OGÓŁEM"_cp, report_, '=');
    return count;
  }

 private:
  struct Group {
    int length;
    std::string key;
    StatementSums sums;
  };

  bool SKIP_1(bool first, StatementSet& s) { return walk_.next(first, s); }

  void add(const StatementSet& s) {
    account_.add(s);
    report_.add(s);
    for (Group& g : groups_) g.sums.add(s);
  }

  // A new account: the groups it opens, its name and its earlier turnover.
  void UST_KONT(const StatementSet& s) {
    // With levels 3 and 5, account 2010107 gives the keys "201" and "20101". An account shorter
    // than a level is its own key.
    for (Group& g : groups_) g.key = s.account.substr(0, std::size_t(g.length));
    DRUK_KON_I_NAZ(s);
    DRUK_POPRZ_OBR(s);
  }
  void DRUK_KON_I_NAZ(const StatementSet& s) { ZW_LW(Value(text::padRight(shown_(s.account), 20) + s.name)); }
  // The turnover before the first month printed, with the opening balance.
  void DRUK_POPRZ_OBR(const StatementSet& s) {
    ZW_LW(columns(spanned(kColumns, 3),
                  {"OBROTY POPRZEDNIE", moneyText(s.a[8] + s.a[2]), moneyText(s.a[9] + s.a[3])}));
  }
  void DRUK_DOW_Z_OBR(const StatementSet& s) {
    // A zero side is left blank, so a posting line shows just the side it touches.
    ZW_LW(columns(kColumns, {text::padRight(s.document, data::dlD()) + " " + data::periodDigits(s.month), s.identifier,
                             s.description, s.a[0].zero() ? "" : moneyText(s.a[0]),
                             s.a[1].zero() ? "" : moneyText(s.a[1])}));
  }
  // An account ended: its sums, then those of every group whose key changes
  // (innermost first); a group's sums start again.
  void ZMIEN_AG(const std::string& account, const std::string* next) {
    DRUK_RAZEM("RAZEM", account_, '-');
    account_ = {};
    for (auto g = groups_.rbegin(); g != groups_.rend(); ++g) {
      // Once a longer key still fits the next account, all shorter ones do too. From 2010107 to
      // 2010201 the key "20101" fails and is totalled, then "201" fits and its sums run on.
      if (next && next->substr(0, std::size_t(g->length)) == g->key) break;
      const std::string name = SKOK_NKSO(g->key, SKOK_NAZ(g->key, ""));
      DRUK_RAZEM("RAZEM " + accountShown(g->key) + (name.empty() ? "" : " " + name), g->sums, '-');
      g->sums = {};
    }
  }
  // The sums: the period's turnover, the earlier one and the cumulative one
  // from the year's beginning with the closing balance.
  void DRUK_RAZEM(const std::string& label, const StatementSums& s, char rule) {
    const std::vector<int> w = spanned(kColumns, 3);
    // The sums hold months apart, so all four pairs come from the same object and differ just in
    // the months asked for.
    const MoneyPair period = s.period(c_.firstMonth, c_.lastMonth), before = s.before(c_.firstMonth),
                    cumulative = s.cumulative(c_.lastMonth), closing = s.balance(c_.lastMonth);
    ZW_LW(columns(w, {label, moneyText(period.wn), moneyText(period.ma)}));
    ZW_LW(columns(w, {"OBROTY POPRZEDNIE", moneyText(before.wn), moneyText(before.ma)}));
    ZW_LW(columns(w, {"OBROTY NARASTAJĄCE"_cp, moneyText(cumulative.wn), moneyText(cumulative.ma),
                      moneyText(closing.wn), moneyText(closing.ma)}));
    ZW_LW(Value("OD POCZĄTKU ROKU"_cp));
    ZW_LW(Value(std::string(std::size_t(width_), rule)));
  }

  // The page's header: the firm, the title, the stamp with the period, the
  // range, the column words.
  void GLOWA() {
    line_ = 0;
    std::vector<std::string> head = TYTUZYT();
    head.push_back(title_);
    head.push_back(STEMPEL());
    head.push_back(WNAGZMM());
    for (const Value& l : NAGLL()) head.push_back(l.isText() ? l.text() : std::string());
    // The sequence is joined to the first line instead of being written by itself, so it does not
    // count towards the page. The first page goes without it.
    if (page_ > 1) head.front() = newPage_ + head.front();
    // Uses write and not ZW_LW, which could call back into this method while the header is being
    // printed.
    for (const std::string& l : head) write(Value(l));
    headerLines_ = line_;
  }
  std::string STEMPEL() const {
    const std::string period =
        c_.firstMonth == c_.lastMonth
            ? "ZA MIESIĄC: "_cp + monthName(c_.firstMonth)
            : "OD MIESIĄCA: "_cp + monthName(c_.firstMonth) + " DO MIESIĄCA: "_cp + monthName(c_.lastMonth);
    const std::string stamp = "DATA " + eval::dtoc(output::now().date) + "   Str. " + std::to_string(page_);
    // The period is padded to the width left over, which puts the stamp at the right edge. It is
    // built anew for each page because it holds the page number.
    return text::padRight(period, std::max(0, width_ - int(stamp.size()))) + stamp;
  }
  std::string WNAGZMM() const {
    // "WSZYSTKIE" appears when both bounds are empty; with one bound given, just its "OD" or "DO"
    // part is printed.
    std::string r = "ZAKRES KONT: " + (c_.from.empty() && c_.to.empty() ? std::string("WSZYSTKIE") : "");
    if (!c_.from.empty()) r += "OD " + accountShown(c_.from) + " ";
    if (!c_.to.empty()) r += "DO " + accountShown(c_.to) + " ";
    r += "   GRUPA KONT: " + (c_.mask.empty() ? std::string("WSZYSTKIE") : c_.mask);
    return r;
  }
  std::vector<Value> NAGLL() const {
    return {Value(text::padRight("SYMBOL KONTA", 20) + "NAZWA  KONTA"),
            columns(kColumns, {"NR DOW. MIES.", "FAKTURA", "TREŚĆ"_cp, "OBROTY  WINIEN", "OBROTY  MA", "SALDO  WINIEN",
                               "SALDO  MA"}),
            Value(std::string(std::size_t(width_), '-'))};
  }

  // One line, on a new page under its header when this one is full.
  void ZW_LW(const Value& line) {
    // The second test lets at least one line follow each header. With a page length of 5 and a
    // header of 9 lines, the first line is printed at 9 and the next one turns the page; without
    // the test a new header would precede every line.
    if (line_ >= pageLength_ && line_ > headerLines_) {
      ++page_;
      GLOWA();
    }
    write(line);
  }
  void write(const Value& line) {
    // Lines are counted for an export as well, so its pages turn at the same places.
    ++line_;
    if (output::exportActive()) {
      output::WINDEVOUT(line);
      return;
    }
    // The export takes the value as it is, while the printer needs plain text with the line ending
    // added; a value that is not text prints as an empty line.
    output::WINDEVOUT(Value((line.isText() ? line.text() : std::string()) + newLine_));
  }

  std::string monthName(int m) const { return periods_(data::periodDigits(m)); }

  // Held by reference, so the choice must outlive this object.
  const TurnoverStatementChoice& c_;
  std::string title_;
  StatementWalk walk_;
  std::vector<Group> groups_;
  StatementSums account_, report_;
  std::string lastAccount_;
  int width_ = 0;
  int pageLength_ = 66, line_ = 0, page_ = 1, headerLines_ = 0;
  std::string newLine_, newPage_;
  // Mutable because monthName, a const method, calls it.
  mutable PeriodNames periods_;
  // The accounts' codes as their lines show them.
  data::ShownAccounts shown_;
};

}  // namespace

double DRUK_OBR1(const TurnoverStatementChoice& choice, const std::string& title, bool preview) {
  eval::ProcFrame frame("DRUK_OBR1");
  StatementAreas areas;
  if (!areas.open()) return 0;
  // The block captures this function's locals by reference and must not be kept beyond the call.
  Value body(eval::makeBlock([&](Args&) {
    xbase::Area::Scan scanChart(areas.kso());
    xbase::Area::Scan scanPostings(areas.postings());
    StatementPrint p(choice, title, areas.kso(), areas.postings());
    return Value(double(p.run()));
  }));
  const double n = registers::CALLPRINT(body, preview, Value());
  // Areas that fail to open return earlier, without this message.
  if (n == 0) output::tellNoData();
  return n;
}

bool DRUK_OBR(bool trial, const std::string& codeText) {
  eval::ProcFrame frame("DRUK_OBR");
  // Closes the tables on every way out, an abandoned question included.
  os::ScopeGuard closeAll([] { data::DBCLOSEANY(); });
  TurnoverStatementChoice c = choiceOfCode(codeText);
  if (!openStatementTables(c.table, trial)) return false;
  const std::string kind = c.kind == 'S' ? "ZBIORCZE" : "";
  const std::string title = "ZESTAWIENIE " + kind + " OBROTÓW I SALD NA WYBRANYCH KONTACH"_cp;
  data::RAMKA(title);
  console::boxSingle(4, 44, 22, 79);
  const std::optional<GroupRange> range = SPRGRKON();
  if (!range) return false;
  const GroupWalk g = groupWalk();
  eval::PrivateScope vars;
  // Holds the length of the group mask; it is declared before SPRSTK0 is called and lives until
  // this function returns.
  vars.declare("IL", Value(double(g.group.size()), -1, 0));
  const std::optional<Levels> levels = SPRSTK0();
  if (!levels) return false;
  c.from = text::trim(range->from);
  c.to = text::trim(range->to);
  c.mask = g.group;
  c.condition = g.condition;
  c.levels = *levels;
  // The yearly table is printed from month 1 to the last one found in it, and nothing is printed
  // when none is found. Other tables give the book month alone.
  if (c.table == kYearPostingsTable) {
    const std::optional<int> last = lastYearlyMonth(*xbase::workspace().find("OBROTY"));
    if (!last) return false;
    c.firstMonth = 1;
    c.lastMonth = *last;
  } else {
    // Text that is not a number reads as 0 and is raised to 1; a value above 14 is lowered to 14.
    c.firstMonth = c.lastMonth = std::clamp(std::atoi(data::memmm().c_str()), 1, 14);
  }
  // The choice and title are captured by value, so each call of the block prints from the same
  // copy.
  runContract([c, title](bool preview) { return DRUK_OBR1(c, title, preview); });
  return true;
}

namespace {

bool drukObrFn(bool trial, const std::string& code) { return DRUK_OBR(trial, code); }
std::string fksum0Fn() { return FKSUM0(); }
// The month is taken by reference because SPR_M rewrites it in two digits.
bool sprMFn(std::string& month) { return SPR_M(month); }

constexpr eval::FnRow kStatementPrintFunctions[] = {
    {"DRUK_OBR", eval::typed<&drukObrFn>},
    {"FKSUM0", eval::typed<&fksum0Fn>},
    {"SPR_M", eval::typed<&sprMFn>},
};

}  // namespace

void registerStatementPrintFunctions() { eval::registerFunctions(kStatementPrintFunctions); }

}  // namespace zux::reports
