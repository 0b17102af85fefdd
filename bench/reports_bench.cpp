// The account turnover ledger on a year of 1,000,000 postings beside Debian's
// `ledger reg` on the same postings written as a ledger journal (one balanced
// transaction per posting): the whole year of all accounts to a print file, one
// account of 10,000 postings, and the ledger of both tables (the same postings
// split into the year's months 1 to 10 and the open months 11 and 12) beside the
// yearly one. Then the document registers and listings on the same year: the
// full register and the listing by document date over every month the yearly
// table offers, the summary at levels 5 and 3, one document on the screen, and
// their work index for one month and for all, beside `ledger reg`, `ledger reg
// -S date`, `ledger bal` and `ledger reg @` + the document. The comparisons are
// skipped, with a message, when /usr/bin/ledger is not installed. Last the
// turnover reconciliation of the open month (all accounts, levels 13 and 3)
// beside `ledger reg -p` for that month, and the cost sheets over 1,000,000
// cost rows of 2,000 class-4 accounts, cumulative and for one month (its work
// index included), beside `ledger bal` and `ledger bal -p` on the same rows
// written as a journal. Then the turnover-and-balance
// statement of the year at the account and 3, and its older printout, beside
// `ledger bal`; the group turnovers of the year and the journal printout of one
// month. Each walk of postings reports the bytes of the posting records it
// reads (bytes_per_second over its processor time). Last the
// settlement reports on 200,000 open settlement lines beside `ledger reg` and
// `ledger bal` on the same lines written as a journal.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "output/printers.hpp"
#include "output/setup.hpp"
#include "output/sink.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/dbf.hpp"
#include "print_target.hpp"
#include "register_harness.hpp"
#include "platform/console/console.hpp"
#include "reports/document_lines.hpp"
#include "reports/group_turnovers.hpp"
#include "reports/journal_print.hpp"
#include "reports/mode.hpp"
#include "session/reporting.hpp"
#include "reports/documents.hpp"
#include "reports/listings.hpp"
#include "fintools/functions.hpp"
#include "reports/confirmations.hpp"
#include "reports/cost_sheets.hpp"
#include "reports/reconciliation.hpp"
#include "reports/statement_print.hpp"
#include "reports/turnover_statement.hpp"
#include "reports/turnovers.hpp"
#include "reports/unsettled.hpp"
#include "reports/work_index.hpp"
#include "run_measures.hpp"

namespace fs = std::filesystem;
using namespace zux;
using namespace zux::literals;
using eval::Value;

namespace {

constexpr int kPostings = 1000000;
constexpr int kAccounts = 1000;
// Every hundredth posting goes to one account: 10,000 postings.
const char* const kHot = "999";
const char* const kLedger = "/usr/bin/ledger";

const char* const kYearOnly = "\\DANE\\FK\\ROK\\";
const char* const kSplit = "\\DANE\\FK\\OBA\\";

// The year's folders, the module's settings and a printer writing to a print
// file over the shared benchmark root; the folder the data set gives for the
// year's classes is switched while tables are made.
struct Year {
  bench::RegisterBench bench{"reports"};
  bench::DataFolder frontend{kYearOnly};
  Year() {
    fs::create_directories(bench.root / "DANE/FK/ROK");
    fs::create_directories(bench.root / "DANE/FK/OBA");
    fs::current_path(bench.root);
    output::setupOutput();
    data::setFrontend(&frontend);
    data::declareWidthVariables();
    data::setWidthVariables(bench::moduleWidths());
    for (auto [n, v] : std::initializer_list<std::pair<const char*, Value>>{
             {"MEMMC", Value("202501")}, {"MEMMM", Value("11")}, {"ARCHROK", Value("202501")},
             {"FKARCHIWUM", Value(false)}, {"MEMMC2", Value(true)}, {"MEMGRDEN", Value("T")}})
      eval::varSet(n, v);
    bench::virtualPrinter();
    // The users table, whose logins the ledger's "Wprow." column shows.
    fs::create_directories(bench.root / "RV/INSTAL");
    if (!data::TAVOOPEN(3, "", "AP")) std::abort();
    xbase::Area& users = xbase::workspace().area();
    users.append();
    users.put("NR_UZYTK", Value(" 1"));
    users.put("IDENT", Value("KSIEGOWA"));
    users.commit();
    data::TAVOCLOSE(3);
  }
  ~Year() {
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
    fs::current_path(fs::temp_directory_path());
  }
  fs::path root() const { return bench.root; }
};

std::unique_ptr<Year> gYear;
Year& year() {
  if (!gYear) gYear = std::make_unique<Year>();
  return *gYear;
}
fs::path root() { return year().root(); }

std::string accountOf(int i) {
  if (i % 100 == 0) return kHot;
  char b[16];
  // 64-bit products: a signed overflow here would be undefined behaviour.
  const long long k = static_cast<long long>(i) * 7919 % (kAccounts - 1);
  std::snprintf(b, sizeof b, "%03lld-%02lld", 100 + k / 10, k % 10);
  return b;
}
int monthOf(int i) { return i % 12 + 1; }
double amountOf(int i) { return double(static_cast<long long>(i) * 104729 % 1000000) / 100.0; }

// The bytes of posting records a report reads: the postings of the months
// first..last at the record length of the table (the table's GB/s is these
// bytes over the report's processor time).
int64_t postingBytes(int number, const char* folder, int first, int last) {
  data::TAVOOPEN(number, {}, {}, nullptr, std::string(folder));
  const int64_t length = xbase::workspace().area().dbf()->recordLength();
  data::DBCLOSEANY();
  int64_t n = 0;
  for (int i = 0; i < kPostings; ++i) n += monthOf(i) >= first && monthOf(i) <= last;
  return n * length;
}

// Fills the table open in the current area without its indexes.
template <class Fill>
void fill(int from, int to, Fill f) {
  auto& a = xbase::workspace().area();
  for (int i = from; i < to; ++i) {
    if (!f(i)) continue;
    a.append(false);
    a.put("KONTO", Value(accountOf(i)));
    char mm[4];
    std::snprintf(mm, sizeof mm, "%02d", monthOf(i));
    a.put("MM", Value(mm));
    a.put("STR", Value(i % 2 ? "M" : "W"));
    a.put("WARTOSC", Value(amountOf(i)));
    a.put("DZIENNIK", Value("DZ "));
    a.put("LP", Value(std::to_string(i % 1000000)));
    a.put("NRDOW", Value("D" + std::to_string(i)));
    a.put("NR_UZYTK", Value(" 1"));
    a.put("DATA_K", Value(eval::makeDate(2025, monthOf(i), 1 + i % 28)));
    a.put("TRESC", Value("Opis operacji " + std::to_string(i % 1000)));
  }
  a.commit();
  a.unlock();
}

// A table made by its creation routine lacks the fields its template adds on the
// first open ("P" upgrades it without the question); the postings are appended
// with the indexes closed, then indexed once.
// The table filled closed and indexed once.
void indexOnce(int number, const char* folder) {
  data::DBCLOSEANY();
  data::TAVOOPEN(number, {}, "IX", nullptr, std::string(folder));
  data::DBCLOSEANY();
}

void postings(int number, const char* folder, std::function<bool(int)> take) {
  year().frontend.folder = folder;
  number == 133 ? data::CREATE_OM() : data::CREATE_OR();
  data::TAVOOPEN(number, {}, "XNP", nullptr, std::string(folder));
  fill(0, kPostings, take);
  indexOnce(number, folder);
}

// The plan of accounts the account texts read, empty, and a new chart of
// accounts open without its indexes.
xbase::Area& newChart(const char* folder) {
  year().frontend.folder = folder;
  data::CREATE_DEFP();
  data::OPENDEFP(false, "P");
  data::DBCLOSEANY();
  data::CREATE_KSO();
  data::TAVOOPEN(131, {}, "XNP", nullptr, std::string(folder));
  return xbase::workspace().area();
}

void chart(const char* folder) {
  auto& a = newChart(folder);
  std::vector<std::string> seen;
  for (int i = 0; i < kPostings && int(seen.size()) < kAccounts + 1; ++i) {
    std::string k = accountOf(i);
    if (std::find(seen.begin(), seen.end(), k) != seen.end()) continue;
    seen.push_back(k);
    a.append(false);
    a.put("KONTO", Value(k));
    a.put("NAZWA", Value("Konto " + k));
    a.put("BOWN", Value(1.0));
  }
  a.commit();
  a.unlock();
  indexOnce(131, folder);
}

// The journal ledger reads: one balanced transaction per posting.
fs::path journal() { return root() / "rok.ledger"; }

void data1M() {
  static bool done = [] {
    year();
    postings(134, kYearOnly, [](int) { return true; });
    postings(134, kSplit, [](int i) { return monthOf(i) <= 10; });
    postings(133, kSplit, [](int i) { return monthOf(i) > 10; });
    chart(kYearOnly);
    chart(kSplit);
    year().frontend.folder = kYearOnly;
    std::ofstream j(journal());
    char line[200];
    for (int i = 0; i < kPostings; ++i) {
      double v = amountOf(i) * (i % 2 ? -1 : 1);
      std::snprintf(line, sizeof line, "2025/%02d/%02d D%d\n    Konto:%s    %.2f PLN\n    Kontra\n\n", monthOf(i),
                    1 + i % 28, i, accountOf(i).c_str(), v);
      j << line;
    }
    return true;
  }();
  (void)done;
}

double run(const char* folder, bool both, const std::string& scope) {
  data::OPENKSO(false, std::nullopt, {}, false);
  data::TAVOOPEN(134, {}, {}, nullptr, std::string(folder));
  xbase::Area* year = xbase::workspace().find("OBRROCZ");
  xbase::Area* month = nullptr;
  if (both) {
    data::OPENOM(std::nullopt, {}, std::string(folder));
    month = xbase::workspace().find("OBRMC");
  }
  for (xbase::Area* a : {year, month}) {
    if (!a) continue;
    a->setOrder(1);
    if (scope.empty()) a->goTop();
    else a->seek(Value(scope));
  }
  std::string file = (root() / "WYDRUK.PRN").string();
  bench::printToFile(file);
  reports::LedgerChoice c;
  c.table = both ? reports::kBothPostings : reports::kYearPostings;
  c.printEmpty = true;
  reports::defaultMonths(c, std::nullopt);
  c.toMonth = zux::data::MCNUMPRAWD(Value("12"));
  double n = reports::turnoverLedger(c, {year, month, scope}, false);
  data::DBCLOSEANY();
  bench::keepPrint(file, std::string("ledger") + (both ? "-both" : "") + (scope.empty() ? "" : "-one"));
  return n;
}

void BM_Ledger(benchmark::State& st) {
  data1M();
  const bool both = st.range(0) == 1;
  const bool one = st.range(1) == 1;
  double n = 0;
  bench::PeakMemory peak;
  for (auto _ : st) n = run(both ? kSplit : kYearOnly, both, one ? std::string(kHot) + " " : std::string());
  peak.report(st);
  st.counters["lines"] = n;
  if (!one)
    st.SetBytesProcessed(int64_t(st.iterations()) * (both ? postingBytes(134, kSplit, 1, 10) + postingBytes(133, kSplit, 11, 12)
                                                          : postingBytes(134, kYearOnly, 1, 12)));
}
BENCHMARK(BM_Ledger)
    ->ArgNames({"both", "one"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_LedgerReg(benchmark::State& st) {
  if (!fs::exists(kLedger)) {
    st.SkipWithError("/usr/bin/ledger (Debian's ledger) is not installed: no comparison");
    return;
  }
  data1M();
  std::string cmd = std::string(kLedger) + " -f " + journal().string() + " reg" +
                    (st.range(0) == 1 ? std::string(" ^Konto:") + kHot : std::string()) + " > " +
                    (root() / "ledger.txt").string();
  bench::ChildCpu cpu;
  for (auto _ : st)
    if (std::system(cmd.c_str()) != 0) st.SkipWithError("ledger failed");
  cpu.report(st);
}
BENCHMARK(BM_LedgerReg)->ArgName("one")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------
// The document registers and listings over the same year (the year's postings
// alone, the booking month 11 held in the table, so months 1 to 11 offered).

// The year's tables as the registers find them, the print target a print file,
// and the keys the run's dialogs read.
void openYear(const std::string& keys) {
  year().frontend.folder = kYearOnly;
  data::OPENDEFP();
  data::OPENKSO(false, std::nullopt, {}, false);
  data::TAVOOPEN(134, {}, {}, nullptr, std::string(kYearOnly));
  std::string file = (root() / "WYDRUK.PRN").string();
  bench::printToFile(file);
  console::headless()->script(console::parseKeyScript(keys));
}

std::string offeredMonths() {
  std::string months;
  for (int m = 1; m <= 11; ++m) months += (m > 1 ? " " : "") + std::string(m < 10 ? "0" : "") + std::to_string(m);
  return months;
}

// The users table the listings read the logins from.
void usersTable() {
  static bool done = [] {
    fs::create_directories(root() / "RV" / "INSTAL");
    data::TAVOOPEN(3, {}, "AP");
    auto& a = xbase::workspace().area();
    a.append(false);
    a.put("NR_UZYTK", Value(" 1"));
    a.put("IDENT", Value("JAN"));
    a.commit();
    a.unlock();
    data::DBCLOSEANY();
    return true;
  }();
  (void)done;
}

// A register of the year's postings over the months offered, to the print
// file, with the keys its form reads.
template <double (*Body)(reports::RegisterRun&, bool)>
void registerRun(benchmark::State& st, const std::string& word, const std::string& keys) {
  data1M();
  double n = 0;
  bench::PeakMemory peak;
  for (auto _ : st) {
    openYear(keys);
    reports::RegisterRun run;
    run.word = word;
    run.table = reports::kYearLines;
    run.months = offeredMonths();
    n = Body(run, false);
    data::DBCLOSEANY();
    bench::keepPrint((root() / "WYDRUK.PRN").string(), "register-" + std::to_string(word.size()));
  }
  peak.report(st);
  st.counters["lines"] = n;
  st.SetBytesProcessed(int64_t(st.iterations()) * postingBytes(134, kYearOnly, 1, 11));
}
void BM_FullRegister(benchmark::State& st) { registerRun<&reports::WYDDOW>(st, "DOWODÓW"_cp, "{PgDn}"); }
BENCHMARK(BM_FullRegister)->Unit(benchmark::kMillisecond)->Iterations(1);
// Levels 5 and 3 typed into the form.
void BM_SummaryRegister(benchmark::State& st) {
  registerRun<&reports::WYDSUMDOW>(st, "SUM. DOWODÓW"_cp, "{Down*4}5{Down}3{PgDn}");
}
BENCHMARK(BM_SummaryRegister)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ListingByDate(benchmark::State& st) {
  data1M();
  usersTable();
  double n = 0;
  std::string marks;
  for (int m = 1; m <= 11; ++m) marks += "{Space}{Down}";
  bench::PeakMemory peak;
  for (auto _ : st) {
    openYear(marks + "{Enter}{PgDn}");
    n = reports::DRUKDOW("DAR", false, false);
    data::DBCLOSEANY();
    bench::keepPrint((root() / "WYDRUK.PRN").string(), "listing-dar");
  }
  peak.report(st);
  st.counters["lines"] = n;
  st.SetBytesProcessed(int64_t(st.iterations()) * postingBytes(134, kYearOnly, 1, 11));
}
BENCHMARK(BM_ListingByDate)->Unit(benchmark::kMillisecond)->Iterations(1);

// One document of the postings register on the screen: its work index from a
// seek on the month and the number.
const char* const kOneDocument = "D123457";

void BM_OneDocumentPreview(benchmark::State& st) {
  data1M();
  for (auto _ : st) {
    st.PauseTiming();
    openYear("");
    xbase::Area* a = xbase::workspace().find("OBRROCZ");
    a->setOrder(2);
    a->seek(Value(std::string(monthOf(123457) < 10 ? "0" : "") + std::to_string(monthOf(123457)) + kOneDocument));
    a->setOrder(1);
    st.ResumeTiming();
    reports::WYS_DOW(false, reports::kYearLines, kOneDocument);
    st.PauseTiming();
    data::DBCLOSEANY();
    st.ResumeTiming();
  }
}
BENCHMARK(BM_OneDocumentPreview)->Unit(benchmark::kMillisecond)->Iterations(20);

// The work index of the registers alone: one month (from its seek) and every
// month the yearly table offers.
void BM_WorkIndex(benchmark::State& st) {
  data1M();
  const bool all = st.range(0) == 1;
  const std::vector<std::string> months = reports::monthsOf(all ? offeredMonths() : "05");
  long keys = 0;
  for (auto _ : st) {
    st.PauseTiming();
    openYear("");
    xbase::Area* a = xbase::workspace().find("OBRROCZ");
    a->setOrder(2);
    const int mm = a->fieldPos("MM");
    xbase::IndexOptions io;
    io.key = xbase::compileExpression(a->orderKey());
    io.forCond.text = ".T.";
    io.forCond.fn = [a, mm, months] {
      return Value(std::find(months.begin(), months.end(), a->raw(mm)) != months.end());
    };
    const std::string last = months.back();
    io.whileCond.text = "FIELD->MM<=" + last;
    io.whileCond.fn = [a, mm, last] { return Value(a->raw(mm) <= std::string_view(last)); };
    io.rest = true;
    a->seek(Value(months.front()), true);
    st.ResumeTiming();
    {
      reports::WorkIndex index(*a, "szukrob", io);
      keys = index.built() ? long(a->recCount()) : -1;
    }
    st.PauseTiming();
    data::DBCLOSEANY();
    st.ResumeTiming();
  }
  st.counters["table"] = double(keys);
}
BENCHMARK(BM_WorkIndex)->ArgName("all")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Debian's ledger on the same year: the register, the register by date, the
// balance, one document.
void BM_LedgerPeer(benchmark::State& st) {
  if (!fs::exists(kLedger)) {
    st.SkipWithError("/usr/bin/ledger (Debian's ledger) is not installed: no comparison");
    return;
  }
  data1M();
  static const char* const kinds[] = {" reg", " reg -S date", " bal", " reg @D123457"};
  std::string cmd = std::string(kLedger) + " -f " + journal().string() + kinds[st.range(0)] + " > " +
                    (root() / "ledger.txt").string();
  bench::ChildCpu cpu;
  for (auto _ : st)
    if (std::system(cmd.c_str()) != 0) st.SkipWithError("ledger failed");
  cpu.report(st);
}
BENCHMARK(BM_LedgerPeer)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------
// The turnover reconciliation of the open month 11 over the split year.

void printTarget() {
  std::string file = (root() / "WYDRUK.PRN").string();
  bench::printToFile(file);
}

void BM_Reconciliation(benchmark::State& st) {
  data1M();
  static bool once = [] {
    data::registerFintoolsFunctions();  // the range form's condition names them
    return true;
  }();
  (void)once;
  const int levels[5] = {13, 3, 0, 0, 0};
  for (int i = 0; i < 5; ++i) eval::varSet("MEMSK" + std::to_string(i + 1), Value(double(levels[i]), 2, 0));
  double n = 0;
  bench::PeakMemory peak;
  for (auto _ : st) {
    year().frontend.folder = kSplit;
    data::OPENDEFP();
    data::OPENOM(std::nullopt, {}, std::string(kSplit));
    data::OPENKSO(false);
    printTarget();
    // The range form and the levels as they open.
    console::headless()->script(console::parseKeyScript("{PgDn}{PgDn}"));
    n = reports::FKW_OBSZ_1(false, "nar", false);
    data::DBCLOSEANY();
    bench::keepPrint((root() / "WYDRUK.PRN").string(), "reconciliation");
  }
  year().frontend.folder = kYearOnly;
  peak.report(st);
  st.counters["accounts"] = n;
  // The open month's postings, sought account by account.
  st.SetBytesProcessed(int64_t(st.iterations()) * postingBytes(133, kSplit, 11, 11));
}
BENCHMARK(BM_Reconciliation)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------
// The turnover-and-balance statement of the year (months 1 to 12, levels the
// whole account and 3, the opening and month lines) over the year's postings
// alone, to a print file, beside `ledger reg` on rok.ledger (BM_LedgerReg);
// the older printout of the same statement beside it.

void BM_TurnoverStatement(benchmark::State& st) {
  data1M();
  const bool older = st.range(0) == 1;
  reports::TurnoverStatementChoice c;
  c.table = 134;
  c.levels = {data::dlK(), 3, 0, 0, 0};
  c.firstMonth = 1;
  c.lastMonth = 12;
  c.kind = 'O';
  double n = 0;
  bench::PeakMemory peak;
  for (auto _ : st) {
    year().frontend.folder = kYearOnly;
    data::OPENDEFP();
    data::TAVOOPEN(134, "OBROTY", {}, nullptr, std::string(kYearOnly));
    data::OPENKSO(false);
    printTarget();
    n = older ? reports::DRUK_OBR1(c, "ZESTAWIENIE  OBROTÓW I SALD NA WYBRANYCH KONTACH"_cp, false)
              : reports::OBROTYISALDA(c, "ZESTAWIENIE  OBROTÓW I SALD ROCZNE"_cp, false);
    data::DBCLOSEANY();
    bench::keepPrint((root() / "WYDRUK.PRN").string(), older ? "statement-older" : "statement");
  }
  peak.report(st);
  st.counters["sets"] = n;
  st.SetBytesProcessed(int64_t(st.iterations()) * postingBytes(134, kYearOnly, 1, 12));
}
BENCHMARK(BM_TurnoverStatement)->ArgName("older")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------
// The group turnovers of the year ("Obroty i salda" from the yearly table: each
// account's posted lines period by period with its sums, over the months the
// form offers) and the journal printout of the booking month 11 (journal "DZ ",
// its totals from the journals table), each to a print file; the statement
// sums its accounts at level 3.

void BM_GroupTurnovers(benchmark::State& st) {
  data1M();
  static bool once = [] {
    reports::registerReportFunctions();  // the forms' conditions name them
    return true;
  }();
  (void)once;
  // The open months' table beside the year's, empty: the statement adds its
  // turnover of each period.
  static bool monthTable = [] {
    year().frontend.folder = kYearOnly;
    data::CREATE_OM();
    data::TAVOOPEN(133, {}, "XNP", nullptr, std::string(kYearOnly));
    indexOnce(133, kYearOnly);
    return true;
  }();
  (void)monthTable;
  // The control levels the dialog offers: level 3 alone.
  const int levels[5] = {3, 0, 0, 0, 0};
  for (int i = 0; i < 5; ++i) eval::varSet("MEMSK" + std::to_string(i + 1), Value(double(levels[i]), 2, 0));
  double n = 0;
  bench::PeakMemory peak;
  for (auto _ : st) {
    openYear("{PgDn}{PgDn}");
    bench::screenWhenKeysEnd("analobr");
    n = reports::ANALOBR1(false, reports::kYearLines, false);
    data::DBCLOSEANY();
    bench::keepPrint((root() / "WYDRUK.PRN").string(), "analobr");
  }
  peak.report(st);
  st.counters["periods"] = n;
  st.SetBytesProcessed(int64_t(st.iterations()) * postingBytes(134, kYearOnly, 1, 11));
}
BENCHMARK(BM_GroupTurnovers)->Unit(benchmark::kMillisecond)->Iterations(1);

// The journals table with the journal "DZ " the postings name.
void journalsTable() {
  static bool done = [] {
    data::TAVOOPEN(117, {}, "AP", nullptr, std::string(kYearOnly));
    auto& a = xbase::workspace().area();
    a.append(false);
    a.put("DZIENNIK", Value("DZ "));
    a.put("NAZWAD", Value("Dziennik główny"_cp));
    a.commit();
    a.unlock();
    data::DBCLOSEANY();
    return true;
  }();
  (void)done;
}

void BM_JournalPrint(benchmark::State& st) {
  data1M();
  journalsTable();
  // The journal chooser the booking part gives the program, choosing "DZ ".
  session::journalChoice().chooseOne = [] {
    return std::optional<session::ChosenJournal>(session::ChosenJournal{"DZ ", "Dziennik główny"_cp});
  };
  double n = 0;
  bench::PeakMemory peak;
  for (auto _ : st) {
    openYear("");
    data::TAVOCLOSE("OBRROCZ");
    data::TAVOOPEN(134, "OBROTY", {}, nullptr, std::string(kYearOnly));
    eval::PrivateScope vars;
    vars.declare("XMC", Value("11"));
    n = reports::FKW_DSZ_D(false, reports::kYearLines, false);
    data::DBCLOSEANY();
    bench::keepPrint((root() / "WYDRUK.PRN").string(), "journal");
  }
  session::journalChoice().chooseOne = nullptr;
  peak.report(st);
  st.counters["lines"] = n;
  st.SetBytesProcessed(int64_t(st.iterations()) * postingBytes(134, kYearOnly, 11, 11));
}
BENCHMARK(BM_JournalPrint)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------
// The cost sheets: 1,000,000 cost rows of 2,000 class-4 accounts and nine
// cost accounts, in the year's folder.

constexpr int kCostAccounts4 = 2000;
const char* const kCostFolder = "\\DANE\\FK\\KOSZ\\";
std::string konto4(int i) { return "4" + std::to_string(1000 + static_cast<long long>(i) * 7907 % kCostAccounts4); }
std::string konto5(int i) { return "50" + std::to_string(1 + i % 9); }
fs::path costJournal() { return root() / "koszty.ledger"; }

void costs1M() {
  static bool done = [] {
    year();
    fs::create_directories(root() / "DANE/FK/KOSZ");
    year().frontend.folder = kCostFolder;
    data::CREATE_KOSZ();
    data::TAVOOPEN(130, {}, "XNP", nullptr, std::string(kCostFolder));
    auto& a = xbase::workspace().area();
    std::ofstream j(costJournal());
    char line[200];
    for (int i = 0; i < kPostings; ++i) {
      a.append(false);
      a.put("KONTO4", Value(konto4(i)));
      a.put("KONTO5", Value(konto5(i)));
      char mm[4];
      std::snprintf(mm, sizeof mm, "%02d", monthOf(i));
      a.put("MM", Value(mm));
      a.put("WARTOSC", Value(amountOf(i)));
      std::snprintf(line, sizeof line, "2025/%02d/%02d C%d\n    K4:%s    %.2f PLN\n    K5:%s\n\n", monthOf(i),
                    1 + i % 28, i, konto4(i).c_str(), amountOf(i), konto5(i).c_str());
      j << line;
    }
    a.commit();
    a.unlock();
    indexOnce(130, kCostFolder);
    chart(kCostFolder);  // the chart the rows' headings name accounts from
    year().frontend.folder = kYearOnly;
    return true;
  }();
  (void)done;
}

void BM_CostSheet(benchmark::State& st) {
  costs1M();
  const bool monthly = st.range(0) == 1;
  reports::CostColumns columns{"501", "502", "503", "504", "505", "506", "507", "508", "50"};
  double n = 0;
  for (auto _ : st) {
    year().frontend.folder = kCostFolder;
    data::TAVOOPEN(130, {}, {}, nullptr, std::string(kCostFolder));
    data::OPENKSO(false);
    printTarget();
    n = reports::DRUKKOST(false, {true, monthly}, monthly ? "11" : "", columns, " OGÓLNY "_cp, false);
    data::DBCLOSEANY();
  }
  year().frontend.folder = kYearOnly;
  st.counters["rows"] = n;
}
BENCHMARK(BM_CostSheet)->ArgName("monthly")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Debian's ledger beside them: the register of month 11 on the year, the
// balance of the cost journal, and its balance for month 11.
void BM_LedgerBeside(benchmark::State& st) {
  if (!fs::exists(kLedger)) {
    st.SkipWithError("/usr/bin/ledger (Debian's ledger) is not installed: no comparison");
    return;
  }
  data1M();
  costs1M();
  const std::string kinds[] = {journal().string() + " reg -p 2025/11", costJournal().string() + " bal",
                               costJournal().string() + " bal -p 2025/11", journal().string() + " bal -p 2025/11"};
  std::string cmd =
      std::string(kLedger) + " -f " + kinds[st.range(0)] + " > " + (root() / "ledger.txt").string();
  bench::ChildCpu cpu;
  for (auto _ : st)
    if (std::system(cmd.c_str()) != 0) st.SkipWithError("ledger failed");
  cpu.report(st);
}
BENCHMARK(BM_LedgerBeside)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------
// The settlement reports: 200,000 open settlement lines of 5,000 counterparty
// accounts (2,500 analytic suffixes under both synthetics 201 and 202; the
// first account holds 20,000 lines), in a folder of their own with a chart of
// those accounts (every year-end balance 0, so the zero-balance box asks the
// register of every account), also written as a journal: the letters of every
// account, the letters with 201 and 202 merged, "R" with the zero-balance box
// (with the folder's files in the page cache, and dropped from it first), and
// the age summary, beside `ledger reg` and `ledger bal` on that journal.

constexpr int kSettlementLines = 200000;
constexpr int kCounterparties = 5000;
constexpr int kHotLines = 20000;
const char* const kSettlementFolder = "\\DANE\\FK\\ROZ\\";
fs::path settlementJournal() { return root() / "rozl.ledger"; }

std::string counterparty(int c) {
  char b[16];
  std::snprintf(b, sizeof b, "%s%010d", c % 2 ? "202" : "201", c / 2);
  return b;
}
// Line i's counterparty: an invoice and its payment (lines 2n and 2n + 1) go
// to one; the first one takes the first 20,000 lines, the others in turn after.
int counterpartyOf(int i) {
  const int pair = i / 2;
  return pair < kHotLines / 2 ? 0 : 1 + (pair - kHotLines / 2) % (kCounterparties - 1);
}

void settlements200k() {
  static bool done = [] {
    year();
    fs::create_directories(root() / "DANE/FK/ROZ");
    {
      auto& a = newChart(kSettlementFolder);
      for (int c = 0; c < kCounterparties; ++c) {
        a.append(false);
        a.put("KONTO", Value(counterparty(c)));
        a.put("NAZWA", Value("Kontrahent " + std::to_string(c)));
        a.put("NAZWA1", Value("Kontrahent " + std::to_string(c) + " Sp. z o.o."));
        a.put("KOD_POCZ", Value("00-950"));
        a.put("MIASTO", Value("Warszawa"));
        a.put("ULICA", Value("ul. Prosta " + std::to_string(1 + c % 200)));
      }
      a.commit();
      a.unlock();
    }
    indexOnce(131, kSettlementFolder);
    // Each invoice a debit line and its payment on the next line: half paid,
    // or whole for every third counterparty (whose lines then net to zero).
    data::CREATE_ROZL();
    data::TAVOOPEN(138, {}, "XNP", nullptr, std::string(kSettlementFolder));
    {
      auto& a = xbase::workspace().area();
      std::ofstream j(settlementJournal());
      char line[200];
      for (int i = 0; i < kSettlementLines; ++i) {
        const int c = counterpartyOf(i);
        const bool payment = i % 2 == 1;
        const double invoice = amountOf(i - (payment ? 1 : 0));
        const double v = !payment || (c % 3 == 0 && c != 0) ? invoice : std::round(invoice * 50) / 100;
        const int month = monthOf(i / 2), day = 1 + i / 2 % 28;
        const std::string konto = counterparty(c), number = "FV/" + std::to_string(i / 2);
        char rrmm[8];
        std::snprintf(rrmm, sizeof rrmm, "2025%02d", month);
        a.append(false);
        a.put("KONTO", Value(konto));
        a.put("FAKTURA", Value(number));
        a.put("DOSTAWA", Value("D-" + std::to_string(i / 2)));
        a.put("RRMM", Value(rrmm));
        a.put("NRDOW", Value("D" + std::to_string(i)));
        a.put("STR", Value(payment ? "M" : "W"));
        a.put("WARTOSC", Value(v, -1, 2));
        a.put("NR_UZYTK", Value(" 1"));
        a.put("TRESC", Value("Rozrachunek " + std::to_string(i % 1000)));
        a.put("DATA_OP", Value(eval::makeDate(2025, month, day)));
        a.put("DATA_DOW", Value(eval::makeDate(2025, month, day)));
        a.put("DATA_K", Value(eval::makeDate(2025, month, day)));
        std::snprintf(line, sizeof line, "2025/%02d/%02d %s\n    Konto:%s    %.2f PLN\n    Kontra\n\n", month, day,
                      number.c_str(), konto.c_str(), payment ? -v : v);
        j << line;
      }
      a.commit();
      a.unlock();
    }
    indexOnce(138, kSettlementFolder);
    year().frontend.folder = kYearOnly;
    return true;
  }();
  (void)done;
}

// The folder's files written out and dropped from the page cache, so that the
// next run reads them from the disk.
void dropFromPageCache(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder)) {
    const int fd = ::open(e.path().c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// A settlement report over the folder's plan, chart and register, to the print
// file, with the keys its dialogs read.
template <class Body>
void settlementReport(benchmark::State& st, const std::string& keys, bool uncached, Body body) {
  settlements200k();
  double n = 0;
  bench::PeakMemory peak;
  for (auto _ : st) {
    if (uncached) {
      st.PauseTiming();
      dropFromPageCache(root() / "DANE/FK/ROZ");
      st.ResumeTiming();
    }
    year().frontend.folder = kSettlementFolder;
    data::OPENDEFP();
    data::OPENKSO(false);
    data::OPENROZL();
    printTarget();
    console::headless()->script(console::parseKeyScript(keys));
    n = body();
    data::DBCLOSEANY();
  }
  year().frontend.folder = kYearOnly;
  peak.report(st);
  st.counters["lines"] = n;
}

// The letters dated the year's last day: every account's, or with the two
// synthetic accounts typed as sharing their analytic breakdown.
void BM_ConfirmationLetters(benchmark::State& st) {
  const bool merged = st.range(0) == 1;
  eval::varSet("MEMROZ", Value(true));
  settlementReport(st, std::string("20251231{Enter}") + (merged ? "{Enter}{Enter}{Enter}201{Enter}202" : "") + "{PgDn}",
                   false, [] { return reports::DRUK_POTR(false); });
}
BENCHMARK(BM_ConfirmationLetters)->ArgName("merged")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// "R" with the zero-balance box on: every account's lines summed once.
void BM_UnsettledStatement(benchmark::State& st) {
  eval::varSet("MEMROZ", Value(true));
  eval::varSet("MEMWYDN1", Value(true));
  settlementReport(st, "{PgDn}", st.range(0) == 1, [] { return reports::WNIEROZLICZONE("R", false, false); });
  eval::varSet("MEMWYDN1", Value(false));
}
BENCHMARK(BM_UnsettledStatement)->ArgName("uncached")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The age summary with the bounds offered (14, 30, 90, 180 days).
void BM_SettlementAges(benchmark::State& st) {
  settlementReport(st, "{PgDn}", false, [] { return reports::ZWIEK_ROZR(false); });
}
BENCHMARK(BM_SettlementAges)->Unit(benchmark::kMillisecond)->Iterations(1);

// Debian's ledger on the settlement journal: the register and the balance.
void BM_SettlementLedger(benchmark::State& st) {
  if (!fs::exists(kLedger)) {
    st.SkipWithError("/usr/bin/ledger (Debian's ledger) is not installed: no comparison");
    return;
  }
  settlements200k();
  const std::string cmd = std::string(kLedger) + " -f " + settlementJournal().string() +
                          (st.range(0) == 1 ? " bal" : " reg") + " > " + (root() / "ledger.txt").string();
  bench::ChildCpu cpu;
  for (auto _ : st)
    if (std::system(cmd.c_str()) != 0) st.SkipWithError("ledger failed");
  cpu.report(st);
}
BENCHMARK(BM_SettlementLedger)->ArgName("bal")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gYear.reset(); });
}
