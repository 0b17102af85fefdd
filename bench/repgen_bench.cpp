// The financial report generator on a chart of 50,000 accounts and a
// definition of 300 rows (200 account-function rows over 3-digit prefixes and
// wide ranges such as "0 DO 9", 100 arithmetic rows over earlier symbols): the
// load (LOADDM), the computation (GR_NALICZ) beside SQLite answering the same
// 200 range sums by index in the same run, one compiled arithmetic row
// evaluated, and a report of 10 pages printed to a print file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/creation.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/structures.hpp"
#include "demo_install.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "output/textout.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "repgen/chart.hpp"
#include "repgen/computation.hpp"
#include "repgen/definition.hpp"
#include "repgen/language.hpp"
#include "repgen/printing.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "startup/setup.hpp"
#include "work_dir.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

// Measures loading, computing and printing of one generated report, with the same amounts held in
// SQLite as a yardstick. One shared fixture writes the chart, the definition with its page image
// and the SQLite copy; the benchmarks that need it reopen those files by name and close them when
// done. Both copies of the chart take their amounts from the same function of account and column,
// and the list of ranges kept while the definition is written becomes the SQL queries. A failed
// step of the generator aborts the program, so no time is reported for work that was not done.
constexpr int kYear = 2025;
constexpr int kAccounts = 50000;
constexpr int kAccountRows = 200;
constexpr int kArithmeticRows = 100;
// The period is also written out as "05" in MEMMM and as the columns wn5 and ma5 in the SQL, so a
// change here has to be made there too.
constexpr int kPeriod = 5;
constexpr int kPages = 10;
constexpr int kLinesPerPage = 60;

// The answers of a run nobody watches: the first button; what is said is kept.
struct Answers : session::DataFrontend {
  int alert(const std::string& text, const std::vector<std::string>&) override {
    said.push_back(text);
    return 1;
  }
  int choose(const std::string&, const std::vector<std::string>&, int) override { return 1; }
  void lockPause() override {}
  // Never cleared, so the "said" counters give the messages since the fixture was made, not those
  // of one benchmark.
  std::vector<std::string> said;
};

// The prefix runs from 100 to 899 and the number keeps codes unique: account 801 is
// "1010000000801". With 50,000 accounts each prefix has 62 or 63 of them, and records are not
// appended in the order of codes.
std::string code(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d%010d", 100 + i % 800, i);
  return b;
}
// A repeatable amount from 0 to 99999 for account i and column k, where k is 0 for BOWN, 1 for
// BOMA, 2p for WN and 2p+1 for MA of period p. Account 1 with k 0 gives 35761, that is 357.61. The
// 64-bit product does not overflow for these arguments.
int64_t grosze(int i, int k) { return int64_t((uint64_t(i) * 2654435761u + uint64_t(k) * 40503u) % 100000); }

// One account function of the definition and its range.
struct RangeSum {
  // Has to be the same function as the one named in the row's formula, or SQLite would be
  // answering another question.
  repgen::AccountFunction f;
  std::string from, to;
};

struct Bench {
  fs::path root = bench::workDir("repgen");
  Answers answers;
  std::vector<RangeSum> sums;
  sqlite3* db = nullptr;

  // The root, console and frontend are set before the demo installation is made, and the user and
  // variables before the tables are written. All of this falls outside the timed loops, because
  // bench() is called ahead of them.
  Bench() {
    fs::current_path(root);
    os::setRoot(root.string());
    console::openHeadless(25, 80);
    console::setInputEndedHandler([] { return int(console::K_ESC); });
    startup::setUp();
    data::setFrontend(&answers);
    if (!tools::createDemoInstallation(kYear).ok || !tools::chooseDemoSet(kYear)) std::abort();
    session::UserRecord u;
    u.number = " 0";
    u.ident = "ADMIN";
    u.rights = std::string(25, '0');
    session::setCurrentUser(u);
    session::USER_SYSTEM(4);
    eval::varSet("MEMMM", Value("05"));
    chart();
    definition();
    sqlite();
  }
  // Prints the kept messages to stderr, which tells why a run was slow or stopped short of its
  // work. The frontend pointer is cleared here because answers is destroyed right after this body.
  ~Bench() {
    for (const std::string& t : answers.said) std::fprintf(stderr, "said: %s\n", t.c_str());
    sqlite3_close(db);
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
    console::closeConsole();
  }

  void chart() {
    if (!data::CREATE_KSO() || !data::OPENKSO(false, std::nullopt, "XNP")) std::abort();
    xbase::Area& a = *xbase::workspace().find("KSO");
    xbase::workspace().select(a.number());
    // Each record gets 28 amounts: two opening ones and a WN and MA pair for each of 13 periods,
    // divided by 100 because grosze() counts in hundredths.
    for (int i = 0; i < kAccounts; ++i) {
      a.append(false);
      a.put("KONTO", Value(code(i)));
      a.put("BOWN", Value(double(grosze(i, 0)) / 100));
      a.put("BOMA", Value(double(grosze(i, 1)) / 100));
      for (int p = 1; p <= 13; ++p) {
        char f[8];
        std::snprintf(f, sizeof f, "WN%02d", p);
        a.put(f, Value(double(grosze(i, 2 * p)) / 100));
        std::snprintf(f, sizeof f, "MA%02d", p);
        a.put(f, Value(double(grosze(i, 2 * p + 1)) / 100));
      }
    }
    a.commit();
    a.unlock();
    xbase::workspace().closeAll();
    if (!data::OPENKSO(true)) std::abort();  // the indexes built once
    xbase::workspace().closeAll();
  }

  void definition() {
    // The name and the enum value of a row are both picked by i % 9, so this order has to match
    // the values of repgen::AccountFunction.
    static const char* const kNames[] = {"BOMA", "BOWN", "MIESMA", "MIESWN", "NARMA",
                                         "NARWN", "SAL2WN", "SAL2MA", "SALDO"};
    static const char* const kWide[][2] = {{"0", "9"}, {"1", "4"}, {"2", "6"}, {"3", "8"}, {"5", "9"}};
    std::vector<std::pair<std::string, std::string>> rows;  // formula, picture
    for (int i = 0; i < kAccountRows; ++i) {
      RangeSum s;
      s.f = static_cast<repgen::AccountFunction>(i % 9);
      // Every twentieth row is wide, ten in all, so each of the five wide ranges comes up twice.
      // Row 20 is "1 DO 4".
      if (i % 20 == 0) {
        s.from = kWide[(i / 20) % 5][0];
        s.to = kWide[(i / 20) % 5][1];
      } else {
        int p = 100 + (i * 37) % 800;
        s.from = std::to_string(p);
        // Every third row spans up to four prefixes, the others one: i = 3 gives 211 DO 214, i = 1
        // gives 137 DO 137. The cap at 899 keeps the end within the prefixes in use.
        s.to = std::to_string(i % 3 == 0 ? std::min(p + 3, 899) : p);
      }
      sums.push_back(s);
      rows.emplace_back(std::string(kNames[i % 9]) + "(" + s.from + " DO " + s.to + ")", "999,999,999,999.99");
    }
    // The fixed seed makes the generator yield the same sequence on every run.
    std::mt19937 rng(11);
    for (int i = kAccountRows; i < kAccountRows + kArithmeticRows; ++i) {
      char f[96];
      // Row i has the symbol RUB(i+1), while the draws give 1 to i, so a formula refers only to
      // rows before it and no cycle can arise. The first one, RUB00201, draws from RUB00001 to
      // RUB00200.
      std::snprintf(f, sizeof f, "RUB%05d+RUB%05d*2-(RUB%05d-RUB%05d)/4", int(rng() % i) + 1, int(rng() % i) + 1,
                    int(rng() % i) + 1, int(rng() % i) + 1);
      rows.emplace_back(f, "999,999,999,999.99");
    }
    eval::varSet("LENWYR", Value(128));
    std::string folder = repgen::definitionFolder();
    fs::create_directories(os::mapPath(folder).value());
    if (!data::createDataTable(folder + "DUZY.RIF", data::STRUC_GRAP(128)) || !repgen::OPENGRAP("DUZY")) std::abort();
    xbase::Area& d = *repgen::definitionArea();
    xbase::workspace().select(d.number());
    repgen::SymbolTable symbols;
    // Symbols are numbered from 1, as LP is; number 0 is left to the header row.
    for (std::size_t i = 0; i < rows.size(); ++i) symbols.add(rub(int(i) + 1), int(i) + 1);
    // Appends one row to the definition. ADDREC is given no area, so d has to be the selected one
    // when this runs; each record is committed and unlocked before the next.
    auto add = [&](int lp, const std::string& symbol, const std::string& formula, const char* kind, int page,
                   int line, int column, const std::string& picture, bool parsed) {
      if (!data::ADDREC(false)) std::abort();
      d.put("LP", Value(lp));
      d.put("MNEMONIK", Value(symbol));
      d.put("WYRAZENIE", Value(formula));
      d.put("TYP", Value(kind));
      d.put("STRONA", Value(page));
      d.put("WIERSZ", Value(line));
      d.put("KOLUMNA", Value(column));
      d.put("ATRYBUTY", Value(picture));
      d.put("POPR", Value(parsed));
      d.commit();
      d.unlock();
    };
    add(0, "RUB00000", "Raport duzy", "N", 999, 999, 120, "", false);
    const int perPage = int(rows.size()) / kPages;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::optional<Value> parsed = repgen::parseAndCheck(rows[i].first, symbols, int(i) + 1);
      if (!parsed) std::abort();
      int lp = int(i) + 1;
      add(lp, rub(lp), repgen::storedForm(*parsed), "W", 1 + int(i) / perPage, 1 + (int(i) % perPage) * 2, 40,
          rows[i].second, true);
    }
    repgen::closeDefinition();
    if (!data::createDataTable(folder + "DUZY.EDY", data::STRUC_RAP(120)) || !repgen::openPageImage("DUZY"))
      std::abort();
    xbase::Area& img = *repgen::pageImageArea();
    xbase::workspace().select(img.number());
    int nr = 0;
    for (int p = 0; p < kPages; ++p)
      for (int l = 0; l < kLinesPerPage; ++l) {
        if (!data::ADDREC(false)) std::abort();
        img.put("NR", Value(++nr));
        // Marks the first line of every page but the first: NR 61, 121 and so on to 541, as NR
        // runs on through all 600 lines.
        img.put("ZPS", Value(p > 0 && l == 0));
        img.put("LINIA", Value("Pozycja " + std::to_string(nr) + std::string(28, ' ') + "999,999,999,999.99  zl"));
        img.commit();
        img.unlock();
      }
    repgen::closeDefinition();
  }
  static std::string rub(int lp) {
    char b[16];
    std::snprintf(b, sizeof b, "RUB%05d", lp);
    return b;
  }

  // The same chart in SQLite, in grosze, with its index on the code.
  void sqlite() {
    if (sqlite3_open((root / "kso.db").string().c_str(), &db) != SQLITE_OK) std::abort();
    std::string cols = "code TEXT, bown INTEGER, boma INTEGER";
    for (int p = 1; p <= 13; ++p) cols += ", wn" + std::to_string(p) + " INTEGER, ma" + std::to_string(p) + " INTEGER";
    sqlite3_exec(db, ("CREATE TABLE kso(" + cols + ")").c_str(), nullptr, nullptr, nullptr);
    // One transaction around all the inserts; otherwise SQLite would commit each of the 50,000 by
    // itself.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    std::string ins = "INSERT INTO kso VALUES(?";
    // With the code this makes 29 parameters, matching the 29 columns.
    for (int k = 0; k < 28; ++k) ins += ",?";
    ins += ")";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ins.c_str(), -1, &st, nullptr);
    for (int i = 0; i < kAccounts; ++i) {
      std::string c = code(i);
      sqlite3_bind_text(st, 1, c.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(st, 2, grosze(i, 0));
      sqlite3_bind_int64(st, 3, grosze(i, 1));
      for (int p = 1; p <= 13; ++p) {
        // Parameters count from 1, after the code and the two opening amounts: period 1 binds 4
        // and 5, period 13 binds 28 and 29.
        sqlite3_bind_int64(st, 2 + 2 * p, grosze(i, 2 * p));
        sqlite3_bind_int64(st, 3 + 2 * p, grosze(i, 2 * p + 1));
      }
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Built after the load, so the inserts do not have to maintain it.
    sqlite3_exec(db, "CREATE INDEX kso_code ON kso(code)", nullptr, nullptr, nullptr);
  }
  // The amount of one function for period 5 as an SQL expression.
  static std::string sqlAmount(repgen::AccountFunction f) {
    // Builds a sum of columns, such as 0+wn1+wn2 for two periods; the leading 0 keeps the
    // expression valid when there are none.
    auto run = [](const char* side, int to) {
      std::string s = "0";
      for (int p = 1; p <= to; ++p) s += std::string("+") + side + std::to_string(p);
      return s;
    };
    // The outer parentheses are needed: SALDO puts SUM straight in front of them, and the CASE
    // forms compare the whole balance.
    std::string saldo = "(bown-boma+" + run("wn", kPeriod) + "-(" + run("ma", kPeriod) + "))";
    switch (f) {
      case repgen::AccountFunction::BOWN: return "SUM(bown)";
      case repgen::AccountFunction::BOMA: return "SUM(boma)";
      case repgen::AccountFunction::MIESWN: return "SUM(wn5)";
      case repgen::AccountFunction::MIESMA: return "SUM(ma5)";
      // Stops one period short, so NARWN and NARMA cover periods 1 to 4 and leave out the opening
      // amounts.
      case repgen::AccountFunction::NARWN: return "SUM(" + run("wn", kPeriod - 1) + ")";
      case repgen::AccountFunction::NARMA: return "SUM(" + run("ma", kPeriod - 1) + ")";
      case repgen::AccountFunction::SALDO: return "SUM" + saldo;
      // The balance is split by sign for each account before summing. Balances of 300 and -100
      // give SAL2WN 300, SAL2MA 100 (negated to be positive) and SALDO 200.
      case repgen::AccountFunction::SAL2WN: return "SUM(CASE WHEN " + saldo + ">0 THEN " + saldo + " ELSE 0 END)";
      case repgen::AccountFunction::SAL2MA: return "-SUM(CASE WHEN " + saldo + "<0 THEN " + saldo + " ELSE 0 END)";
    }
    return "0";
  }
};

// Built on the first call and kept until the program exits, so repeated calls of a benchmark
// function reuse the same files.
Bench& bench() {
  static Bench b;
  return b;
}

void BM_LoadDefinition(benchmark::State& st) {
  Bench& b = bench();
  if (!repgen::OPENGRAP("DUZY")) std::abort();
  repgen::Loaded rows;
  for (auto _ : st) {
    if (!repgen::LOADDM("DUZY", rows)) std::abort();
    benchmark::DoNotOptimize(rows.data());
  }
  repgen::closeDefinition();
  st.counters["rows"] = double(rows.size());
  st.counters["said"] = double(b.answers.said.size());
}
BENCHMARK(BM_LoadDefinition)->Unit(benchmark::kMillisecond);

void BM_ComputeDefinition(benchmark::State& st) {
  Bench& b = bench();
  if (!data::OPENKSO() || !repgen::OPENGRAP("DUZY")) std::abort();
  repgen::Loaded rows;
  // Loaded once ahead of the loop, which leaves only the computation in the measured time.
  if (!repgen::LOADDM("DUZY", rows)) std::abort();
  for (auto _ : st)
    if (!repgen::GR_NALICZ(rows, kPeriod)) std::abort();
  xbase::workspace().closeAll();
  st.counters["accounts"] = double(kAccounts);
  st.counters["said"] = double(b.answers.said.size());
}
BENCHMARK(BM_ComputeDefinition)->Unit(benchmark::kMillisecond);

// The peer: SQLite answers the definition's 200 range sums by its index.
void BM_SqliteRangeSums(benchmark::State& st) {
  Bench& b = bench();
  std::vector<sqlite3_stmt*> stmts;
  for (const RangeSum& s : b.sums) {
    // LEFT(code, LEN(to)) <= to: below the code just after every code beginning with `to`.
    std::string upper = s.to;
    // Raising the last character gives the exclusive bound: 211 DO 214 becomes code >= '211' AND
    // code < '215'. For "9" the bound is ":", the character after 9 in ASCII, so codes beginning
    // with 9 stay inside.
    upper.back() = char(upper.back() + 1);
    std::string sql = "SELECT " + Bench::sqlAmount(s.f) + " FROM kso WHERE code >= '" + s.from + "' AND code < '" +
                      upper + "'";
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(b.db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) std::abort();
    stmts.push_back(q);
  }
  int64_t total = 0;
  for (auto _ : st) {
    for (sqlite3_stmt* q : stmts) {
      // An aggregate without GROUP BY yields exactly one row, so one step is enough; the reset
      // lets the prepared statement run again in the next pass.
      if (sqlite3_step(q) == SQLITE_ROW) total += sqlite3_column_int64(q, 0);
      sqlite3_reset(q);
    }
  }
  for (sqlite3_stmt* q : stmts) sqlite3_finalize(q);
  benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_SqliteRangeSums)->Unit(benchmark::kMillisecond);

// Does not call bench(), so it needs no files and can run alone without the cost of the fixture.
void BM_CompiledArithmeticRow(benchmark::State& st) {
  repgen::SymbolTable symbols;
  for (int i = 1; i <= 4; ++i) symbols.add(Bench::rub(i), i);
  std::optional<Value> parsed = repgen::parseAndCheck("RUB00001+RUB00002*2-(RUB00003-RUB00004)/4", symbols, 5);
  if (!parsed) std::abort();
  repgen::Formula f = repgen::Formula::compile(*parsed, [](std::string_view s) {
    // Turns a symbol into its index in results: "RUB00003" becomes 3, then 2.
    return std::stoi(std::string(s.substr(3))) - 1;
  });
  std::vector<double> results = {1234.56, -20.5, 300, 7.25};
  repgen::Environment env;
  // env keeps a pointer, so the change made to results[0] at the end of each pass is what the next
  // one reads. Worked by hand, the first pass is 1234.56 - 41 - 73.1875 = 1120.3725 before any
  // rounding.
  env.results = &results;
  double sum = 0;
  for (auto _ : st) {
    repgen::Outcome o = f.evaluate(env, 2);
    sum += o.number;
    results[0] += 0.01;
  }
  benchmark::DoNotOptimize(sum);
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_CompiledArithmeticRow);

// Ten pages of 60 lines with 30 values each, written to a print file.
void BM_PrintTenPages(benchmark::State& st) {
  Bench& b = bench();
  if (!data::OPENKSO() || !repgen::OPENGRAP("DUZY")) std::abort();
  repgen::Loaded rows;
  if (!repgen::LOADDM("DUZY", rows) || !repgen::GR_NALICZ(rows, kPeriod)) std::abort();
  if (!repgen::openPageImage("DUZY")) std::abort();
  const std::string file = (b.root / "DUZY.PRN").string();
  std::size_t bytes = 0;
  for (auto _ : st) {
    // Removing the old file first means the size read below is that of one pass. The removal and
    // the choice of target and device are part of the measured time.
    fs::remove(file);
    output::restorePrintTarget(output::PrintTarget{file, ""});
    output::setDevice(output::Device::Printer);
    output::WINSETPRC(0, 0);
    if (repgen::GR_PRINT() != repgen::PrintEnd::Done) std::abort();
    output::setDevice(output::Device::Screen);
    bytes = fs::file_size(file);
  }
  xbase::workspace().closeAll();
  st.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PrintTenPages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
