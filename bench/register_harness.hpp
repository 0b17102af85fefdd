#pragma once
// What the register benchmarks share: a fresh root with the register engine set
// up over a headless screen as the program sets it up, and the key loop that
// times a movement inside a running register.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/frontend.hpp"
#include "data/functions.hpp"
#include "data/widths.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "registers/application.hpp"
#include "registers/form.hpp"
#include "registers/windows.hpp"
#include "ui/application.hpp"
#include "ui/register.hpp"
#include "ui/setup.hpp"

namespace zux::bench {

// The widths a new installation of the module starts with.
inline data::Widths moduleWidths() {
  using W = data::Width;
  data::Widths w;
  w[W::D] = 10, w[W::F] = 14, w[W::DOST] = 14, w[W::K] = 13, w[W::K4] = 13, w[W::K5] = 13, w[W::KD] = 6;
  w[W::N] = 40, w[W::T] = 30, w[W::WBO] = 17, w[W::DA] = 30, w[W::W] = 17, w[W::GR] = 2, w[W::NR] = 6;
  w[W::ST] = 1, w[W::RM] = 6, w[W::MM] = 2, w[W::TS] = 1, w[W::ZB] = 12, w[W::RO] = 1;
  return w;
}

// Every file class in one data folder (DANE unless given). The open service asks
// nothing of a table built as the catalogue describes it: a question means the
// figures would not be of the work itself.
struct DataFolder : data::Frontend {
  DataFolder() = default;
  explicit DataFolder(std::string f) : folder(std::move(f)) {}
  std::string folder = "\\DANE\\";
  std::optional<std::string> classFolder(std::string_view) override { return folder; }
  int alert(const std::string& text, const std::vector<std::string>&) override {
    std::fprintf(stderr, "unexpected question: %s\n", text.c_str());
    std::abort();
  }
};

// The root "zux-bench-<name>-<pid>" under the temporary folder with its data
// folder DANE; the headless screen, on which a key script that has run out
// answers Esc; the open service, the toolkit and the register engine with its
// answers to the toolkit. Its going waits for the register windows, closes the
// tables and the screen and removes the root.
class RegisterBench {
 public:
  explicit RegisterBench(const std::string& name) {
    root = std::filesystem::temp_directory_path() / ("zux-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "DANE");
    dir = (root / "DANE").string() + "/";
    os::setRoot(root.string());
    console::openHeadless(25, 80);
    console::setInputEndedHandler([] { return int(console::K_ESC); });
    data::installOpenService();
    data::registerDataFunctions();
    ui::setupUi();
    ui::registerMenuFormBrowseFunctions();
    registers::setupRegisters();
    ui::setApplication(&application_);
  }
  ~RegisterBench() {
    registers::joinRegisterWindows();
    xbase::workspace().closeAll();
    ui::setApplication(nullptr);
    console::closeConsole();
    std::filesystem::remove_all(root);
  }
  RegisterBench(const RegisterBench&) = delete;
  RegisterBench& operator=(const RegisterBench&) = delete;

  std::filesystem::path root;
  std::string dir;  // DANE, with the separator at its end

 private:
  registers::RegisterApplication application_;
};

// The widths, the frontend and the module's settings of a ledger year whose
// book month is March of 2026, one month open, amounts as "@E 99,999,999,999.99".
inline void startLedgerYear(data::Frontend& frontend) {
  data::declareWidthVariables();
  data::setWidthVariables(moduleWidths());
  data::setFrontend(&frontend);
  for (auto [name, value] : std::initializer_list<std::pair<const char*, eval::Value>>{
           {"MEMMC", eval::Value("202601")}, {"MEMMM", eval::Value("03")}, {"ARCHROK", eval::Value("202601")},
           {"FKARCHIWUM", eval::Value(false)}, {"MEMSYNT", eval::Value(3)}, {"MEMBO", eval::Value(true)},
           {"MEMMC2", eval::Value(false)}, {"MEMM14", eval::Value(false)},
           {"MEMWAR", eval::Value("@E 99,999,999,999.99")}, {"PRNPRZER", eval::Value(0)}})
    eval::varSet(name, value);
}

// Appends n records to the table of the current area, each filled by `f` (the
// record and its number from 0), written once at the end.
inline void fill(int n, const std::function<void(xbase::Area&, int)>& f) {
  xbase::Area& a = xbase::workspace().area();
  for (int i = 0; i < n; ++i) {
    a.append(false);
    f(a, i);
  }
  a.commit();
  a.unlock();
}

// Runs a register (`run`, which reads the keys: F6, then Esc) and inside it,
// from the hot key F6, the benchmark's iterations: `prepare` untimed, then
// `timed`.
inline void inRegister(benchmark::State& state, const std::function<void()>& prepare,
                       const std::function<void()>& timed, const std::function<void()>& run) {
  console::setKey(console::K_F6, eval::Value(eval::makeBlock([&](eval::Args&) {
                    for (auto _ : state) {
                      state.PauseTiming();
                      prepare();
                      state.ResumeTiming();
                      timed();
                    }
                    return eval::Value();
                  })));
  console::headless()->script(console::parseKeyScript("{F6}{Esc}"));
  run();
  console::setKey(console::K_F6, eval::Value());
}

// The program's main: the benchmarks asked for, then `done` (a fixture made on
// first use goes before the program's statics do).
inline int runBenchmarks(int argc, char** argv, const std::function<void()>& done) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  done();
  return 0;
}

}  // namespace zux::bench
