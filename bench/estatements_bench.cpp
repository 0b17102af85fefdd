// The e-financial statements on the demo installation: each kind's document
// written by SFJPK from a full table (every position of its trees with both
// amounts, the company data, the introduction and the tax information), then
// validated as a stream by `xmllint` against the official schema of its kind
// (skipped, with a message, when xmllint or the schemas are missing); and an
// amount section of 300 rows opened in the data entry's browse and left.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/frontend.hpp"
#include "data/open.hpp"
#include "demo_year.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/os/files.hpp"
#include "register_harness.hpp"
#include "session/install.hpp"
#include "statutory/statement_data.hpp"
#include "statutory/statement_entry.hpp"
#include "statutory/statement_trees.hpp"
#include "statutory/statement_xml.hpp"

namespace fs = std::filesystem;
using namespace zux;
using statutory::Entry;
using xbase::Money;

namespace {

// Times three jobs on one shared demo installation: writing a statement document from a table,
// validating it with an external program, and opening and leaving a browse of 300 rows. The first
// call of installation() builds the data root and stores entries in three tables. The benchmarks
// rely on their registration order: the validation reads files that the writing left behind, and
// the browse comes last because it replaces a template and stores rows of its own in one of those
// tables. main hands its runner a callback that tears the installation down.
constexpr int kYear = 2025;
const char* const kXmllint = "/usr/bin/xmllint";

// Stands in for the user so that no message can hold up a run: an alert is answered with 1 and a
// lock pause ends at once.
struct Answers : session::DataFrontend {
  int alert(const std::string&, const std::vector<std::string>&) override { return 1; }
  void lockPause() override {}
};

struct Installation {
  fs::path root = fs::temp_directory_path() / ("zux-bench-estatements-" + std::to_string(::getpid()));
  Answers answers;
  Installation() {
    bench::openDemoYear(root, kYear, answers);
    for (int table : {statutory::kMicroTable, statutory::kSmallTable, statutory::kOtherTable}) fill(table);
  }
  ~Installation() { bench::closeDemoYear(root); }

  static Entry entry(int section, int nr, const std::string& key) {
    Entry e;
    e.section = section;
    e.nr = nr;
    e.key = key;
    return e;
  }
  // Every entry a full statement of the kind holds.
  static void fill(int table) {
    // The table must be one that statementKind knows, as its result is dereferenced at once.
    const statutory::StatementKind& k = *statutory::statementKind(table);
    std::vector<Entry> all;
    const char* company[] = {"NazwaFirmy", "Wojewodztwo", "Powiat", "Gmina", "Miejscowosc", "KodKraju", "Ulica",
                             "NrDomu", "NrLokalu", "KodPocztowy", "Poczta", "NIP", "KRS", "KodPKD"};
    int nr = 0;
    for (const char* key : company) {
      Entry e = entry(statutory::kCompanySection, ++nr, key);
      e.text = std::string(key) == "NIP" ? "5261234567" : std::string(key) == "KodPKD" ? "6920Z" : "Warszawa";
      all.push_back(e);
    }
    nr = 0;
    for (const statutory::BuiltInRow& r : statutory::introductionRows(k)) {
      // Rows without a key are passed over before nr is raised, so the stored numbers run from 1
      // without gaps.
      if (r.key.empty()) continue;
      Entry e = entry(statutory::kIntroductionSection, ++nr, r.key);
      if (r.type == 'D') e.date = eval::makeDate(kYear, 12, 31);
      else if (r.type == 'L') e.flag = r.key == "NIP";
      else e.text = "Opis " + r.key;
      all.push_back(e);
    }
    for (int section = 3; section <= 7; ++section) {
      if (section == 6) continue;  // one variant of the profit and loss
      nr = 0;
      for (const statutory::TreeRow& r : statutory::sectionTree(table, section)) {
        Entry e = entry(section, ++nr, r.name);
        // Each row gets the same two amounts, totals included; nothing here adds children up into
        // their parents.
        e.a = Money::fromNumber(1234.56);
        e.b = Money::fromNumber(987.65);
        all.push_back(e);
      }
    }
    if (k.taxSection)
      for (int n = 1; n <= 11; ++n) {
        const std::string item = "/P_ID_" + std::to_string(n);
        // The plain items hold their amounts directly, the others one level deeper: n = 1 gives
        // /P_ID_1/RB, n = 2 gives /P_ID_2/Kwota/RB/KwotaA. The RB and RP entries of an item share
        // the number n.
        const bool plain = n == 1 || n == 10 || n == 11;
        for (const char* part : {"RB", "RP"}) {
          Entry e = entry(k.taxSection, n, item + (plain ? "/" : "/Kwota/") + part + (plain ? "" : "/KwotaA"));
          e.a = Money::fromNumber(100.0 * n);
          all.push_back(e);
        }
      }
    // The entries are stored only if the table opened. A failure aborts, because timings over a
    // half-filled table would mean nothing.
    if (!statutory::openStatementTable(table) || !statutory::storeEntries(all)) std::abort();
    data::TAVOCLOSE(table);
  }
  fs::path file(int table) const {
    return root / "RV" / "JPK" / ("SF" + statutory::statementKind(table)->code + ".xml");
  }
};

std::unique_ptr<Installation> gInstallation;
// Held by a pointer rather than a local static, so that main's callback can destroy it at a chosen
// moment. A call after that would build a new one.
Installation& installation() {
  if (!gInstallation) gInstallation = std::make_unique<Installation>();
  return *gInstallation;
}

const char* unitOf(int table) {
  return table == statutory::kMicroTable ? "JednostkaMikro" : table == statutory::kSmallTable ? "JednostkaMala" : "JednostkaInna";
}

void BM_Statement(benchmark::State& st) {
  const int table = int(st.range(0));
  Installation& in = installation();
  bool ok = true;
  for (auto _ : st) {
    // Last iteration's file goes first, so that the size reported below can only belong to a file
    // written by the last call.
    fs::remove(in.file(table));
    console::headless()->script(console::parseKeyScript("{PgDn}"));
    // SFJPK stands left of && so that it still runs in iterations after a failure; ok, once false,
    // stays false.
    ok = statutory::SFJPK(table) && ok;
  }
  if (!ok) st.SkipWithError("the file was not written");
  st.counters["KB_file"] = fs::exists(in.file(table)) ? double(fs::file_size(in.file(table))) / 1e3 : 0;
}
BENCHMARK(BM_Statement)->Arg(256)->Arg(257)->Arg(258)->Unit(benchmark::kMillisecond);

// The files written above validated against their schemas.
void BM_StatementXmllint(benchmark::State& st) {
  const int table = int(st.range(0));
  const std::string schemas = ZUX_SCHEMAS_DIR;
  // Checked before installation() is called, so a skipped run does not pay for building the data.
  if (!fs::exists(kXmllint) || !fs::is_directory(schemas)) {
    st.SkipWithError(("xmllint or the schemas (" + schemas + ") are missing: no validation").c_str());
    return;
  }
  // The installation only stores entries and writes no documents. Run alone through a filter, this
  // benchmark would find no file to validate.
  Installation& in = installation();
  // The schema's path is quoted because its name holds parentheses, which the shell would
  // otherwise interpret. Each run overwrites xmllint.txt.
  const std::string cmd = std::string(kXmllint) + " --noout --nonet --schema '" + schemas + "/esf/" + unitOf(table) +
                          "WZlotych(1)_v1-0.xsd' " + in.file(table).string() + " 2>" + (in.root / "xmllint.txt").string();
  for (auto _ : st)
    if (std::system(cmd.c_str()) != 0) st.SkipWithError("the file does not validate: see xmllint.txt");
}
BENCHMARK(BM_StatementXmllint)->Arg(256)->Arg(257)->Arg(258)->Unit(benchmark::kMillisecond);

// A balance-sheet section of 300 rows, each with its entry: opened in the
// browse and left with Esc.
void BM_Section300Rows(benchmark::State& st) {
  Installation& in = installation();
  std::string templ = "; 300 wierszy\r\n";
  std::vector<Entry> rows;
  for (int i = 0; i < 300; ++i) {
    const std::string key = "Aktywa_X" + std::to_string(i);
    // For i = 7 the line is Bilans/Aktywa/Aktywa_X7;Aktywa_X7;Pozycja 7. The entry below carries
    // the same key, which is what ties it to its row.
    templ += "Bilans/Aktywa/" + key + ";" + key + ";Pozycja " + std::to_string(i) + "\r\n";
    Entry e = Installation::entry(3, i + 1, key);
    e.a = Money::fromNumber(i);
    rows.push_back(e);
  }
  // The library may call this function several times while it settles the iteration count, so this
  // preparation can run more than once; it writes the same template and rows each time.
  if (!os::writeFileAtomically((in.root / "RV" / "EKRANY" / "Bilans.csv").string(), templ) ||
      !statutory::openStatementTable(statutory::kOtherTable) || !statutory::storeEntries(rows))
    std::abort();
  data::TAVOCLOSE(statutory::kOtherTable);
  for (auto _ : st) {
    // The keys are queued before the call, and anew for each iteration, since FKE_SPR takes its
    // input from the headless console.
    console::headless()->script(console::parseKeyScript("{Down*2}{Enter}{Esc}{Esc}"));
    statutory::FKE_SPR(statutory::kOtherTable);
  }
}
BENCHMARK(BM_Section300Rows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runBenchmarks(argc, argv, [] { gInstallation.reset(); });
}
