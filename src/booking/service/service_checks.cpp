/*
 * Checks the ledger tables of a year against themselves and each other, and rewrites four of them
 * in a fixed record order. The sum checks and the duplicate check open their tables through
 * Opened, walk the records that are not deleted, gather sums or keys in memory and leave the
 * showing to a separate function. The journal checks hand their work to PRZEN_DZ and differ in the
 * mode number they pass. Work areas, with their current record, chosen order and selection, are
 * shared by the whole program, so destructors and scope guards close what was opened here and
 * restore the selected area on early returns too.
 */
#include "booking/service/service_checks.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "booking/closes/close_internal.hpp"
#include "booking/closes/close_print.hpp"
#include "booking/numbering/numbering.hpp"
#include "booking/posting/posting_steps.hpp"
#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "fintools/forms.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/datasets_year.hpp"
#include "session/reporting.hpp"
#include "ui/frame.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;
using xbase::Money;
using namespace closes;

namespace {

// Esc pressed during a walk (looked at every 256 steps).
bool escaped(long step) { return step % 256 == 0 && console::inkey() == console::K_ESC; }

// An amount as the reports show it (N2STR).
std::string amount(Money m) {
  // A formatter set by the session wins over the plain 17-character text, so the width of an
  // amount is not fixed here.
  if (session::reporting().amountText) return session::reporting().amountText(m.number());
  return m.text(17);
}
// The width is measured on a formatted zero, so the headings follow whichever formatter amount()
// uses.
std::string heading(const std::string& h) { return text::padLeft(h, amount(Money()).size()); }
std::string headings() { return heading("WN") + " " + heading("MA") + " " + heading("SALDO"); }
// The balance is MA less WN: 100.00 on WN and 150.00 on MA show 50.00, and a surplus on WN shows
// as negative.
std::string row(const char* label, Money wn, Money ma) { return label + amount(wn) + " " + amount(ma) + " " + amount(ma - wn); }

// Off-balance accounts by the plan, each looked up once.
class OffBalance {
 public:
  // The cache key is the account text as it was passed, padding included, while the plan is asked
  // with the trimmed text. Both answers, yes and no, are kept, so an account with thousands of
  // postings costs one question.
  bool operator()(std::string_view konto) {
    auto it = known_.find(konto);
    if (it != known_.end()) return it->second;
    return known_[std::string(konto)] = data::POZABILANS(text::trim(konto));
  }

 private:
  // The transparent comparison lets find() take a string_view, so a hit does not build a string.
  std::map<std::string, bool, std::less<>> known_;
};

// Tables opened by a check, closed again at its end.
struct Opened {
  // Holds only the aliases this object opened itself; tables that were open before are never added
  // and so stay open afterwards.
  std::vector<std::string> aliases;
  // Read when the object is constructed, so an Opened has to be declared before the check opens or
  // selects anything.
  int selected = xbase::workspace().current();
  bool open(const char* alias, const std::function<bool()>& opener) {
    if (areaOf(alias)) return true;
    if (!opener()) return false;
    aliases.push_back(alias);
    return true;
  }
  // Each alias is looked up again because its area may have been closed in the meantime. The
  // selection is restored last, after the closings.
  ~Opened() {
    for (const std::string& a : aliases)
      if (xbase::Area* t = xbase::workspace().find(a)) xbase::workspace().close(t->number());
    xbase::workspace().select(selected);
  }
};

int bookPeriod() { return number(data::memmm()); }



// The month totals of the chart's current record.
Money turnover(xbase::Area& k, char side, int from, int to) {
  // The range is cut to months 1 to 13, and an empty range gives zero. With p = 3 the range 1 to p
  // - 1 adds months 1 and 2; with p = 1 it runs from 1 to 0 and adds nothing, so callers need no
  // special case for the first month.
  Money m;
  for (int p = std::max(from, 1); p <= std::min(to, 13); ++p) m += k.money(std::string(side == 'W' ? "WN" : "MA") + data::periodDigits(p));
  return m;
}

// `order` is the index of the source table that sets the sequence of the copied records; `key` is
// the index expression given to the copy when it is created.
struct SortSpec {
  const char* table;
  int number;
  const char* copy;
  const char* key;
  int order;
};
// In the posting keys str() pads the numbers with blanks on the left, so that text order equals
// number order: position 9 becomes "     9" and sorts before "    10".
constexpr SortSpec kSorts[] = {
    {"OBRMC", 133, "SORTOM", "FIELD->MM+FIELD->NRDOW+str(FIELD->NR_POZ,6)+str(FIELD->KOL_POZ,4)", 2},
    {"OBRROCZ", 134, "SORTOR", "FIELD->MM+FIELD->NRDOW+str(FIELD->NR_POZ,6)+str(FIELD->KOL_POZ,4)", 2},
    {"KSO", 131, "SORTKSO", "FIELD->KONTO", 1},
    {"ROZLICZ", 138, "SORTROZ", "FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW", 1},
};

}  // namespace

// The name is trimmed and compared in capitals; a name that is not in kSorts returns false before
// any file is touched. Until the rename the original data file is only read, so a failure during
// copying leaves its records as they were.
bool SORT_ZB(const std::string& name) {
  const SortSpec* spec = nullptr;
  for (const SortSpec& s : kSorts)
    if (eval::upper(text::trim(name)) == s.table) spec = &s;
  if (!spec) return false;
  const std::string folder = yearFolder();
  const std::string copy = std::string(spec->copy);
  // A copy left by an interrupted run has to go first, or its records would be mixed with the new
  // ones.
  if (!data::deleteDataFile(folder + copy + ".DBF") || !data::deleteDataFile(folder + copy + ".NTX")) return false;
  int selected = xbase::workspace().current();
  // Runs on every return below. On success it also closes the table opened again by the last
  // statement, after that statement's result has been taken.
  os::ScopeGuard back([&] {
    data::TAVOCLOSE(spec->number);
    data::TAVOCLOSE(copy);
    xbase::workspace().select(selected);
  });
  if (!data::TAVOOPEN(spec->number, spec->table, "IPX", nullptr, folder)) return false;
  ui::KOMENT("Proszę czekać. Trwa sortowanie zbioru "_cp + spec->table + ".");
  xbase::Area& from = *areaOf(spec->table);
  // The copy takes its structure from the open source table, so the two have the same fields for
  // the copying by name.
  if (!data::OTWZB(copy, copy, 502, "EX", spec->key, from.structure(), true)) return false;
  xbase::Area& to = *areaOf(copy.c_str());
  // 131 and 138 are KSO and ROZLICZ in kSorts; progress for them shows the account, for the two
  // posting tables the month and document number.
  const bool postings = spec->number != 131 && spec->number != 138;
  from.setOrder(spec->order);
  long step = 0;
  for (from.goTop(); !from.eof(); from.skip()) {
    // Deleted records are not copied, so the sort also drops them for good, and the remaining
    // records get new record numbers.
    if (from.deleted()) continue;
    if (!append(to)) return false;
    copyByName(from, to);
    if (++step % 500 == 0)
      data::uiCmt(postings ? "Mc    :" + textOf(from, "MM") + "  Nr dow:" + textOf(from, "NRDOW")
                           : "Konto :" + textOf(from, "KONTO"));
  }
  // The data must reach the disk before the copy takes over the table's name, and both tables must
  // be closed before their files are replaced.
  to.sync();
  data::TAVOCLOSE(copy);
  data::TAVOCLOSE(spec->number);
  // The table's indexes go first (built again at the opening below or the next
  // one); then the synced copy takes the table's name in one step.
  std::optional<data::CatalogueEntry> entry = data::TAVOFILE(spec->number);
  if (entry)
    for (const data::IndexDef& i : entry->indexes)
      if (!data::deleteDataFile(folder + i.file)) return false;
  // The names are looked up without regard to case and the spelling found on disk is used, so the
  // rename replaces the existing file instead of creating a second one beside it.
  std::string target = os::findNoCase(data::dataFilePath(folder + spec->table + ".DBF"));
  std::string source = os::findNoCase(data::dataFilePath(folder + copy + ".DBF"));
  if (target.empty() || source.empty() || std::rename(source.c_str(), target.c_str()) != 0) return false;
  // Syncing the folder makes the rename itself durable, not just the contents of the file.
  os::syncFolder(os::folderOf(target));
  data::deleteDataFile(folder + copy + ".NTX");
  return data::TAVOOPEN(spec->number, spec->table, "IPX", nullptr, folder);
}

// Gives an empty text also when KSO cannot be opened, and K_STR1 then shows nothing. The opening
// balance, the book month and the months before it are summed apart, so the message can name the
// part that does not balance.
std::string chartSumsMessage() {
  Opened opened;
  if (!opened.open("KSO", [] { return data::OPENKSO(false, std::nullopt, "P"); })) return {};
  xbase::Area& k = *areaOf("KSO");
  select(k);
  OffBalance offBalance;
  const int p = bookPeriod();
  Money boWn, boMa, miesWn, miesMa, narWn, narMa;
  long step = 0;
  k.setOrder(1);
  for (k.goTop(); !k.eof(); k.skip()) {
    if (escaped(++step)) return {};
    // Off-balance accounts stand outside double entry; counting them would make the WN and MA
    // totals differ in correct books.
    if (k.deleted() || offBalance(textOf(k, "KONTO"))) continue;
    boWn += k.money("BOWN");
    boMa += k.money("BOMA");
    miesWn += turnover(k, 'W', p, p);
    miesMa += turnover(k, 'M', p, p);
    narWn += turnover(k, 'W', 1, p - 1);
    narMa += turnover(k, 'M', 1, p - 1);
  }
  std::string faults;
  if (boWn != boMa) faults += "BO";
  if (miesWn != miesMa) faults += " obroty miesiąca "_cp;
  if (narWn != narMa) faults += " obroty narastające"_cp;
  // The three differences are added with their signs, so they can cancel out: +10 in the opening
  // balance and -10 in the month give zero here, but both parts have already been named above.
  if ((boMa - boWn) + (miesMa - miesWn) + (narMa - narWn) != Money()) faults += " suma sald";
  std::string verdict = faults.empty() ? "Sumy w KSO są POPRAWNE."_cp : "BŁĘDNE DANE: "_cp + faults + ".";
  // Every row label is ten characters long with its semicolon, the same as the semicolon and nine
  // blanks before the headings, which keeps the amounts under them.
  return "Sumy w KSO : ;         " + headings() + row(";BO       ", boWn, boMa) + row(";Obr.mies.", miesWn, miesMa) +
         row(";Obr. nar.", narWn, narMa) + row(";Razen=m  ", boWn + miesWn + narWn, boMa + miesMa + narMa) + ";;" +
         verdict;
}

std::string monthSumsMessage() {
  Opened opened;
  if (!opened.open("OBRMC", [] { return data::OPENOM(std::nullopt, "P"); })) return {};
  xbase::Area& m = *areaOf("OBRMC");
  OffBalance offBalance;
  Money wn, ma;
  long step = 0;
  // Order 0 is the stored order; sums do not depend on the sequence, so no index is followed.
  m.setOrder(0);
  for (m.goTop(); !m.eof(); m.skip()) {
    if (escaped(++step)) return {};
    if (m.deleted() || offBalance(textOf(m, "KONTO"))) continue;
    // The side is trimmed and capitalised before the comparison; a posting with another letter
    // enters neither sum.
    std::string side = text::trim(eval::upper(textOf(m, "STR")));
    if (side == "W") wn += m.money("WARTOSC");
    else if (side == "M") ma += m.money("WARTOSC");
  }
  return "Sumy w OBRMC : ;         " + headings() + row(";Obr.mies.", wn, ma) + ";;" +
         (wn == ma ? std::string("OBROTY POPRAWNE.") : "OBROTY NIEPOPRAWNE-SALDO JEST RÓŻNE OD ZERA!"_cp);
}

YearSums yearSums() {
  YearSums s;
  Opened opened;
  if (!opened.open("OBRROCZ", [] { return data::OPENOR(std::nullopt, "P"); })) {
    s.complete = false;
    return s;
  }
  xbase::Area& y = *areaOf("OBRROCZ");
  OffBalance offBalance;
  long step = 0;
  y.setOrder(0);
  // The field positions are found once, before the loop, and the loop then reads the stored bytes
  // through them.
  const PostingFields f(y);
  xbase::Area::Scan scan(y);
  for (y.goTop(); !y.eof(); y.skip()) {
    if (escaped(++step)) {
      // After Esc the verdict stays empty and the sums are partial, so a caller has to look at
      // `escaped` first.
      s.escaped = true;
      return s;
    }
    if (y.deleted() || offBalance(y.raw(f.konto))) continue;
    int p = PostingFields::period(y.raw(f.mm));
    // Checked before the period is used as an index: periods 1 to 14 go to elements 0 to 13 of the
    // two arrays.
    if (p < 1 || p > 14) {
      data::alert("UWAGA! Nieprawidłowo wypełniony miesiąc w rek. nr "_cp + text::padLeft(std::to_string(y.recno()), 10));
      s.complete = false;
      // Leaves the loop but not the function, so the sums gathered so far are returned together
      // with the incomplete verdict.
      break;
    }
    (PostingFields::debitSide(y.raw(f.str)) ? s.wn : s.ma)[p - 1] += y.money(f.wartosc);
  }
  bool balanced = true;
  // Each period has to balance by itself. A surplus of 10 on WN in period 3 and on MA in period 4
  // fails, although the totals of the year agree.
  for (int i = 0; i < 14; ++i) balanced = balanced && s.wn[i] == s.ma[i];
  // Sums cut short by a bad period prove nothing about the months after it.
  s.verdict = !s.complete ? "KONTROLA NIEPEŁNA - przerwana na błędnym rekordzie. Obroty nie zostały sprawdzone."_cp
              : balanced  ? std::string("OBROTY POPRAWNE.")
                          : "OBROTY NIEPOPRAWNE- SĄ SALDA NIEZEROWE."_cp;
  return s;
}

void K_STR1() {
  std::string m = chartSumsMessage();
  if (!m.empty()) data::alert(m);
}

void K_STR2() {
  std::string m = monthSumsMessage();
  if (!m.empty()) data::alert(m);
}

void K_STR3() {
  YearSums s = yearSums();
  if (s.escaped) return;
  // Both functions hold `s` by reference, so they must run before K_STR3 returns.
  offerOutput("RO", [&s] { previewYearSums(s, bookPeriod()); }, [&s] { return printYearSums(s); });
}

// Merges two account lists in ascending order: the postings summed per account and the chart read
// through its account index. Only accounts that disagree are added to `rows`, which is not cleared
// here. True means that the comparison ran, not that the tables agree.
bool chartAgainstPostings(std::vector<Disagreement>& rows) {
  Opened opened;
  if (!opened.open("OBRROCZ", [] { return data::OPENOR(std::nullopt, "P"); }) ||
      !opened.open("OBRMC", [] { return data::OPENOM(std::nullopt, "P"); }) ||
      !opened.open("KSO", [] { return data::OPENKSO(false, std::nullopt, "P"); }))
    return false;
  xbase::Area& year = *areaOf("OBRROCZ");
  xbase::Area& month = *areaOf("OBRMC");
  xbase::Area& kso = *areaOf("KSO");
  const int p = bookPeriod();
  const std::string mm = data::periodDigits(p);
  year.setOrder(2);
  // True when the year's table already holds postings of the book month. Otherwise that month is
  // left out on both sides: its postings are not summed and the chart's month columns are set to
  // zero.
  const bool closed = year.seek(Value(mm));
  // Each table is read once in its stored order, the sums kept per account
  // (ordered as the account index orders them): the month's postings of the
  // book month when that month counts.
  using Sums = std::map<std::string, std::pair<Money, Money>, std::less<>>;
  // An onlyPeriod of 0 takes every period. The map key is the stored account text with its
  // padding, the pair holds WN first and MA second.
  auto sumUp = [](xbase::Area& t, int onlyPeriod, Sums& sums) {
    const PostingFields f(t);
    t.setOrder(0);
    xbase::Area::Scan scan(t);
    for (t.goTop(); !t.eof(); t.skip()) {
      if (t.deleted() || (onlyPeriod && PostingFields::period(t.raw(f.mm)) != onlyPeriod)) continue;
      std::string_view konto = t.raw(f.konto);
      auto it = sums.find(konto);
      if (it == sums.end()) it = sums.emplace(std::string(konto), std::pair<Money, Money>()).first;
      (PostingFields::debitSide(t.raw(f.str)) ? it->second.first : it->second.second) += t.money(f.wartosc);
    }
  };
  Sums monthly, yearly;
  if (closed) sumUp(month, p, monthly);
  sumUp(year, 0, yearly);
  // Reads the current record of the chart, so KSO has to stand on the wanted account. The opening
  // balances are carried along for the list and take no part in the comparison.
  auto chartRow = [&](const std::string& name) {
    Disagreement d;
    d.konto = textOf(kso, "KONTO");
    d.nazwa = name;
    d.bown = kso.money("BOWN");
    d.boma = kso.money("BOMA");
    d.narwn = turnover(kso, 'W', 1, p - 1);
    d.narma = turnover(kso, 'M', 1, p - 1);
    d.mieswn = closed ? turnover(kso, 'W', p, p) : Money();
    d.miesma = closed ? turnover(kso, 'M', p, p) : Money();
    return d;
  };
  kso.setOrder(1);
  kso.goTop();
  auto skipDeleted = [&] {
    while (!kso.eof() && kso.deleted()) kso.skip();
  };
  skipDeleted();
  // Chart accounts below `konto` (all that are left without one) that have turnover.
  auto chartBelow = [&](const std::string* konto) {
    for (; !kso.eof() && (!konto || textOf(kso, "KONTO") < *konto); kso.skip(), skipDeleted()) {
      Disagreement d = chartRow(kNoPostingsAccount);
      // An account without postings is no disagreement while its turnovers are zero; an opening
      // balance alone does not list it.
      if (!(d.narwn + d.mieswn).zero() || !(d.narma + d.miesma).zero()) rows.push_back(d);
    }
  };
  for (const auto& [konto, sides] : yearly) {
    data::uiCmt("Konto: " + text::trim(konto));
    Money wn = sides.first, ma = sides.second;
    if (auto it = monthly.find(konto); it != monthly.end()) {
      wn += it->second.first;
      ma += it->second.second;
    }
    // Afterwards the chart stands on the first account that is not below `konto`. With postings on
    // 100 and 300 and a chart of 100, 200 and 300, the step for 300 first deals with 200 here.
    chartBelow(&konto);
    if (kso.eof() || textOf(kso, "KONTO") != konto) {
      Disagreement d;
      d.konto = konto;
      d.nazwa = kNoChartAccount;
      d.obrwn = wn;
      d.obrma = ma;
      rows.push_back(d);
      // The chart is not moved on, because its current account is above this one and still has to
      // meet a later posting account.
      continue;
    }
    Disagreement d = chartRow(textOf(kso, "NAZWA"));
    d.obrwn = wn;
    d.obrma = ma;
    // The sides are compared separately: 300.00 from earlier months plus 50.00 from the book month
    // has to equal 350.00 of postings.
    if (d.narwn + d.mieswn != wn || d.narma + d.miesma != ma) rows.push_back(d);
    kso.skip();
    skipDeleted();
  }
  chartBelow(nullptr);
  return true;
}

// Returns false only when the work files or the ledger tables cannot be handled; disagreements
// that were found still give true.
bool K_SP2() {
  const std::string folder = yearFolder();
  for (const char* f : {"RORKSO.DBF", "RORKSO.NTX"})
    if (!data::deleteDataFile(folder + f)) {
      data::alert("Nie można skasować zbioru "_cp + folder + f + " !!!");
      return false;
    }
  // The table is closed before its files are deleted. The guard is set before the table is
  // created, so a failure while filling it leaves no files behind either.
  os::ScopeGuard cleanUp([&] {
    data::TAVOCLOSE("RORKSO");
    data::deleteDataFile(folder + "RORKSO.DBF");
    data::deleteDataFile(folder + "RORKSO.NTX");
  });
  std::vector<Disagreement> rows;
  if (!chartAgainstPostings(rows)) return false;
  // The list of disagreeing accounts, kept in the year's folder while it is shown.
  xbase::Structure s = {{"KONTO", 'C', data::dlK(), 0}, {"NAZWA", 'C', data::dlN(), 0}};
  for (const char* f : {"BOWN", "BOMA", "NARWN", "NARMA", "MIESWN", "MIESMA", "OBRWN", "OBRMA"}) s.push_back({f, 'N', 17, 2});
  if (!data::OTWZB("RORKSO", "RORKSO", 502, "EX", "FIELD->KONTO", s, true)) return false;
  xbase::Area& r = *areaOf("RORKSO");
  for (const Disagreement& d : rows) {
    if (!append(r)) return false;
    r.put("KONTO", Value(d.konto));
    r.put("NAZWA", Value(d.nazwa));
    const std::pair<const char*, Money> values[] = {{"BOWN", d.bown},     {"BOMA", d.boma},   {"NARWN", d.narwn},
                                                    {"NARMA", d.narma},   {"MIESWN", d.mieswn}, {"MIESMA", d.miesma},
                                                    {"OBRWN", d.obrwn},   {"OBRMA", d.obrma}};
    for (const auto& [f, v] : values) r.put(f, Value(v.number()));
    r.commit();
  }
  if (rows.empty()) {
    data::alert("Zbiory KSO i OBRROCZ są zgodne."_cp);
    return true;
  }
  // The answer is the number of the button, 1 for TAK; NIE or leaving the question ends the check
  // without output.
  if (data::alert("Zbiory KSO i OBRROCZ są NIEZGODNE !!!Drukować niezgodności ?"_cp, {"TAK", "NIE"}) != 1) return true;
  offerOutput("KR", [&rows] { previewDisagreements(rows); }, [&rows] { return printDisagreements(rows); });
  return true;
}

// The result is that of the PRZEN_DZ run in mode 5 and does not depend on the verdict. An empty
// `tdz` means there is nothing to show.
bool K_SP3() {
  std::vector<TdzRow> tdz;
  bool result = PRZEN_DZ(session::PATHSLASH(session::SETDRVRPATH("01_BA1")), false, 5, &tdz);
  if (tdz.empty()) return result;
  // The differences arrive as formatted text, so the spellings of zero are compared, among them
  // "-0.00"; one other value makes the whole verdict negative.
  bool zero = std::all_of(tdz.begin(), tdz.end(), [](const TdzRow& r) {
    std::string d = text::trim(r.difference);
    return d == "0.00" || d == "-0.00" || d == "0";
  });
  std::string verdict = zero ? "Dzienniki  poprawne." : "Dzienniki niepoprawne-wykazywane są różnice."_cp;
  std::sort(tdz.begin(), tdz.end(), [](const TdzRow& a, const TdzRow& b) { return a.key < b.key; });
  const std::string head = "Dziennik Mc   Obroty z OBRROCZ+OBRMC  Obroty z RDZIENN  Różnica"_cp;
  std::vector<std::string> rows;
  for (const TdzRow& r : tdz) rows.push_back(r.line);
  // The preview starts at the row of the book month.
  auto preview = [&] {
    std::vector<std::vector<std::string>> shown;
    for (const std::string& r : rows) shown.push_back({r});
    previewList(verdict, {head}, shown, bookPeriod());
  };
  // Keeps OBRMC open while the output is offered; if it cannot be opened, neither the preview nor
  // the print is offered.
  Opened opened;
  if (opened.open("OBRMC", [] { return data::OPENOM(std::nullopt, "P"); }))
    offerOutput("DZ", preview, [&] { return printJournalCheck(head, rows, verdict); });
  return result;
}

bool PRZ_POZ() {
  // Has to be set before the run starts on the next line.
  eval::varSet("FL_DZDAT", Value(flag("MEMDZDAT")));
  return PRZEN_DZ(yearFolder(), false, 1);
}

bool PRZ_DZ() {
  // A missing settings file is taken as a sign of a wrongly set year, and the run is refused
  // before it starts.
  std::string file = session::settingsFileIn(data::SETARCH("00_FIN"));
  if (!data::dataFileExists(file)) {
    data::alert("Brak zbioru "_cp + file + " !; Prawdopodobnie błędnie ustawiony rok !"_cp);
    return false;
  }
  return PRZEN_DZ(yearFolder(), false, WEZ_SP_NUM() ? 0 : 2);
}

bool PRZ_OBR() {
  bool r = PRZEN_DZ(yearFolder(), false, 4);
  // If the run leaves RDZN open, it becomes the selected area for the caller.
  if (xbase::Area* j = areaOf("RDZN")) select(*j);
  return r;
}

std::vector<std::string> duplicateLines(const std::vector<bool>& chosen) {
  std::vector<std::string> out;
  // A list shorter than five counts the missing entries as not chosen.
  auto want = [&](std::size_t i) { return i < chosen.size() && chosen[i]; };
  Opened opened;
  // Keys seen more than once in a table, with their record numbers.
  auto walk = [&](xbase::Area& a, const std::function<std::string()>& key, const std::string& table,
                  std::map<std::string, std::vector<std::string>>& seen) {
    a.setOrder(0);
    for (a.goTop(); !a.eof(); a.skip())
      if (!a.deleted()) seen[key()].push_back(table + " " + std::to_string(a.recno()));
  };
  auto report = [&](const std::string& title, const std::map<std::string, std::vector<std::string>>& seen) {
    // The map lists the keys in text order. A key found in records 12 and 40 of KSO gives "KSO:
    // key - KSO 12 KSO 40"; a key with a single place is passed over.
    for (const auto& [k, where] : seen) {
      if (where.size() < 2) continue;
      std::string l = title + ": " + text::trim(k) + " -";
      for (const std::string& w : where) l += " " + w;
      out.push_back(l);
    }
  };
  if (want(0) && opened.open("KSO", [] { return data::OPENKSO(false, std::nullopt, "P"); })) {
    std::map<std::string, std::vector<std::string>> seen;
    xbase::Area& k = *areaOf("KSO");
    walk(k, [&] { return textOf(k, "KONTO"); }, "KSO", seen);
    report("KSO", seen);
  }
  // Postings: one key across the month's and the year's tables.
  if (want(1) || want(2)) {
    // Shared by both tables, so a posting present once in the month's table and once in the year's
    // is also reported.
    std::map<std::string, std::vector<std::string>> seen;
    for (const auto& [alias, wanted] : {std::pair{"OBRMC", want(1)}, std::pair{"OBRROCZ", want(2)}}) {
      if (!wanted) continue;
      bool ok = std::string(alias) == "OBRMC" ? opened.open(alias, [] { return data::OPENOM(std::nullopt, "P"); })
                                              : opened.open(alias, [] { return data::OPENOR(std::nullopt, "P"); });
      // A table that does not open is left out without a message, and the check goes on with the
      // others.
      if (!ok) continue;
      xbase::Area& a = *areaOf(alias);
      walk(a,
           [&] {
             return textOf(a, "MM") + " " + text::trim(textOf(a, "NRDOW")) + " " +
                    std::to_string(long(a.get("NR_POZ").number())) + " " + std::to_string(long(a.get("KOL_POZ").number()));
           },
           alias, seen);
    }
    report("OBRMC+OBRROCZ", seen);
  }
  // These tables are compared by whole records: the key joins all fields except DAT_ZMIANA and
  // DATA_OP, so copies that differ only there still match. The bar after each value keeps "AB" and
  // "C" apart from "A" and "BC".
  auto fields = [](xbase::Area& a) {
    std::string k;
    for (int i = 1; i <= a.fieldCount(); ++i) {
      std::string n = a.fieldName(i);
      if (n == "DAT_ZMIANA" || n == "DATA_OP") continue;
      Value v = a.get(i);
      k += (v.isText() ? v.text() : v.isNumber() ? std::to_string(v.number()) : v.isDate() ? eval::dtos(v.date()) : "") + "|";
    }
    return k;
  };
  if (want(3) && opened.open("ROZLICZ", [] { return data::OPENROZL(false, false, "P"); })) {
    std::map<std::string, std::vector<std::string>> seen;
    xbase::Area& r = *areaOf("ROZLICZ");
    walk(r, [&] { return fields(r); }, "ROZLICZ", seen);
    report("ROZLICZ", seen);
  }
  if (want(4) && opened.open("KOSZTY", [] { return data::OPENKOSZ(false, "P"); })) {
    std::map<std::string, std::vector<std::string>> seen;
    xbase::Area& c = *areaOf("KOSZTY");
    walk(c, [&] { return fields(c); }, "KOSZTY", seen);
    report("KOSZTY", seen);
  }
  return out;
}

std::optional<std::vector<bool>> duplicateChoice() {
  // The sequence must stay that of the indexes 0 to 4 tested in duplicateLines.
  const std::vector<std::string> boxes = {" KSO", " OBRMC", " OBRROCZ", " ROZLICZ", " KOSZTY"};
  std::vector<data::forms::Slot> ticks;
  std::vector<data::forms::Field> fields;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // The slot is shared with the check box, so the tick can be read from `ticks` after the dialog
    // closes.
    ticks.push_back(data::forms::slot(Value(false)));
    // The box is drawn as "[X] " before the label: the label's leading blank.
    data::forms::Field f = data::forms::checkBox(int(i), ticks.back(), text::trim(boxes[i]), text::trim(boxes[i]));
    f.help = "FKS_D_SP" + std::to_string(i + 1);
    fields.push_back(std::move(f));
  }
  if (data::forms::ask("Kontrola duplikatów"_cp, fields, true) == 0) return std::nullopt;
  std::vector<bool> chosen;
  for (const data::forms::Slot& t : ticks) chosen.push_back(t->logical());
  return chosen;
}

void SPR_DUPL() {
  std::optional<std::vector<bool>> chosen = duplicateChoice();
  if (!chosen) return;
  std::vector<std::string> lines = duplicateLines(*chosen);
  // Added only after the search, so an empty result still gives the preview and the report one
  // line to show.
  if (lines.empty()) lines.push_back("Nie znaleziono duplikatów"_cp);
  offerOutput("DUPLIKATY", [&] { previewLines("Kontrola duplikatów"_cp, lines); },
              [&] { return DR_RAPORT(lines, "DUPLIKATY", "Kontrola duplikatów"_cp, "", "", "KONIEC"); });
}

}  // namespace zux::booking
