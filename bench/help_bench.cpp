// Context help and the function-key macros on the headless console: the help
// item of a name in a table of 20,000 records, the help lines of a 20-item
// menu, the F1 window over a 50 KB text with 10 includes and 6 dictionary
// entries, and a macro key's text put into the keyboard queue.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/text.hpp"
#include "session/macros.hpp"
#include "session/session.hpp"
#include "support/help_table.hpp"
#include "ui/help.hpp"

using namespace zux;
using namespace zux::literals;
using eval::Value;

namespace {

std::string nameOf(int i) { return "POLE" + std::to_string(i); }

// 20,000 help records, ten of them the includes of WIELKI's 50 KB text.
struct Installation {
  std::vector<testing::HelpRecord> records() {
    std::vector<testing::HelpRecord> r;
    for (int i = 0; i < 20000; ++i) r.push_back({nameOf(i), i % 2 ? 4 : 0, "Linia " + std::to_string(i), "Tekst"});
    std::string big;
    for (int i = 0; i < 10; ++i) big += "#" + text::padRight(nameOf(i), 10) + " $KLUCZ" + std::to_string(i % 6) + "\r\n";
    while (big.size() < 50000) big += "wiersz tekstu pomocy z kilkoma wyrazami do zawinięcia\r\n"_cp;
    r.push_back({"WIELKI", 0, "Wielki", big});
    return r;
  }
  Installation() : help(records()) {
    console::openHeadless(25, 80);
    for (int i = 0; i < 6; ++i) ui::HLPPUT(Value("KLUCZ" + std::to_string(i)), Value("klawisz " + std::to_string(i)));
  }
  testing::HelpInstallation help;
};

void BM_HelpItem(benchmark::State& state) {
  Installation inst;
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ui::GETHELPITEM(Value(nameOf((i++ * 7919) % 20000))));
}
BENCHMARK(BM_HelpItem)->Unit(benchmark::kMicrosecond);

void BM_MenuHelpLines(benchmark::State& state) {
  Installation inst;
  for (auto _ : state)
    for (int i = 0; i < 20; ++i) ui::DISPHELPLINE(ui::GETHELPITEM(Value(nameOf(i * 997))));
  state.SetLabel("20 items");
}
BENCHMARK(BM_MenuHelpLines)->Unit(benchmark::kMillisecond);

void BM_HelpWindow(benchmark::State& state) {
  Installation inst;
  const Value item = ui::GETHELPITEM(Value("WIELKI"));
  for (auto _ : state) {
    console::headless()->script(console::parseKeyScript("{Esc}"));
    benchmark::DoNotOptimize(ui::DISPHELPTEXT(item));
  }
  state.SetLabel("50 KB, 10 includes, 6 entries");
}
BENCHMARK(BM_HelpWindow)->Unit(benchmark::kMillisecond);

void BM_MacroKey(benchmark::State& state) {
  console::openHeadless(25, 80);
  eval::varSet("TKLAWSTRING", Value::array({Value(), Value(""), Value("Konto 201-01 kontrahenta")}));
  eval::varSet("TKLAWEVAL", session::macroBindings());
  for (int n = 2; n <= 12; ++n) session::CMPTKLAW(n);
  session::CZYT_DEF_KLAW();
  eval::Args none;
  for (auto _ : state) {
    console::callKey(console::K_F3, none);
    benchmark::DoNotOptimize(console::nextKey());
    console::clearKeys();
  }
}
BENCHMARK(BM_MacroKey)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
