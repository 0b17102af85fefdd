#pragma once
// A ledger year for tests: a demo installation under a fresh root with its data
// set chosen and its module settings and field widths loaded, a logged-in user,
// and the year's tables made by the module's own creation routines and openers:
// the plan of accounts with its settlement, cost and off-balance flags, the chart
// of accounts (one account per plan code, or accounts of its own with their
// amounts), the journals with their user lists, booking packages built from a
// table of lines, postings, settlement items, cost rows and budget lines. Later
// booking and account tests extend it.
//
// The caller sets up the evaluator's functions and the open service first (the
// program's set-up, or tools::setUpForDemo) and links zux_demo.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "demo_install.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/login.hpp"
#include "session/settings.hpp"
#include "support/temp_dir.hpp"

namespace zux::testing {

struct PlanAccount {
  std::string konto, nazwa;
  bool settlement = false;  // TYP_K "R"
  bool cost = false;        // KOSZT "T"
  bool offBalance = false;  // POZABILANS "T"
  std::string strukt;       // the structure picture; empty: none stored
};

struct Journal {
  std::string code;   // three characters
  std::string name;
  std::string users;  // the user numbers allowed, each as stored (" 0 1")
};

// One line of a package. Sides: 'W' debit, 'M' credit.
struct PackageLine {
  std::string nrdow;
  int nrPoz = 1, kolPoz = 1, kolPozp = 0;
  char side = 'W';
  std::string konto;
  double amount = 0;
  eval::Date dataK, dataDow;
  std::string journal = "DZ ";
  std::string user = " 0";
  std::string tresc;
  char kind = ' ';  // RODZ_POZ ("K" a cost position)
  std::string konto4;
};

// One posted line of the month's (OBRMC) or the year's (OBRROCZ) postings.
struct Posting {
  std::string mm = "03";
  std::string journal = "DZ ";
  int lp = 0;  // stored right-aligned in six characters; 0: empty
  std::string nrdow;
  int nrPoz = 1, kolPoz = 1;
  char side = 'W';
  std::string konto = "100";
  double amount = 0;
  eval::Date dataK, dataDow;
  std::string trans = "1";
  std::string tresc;
  std::string user;  // NR_UZYTK as stored (" 1")
};

// An account of the chart with its amounts: the opening balance and the
// turnovers of periods 1 to 13.
struct ChartAccount {
  std::string konto, nazwa;
  bool offBalance = false;  // POZABILANS "T"
  double bown = 0, boma = 0;
  std::map<int, double> wn, ma;
};

// An open settlement item (ROZLICZ). Sides: 'W' debit, 'M' credit.
struct SettlementItem {
  std::string konto, faktura;
  char side = 'W';
  double amount = 0;
  std::string rrmm = "202603";
  std::string nrdow = "D1";
  eval::Date dataK;
};

// A row of the cost register (KOSZTY).
struct CostRow {
  std::string konto4, konto5;
  double amount = 0;
  std::string mm = "03";
  std::string journal = "DZ ";
};

// A line of the budget plan (PLANB).
struct BudgetLine {
  std::string konto, zadanie;
  double plan = 0;
};

struct LedgerSpec {
  int year = 2026;
  std::vector<PlanAccount> plan = {
      {"100", "Kasa"},
      {"201", "Rozrachunki z odbiorcami", true},
      {"401", "Zuzycie materialow", false, true},
      {"700", "Sprzedaz"},
      {"976", "Zobowiazania warunkowe", false, false, true},
  };
  std::vector<Journal> journals = {{"DZ ", "Dziennik glowny", " 0"}, {"KP ", "Kasa przyjecia", " 0 1"}};
  std::string password;  // of the logged-in administrator
  // The chart's accounts; none: one account per plan code, without amounts.
  std::optional<std::vector<ChartAccount>> chart;
};

class LedgerYear {
 public:
  explicit LedgerYear(const TempDir& root, LedgerSpec spec = {}) : root_(root), spec_(std::move(spec)) {}

  // Builds the installation and the year's tables; call inside a test (it asserts).
  void build() {
    os::setRoot(root_.str());
    data::ERASECHECKED();  // the tables of an earlier root are not these
    tools::DemoResult r = tools::createDemoInstallation(spec_.year);
    ASSERT_TRUE(r.ok) << text::toUtf8(r.message);
    xbase::workspace().closeAll();
    chooseSet();
    logIn();
    makePlan();
    makeChart();
    makeJournals();
    makeOthers();
    makePostings();
    xbase::workspace().closeAll();
  }

  int year() const { return spec_.year; }
  // The year's finance data folder as the data set names it ("\RV\FK\2026\").
  std::string dataFolder() const { return session::financeClasses("\\RV\\", spec_.year)[1].second; }
  // A package folder text under the root ("\PACZKI\name\"), made on the disk.
  std::string packageFolder(const std::string& name) const {
    std::string folder = "\\PACZKI\\" + name + "\\";
    std::filesystem::create_directories(host(folder));
    return folder;
  }
  // The host path of a folder or file text.
  static std::string host(const std::string& text) { return os::mapPath(text).value_or(std::string()); }
  // A file of a folder text as it is on the disk (whatever its case).
  static std::string file(const std::string& folder, const std::string& name) {
    return os::findNoCase(host(folder) + name);
  }

  // A package in the folder made by the creation routine and filled with the
  // lines through the lines opener; the tables are closed afterwards.
  void package(const std::string& folder, const std::vector<PackageLine>& lines) {
    ASSERT_TRUE(data::CREATE_PACZ(folder));
    appendLines(folder, lines);
  }
  // Appends lines to the month's postings (`year` false) or the year's through
  // their openers; the table is closed afterwards.
  void postings(bool year, const std::vector<Posting>& rows) {
    ASSERT_TRUE(year ? data::OPENOR(std::nullopt, "P") : data::OPENOM(std::nullopt, "P"));
    fill(year ? "OBRROCZ" : "OBRMC", rows, [](xbase::Area& a, const Posting& r) {
      a.put("MM", eval::Value(r.mm));
      a.put("DZIENNIK", eval::Value(r.journal));
      a.put("LP", eval::Value(r.lp ? text::padLeft(std::to_string(r.lp), 6) : std::string(6, ' ')));
      a.put("NRDOW", eval::Value(r.nrdow));
      a.put("NR_POZ", eval::Value(r.nrPoz));
      a.put("KOL_POZ", eval::Value(r.kolPoz));
      a.put("STR", eval::Value(std::string(1, r.side)));
      a.put("KONTO", eval::Value(r.konto));
      a.put("WARTOSC", eval::Value(r.amount));
      a.put("DATA_K", eval::Value(r.dataK));
      a.put("DATA_DOW", eval::Value(r.dataDow));
      a.put("TRANS", eval::Value(r.trans));
      a.put("TRESC", eval::Value(r.tresc));
      a.put("NR_UZYTK", eval::Value(r.user));
    });
    xbase::workspace().close(xbase::workspace().find(year ? "OBRROCZ" : "OBRMC")->number());
  }

  // Appends settlement items, cost rows and budget lines through their openers;
  // each table is closed afterwards.
  void settlements(const std::vector<SettlementItem>& rows) {
    ASSERT_TRUE(data::OPENROZL(false, false, "P"));
    fill("ROZLICZ", rows, [](xbase::Area& a, const SettlementItem& r) {
      a.put("KONTO", eval::Value(r.konto));
      a.put("FAKTURA", eval::Value(r.faktura));
      a.put("STR", eval::Value(std::string(1, r.side)));
      a.put("WARTOSC", eval::Value(r.amount));
      a.put("RRMM", eval::Value(r.rrmm));
      a.put("NRDOW", eval::Value(r.nrdow));
      a.put("DATA_K", eval::Value(r.dataK));
    });
    closeTable("ROZLICZ");
  }
  void costs(const std::vector<CostRow>& rows) {
    ASSERT_TRUE(data::OPENKOSZ(false, "P"));
    fill("KOSZTY", rows, [](xbase::Area& a, const CostRow& r) {
      a.put("KONTO4", eval::Value(r.konto4));
      a.put("KONTO5", eval::Value(r.konto5));
      a.put("WARTOSC", eval::Value(r.amount));
      a.put("MM", eval::Value(r.mm));
      a.put("DZIENNIK", eval::Value(r.journal));
    });
    closeTable("KOSZTY");
  }
  void budget(const std::vector<BudgetLine>& rows) {
    ASSERT_TRUE(data::OPENPLANB(false, "P"));
    fill("PLANB", rows, [](xbase::Area& a, const BudgetLine& r) {
      a.put("KONTO", eval::Value(r.konto));
      a.put("ZADANIE", eval::Value(r.zadanie));
      a.put("WARTOSC", eval::Value(r.plan));
    });
    closeTable("PLANB");
  }

  void appendLines(const std::string& folder, const std::vector<PackageLine>& lines) {
    ASSERT_TRUE(data::OPENPACZ(false, std::string("PACZKA"), "", folder));
    xbase::Area* p = xbase::workspace().find("PACZKA");
    ASSERT_NE(p, nullptr);
    xbase::workspace().select(p->number());
    for (const PackageLine& l : lines) {
      ASSERT_TRUE(data::ADDREC(false));
      p->put("NRDOW", eval::Value(l.nrdow));
      p->put("NR_POZ", eval::Value(l.nrPoz));
      p->put("KOL_POZ", eval::Value(l.kolPoz));
      p->put("KOL_POZP", eval::Value(l.kolPozp));
      p->put("STR", eval::Value(std::string(1, l.side)));
      p->put("KONTO", eval::Value(l.konto));
      p->put("WARTOSC", eval::Value(l.amount));
      p->put("DATA_K", eval::Value(l.dataK));
      p->put("DATA_DOW", eval::Value(l.dataDow));
      p->put("DZIENNIK", eval::Value(l.journal));
      p->put("NR_UZYTK", eval::Value(l.user));
      p->put("TRESC", eval::Value(l.tresc));
      p->put("RODZ_POZ", eval::Value(std::string(1, l.kind)));
      p->put("KONTO4", eval::Value(l.konto4));
      p->commit();
      p->unlock();
    }
    xbase::workspace().close(p->number());
  }

 private:
  void chooseSet() { ASSERT_TRUE(tools::chooseDemoSet(spec_.year)); }

  void logIn() {
    session::UserRecord u;
    u.number = " 0";
    u.ident = "ADMIN";
    u.name = "Administrator";
    u.rights = std::string(25, '0');
    u.check = session::H_CHKSUM(spec_.password, u.number);
    session::setCurrentUser(u);
    session::USER_SYSTEM(4);
  }

  static void closeTable(const char* alias) {
    if (xbase::Area* a = xbase::workspace().find(alias)) xbase::workspace().close(a->number());
  }

  // Appends the rows to the table open in the current area.
  template <class Row, class Fill>
  static void fill(const char* alias, const std::vector<Row>& rows, Fill put) {
    xbase::Area* a = xbase::workspace().find(alias);
    ASSERT_NE(a, nullptr) << alias;
    xbase::workspace().select(a->number());
    for (const Row& r : rows) {
      ASSERT_TRUE(data::ADDREC(false));
      put(*a, r);
      a->commit();
      a->unlock();
    }
  }

  void makePlan() {
    ASSERT_TRUE(data::CREATE_DEFP());
    ASSERT_TRUE(data::OPENDEFP(false, "P"));
    fill("DEFPLK", spec_.plan, [](xbase::Area& a, const PlanAccount& p) {
      a.put("KONTO", eval::Value(p.konto));
      a.put("NAZWA", eval::Value(p.nazwa));
      a.put("TYP_K", eval::Value(p.settlement ? "R" : " "));
      a.put("KOSZT", eval::Value(p.cost ? "T" : " "));
      a.put("POZABILANS", eval::Value(p.offBalance ? "T" : " "));
      if (!p.strukt.empty()) a.put("STRUKT", eval::Value(p.strukt));
    });
  }

  void makeChart() {
    ASSERT_TRUE(data::CREATE_KSO());
    ASSERT_TRUE(data::OPENKSO(false, std::nullopt, "P"));
    if (spec_.chart) {
      fill("KSO", *spec_.chart, [](xbase::Area& a, const ChartAccount& c) {
        a.put("KONTO", eval::Value(c.konto));
        a.put("NAZWA", eval::Value(c.nazwa));
        a.put("POZABILANS", eval::Value(c.offBalance ? "T" : " "));
        a.put("BOWN", eval::Value(c.bown));
        a.put("BOMA", eval::Value(c.boma));
        for (const auto& [period, amount] : c.wn) a.put("WN" + twoDigits(period), eval::Value(amount));
        for (const auto& [period, amount] : c.ma) a.put("MA" + twoDigits(period), eval::Value(amount));
      });
      return;
    }
    fill("KSO", spec_.plan, [](xbase::Area& a, const PlanAccount& p) {
      a.put("KONTO", eval::Value(p.konto));
      a.put("NAZWA", eval::Value(p.nazwa));
      a.put("POZABILANS", eval::Value(p.offBalance ? "T" : " "));
    });
  }

  static std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

  void makeJournals() {
    ASSERT_TRUE(data::TAVOOPEN(117, {}, "AP"));
    fill("RDZN", spec_.journals, [](xbase::Area& a, const Journal& j) {
      a.put("DZIENNIK", eval::Value(j.code));
      a.put("NAZWAD", eval::Value(j.name));
      a.put("UZYTK", eval::Value(j.users));
    });
  }

  // The settlements, the three dictionary tables, the costs and the new accounts, empty.
  void makeOthers() {
    ASSERT_TRUE(data::CREATE_ROZL());
    ASSERT_TRUE(data::OPENROZL(false, false, "P"));
    ASSERT_TRUE(data::CREATE_SLOW());
    ASSERT_TRUE(data::OPENSLOW(false, "P"));
    ASSERT_TRUE(data::CREATE_FS());
    ASSERT_TRUE(data::OPENSDEF(false, "P"));
    ASSERT_TRUE(data::CREATE_SS());
    ASSERT_TRUE(data::OPENSSPE(false, "P"));
    // The costs and the new-accounts list, empty.
    ASSERT_TRUE(data::CREATE_KOSZ());
    ASSERT_TRUE(data::CREATE_NOWEKONT());
  }

  // The month's and the year's postings, empty.
  void makePostings() {
    ASSERT_TRUE(data::CREATE_OM());
    ASSERT_TRUE(data::CREATE_OR());
  }

  const TempDir& root_;
  LedgerSpec spec_;
};

}  // namespace zux::testing
