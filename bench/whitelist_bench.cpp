// The web-service clients' heavy work, each beside a peer in the same run:
// decoding a 20 MB JSON answer beside nlohmann-json parsing it; splitting a flat
// file of 1,000,000 active and 200,000 exempt hashes (about 160 MB) beside
// python3's json.load writing the same two lists; checking an account against
// those lists beside a bare loop of 5,000 SHA-512 rounds and memmem over the
// same mapped files. Peak memory (VmHWM, reset before each run) in MB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/sha.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "netclients/json.hpp"
#include "netclients/whitelist.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "work_dir.hpp"

namespace fs = std::filesystem;
using namespace zux;

namespace {

fs::path workDir() { return zux::bench::workDir("whitelist"); }

// Writing 5 to clear_refs sets the kernel's peak mark back to the memory resident now, so what the
// process already holds still counts in the next reading. The temporary stream closes at the end
// of the statement, which flushes the write before the measured work starts.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
// The kernel gives VmHWM in kB: atof skips the blanks after the label and stops at the unit, so
// 204800 kB comes back as 200. Without such a line the result is 0.
double peakMb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

// A service answer of about 20 MB: subjects with names, numbers and account lists.
const std::string& answer() {
  static const std::string text = [] {
    std::string s = "{\"result\":{\"subjects\":[";
    std::mt19937 rng(7);
    // The size is tested before each subject, so the text ends past 20,971,520 bytes by at most
    // one subject and the closing brackets.
    for (int i = 0; s.size() < 20u << 20; ++i) {
      if (i) s += ",";
      s += "{\"name\":\"PRZEDSI\\u0118BIORSTWO HANDLOWE NR " + std::to_string(i) + "\",\"nip\":\"" +
           std::to_string(1000000000 + rng() % 900000000) + "\",\"statusVat\":\"Czynny\",\"regon\":\"" +
           std::to_string(rng() % 999999999) + "\",\"hasVirtualAccounts\":false,\"kwota\":" +
           std::to_string(rng() % 100000) + "." + std::to_string(rng() % 90 + 10) + ",\"accountNumbers\":[\"" +
           std::to_string(rng()) + "0000000000000000\",\"" + std::to_string(rng()) + "1111111111111111\"]}";
    }
    return s + "],\"requestId\":\"x\"}}";
  }();
  return text;
}

void BM_DecodeAnswer(benchmark::State& state) {
  const std::string& a = answer();
  for (auto _ : state) {
    auto v = netclients::decodeJson(a);
    if (!v) state.SkipWithError("not read");
    benchmark::DoNotOptimize(v);
  }
  state.counters["MB"] = double(a.size()) / (1 << 20);
}

void BM_NlohmannAnswer(benchmark::State& state) {
  const std::string& a = answer();
  for (auto _ : state) {
    // ordered_json keeps the members in their order of appearance, where the plain json type sorts
    // them by key.
    auto j = nlohmann::ordered_json::parse(a);
    benchmark::DoNotOptimize(j);
  }
}

// The flat file of the day in the flat-file folder, made once.
const std::string& flatFile() {
  static const std::string file = [] {
    fs::current_path(workDir());
    os::setRoot(workDir().string());
    std::string folder = netclients::flatFileFolder();
    fs::create_directories(folder);
    // The name is joined without a separator, so the folder must already end in one. The date has
    // to agree with the one given to PREPAREPP and VERYPP below.
    std::string path = folder + "20240305.json";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::mt19937_64 rng(11);
    // Eight draws of 16 hex digits make the 128 characters. Each snprintf also writes a
    // terminator, which the next one overwrites; the last falls in h[128], hence 129 bytes.
    auto hash = [&] {
      char h[129];
      for (int i = 0; i < 128; i += 16) std::snprintf(h + i, 17, "%016llx", static_cast<unsigned long long>(rng()));
      return std::string(h, 128);
    };
    std::fputs("{\"naglowek\":{\"dataGenerowaniaDanych\":\"20240305\"},\r\n\"skrotyPodatnikowCzynnych\":[\r\n", f);
    // The comma leads every entry but the first, so none trails the list. An entry takes 133 bytes
    // (128 digits, two quotes, comma, CR LF), and 1,200,000 of them about 160 MB.
    for (int i = 0; i < 1000000; ++i) std::fprintf(f, "%s\"%s\"\r\n", i ? "," : "", hash().c_str());
    std::fputs("],\r\n\"skrotyPodatnikowZwolnionych\":[\r\n", f);
    for (int i = 0; i < 200000; ++i) std::fprintf(f, "%s\"%s\"\r\n", i ? "," : "", hash().c_str());
    std::fputs("],\r\n\"maski\":[\"XXXXXXXXXXXXXXXXXXXXXXXXXX\"]}\r\n", f);
    std::fclose(f);
    return path;
  }();
  return file;
}

void BM_PrepareFlatFile(benchmark::State& state) {
  const std::string& file = flatFile();
  for (auto _ : state) {
    // Reset here, after the file has been generated, so that the peak is that of the splitting.
    resetPeak();
    if (!netclients::PREPAREPP(eval::makeDate(2024, 3, 5))) state.SkipWithError("not split");
  }
  state.counters["peak_MB"] = peakMb();
  state.counters["file_MB"] = double(fs::file_size(file)) / (1 << 20);
}

void BM_PythonJsonLoad(benchmark::State& state) {
  const std::string& file = flatFile();
  fs::path script = workDir() / "split.py";
  // The temporary stream is closed before python3 is started, so the script is complete on disk.
  // Its lists go to names ending in .json.c and .json.z, apart from the .spc and .spz files read
  // below.
  std::ofstream(script) << "import json, sys\n"
                           "d = json.load(open(sys.argv[1]))\n"
                           "open(sys.argv[1] + '.c', 'w').write(','.join('\"%s\"' % h for h in d['skrotyPodatnikowCzynnych']))\n"
                           "open(sys.argv[1] + '.z', 'w').write(','.join('\"%s\"' % h for h in d['skrotyPodatnikowZwolnionych']))\n";
  std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + file + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("python3 failed");
}

void BM_CheckAccount(benchmark::State& state) {
  flatFile();
  // Split again outside the timing, so that this benchmark also works when a filter runs it alone.
  netclients::PREPAREPP(eval::makeDate(2024, 3, 5));
  int n = 0;
  for (auto _ : state) {
    // The number grows by one each time (1234567890, 1234567891, ...), so no iteration repeats an
    // earlier question.
    eval::Value r = netclients::VERYPP(std::to_string(1234567890 + n++), "11112222333344445555666677", "20240305");
    benchmark::DoNotOptimize(r);
  }
}

// The same work bare: 5,000 rounds and memmem over both mapped lists.
void BM_BareHashAndSearch(benchmark::State& state) {
  flatFile();
  netclients::PREPAREPP(eval::makeDate(2024, 3, 5));
  std::string folder = netclients::flatFileFolder();
  auto map = [](const std::string& f, std::size_t& size) {
    int fd = ::open(f.c_str(), O_RDONLY);
    struct stat st {};
    ::fstat(fd, &st);
    size = std::size_t(st.st_size);
    // The mapping outlives the descriptor, which can be closed at once; it lasts until munmap.
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    return static_cast<const char*>(p);
  };
  int n = 0;
  for (auto _ : state) {
    std::size_t s1 = 0, s2 = 0;
    const char* a = map(folder + "20240305.spc", s1);
    const char* b = map(folder + "20240305.spz", s2);
    // The first round hashes these 44 characters (8 + 10 + 26), each later one the 128 hex digits
    // of the round before.
    std::string hex = "20240305" + std::to_string(1234567890 + n++) + "11112222333344445555666677";
    unsigned char md[SHA512_DIGEST_LENGTH];
    for (int r = 0; r < 5000; ++r) {
      SHA512(reinterpret_cast<const unsigned char*>(hex.data()), hex.size(), md);
      hex.resize(128);
      for (int i = 0; i < 64; ++i) {
        static const char* h = "0123456789abcdef";
        hex[std::size_t(2 * i)] = h[md[i] >> 4];
        hex[std::size_t(2 * i + 1)] = h[md[i] & 15];
      }
    }
    // The second list is searched only after a miss in the first. The listed hashes are random, so
    // in practice both are scanned to their ends.
    bool found = memmem(a, s1, hex.data(), hex.size()) || memmem(b, s2, hex.data(), hex.size());
    benchmark::DoNotOptimize(found);
    ::munmap(const_cast<char*>(a), s1);
    ::munmap(const_cast<char*>(b), s2);
  }
}

}  // namespace

BENCHMARK(BM_DecodeAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NlohmannAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrepareFlatFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// The work runs in a child process, whose processor time is not in this one's, so wall time is
// compared, here and for the splitting above.
BENCHMARK(BM_PythonJsonLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CheckAccount)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareHashAndSearch)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
