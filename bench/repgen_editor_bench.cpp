// The report generator's page editor and definition list: on an image of
// 998 lines (NR holds 999) of 140 columns with 500 formula rows, deleting,
// inserting and splitting a line and marking a page start with their writes; opening the
// editor's image and rows; converting an older definition of 500 rows; and the
// list of 1,000 definitions with its title caches and while it makes them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/structures.hpp"
#include "demo_install.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "repgen/definition.hpp"
#include "repgen/editor.hpp"
#include "repgen/list.hpp"
#include "repgen/menu.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "startup/setup.hpp"
#include "work_dir.hpp"

namespace fs = std::filesystem;
using namespace zux;
using eval::Value;

namespace {

constexpr int kYear = 2025;
constexpr int kLines = 998;  // NR holds three digits: room for the inserted line
constexpr int kRows = 500;
constexpr int kWidth = 140;
constexpr int kDefinitions = 1000;

struct Answers : session::DataFrontend {
  int alert(const std::string&, const std::vector<std::string>&) override { return 1; }
  int choose(const std::string&, const std::vector<std::string>&, int) override { return 1; }
  void lockPause() override {}
};

std::string rub(int lp) {
  char b[16];
  std::snprintf(b, sizeof b, "RUB%05d", lp);
  return b;
}

struct Bench {
  fs::path root = bench::workDir("repgen_editor");
  Answers answers;
  std::string folder;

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
    u.rights = std::string(25, '0');
    session::setCurrentUser(u);
    session::USER_SYSTEM(4);
    eval::varSet("LENWYR", Value(128));
    eval::varSet("KMAX", Value(kWidth));
    folder = repgen::definitionFolder();
    fs::create_directories(os::mapPath(folder).value());
    large("DUZY");
  }

  // Rows every second line of the first 1,000 lines, the image of 1,000 lines
  // with a page start every 50 (or no image, with the texts as T rows).
  void large(const std::string& name, bool older = false) {
    if (!data::createDataTable(folder + name + ".RIF", data::STRUC_GRAP(128)) || !repgen::OPENGRAP(name)) std::abort();
    xbase::Area& d = *repgen::definitionArea();
    xbase::workspace().select(d.number());
    auto add = [&](int lp, const std::string& formula, const char* kind, int page, int line, int column) {
      if (!data::ADDREC(false)) std::abort();
      d.put("LP", Value(lp));
      d.put("MNEMONIK", Value(lp == 0 ? "RUB00000" : rub(lp)));
      d.put("WYRAZENIE", Value(formula));
      d.put("TYP", Value(kind));
      d.put("STRONA", Value(page));
      d.put("WIERSZ", Value(line));
      d.put("KOLUMNA", Value(column));
      d.put("ATRYBUTY", Value(lp == 0 ? "" : "999,999,999.99"));
      d.commit();
      d.unlock();
    };
    add(0, "Raport", "N", 999, 999, kWidth);
    for (int i = 0; i < kRows; ++i) {
      const int nr = std::min(2 * i + 1, kLines);
      add(i + 1, "BOWN(" + std::to_string(100 + i) + ")", "W", 1 + (nr - 1) / 50, 1 + (nr - 1) % 50, 60);
      if (older) add(kRows + i + 1, "Pozycja " + std::to_string(nr), "T", 1 + (nr - 1) / 50, 1 + (nr - 1) % 50, 1);
    }
    repgen::closeDefinition();
    if (older) return;
    if (!data::createDataTable(folder + name + ".EDY", data::STRUC_RAP(kWidth)) || !repgen::openPageImage(name))
      std::abort();
    xbase::Area& img = *repgen::pageImageArea();
    xbase::workspace().select(img.number());
    for (int nr = 1; nr <= kLines; ++nr) {
      if (!data::ADDREC(false)) std::abort();
      img.put("NR", Value(nr));
      img.put("ZPS", Value(nr > 1 && (nr - 1) % 50 == 0));
      std::string line = "Pozycja " + std::to_string(nr);
      line.resize(59, ' ');
      if (nr % 2 == 1) line += "999,999,999.99";
      img.put("LINIA", Value(line));
      img.commit();
      img.unlock();
    }
    repgen::closeDefinition();
  }

  void open(const std::string& name) {
    eval::varSet("TYT_RIF", Value(name));
    if (!repgen::OPENGRAP(name) || !repgen::OPENRAP()) std::abort();
    repgen::definitionArea()->lockFile();
    repgen::pageImageArea()->lockFile();
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

// Each operation and its inverse at line 10 of page 1 (990 lines and 495 rows
// behind it), with the writes of both.
void BM_LineOperations(benchmark::State& st) {
  Bench& b = bench();
  b.open("DUZY");
  repgen::PageImage img = repgen::loadPageImage();
  repgen::ImageWriter writer(img);
  const int which = int(st.range(0));
  auto apply = [&](const repgen::PageImage::Changes& c) {
    if (!c.ok) std::abort();
    writer.writeLines(img);
    writer.writeRows(img, c.rows);
  };
  for (auto _ : st) {
    switch (which) {
      case 0: apply(img.deleteLine(9)), apply(img.insertLine(9)); break;
      case 1: apply(img.insertLine(9)), apply(img.deleteLine(9)); break;
      case 2: apply(img.splitLine(9, 30)), apply(img.deleteLine(10)); break;
      case 3: apply(img.markPageStart(9)), apply(img.unmarkPageStart(9)); break;
    }
  }
  st.SetLabel(which == 0 ? "delete+insert" : which == 1 ? "insert+delete" : which == 2 ? "split+delete" : "mark+unmark");
  repgen::closeDefinition();
}
BENCHMARK(BM_LineOperations)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The editor's opening: the definition and image opened and locked, the model read.
void BM_OpenEditor(benchmark::State& st) {
  Bench& b = bench();
  std::size_t lines = 0;
  for (auto _ : st) {
    b.open("DUZY");
    repgen::setKMAXFromHeader();
    repgen::PageImage img = repgen::loadPageImage();
    repgen::ImageWriter writer(img);
    lines = img.size();
    repgen::closeDefinition();
  }
  st.counters["lines"] = double(lines);
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);

// An older definition of 500 formula rows and 500 text rows converted.
void BM_ConvertOlder(benchmark::State& st) {
  Bench& b = bench();
  for (auto _ : st) {
    st.PauseTiming();
    for (const char* ext : {".RIF", ".RX1", ".RX2", ".RX3", ".EDY", ".EX1"}) fs::remove(repgen::definitionFile("STARY", ext));
    b.large("STARY", true);
    st.ResumeTiming();
    b.open("STARY");
    repgen::GENRAP_RAP("STARY");
    repgen::KONW_GENRAP("STARY");
    repgen::KONW_WYR("STARY");
    repgen::closeDefinition();
  }
}
BENCHMARK(BM_ConvertOlder)->Unit(benchmark::kMillisecond)->Iterations(3);

// The list of 1,000 definitions, left with Esc: with their title caches, and
// with the caches made by the listing.
void BM_DefinitionList(benchmark::State& st) {
  Bench& b = bench();
  static bool made = false;
  if (!made) {
    made = true;
    for (int i = 0; i < kDefinitions; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "D%04d", i);
      if (!data::createDataTable(b.folder + name + ".RIF", data::STRUC_GRAP(128)) || !repgen::OPENGRAP(name))
        std::abort();
      xbase::Area& d = *repgen::definitionArea();
      xbase::workspace().select(d.number());
      if (!data::ADDREC(false)) std::abort();
      repgen::writeHeaderRow(d, std::string("Definicja ") + name, 80);
      d.commit();
      d.unlock();
      repgen::closeDefinition();
    }
  }
  const bool caches = st.range(0) == 1;
  for (auto _ : st) {
    st.PauseTiming();
    for (const std::string& n : repgen::definitionNames()) {
      if (caches) {
        if (!repgen::READ_ORA_FILE(n)) repgen::MAKE_ORA_FILE(n);
      } else {
        repgen::deleteTitleCache(n);
      }
    }
    st.ResumeTiming();
    benchmark::DoNotOptimize(repgen::GR_CHOICE(false, 1));
  }
  st.SetLabel(caches ? "with title caches" : "making the caches");
}
BENCHMARK(BM_DefinitionList)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
