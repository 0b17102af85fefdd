// "ROZRACHUNKI" over a chart of 50,000 accounts of which 300 are settlement
// accounts (each alone under its synthetic code, between the others), and
// 1,000,000 settlement items, 100,000 of them on the first settlement account:
// "Następny" in the header (the move to the next settlement account with the
// header's display, the list and the totals following it); the totals of the
// 100,000 items beside SQLite summing the same rows by its index in the same
// run; and a page of that account's list.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/openers.hpp"
#include "data/widths.hpp"
#include "fintools/maintenance.hpp"
#include "ledger/settlement_accounts.hpp"
#include "ledger/settlement_items.hpp"
#include "ledger/settlements_register.hpp"
#include "platform/xbase/area.hpp"
#include "register_harness.hpp"
#include "registers/form.hpp"

using namespace zux;
using eval::Value;

namespace {

constexpr int kAccounts = 50000;
constexpr int kSettlementAccounts = 300;
constexpr int kItems = 1000000;
constexpr int kBigAccountItems = 100000;

// The plan's 800 synthetic codes 100..899; 300 of them (those whose number
// modulo 8 is 0, 3 or 5) are settlement codes, each with one account.
bool settlementCode(int synthetic) {
  const int m = synthetic % 8;
  return m == 0 || m == 3 || m == 5;
}
std::string account(int synthetic, int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d%010d", synthetic, n);
  return b;
}

struct Answers : bench::DataFolder {
  int alert(const std::string&, const std::vector<std::string>&) override { return 1; }
};

struct Year {
  bench::RegisterBench bench{"settlements"};
  Answers frontend;
  std::vector<std::string> settlements;  // the settlement accounts in code order
  sqlite3* db = nullptr;
  sqlite3_stmt* sum = nullptr;

  Year() {
    bench::startLedgerYear(frontend);
    build();
  }
  ~Year() {
    sqlite3_finalize(sum);
    sqlite3_close(db);
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
  }

  void build() {
    data::INI8("P");
    data::OPENDEFP(false, "XN");
    bench::fill(800, [](xbase::Area& a, int i) {
      a.put("KONTO", Value(std::to_string(100 + i)));
      a.put("NAZWA", Value("Syntetyczne " + std::to_string(100 + i)));
      a.put("STRUKT", Value("###-##-###-#####"));
      a.put("TYP_K", Value(settlementCode(100 + i) ? "R" : " "));
    });
    // The other accounts spread over the 500 other codes.
    std::vector<int> others;
    for (int s = 100; s < 900; ++s)
      if (settlementCode(s)) settlements.push_back(account(s, 1));
      else others.push_back(s);
    data::INI1("P");
    data::OPENKSO(false, std::nullopt, "XN");
    bench::fill(kAccounts, [&](xbase::Area& a, int i) {
      const std::string k = i < kSettlementAccounts ? settlements[std::size_t(i)]
                                                    : account(others[std::size_t(i) % others.size()], i);
      a.put("KONTO", Value(k));
      a.put("NAZWA", Value("Konto " + std::to_string(i)));
    });
    data::INI6("P");
    data::OPENROZL(false, false, "XN");
    bench::fill(kItems, [&](xbase::Area& a, int i) {
      const std::size_t owner =
          i < kBigAccountItems ? 0 : 1 + std::size_t(i) % std::size_t(kSettlementAccounts - 1);
      a.put("KONTO", Value(settlements[owner]));
      a.put("FAKTURA", Value("FV/" + std::to_string(i)));
      a.put("STR", Value(i % 3 ? "W" : "M"));
      a.put("WARTOSC", Value(double(i % 5000) + 0.25, 17, 2));
    });
    xbase::workspace().closeAll();
    for (auto ini : {&data::INI1, &data::INI6, &data::INI8}) ini("I");
    sqliteCopy();
  }

  // The items' account, side and amount (in grosze) in SQLite, indexed by account.
  void sqliteCopy() {
    const std::string path = bench.dir + "items.db";
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                 "CREATE TABLE rozlicz(konto TEXT, str TEXT, wartosc INTEGER);"
                 "CREATE INDEX rozlicz_k ON rozlicz(konto);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    {
      xbase::Workspace ws;
      xbase::Area& a = ws.use(bench.dir + "ROZLICZ.DBF", {.share = xbase::Share::Shared, .readOnly = true});
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db, "INSERT INTO rozlicz VALUES(?, ?, ?)", -1, &s, nullptr);
      const int konto = a.fieldPos("KONTO"), str = a.fieldPos("STR"), wartosc = a.fieldPos("WARTOSC");
      for (a.goTop(); !a.eof(); a.skip()) {
        const std::string k(a.raw(konto)), side(a.raw(str));
        sqlite3_bind_text(s, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, side.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 3, a.money(wartosc).grosze());
        sqlite3_step(s);
        sqlite3_reset(s);
      }
      sqlite3_finalize(s);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT SUM(CASE WHEN str = 'W' THEN wartosc ELSE 0 END), "
                       "SUM(CASE WHEN str = 'M' THEN wartosc ELSE 0 END) FROM rozlicz WHERE konto = ?1",
                       -1, &sum, nullptr);
  }
};

std::unique_ptr<Year> gYear;
Year& year() {
  if (!gYear) gYear = std::make_unique<Year>();
  return *gYear;
}

void BM_ItemTotalsOfTheBigAccount(benchmark::State& st) {
  Year& y = year();
  data::OPENROZL();
  xbase::Area& roz = *xbase::workspace().find("ROZLICZ");
  ledger::ItemTotals t;
  for (auto _ : st) t = ledger::itemTotals(roz, y.settlements[0]);
  xbase::workspace().closeAll();
  st.counters["items"] = kBigAccountItems;
  st.counters["debit"] = t.debit.number();
}

void BM_SqliteSumOfTheBigAccount(benchmark::State& st) {
  Year& y = year();
  long long debit = 0;
  for (auto _ : st) {
    sqlite3_bind_text(y.sum, 1, y.settlements[0].c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(y.sum) == SQLITE_ROW) debit = sqlite3_column_int64(y.sum, 0);
    sqlite3_reset(y.sum);
  }
  st.counters["debit"] = double(debit) / 100;
}

// The register's header on a settlement account after the first (the big
// account's totals are not in the move), "Następny" timed with its display.
void BM_HeaderNext(benchmark::State& st) {
  year();
  int moves = 0;
  bench::inRegister(
      st,
      [&] {
        if (moves++ % (kSettlementAccounts - 2) == 0) {
          registers::F_DPHOME();
          registers::F_DPNEXT();
        }
      },
      [] { registers::F_DPNEXT(); }, [] { ledger::FK_ROZWYS(); });
}

// A page down the big account's list (the list active), with its redraw.
void BM_ListPage(benchmark::State& st) {
  year();
  int pages = 0;
  bench::inRegister(
      st,
      [&] {
        if (pages++ == 0) registers::F_SWITCH();
        if (pages % 1000 == 0) registers::F_DPHOME();
      },
      [] { registers::F_DPDN(); }, [] { ledger::FK_ROZWYS(); });
}

}  // namespace

BENCHMARK(BM_ItemTotalsOfTheBigAccount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteSumOfTheBigAccount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeaderNext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPage)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gYear.reset(); });
}
