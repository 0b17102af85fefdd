/*
 * Builds two journal printouts from the month fields of the journals table: one line per journal
 * for a single month, or a block of month lines per chosen journal. FKW_WOD and FKW_SDZ check the
 * folder, open the tables and ask for the month or the journals, then hand runContract a callback
 * to FKW_WOD1 or FKW_SDZ2. Those bodies fill a GroupedReport with lambdas for source, lines, sums,
 * titles and footer and pass it to runGrouped. The lambdas read the current record of tables found
 * by alias in the shared workspace, so the outer function keeps them open until runContract
 * returns.
 */
#include "reports/journals.hpp"

#include "data/areas.hpp"
#include "data/by_name.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "output/dispatcher.hpp"
#include "output/myprint.hpp"
#include "output/textout.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/form.hpp"
#include "reports/kernel.hpp"
#include "reports/work_index.hpp"
#include "reports/pickers.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection_forms.hpp"
#include "reports/selection.hpp"
#include "session/reporting.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using output::RecordValues;

namespace {

constexpr int kMoneyWidth = 19;
// Upper limit on the codes of one selection. It also bounds the length of the index condition
// built in FKW_SDZ2.
constexpr int kMaxJournals = 21;

// The alias is looked up anew at each call, and callers test the result for null before using it.
xbase::Area* areaOf(const char* alias) { return xbase::workspace().find(alias); }

// A journal's turnover over the months, added in grosze.
xbase::Money journalSum(xbase::Area& a, char side, int from, int to) {
  // Both ends of the range count: side 'W' from 1 to 3 adds MIESWN01, MIESWN02 and MIESWN03. A
  // side other than 'W' reads the Ma fields, and a range with from above to gives zero.
  xbase::Money s;
  std::string prefix = side == 'W' ? "MIESWN" : "MIESMA";
  for (int m = from; m <= to; ++m) s += a.money(prefix + data::periodDigits(m));
  return s;
}

// A title as lines of the title box of a report of that width: a title too long
// for the box goes on in the next line after its last comma that fits.
std::vector<Value> titleWrapped(std::string title, int reportWidth) {
  // A report 100 wide leaves 62 characters; one 50 wide gets the minimum of 20 instead of 12.
  // Taking the maximum before the cast keeps a narrow report from turning into a huge unsigned
  // number.
  const std::size_t room = std::size_t(std::max(reportWidth - 38, 20));
  std::vector<Value> out;
  while (title.size() > room) {
    // The search starts at room - 1 so that the comma itself still fits: with room 20 and commas
    // at positions 7 and 18 the piece is 19 characters long. Without a comma the title is cut at
    // room. The cut is at least 1, so the loop ends.
    std::size_t cut = title.rfind(',', room - 1);
    cut = cut == std::string::npos ? room : cut + 1;
    out.emplace_back(title.substr(0, cut));
    title.erase(0, cut);
  }
  out.emplace_back(title);
  return out;
}

// The journals table of the data folder, closed when the report ends.
struct OpenedTables {
  // Aliases to close. The destructor looks each one up again, so a table closed in the meantime is
  // skipped.
  std::vector<const char*> aliases;
  ~OpenedTables() {
    for (const char* a : aliases)
      if (xbase::Area* area = areaOf(a)) xbase::workspace().close(area->number());
  }
};
// The alias is noted after a successful opening, so a failure leaves nothing to close.
bool openJournals(bool trial, OpenedTables& opened) {
  if (!data::TAVOOPEN(117, {}, {}, nullptr, dataFolder(trial))) return false;
  opened.aliases.push_back("RDZN");
  return true;
}

int periodNumber(const std::string& mm) { return std::atoi(mm.c_str()); }

// The records of the journals table in its order, one at a time.
std::function<bool(bool, RecordValues&)> journalSource(xbase::Area& a, std::function<bool(xbase::Area&)> take = {}) {
  // The area is held by reference and must outlive the returned function. The first call goes to
  // the top and later calls step on from the current record, so the lambdas that read a journal
  // must leave the record pointer where it is. The end of the table is tested before the filter is
  // asked.
  return [&a, take](bool first, RecordValues&) {
    if (first) a.goTop();
    else a.skip();
    while (!a.eof() && take && !take(a)) a.skip();
    return !a.eof();
  };
}

}  // namespace

// ---------------------------------------------------------------------------
// The journal turnovers of a month.

std::optional<std::string> openMonthChoice() {
  int mm = periodNumber(data::memmm());
  // A missing MEMMC2, or one that is not a logical value, counts as false, and the booking month
  // is returned without a question.
  Value open2 = eval::varExists("MEMMC2") ? eval::varGet("MEMMC2") : Value(false);
  // Month "13" skips the question too, which keeps mm + 1 below within 13.
  if (!(open2.isLogical() && open2.logical()) || data::memmm() == "13") return data::memmm();
  eval::PrivateScope choice;
  // NMC carries the answer. It starts at 1, the current month, before the form is built and is
  // read back after the alert: with booking month "05" a 2 gives "06", and any other value gives
  // "05".
  choice.declare("NMC", Value(1));
  Value form = Value::array({});
  Value specs = Value::array({});
  WYBORMIES(form, specs, kMonthPostingsTable, true);
  ui::AlertRequest q;
  q.text = "Określ zakres wydruku:"_cp;
  q.options = form;
  if (ui::alertBox(q) == 0) return std::nullopt;
  Value nmc = eval::varGet("NMC");
  return data::periodDigits(nmc.isNumber() && nmc.number() == 2 ? mm + 1 : mm);
}

std::optional<std::string> journalTurnoverMonth(bool yearly) {
  int mm = periodNumber(data::memmm());
  if (!yearly) return openMonthChoice();
  // The yearly postings: the booking month counts once the first journal has turnover in it.
  int last = mm - 1;
  // Turnover on either side is enough: in booking month 5, MIESWN05 and MIESMA05 both zero leave
  // last at 4, otherwise it becomes 5. Moving to the top does no harm to the report, whose source
  // starts from the top again.
  if (xbase::Area* j = areaOf("RDZN")) {
    j->goTop();
    if (!j->eof() && !(j->money("MIESWN" + data::periodDigits(mm)).zero() && j->money("MIESMA" + data::periodDigits(mm)).zero())) last = mm;
  }
  // Reached, for example, in month 1 while the first journal has no turnover: last is 0 and there
  // is no month to offer.
  if (last < 1) {
    ui::alert("Zestawienie działa dla miesięcy następnych;po miesiącu początkowym danego roku finansowego"_cp);
    return std::nullopt;
  }
  std::string chosen = WYB_MC(last);
  if (chosen == "00") {
    ui::alert("Niewybrany żaden miesiąc."_cp);
    return std::nullopt;
  }
  return chosen;
}

double FKW_WOD1(bool trial, bool preview, const std::string& month) {
  xbase::Area* j = areaOf("RDZN");
  if (!j) return 0;
  const int mm = periodNumber(month);
  const std::string period = data::MCPRAWD(Value(month));
  // One set of widths serves the lines, the header and the footer, so the columns stay aligned
  // when a width changes.
  const std::vector<int> widths{8, 31, -kMoneyWidth, -kMoneyWidth, -kMoneyWidth, -kMoneyWidth};
  const int width = totalWidth(widths);
  output::GroupedReport r;
  r.source = journalSource(*j);
  r.detail = [j, mm, widths](const Value&, RecordValues&) {
    return columns(widths, {j->get("DZIENNIK").text(), j->get("NAZWAD").text(),
                            moneyText(journalSum(*j, 'W', mm, mm)), moneyText(journalSum(*j, 'M', mm, mm)),
                            moneyText(journalSum(*j, 'W', 1, mm)), moneyText(journalSum(*j, 'M', 1, mm))});
  };
  r.accumulate = [j, mm](const Value& acc, RecordValues&) {
    // The sums stand in the order month Wn, month Ma, cumulative Wn, cumulative Ma. The footer
    // reads them by the same positions, so the two must change together.
    std::vector<xbase::Money> s = moneySums(acc, 4);
    s[0] += journalSum(*j, 'W', mm, mm);
    s[1] += journalSum(*j, 'M', mm, mm);
    s[2] += journalSum(*j, 'W', 1, mm);
    s[3] += journalSum(*j, 'M', 1, mm);
    return moneySumsValue(std::move(s));
  };
  output::GroupLevel whole;
  // The key is the same for all records, so the journals form one group and its footer closes the
  // report.
  whole.key = [](const Value&, RecordValues&) { return Value("*"); };
  whole.footer = [period, widths, width](const Value&, const Value& acc, RecordValues&) {
    std::vector<xbase::Money> s = moneySums(acc, 4);
    data::uiComment("Naliczanie obrotów z KSO. Proszę czekać."_cp);
    // The opening sums come from the whole chart, read when the footer is built. Without a KSO
    // area they stay zero.
    xbase::Money bown, boma;
    if (xbase::Area* kso = areaOf("KSO")) {
      xbase::Area::Scan scan(*kso);
      for (kso->goTop(); !kso->eof(); kso->skip()) {
        bown += kso->money("BOWN");
        boma += kso->money("BOMA");
      }
    }
    data::uiComment("");
    std::vector<int> label = spanned(widths, 2);
    std::vector<int> opening = spanned(widths, 4);
    return lines({Value(std::string(std::size_t(width), '-')),
                  columns(label, {"Razem miesiąc: "_cp + period, moneyText(s[0]), moneyText(s[1]), moneyText(s[2]),
                                  moneyText(s[3])}),
                  Value(""), Value(std::string(std::size_t(width), '-')),
                  columns(opening, {"Bilans otwarcia:", moneyText(bown), moneyText(boma)}),
                  columns(opening, {"Obroty narastające:"_cp, moneyText(s[2] + bown), moneyText(s[3] + boma)}),
                  Value(std::string(std::size_t(width), '='))});
  };
  r.levels.push_back(std::move(whole));
  r.titles = [period, trial](RecordValues&) {
    std::vector<Value> t{Value("ZESTAWIENIE OBROTÓW DZIENNIKÓW ZA MIESIĄC "_cp + period)};
    if (trial) t.emplace_back("Próbne księgowanie"_cp);
    return lines(std::move(t));
  };
  r.columnHeader = [widths, width](int, RecordValues&) {
    return lines({columns(widths, {"Dziennik", "Nazwa dziennika", "Obroty Wn", "Obroty Ma", "Narastająco Wn"_cp,
                                   "Narastająco Ma"_cp}),
                  Value(std::string(std::size_t(width), '-'))});
  };
  r.width = width;
  return runGrouped(r, preview);
}

bool FKW_WOD(bool trial, bool yearly) {
  eval::ProcFrame frame("FKW_WOD");
  ui::RAMA0(Value("Zestawienie obrotów dzienników "_cp), Value());
  if (!trialFolderReady(trial)) return false;
  // Declared before the first opening, so each later return, a refused month included, closes what
  // was opened so far.
  OpenedTables opened;
  if (!openJournals(trial, opened)) return false;
  if (!data::OPENKSO(false, std::nullopt, {}, trial)) return false;
  opened.aliases.push_back("KSO");
  std::optional<std::string> month = journalTurnoverMonth(yearly);
  if (!month) return false;
  // The callback owns a copy of the month and builds the report anew whenever it is called, for
  // preview or print.
  runContract([trial, m = *month](bool preview) { return FKW_WOD1(trial, preview, m); });
  return true;
}

// ---------------------------------------------------------------------------
// The monthly sums of chosen journals.

JournalSelection journalSelection(const std::string& answer) {
  JournalSelection s;
  // The multiple choice writes the codes trimmed and separated by blanks: a
  // code of three letters is followed by a blank as a shorter one is.
  std::size_t word = 0;
  while (int(s.codes.size()) < kMaxJournals && (word = answer.find_first_not_of(' ', word)) != std::string::npos) {
    // The last word has no blank after it; the minimum turns "not found" into the length of the
    // answer.
    std::size_t end = std::min(answer.find(' ', word), answer.size());
    // The answer "ABCDE F" gives "ABC", "DE " and "F  ". Padding to three characters is what lets
    // the codes match the field in the condition of FKW_SDZ2. The limit is tested here as well,
    // since one long word can hold many codes.
    for (std::size_t at = word; at < end && int(s.codes.size()) < kMaxJournals; at += 3) {
      std::string code = answer.substr(at, std::min<std::size_t>(3, end - at));
      code.resize(3, ' ');
      // True when 20 codes are held and the 21st is about to be added. The dots follow the 20th
      // code directly, ahead of the comma.
      if (s.codes.size() + 1 == kMaxJournals) s.title += "...";
      if (!s.codes.empty()) s.title += ",";
      s.title += code;
      s.codes.push_back(code);
    }
    word = end;
  }
  return s;
}

double FKW_SDZ2(bool trial, bool preview, const JournalSelection& chosen) {
  xbase::Area* j = areaOf("RDZN");
  if (!j) return 0;
  // The journals table on a work index of its own, holding only the chosen
  // journals in the table's current order.
  std::string cond = "FIELD->DZIENNIK$\"";
  // The xBase operator $ asks whether the left text occurs in the right one: "ABC" and "DE " make
  // the list "ABC|DE |". The bar stops a match across two neighbours; without it "ABC" and "DEF"
  // would also let in a journal "BCD".
  for (const std::string& c : chosen.codes) cond += c + "|";
  cond += "\"";
  xbase::IndexOptions io;
  // A table without an order is keyed by record number, which keeps its physical order.
  io.key = xbase::compileExpression(j->orderKey().empty() ? "RECNO()" : j->orderKey());
  io.forCond = xbase::compileExpression(cond);
  // The index must stand before the goTop below, which looks for the first chosen journal, and the
  // object must live until runGrouped has returned.
  WorkIndex index(*j, "szukrob", io);
  if (!index.built()) {
    ui::alert("Nie można utworzyć indeksu roboczego wybranych dzienników."_cp);
    return 0;
  }
  const int mm = periodNumber(data::memmm());
  // The months listed: the booking month once the first chosen journal has turnover in it.
  int listed = mm - 1;
  // In booking month 1 without turnover in this first journal, listed is 0 and the journals print
  // their total line without month lines.
  j->goTop();
  if (!j->eof() && !(j->money("MIESWN" + data::periodDigits(mm)).zero() && j->money("MIESMA" + data::periodDigits(mm)).zero())) listed = mm;
  const std::vector<int> widths{3, 25, 10, -kMoneyWidth, -kMoneyWidth, -kMoneyWidth, -kMoneyWidth};
  const int width = totalWidth(widths);
  output::GroupedReport r;
  r.source = journalSource(*j);
  r.detail = [j, listed, widths, width](const Value&, RecordValues&) {
    std::vector<Value> out;
    std::string code = j->get("DZIENNIK").text();
    // The running sums start anew for each journal: months of 100.00 and 50.00 show 100.00 and
    // then 150.00, and the last value goes into the journal's total line.
    xbase::Money wn, ma;
    for (int p = 1; p <= listed; ++p) {
      xbase::Money mw = journalSum(*j, 'W', p, p), mma = journalSum(*j, 'M', p, p);
      wn += mw;
      ma += mma;
      out.push_back(columns(widths, {p == 1 ? code : "", p == 1 ? j->get("NAZWAD").text() : "",
                                     data::MCNUMPRAWD(Value(data::periodDigits(p))), moneyText(mw), moneyText(mma), moneyText(wn),
                                     moneyText(ma)}));
    }
    out.emplace_back(std::string(std::size_t(width), '-'));
    // Three merged columns put the totals under the monthly Wn and Ma; the two cumulative columns
    // get no value.
    out.push_back(columns(spanned(widths, 3), {"Razem " + code + ": ", moneyText(wn), moneyText(ma)}));
    out.emplace_back("");
    return lines(std::move(out));
  };
  r.accumulate = [j, mm](const Value& acc, RecordValues&) {
    std::vector<xbase::Money> s = moneySums(acc, 2);
    s[0] += journalSum(*j, 'W', 1, mm);
    s[1] += journalSum(*j, 'M', 1, mm);
    return moneySumsValue(std::move(s));
  };
  output::GroupLevel whole;
  whole.key = [](const Value&, RecordValues&) { return Value("*"); };
  whole.footer = [widths, width](const Value&, const Value& acc, RecordValues&) {
    std::vector<xbase::Money> s = moneySums(acc, 2);
    return lines({Value(std::string(std::size_t(width), '=')),
                  columns(spanned(widths, 3), {"Razem dzienniki: ", moneyText(s[0]), moneyText(s[1])}),
                  Value(std::string(std::size_t(width), '='))});
  };
  r.levels.push_back(std::move(whole));
  r.titles = [title = chosen.title, trial, width](RecordValues&) {
    // The list can reach 86 characters (21 codes of three, 20 commas and the dots), so the title
    // has to be wrapped.
    std::vector<Value> t = titleWrapped("SUMY MIESIĘCZNE DZIENNIKÓW: "_cp + title, width);
    if (trial) t.emplace_back("Próbne księgowanie"_cp);
    return lines(std::move(t));
  };
  r.columnHeader = [widths, width](int, RecordValues&) {
    return lines({columns(widths, {"Dzn", "Nazwa dziennika", "Miesiąc"_cp, "Obr. miesięczne Wn"_cp,
                                   "Obr. miesięczne Ma"_cp, "Obr. narastające Wn"_cp, "Obr. narastające Ma"_cp}),
                  Value(std::string(std::size_t(width), '-'))});
  };
  r.width = width;
  return runGrouped(r, preview);
}

bool FKW_SDZ(bool trial) {
  eval::ProcFrame frame("FKW_SDZ");
  ui::RAMA0(Value("Sumy miesięczne dzienników"_cp), Value());
  if (!trialFolderReady(trial)) return false;
  OpenedTables opened;
  if (!openJournals(trial, opened)) return false;
  // An empty function means that the session has no journal chooser to call.
  const auto& choose = session::journalChoice().chooseMany;
  if (!choose) {
    ui::notAvailable();
    return false;
  }
  // The selection holds at most as many characters as it is handed: room for
  // every journal's code and the blank after it.
  xbase::Area* journals = areaOf("RDZN");
  const std::string room(std::size_t(journals ? journals->recCount() : 0) * 4, ' ');
  // A chooser left without an answer becomes an empty string and ends in the same message as an
  // answer without codes.
  JournalSelection chosen = journalSelection(choose(room).value_or(std::string()));
  if (chosen.codes.empty()) {
    ui::alert("Nie został wybrany żaden dziennik."_cp);
    return false;
  }
  runContract([trial, chosen](bool preview) { return FKW_SDZ2(trial, preview, chosen); });
  return true;
}

namespace {

bool fkwWodFn(bool trial, bool yearly) { return FKW_WOD(trial, yearly); }
bool fkwSdzFn(bool trial) { return FKW_SDZ(trial); }

constexpr eval::FnRow kJournalFunctions[] = {
    {"FKW_WOD", eval::typed<&fkwWodFn>},
    {"FKW_SDZ", eval::typed<&fkwSdzFn>},
};

}  // namespace

void registerJournalFunctions() { eval::registerFunctions(kJournalFunctions); }

}  // namespace zux::reports
