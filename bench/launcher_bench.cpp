// The launcher's costs: building the menu of a large script with a personal one,
// the replay that draws five levels again after a function, and the idle key
// wait's message read over a message folder of 10,000 files of other users (the
// wait reads it five times a second).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/frontend.hpp"
#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/registry.hpp"
#include "session/children.hpp"
#include "session/login.hpp"
#include "session/menu_script.hpp"

namespace fs = std::filesystem;
using namespace zux::session;

namespace {

struct Root {
  std::string path;
  Root() {
    path = (fs::temp_directory_path() / "zux-bench-XXXXXX").string();
    if (!::mkdtemp(path.data())) path.clear();
    fs::create_directories(fs::path(path) / "RV" / "INSTAL" / "MSGS");
    zux::os::setRoot(path);
    zux::os::registry::setRoot(path + "/registry");
    UserRecord u;
    u.ident = "ADMIN";
    u.rights = std::string(25, '0');
    setCurrentUser(u);
  }
  ~Root() {
    zux::os::setRoot("");
    zux::os::registry::setRoot("");
    fs::remove_all(path);
  }
  void file(const std::string& name, const std::string& text) {
    std::ofstream(fs::path(path) / "RV" / "INSTAL" / name, std::ios::binary) << text;
  }
};

// 2,000 lines of the main script (sub-menus of actions and functions) and 200 of
// the personal one.
void BM_MakeMenu(benchmark::State& state) {
  Root r;
  std::string script;
  int lines = 0;
  while (lines < 2000) {
    script += "SUBMENU;Grupa;G;4;opis\r\n";
    for (int i = 0; i < 40; ++i) script += "ACTION;Program;P;4;opis\r\n;prog WY;T;F;F\r\n";
    script += "FUNCTION;;;MODULY\r\nEND\r\n";
    lines += 84;
  }
  script += "FUNCTION;;;DEFUSER\r\n";
  r.file("wmenu.scr", script);
  std::string personal;
  for (int i = 0; i < 100; ++i) personal += "ACTION;Moje;M;0;;\r\n;prog;Tak;Tak;Tak;\r\n";
  r.file("wmenu.scr000.scr", personal);
  for (auto _ : state) benchmark::DoNotOptimize(MAKE_MENU(mainScriptName(), true));
}
BENCHMARK(BM_MakeMenu)->Unit(benchmark::kMillisecond);

// Five nested sub-menus with a function at the bottom: each iteration runs it and
// the replay draws every level again back to it.
void BM_ReplayFiveLevels(benchmark::State& state) {
  Root r;
  std::string script;
  for (int i = 0; i < 4; ++i) script += "SUBMENU;Poziom;P;0\r\nFUNCTION;;;MSGS\r\n";
  script += "SUBMENU;Poziom;P;0\r\nFUNCTION;;;MODULY\r\n";
  for (int i = 0; i < 5; ++i) script += "END\r\n";
  r.file("wmenu.scr", script);
  struct Quiet : zux::data::Frontend {
    int alert(const std::string&, const std::vector<std::string>&) override { return 1; }
  } quiet;
  zux::data::setFrontend(&quiet);
  MAKE_MENU(mainScriptName(), false);
  auto& dev = zux::console::openHeadless(25, 80);
  zux::console::setInputEndedHandler([] { return zux::console::K_ESC; });
  constexpr int kReplays = 50;
  std::string keys = "{Enter*5}";  // down to the function, run once
  for (int i = 0; i < kReplays; ++i) keys += "{Enter}";  // and again after each replay
  keys += "{Esc*5}";  // up and the end question ("Tak")
  for (auto _ : state) {
    dev.script(zux::console::parseKeyScript(keys));
    START_MENU();
  }
  state.counters["per_replay"] =
      benchmark::Counter(double(state.iterations() * kReplays), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  zux::console::closeConsole();
  zux::data::setFrontend(nullptr);
}
BENCHMARK(BM_ReplayFiveLevels)->Unit(benchmark::kMillisecond);

// One message read of the idle wait with 10,000 files for other users.
void BM_IdleMessageRead(benchmark::State& state) {
  Root r;
  const fs::path folder = fs::path(r.path) / "RV" / "INSTAL" / "MSGS";
  for (int i = 0; i < 10000; ++i) std::ofstream(folder / ("$$$-INNY" + std::to_string(i % 50) + "-tekst " + std::to_string(i) + " ADMIN"));
  for (auto _ : state) READMSGSFROMUSERS();
}
BENCHMARK(BM_IdleMessageRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
