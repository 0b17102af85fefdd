#pragma once
// What one benchmark cost beside its time. The peak resident memory: the kernel's high-water mark of
// the process is set back to the present size when the benchmark starts and
// read when it ends, so that what the fixture built before stays out of the
// figure except for what is still resident.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace zux::bench {

// Milliseconds from one rusage time to a later one.
inline double msBetween(const timeval& a, const timeval& b) {
  return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_usec - a.tv_usec) / 1e3;
}

class PeakMemory {
 public:
  PeakMemory() {
    // "5" resets the high-water mark (VmHWM) to the present resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
    startMb_ = status("VmRSS:");
    ::getrusage(RUSAGE_SELF, &start_);
  }
  // peak_MB: the high-water mark during the run; start_MB: what was resident
  // when it began (the fixture's share of the peak).
  void report(benchmark::State& st) const {
    st.counters["peak_MB"] = status("VmHWM:");
    st.counters["start_MB"] = startMb_;
    // minflt and sys_ms: the pages first touched during the run and the
    // kernel's time for them, where a first run in a program differs from the next.
    rusage now{};
    ::getrusage(RUSAGE_SELF, &now);
    st.counters["minflt"] = double(now.ru_minflt - start_.ru_minflt);
    st.counters["sys_ms"] = msBetween(start_.ru_stime, now.ru_stime);
  }

 private:
  static double status(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word)
      if (word == key) {
        double kb = 0;
        in >> kb;
        return kb / 1024.0;
      }
    return 0;
  }
  double startMb_ = 0;
  rusage start_{};
};

// The processor time of the programs a benchmark ran (a peer run through
// std::system), which the benchmark's own CPU figure leaves out: child_cpu_s.
class ChildCpu {
 public:
  ChildCpu() : start_(seconds()) {}
  void report(benchmark::State& st) const { st.counters["child_cpu_s"] = seconds() - start_; }

 private:
  static double seconds() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  double start_;
};

}  // namespace zux::bench
