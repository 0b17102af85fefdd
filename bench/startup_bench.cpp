// The program's start as a user meets it: the real `zux` run headless on a demo
// installation made by `zux-demo` in a temporary root. Start to the login box: a
// run whose key script is empty ends at the first key the login box waits for.
// Login to the main menu: a run that types the demo user's login and ends at the
// main menu's first key, less the run that ends at the login box. Each run is a
// process of its own; its processor time (child_cpu_s, per run), its wall time
// (the benchmark's manual time) and its peak resident memory (peak_MB; for the
// login, start_MB is the peak of the run that stopped at the login box) come from
// wait4().
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "work_dir.hpp"

namespace fs = std::filesystem;

namespace {

struct Run {
  bool ok = false;
  double cpu = 0;   // seconds, user and system
  double wall = 0;  // seconds
  double peakMb = 0;
};

// The demo installation, made once for the program.
struct Installation {
  fs::path root = zux::bench::workDir("startup");
  fs::path work = root / "praca";
  std::string zux = std::string(ZUX_BINARY_DIR) + "/src/zux";
  bool ready = false;

  Installation() {
    fs::create_directories(work);
    fs::create_directories(root / "home");
    const std::string cmd = "cd '" + work.string() + "' && HOME='" + (root / "home").string() + "' ZUX_ROOT='" +
                            root.string() + "' ZUX_REGISTRY='" + (root / "registry").string() + "' '" +
                            ZUX_BINARY_DIR + "/tools/zux-demo' >/dev/null 2>&1";
    ready = fs::exists(zux) && std::system(cmd.c_str()) == 0;
  }

  // zux headless with the key script; the screen it ended on in dump.txt.
  Run run(const std::string& keys) const {
    std::ofstream(work / "keys.txt", std::ios::binary) << keys;
    const std::vector<std::string> env = {"ZUX_ROOT=" + root.string(), "ZUX_REGISTRY=" + (root / "registry").string(),
                                          "ZUX_KEYS=keys.txt", "ZUX_SCREEN_DUMP=dump.txt",
                                          "HOME=" + (root / "home").string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string out = (work / "stdout.txt").string();
    const std::string dir = work.string();
    Run r;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      int in = ::open("/dev/null", O_RDONLY);
      int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(in, 0);
      ::dup2(o, 1);
      ::dup2(o, 2);
      char* argv[] = {const_cast<char*>(zux.c_str()), nullptr};
      ::execve(zux.c_str(), argv, envp.data());
      ::_exit(127);
    }
    if (pid < 0) return r;
    int status = 0;
    rusage u{};
    if (::wait4(pid, &status, 0, &u) != pid) return r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    r.peakMb = double(u.ru_maxrss) / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
  }
};

const Installation& installation() {
  static Installation i;
  return i;
}

const char* const kLogin = "ADMIN{Enter}";

void BM_StartToLoginBox(benchmark::State& st) {
  const Installation& inst = installation();
  if (!inst.ready) {
    st.SkipWithError("no zux or no demo installation");
    return;
  }
  double cpu = 0, peak = 0;
  for (auto _ : st) {
    Run box = inst.run("");
    if (!box.ok) {
      st.SkipWithError("zux did not end at the login box");
      return;
    }
    st.SetIterationTime(box.wall);
    cpu += box.cpu;
    peak = std::max(peak, box.peakMb);
  }
  st.counters["child_cpu_s"] = cpu / double(st.iterations());
  st.counters["peak_MB"] = peak;
  st.counters["start_MB"] = 0;
}
BENCHMARK(BM_StartToLoginBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LoginToMainMenu(benchmark::State& st) {
  const Installation& inst = installation();
  if (!inst.ready) {
    st.SkipWithError("no zux or no demo installation");
    return;
  }
  double cpu = 0, peak = 0, boxPeak = 0;
  for (auto _ : st) {
    Run box = inst.run("");
    Run menu = inst.run(kLogin);
    if (!box.ok || !menu.ok) {
      st.SkipWithError("zux did not end at the login box or the main menu");
      return;
    }
    st.SetIterationTime(std::max(0.0, menu.wall - box.wall));
    cpu += menu.cpu - box.cpu;
    peak = std::max(peak, menu.peakMb);
    boxPeak = std::max(boxPeak, box.peakMb);
  }
  st.counters["child_cpu_s"] = cpu / double(st.iterations());
  st.counters["peak_MB"] = peak;
  st.counters["start_MB"] = boxPeak;
}
BENCHMARK(BM_LoginToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
