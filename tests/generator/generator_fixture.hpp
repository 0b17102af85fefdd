#pragma once
// The program's set-up over a ledger year with the booking generator's
// material: an algorithm (its record in PAR.WZO and its rows file, written as
// the editor writes them), an invoice table with its customers in the suite's
// folder \RV\SOT\, and readers of what a run leaves (the engine for the rows,
// python3-dbf for the tables as another program sees them).
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "generator/generator.hpp"
#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "session/datasets_year.hpp"
#include "session/files.hpp"
#include "session/settings.hpp"
#include "startup/setup.hpp"
#include "support/frontend.hpp"
#include "support/ledger_year.hpp"
#include "support/run_command.hpp"
#include "support/temp_dir.hpp"

namespace zux::generator::test {

using eval::Value;
using namespace zux::literals;
namespace fs = std::filesystem;

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};

// A row of an algorithm: group, the three conditions, the twelve expressions
// in their order (side, number, settlement, account, amount, text, name,
// class-4 account, operation date, document date, booking date, journal).
struct AlgRow {
  std::string group = "1";
  std::array<std::string, 3> conditions;
  std::array<std::string, 12> columns;
};

// The header of an algorithm as the list holds it.
struct AlgHeader {
  std::string input, inputIndex, monthField, markField, onlyNew = "N", output = "PACZKA", compensation = "N";
  std::array<std::array<std::string, 3>, 7> related{};  // table, index, relation
  std::string description;
  bool preselected = false;  // DEFAULT: chosen at first in the bulk generation
};

// An invoice of the input table \RV\SOT\FAKTURY.DBF.
struct Invoice {
  std::string numer, klient;
  double netto = 0, vat = 0;
  eval::Date data;
  std::string miesiac;  // yymm
  std::string ksieg;    // the booking mark
};

inline eval::Date day(int d, int m = 1, int y = 2026) { return eval::makeDate(y, m, d); }

class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eval::clearVariables();
    console::openHeadless(25, 80);
    console::setInputEndedHandler([]() -> int { throw KeysRanOut(); });
    startup::setUp();
    frontend.onLockPause = [] {};
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>& buttons) {
      alerts.push_back(text);
      buttonSets.push_back(buttons);
      if (answers.empty()) return 0;
      int a = answers.front();
      answers.pop_front();
      return a;
    };
    frontend.onWarning = [this](const std::string& text) { alerts.push_back(text); };
    frontend.onComment = [](const std::string&) {};
    frontend.onChoose = [this](const std::string& title, const std::vector<std::string>& items, int) {
      chooses.push_back(title);
      if (choices.empty()) return items.empty() ? 0 : 1;
      int a = choices.front();
      choices.pop_front();
      return a;
    };
    data::setFrontend(&frontend);
    ledger.build();
    setToday([] { return day(20); });
    fs::create_directories(root.path() / "RV" / "SOT");
    fs::create_directories(root.path() / "PACZKI" / "GEN");
  }
  void TearDown() override {
    setToday(nullptr);
    setLineCap(std::nullopt);
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
    session::resetLogin();
    console::closeConsole();
    os::setRoot("");
  }

  // The user logged in at the generator's menu level with these rights.
  void logIn(const std::string& rights, const std::string& number = " 7") {
    session::UserRecord u;
    u.number = number;
    u.ident = "JAN";
    u.name = "Jan";
    u.rights = rights;
    session::setCurrentUser(u);
    session::USER_SYSTEM(4);
  }

  // The settings of a year ready for posting: the automat and renaming on, one
  // month open, its control file written.
  void postingSettings() {
    settings({{"MEMAUTO", Value(true)}, {"MEMRENAM", Value(true)}, {"MEMMC2", Value(false)},
              {"MEMNUMDZ", Value("M")}, {"MEMKTRSUM", Value(false)}, {"MEMKOSZ", Value(false)}});
    ASSERT_TRUE(session::writeMemEntries(session::controlFileIn(data::SETARCH("00_FIN")),
                                         {{"CHK_MC", Value(data::memmc())}, {"CHK_MM", Value(data::memmm())}}));
    eval::varSet("CHK_MC", Value(data::memmc()));
    eval::varSet("CHK_MM", Value(data::memmm()));
    eval::varSet("MEMM14", Value(false));
  }

  // Module settings of the year written and loaded (the file the program reads).
  void settings(const std::vector<eval::MemEntry>& values) {
    std::string file = session::settingsFileIn(data::SETARCH("00_FIN"));
    ASSERT_TRUE(session::writeMemEntries(file, values));
    ASSERT_TRUE(session::FKVARLOAD(file));
  }

  // The algorithm's record in PAR.WZO and its rows file.
  void algorithm(const std::string& name, const AlgHeader& h, const std::vector<AlgRow>& rows) {
    ASSERT_TRUE(data::TAVOOPEN(143, "PAR", "AP"));
    xbase::Area& par = *xbase::workspace().find("PAR");
    xbase::workspace().select(par.number());
    ASSERT_TRUE(data::ADDREC(false));
    par.put("NAZWA", Value(name));
    par.put("OPIS_M", Value(h.description.empty() ? "Algorytm " + name : h.description));
    par.put("WEJ", Value(h.input));
    par.put("WEJI", Value(h.inputIndex));
    par.put("POLKMIES", Value(h.monthField));
    par.put("POLAMIES", Value(h.markField));
    par.put("PRZYROST", Value(h.onlyNew));
    par.put("WYJ", Value(h.output));
    par.put("KOM", Value(h.compensation));
    par.put("DEFAULT", Value(h.preselected ? "T" : ""));
    for (int n = 1; n <= 7; ++n) {
      par.put("WEJ" + std::to_string(n), Value(h.related[std::size_t(n - 1)][0]));
      par.put("IND" + std::to_string(n), Value(h.related[std::size_t(n - 1)][1]));
      par.put("REL" + std::to_string(n), Value(h.related[std::size_t(n - 1)][2]));
    }
    par.commit();
    par.unlock();
    data::TAVOCLOSE("PAR");
    eval::varSet("AZB", Value(name));
    ASSERT_TRUE(data::TAVOOPEN(141, "ALG", "AP"));
    xbase::Area& alg = *xbase::workspace().find("ALG");
    xbase::workspace().select(alg.number());
    int lp = 10;
    for (const AlgRow& r : rows) {
      ASSERT_TRUE(data::ADDREC(false));
      alg.put("LP", Value(text::padLeft(std::to_string(lp), 6)));
      alg.put("GR", Value(r.group));
      for (int i = 0; i < 3; ++i) alg.put("WAR" + std::to_string(i + 1), Value(r.conditions[std::size_t(i)]));
      for (int i = 0; i < 12; ++i) alg.put("A" + std::to_string(i + 1), Value(r.columns[std::size_t(i)]));
      alg.commit();
      alg.unlock();
      lp += 10;
    }
    data::TAVOCLOSE("ALG");
    xbase::workspace().closeAll();
  }

  // The invoice table (file name as given, in \RV\SOT\) and the customers with their index.
  std::string invoices(const std::vector<Invoice>& rows, const std::string& file = "FAKTURY.DBF") {
    std::string path = (root.path() / "RV" / "SOT" / file).string();
    xbase::Workspace ws;
    xbase::Workspace::create(path, {{"NUMER", 'C', 10, 0},
                                    {"KLIENT", 'C', 5, 0},
                                    {"NETTO", 'N', 12, 2},
                                    {"VAT", 'N', 12, 2},
                                    {"DATA", 'D', 8, 0},
                                    {"MIESIAC", 'C', 4, 0},
                                    {"KSIEG", 'C', 4, 0}});
    xbase::Area& a = ws.use(path, {.share = xbase::Share::Exclusive});
    for (const Invoice& i : rows) {
      a.append();
      a.put("NUMER", Value(i.numer));
      a.put("KLIENT", Value(i.klient));
      a.put("NETTO", Value(i.netto));
      a.put("VAT", Value(i.vat));
      a.put("DATA", Value(i.data));
      a.put("MIESIAC", Value(i.miesiac));
      a.put("KSIEG", Value(i.ksieg));
    }
    ws.closeAll();
    return path;
  }
  void customers(const std::vector<std::array<std::string, 3>>& rows, fs::path folder = {}) {
    if (folder.empty()) folder = root.path() / "RV" / "SOT";
    fs::create_directories(folder);
    std::string path = (folder / "KLIENCI.DBF").string();
    xbase::Workspace ws;
    xbase::Workspace::create(path, {{"KOD", 'C', 5, 0}, {"KONTO", 'C', 13, 0}, {"NAZWA", 'C', 30, 0}});
    xbase::Area& a = ws.use(path, {.share = xbase::Share::Exclusive});
    for (const auto& r : rows) {
      a.append();
      a.put("KOD", Value(r[0]));
      a.put("KONTO", Value(r[1]));
      a.put("NAZWA", Value(r[2]));
    }
    xbase::IndexOptions o;
    o.key = xbase::compileExpression("KOD");
    a.createIndex((folder / "KLIENCI.NTX").string(), o);
    ws.closeAll();
  }

  // The live records of a table (a host path, or a folder text and a file),
  // each as the values of the fields named, read through a workspace of its own.
  static std::vector<std::vector<std::string>> rows(const std::string& path, const std::vector<std::string>& fields) {
    std::vector<std::vector<std::string>> out;
    xbase::Workspace ws;
    xbase::Area& a = ws.use(path, {.share = xbase::Share::Shared, .readOnly = true});
    for (a.goTop(); !a.eof(); a.skip()) {
      if (a.deleted()) continue;
      std::vector<std::string> row;
      for (const std::string& f : fields) {
        Value v = a.get(f);
        row.push_back(v.isDate()     ? eval::dtos(v.date())
                      : v.isNumber() ? text::trim(eval::strNumber(v.number(), 20, v.decimals() > 0 ? 2 : 0))
                      : v.isLogical() ? (v.logical() ? "T" : "F")
                                      : text::trim(v.text()));
      }
      out.push_back(std::move(row));
    }
    ws.closeAll();
    return out;
  }
  std::string host(const std::string& text) const { return testing::LedgerYear::host(text); }
  std::string file(const std::string& folder, const std::string& name) const {
    return testing::LedgerYear::file(folder, name);
  }
  bool has(const std::string& folder, const std::string& name) const { return os::exists(file(folder, name)); }

  // python3-dbf's reading of a table: "|"-joined fields named, one record a line
  // (deleted records left out); nullopt when python3-dbf is not there.
  std::optional<std::string> python(const std::string& path, const std::vector<std::string>& fields) {
    int rc = 0;
    testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
    if (rc != 0) return std::nullopt;
    std::string list;
    for (const std::string& f : fields) list += (list.empty() ? "" : ",") + std::string("'") + f + "'";
    std::string script = root.write("read.py",
                                    "import dbf, sys\n"
                                    "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                                    "t.open(dbf.READ_ONLY)\n"
                                    "for r in t:\n"
                                    "    if dbf.is_deleted(r): continue\n"
                                    "    out = []\n"
                                    "    for f in [" + list + "]:\n"
                                    "        v = r[f]\n"
                                    "        if isinstance(v, str): v = v.rstrip()\n"
                                    "        elif v is None: v = ''\n"
                                    "        out.append(str(v))\n"
                                    "    print('|'.join(out))\n");
    return testing::runCommand("/usr/bin/python3 " + script + " '" + path + "' 2>&1", &rc);
  }

  // The header of an algorithm over the invoices and their customers (D1),
  // its package in \PACZKI\GEN\, the month in MIESIAC, the mark in KSIEG.
  static AlgHeader invoiceHeader() {
    AlgHeader h;
    h.input = "F:\\RV\\SOT\\FAKTURY.DBF";
    h.monthField = "MIESIAC";
    h.markField = "KSIEG";
    h.output = "\\PACZKI\\GEN\\PACZKA";
    h.related[0] = {"F:\\RV\\SOT\\KLIENCI.DBF", "F:\\RV\\SOT\\KLIENCI.NTX", "KLIENT"};
    return h;
  }
  // A producing row: side, account and amount expressions, the rest from the
  // invoice (number, its date for all three dates, the journal "DZ"), the text
  // naming the row.
  static AlgRow row(const std::string& side, const std::string& account, const std::string& amount,
                    const std::string& text = "\"opis\"", const std::string& group = "1",
                    const std::string& condition = "") {
    AlgRow r;
    r.group = group;
    r.conditions[0] = condition;
    r.columns = {"\"" + side + "\"", "NUMER", "", account, amount, text, "", "", "DATA", "DATA", "DATA", "\"DZ\""};
    return r;
  }
  // The two usual invoices of January and their customers.
  void invoiceData() {
    invoices({{"FV/1", "K1", 100, 23, day(5), "2601", ""}, {"FV/2", "K2", 50, 11.5, day(6), "2601", ""}});
    customers({{"K1", "2010000000001", "Alfa"}, {"K2", "2010000000002", "Beta"}});
  }
  // A package of two lines of the document "STARY" in the folder, opened once
  // through its opener so that its four indexes are there.
  void oldPackage(const std::string& folder) {
    testing::PackageLine old;
    old.nrdow = "STARY";
    old.konto = "1000000000000";
    old.amount = 1;
    old.dataK = old.dataDow = day(3);
    ledger.package(folder, {old, old});
    ASSERT_TRUE(data::OPENPACZ(false, std::string("PACZKA"), "", folder));
    xbase::workspace().closeAll();
  }
  // The package's lines as "NRDOW|NR_POZ|KOL_POZ|STR|KONTO|WARTOSC|RODZ_POZ|KONTO4", in record order.
  std::vector<std::string> packageLines(const std::string& folder = "\\PACZKI\\GEN\\",
                                        const std::string& name = "PACZKA.DBF") {
    std::vector<std::string> out;
    if (!has(folder, name)) return out;
    for (const auto& r : rows(file(folder, name), {"NRDOW", "NR_POZ", "KOL_POZ", "STR", "KONTO", "WARTOSC", "RODZ_POZ", "KONTO4"})) {
      std::string line;
      for (const std::string& c : r) line += (line.empty() ? "" : "|") + c;
      out.push_back(line);
    }
    return out;
  }

  // One field of the package's lines, in record order.
  std::vector<std::string> column(const std::string& field, const std::string& folder = "\\PACZKI\\GEN\\",
                                  const std::string& name = "PACZKA.DBF") {
    std::vector<std::string> out;
    if (!has(folder, name)) return out;
    for (const auto& r : rows(file(folder, name), {field})) out.push_back(r[0]);
    return out;
  }

  // The algorithm folder of the data set.
  static std::string algFolder() { return data::classFolder("01_RA5").value_or(""); }

  // A batch run.
  bool batch(const std::string& text, std::string& error, eval::Date from = {}, eval::Date to = {}) {
    BatchInput in;
    in.from = from;
    in.to = to;
    return PKTWORZ(text, true, error, in);
  }

  testing::TempDir root;
  testing::LedgerYear ledger{root, spec()};
  testing::TestFrontend<session::DataFrontend> frontend;
  std::vector<std::string> alerts, chooses;
  std::vector<std::vector<std::string>> buttonSets;
  std::deque<int> answers, choices;

  // The plan of the year: a cost account 501 whose class-4 account is 401.
  static testing::LedgerSpec spec() {
    testing::LedgerSpec s;
    s.plan = {{"100", "Kasa"},
              {"201", "Rozrachunki z odbiorcami", true},
              {"401", "Zuzycie materialow"},
              {"490", "Rozliczenie kosztow"},
              {"501", "Koszty dzialalnosci", false, true},
              {"700", "Sprzedaz"},
              {"976", "Zobowiazania warunkowe", false, false, true}};
    return s;
  }
};

// The set-up of a year ready for posting, the current folder the data root's
// (the posting's work files), for the tests that post generated packages.
class PostingGeneratorTest : public GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    cwd = fs::current_path();
    fs::current_path(root.path());
    postingSettings();
  }
  void TearDown() override {
    fs::current_path(cwd);
    GeneratorTest::TearDown();
  }
  fs::path cwd;
};

}  // namespace zux::generator::test
