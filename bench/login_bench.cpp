// The cost of one password check value at the installation's default iteration
// count: what a login pays per comparison, and what a guess costs an attacker
// who copied the users table and its salt file.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "session/login.hpp"

namespace {

void BM_CheckValue(benchmark::State& state) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zux-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  zux::os::setRoot(tmpl);
  zux::session::resetLogin();
  zux::session::setHashIterations(static_cast<int>(state.range(0)));
  double sink = 0;
  for (auto _ : state) {
    sink += zux::session::H_CHKSUM("Tajne1", " 1");
    benchmark::DoNotOptimize(sink);
  }
  std::filesystem::remove_all(tmpl);
}
BENCHMARK(BM_CheckValue)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
