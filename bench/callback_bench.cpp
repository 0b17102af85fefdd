// The callback register and its relatives, timed:
//  - End in a running callback register over 1,000,000 accounts with a
//    key-prefix scope of 50,000 (the last record found by a soft seek past the
//    prefix, the page drawn by the display callback);
//  - one typed character of the pick list's incremental search over 50,000
//    accounts with Polish letters (a seek and the page redrawn);
//  - a register window whose thread re-opens a snapshot of 30 open tables, from
//    the start until its register runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <future>
#include <memory>

#include "data/catalogue.hpp"
#include "register_harness.hpp"
#include "registers/callback.hpp"
#include "registers/stack.hpp"
#include "session/login.hpp"

using namespace zux;
using eval::Value;

namespace {

constexpr long kAccounts = 1000000;
constexpr long kSearched = 50000;
constexpr int kBig = 300, kSmall = 301, kFirstOfMany = 310, kMany = 30;

struct Root {
  bench::RegisterBench bench{"callbacks"};
  const std::string& dir = bench.dir;
  Root() {
    session::UserRecord u;
    u.rights = std::string(25, '0');
    session::setCurrentUser(u);
    session::USER_SYSTEM(4);
    eval::varSet("PRNTR", Value(0));
    data::registerProvider("TA_ST", [](int number, const data::LookupNames&) -> std::optional<data::CatalogueEntry> {
      data::CatalogueEntry e;
      e.number = number;
      e.defaultFolder = "\\DANE\\";
      if (number == kBig || number == kSmall) {
        e.alias = number == kBig ? "KONTA" : "SLOWNIK";
        e.dbf = e.alias + ".DBF";
        e.indexes = {{e.alias + ".NTX", "KONTO"}};
        return e;
      }
      if (number >= kFirstOfMany && number < kFirstOfMany + kMany) {
        e.alias = "T" + std::to_string(number);
        e.dbf = e.alias + ".DBF";
        e.indexes = {{e.alias + ".NTX", "KONTO"}};
        return e;
      }
      return std::nullopt;
    });
    table("KONTA", kAccounts, [](long i, char* buf, std::size_t n) {
      std::snprintf(buf, n, "1%02ld-%06ld", i % 20, i / 20);
    });
    static const char* stems[] = {"\xa4" "BC", "\x8f" "WIK", "\x9d\xe0" "D\x8d", "\x97L\xa4SK", "\xbd" "ABKA",
                                  "\x8d" "R\xe0" "D\x9d" "O", "\xe0SEMKA", "ABC", "ZET", "M\xa4KA"};
    table("SLOWNIK", kSearched, [](long i, char* buf, std::size_t n) {
      std::snprintf(buf, n, "%s %05ld", stems[i % 10], (i * 7919) % kSearched);
    });
    for (int t = 0; t < kMany; ++t)
      table("T" + std::to_string(kFirstOfMany + t), 100,
            [](long i, char* buf, std::size_t n) { std::snprintf(buf, n, "K%05ld", i); });
    eval::registerFunction("Ds_BK", [](eval::Args& a) {
      console::say(int(a[0].number()), 1, xbase::workspace().area().get(1).text());
      return Value();
    });
    for (const char* name : {"nagBK", "Str_BK"}) eval::registerFunction(name, [](eval::Args&) { return Value(); });
  }
  template <class F>
  void table(const std::string& alias, long rows, F key) {
    xbase::Workspace::create(dir + alias + ".DBF", {{"KONTO", 'C', 20, 0}, {"NAZWA", 'C', 30, 0}});
    xbase::Workspace ws;
    xbase::Area& a = ws.use(dir + alias + ".DBF", {.share = xbase::Share::Exclusive});
    char buf[40];
    for (long i = 0; i < rows; ++i) {
      a.append();
      key(i, buf, sizeof buf);
      a.put(1, Value(std::string(buf)));
      a.put(2, Value("Konto " + std::to_string(i)));
    }
    a.commit();
    xbase::IndexOptions o;
    o.key = xbase::compileExpression("KONTO");
    a.createIndex(dir + alias + ".NTX", o);
    ws.closeAll();
  }
};

std::unique_ptr<Root> gRoot;
Root& root() {
  if (!gRoot) gRoot = std::make_unique<Root>();
  return *gRoot;
}

// Runs a callback register over the accounts in the scope "105" and, inside it,
// the timed movement.
void inCallbackRegister(benchmark::State& state, void (*prepare)(), void (*timed)()) {
  root();
  data::TAVOOPEN(kBig);
  xbase::workspace().select("KONTA");
  registers::CallbackDefinition d;
  d.top = 3, d.left = 0, d.bottom = 22, d.right = 78;
  d.area = Value("KONTA");
  d.scope = Value(eval::compileBlock("{|| '105'}"));
  d.name = "BK";
  bench::inRegister(state, prepare, timed, [&] { registers::EWIDENGR(d); });
}

void BM_CallbackRegister_End(benchmark::State& s) { inCallbackRegister(s, registers::LHOME, registers::LEND); }
void BM_CallbackRegister_Home(benchmark::State& s) { inCallbackRegister(s, registers::LEND, registers::LHOME); }

// One typed character that the page does not hold: the search seeks and redraws.
void BM_PickList_TypedCharacter(benchmark::State& state) {
  root();
  data::TAVOOPEN(kSmall);
  xbase::workspace().select("SLOWNIK");
  static benchmark::State* current = nullptr;
  current = &state;
  eval::registerFunction("BENCHSZUK", [](eval::Args& a) {
    static const char letters[] = {'\xbd', 'M', '\x97', 'A', 'Z', '\x8f'};  // Ż M Ś A Z Ć
    int i = 0;
    for (auto _ : *current) {
      current->PauseTiming();
      console::setLastKey(console::K_HOME);
      registers::SZUKLIT(int(a[0].number()));
      registers::LHOME();
      console::setLastKey(static_cast<unsigned char>(letters[i++ % 6]));
      current->ResumeTiming();
      registers::SZUKLIT(int(a[0].number()));
    }
    return Value(0);
  });
  eval::Args args{Value(3),     Value(1),    Value(22),   Value(40),  Value(""),   Value(),
                  Value("BK"),  Value("BENCHSZUK"), Value(0), Value(true), Value(""), Value(false),
                  Value(true),  Value(10),   Value(1)};
  console::headless()->script(console::parseKeyScript("{Home}"));
  registers::EWIDTAB(registers::pickListFrom(args));
}

// A register window over a snapshot of 30 open tables: from its start until
// its register runs (the tables re-opened on their records).
void BM_Window_ThirtyTables(benchmark::State& state) {
  root();
  xbase::workspace().closeAll();
  for (int t = 0; t < kMany; ++t) {
    data::TAVOOPEN(kFirstOfMany + t);
    xbase::workspace().area().goTo(50);
  }
  eval::varSet("FLAGMTEWID", Value(true));
  int n = 0;
  for (auto _ : state) {
    std::promise<void> running;
    std::future<void> ran = running.get_future();
    registers::EWGRADD(-11, Value(eval::makeBlock([&running](eval::Args&) {
                         running.set_value();
                         return Value();
                       })),
                       Value("Okno " + std::to_string(n++)), std::nullopt, Value(), std::nullopt);
    registers::MTEWGRDO(-11);
    ran.wait();
    state.PauseTiming();
    registers::joinRegisterWindows();
    state.ResumeTiming();
  }
  eval::varSet("FLAGMTEWID", Value(false));
}

}  // namespace

BENCHMARK(BM_CallbackRegister_End)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallbackRegister_Home)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickList_TypedCharacter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Window_ThirtyTables)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gRoot.reset(); });
}
