#pragma once
// A year's chart of accounts built by code for the account printouts and the
// trial balances: accounts of eight characters (a synthetic part of three and
// the segments 2 and 3), a plan with settlement and off-balance accounts, ten
// chart accounts with opening balances and turnovers of months 1 to 4, the
// settlement register, two dictionaries attached to the segments of 201, and
// the users 0, 1 and 12. Reports print to a print file of a long page read
// back as UTF-8.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "data/locks.hpp"
#include "data/openers.hpp"
#include "reports/kernel.hpp"
#include "support/run_command.hpp"
#include "output/printers.hpp"
#include "platform/eval/text.hpp"
#include "reports_fixture.hpp"

namespace reptest {

using namespace zux::literals;

// A text of the program (code page 852) as the print file's lines are read
// back.
inline std::string u8text(const std::string& cp852) { return zux::text::toUtf8(cp852); }

// A chart account: {account, name, off-balance "T", opening Wn, opening Ma,
// turnovers {month, Wn, Ma}}.
struct ChartAccount {
  std::string konto;
  std::string nazwa;
  std::string off;
  double bown, boma;
  std::vector<std::array<double, 3>> turnover;
};

// A settlement line: {account, identifier, "RRRRMM", document, side, amount,
// user}.
struct SettlementLine {
  const char* konto;
  const char* faktura;
  const char* rrmm;
  const char* nrdow;
  const char* str;
  double amount;
  const char* user;
};

// Ten accounts of the chart: cash, bank, three customers, two suppliers, two
// sales accounts and an off-balance one.
inline std::vector<ChartAccount> tenAccounts() {
  return {
      {"10000000", "Kasa główna"_cp, "", 1000, 0, {{1, 200, 0}, {2, 0, 50}, {3, 30, 0}}},
      {"13100000", "Bank PKO", "", 5000, 0, {{3, 120, 400}}},
      {"20101001", "Odbiorca Alfa", "", 0, 0, {{1, 300, 0}, {3, 0, 100}}},
      {"20101002", "Odbiorca Beta", "", 0, 0, {{2, 150, 150}}},
      {"20102001", "Odbiorca Gamma", "", 80, 0, {{3, 0, 80}}},
      {"20201001", "Dostawca Delta", "", 0, 0, {{1, 0, 500}, {3, 200, 0}}},
      {"20201002", "Dostawca Epsilon", "", 0, 0, {}},
      {"70000000", "Sprzedaż krajowa"_cp, "", 0, 0, {{1, 0, 200}, {3, 0, 120}}},
      {"70000001", "Sprzedaż eksportowa"_cp, "", 0, 0, {{2, 0, 75.5}, {4, 0, 10}}},
      {"97600000", "Zobowiązania warunkowe"_cp, "T", 0, 0, {{3, 10, 0}}},
  };
}

class BalancesTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    ledgerYear(8);
    zux::eval::varSet("MEMMC2", Value(false));
    zux::eval::varSet("MEMSYNT", Value(3.0));
    zux::eval::varSet("MEMCZYBILA", Value(" "));
    for (const char* n : {"MEMZERO", "MEMSZERO", "MEMWYDN1", "MEMNARBO", "MEMWYDK3"}) zux::eval::varSet(n, Value("N"));
    makeUsers({{" 0", "ADMIN", "Administrator"}, {" 1", "JAN", "Jan Kowalski"}, {"12", "EWA", "Ewa Lis"}});
    plan({{"100", "Kasa", "", "", "###-##-###"},
          {"131", "Rachunek bankowy", "", "", "###-##-###"},
          {"201", "Rozrachunki z odbiorcami", "", "R", "###-##-###"},
          {"202", "Rozrachunki z dostawcami", "", "R", "###-##-###"},
          {"700", "Przychody ze sprzedaży"_cp, "", "", "###-##-###"},
          {"976", "Zobowiązania warunkowe"_cp, "T", "", "###-##-###"}});
    printer();
  }

  // The plan: {account, name, off-balance, type, structure}.
  void plan(const std::vector<std::array<std::string, 5>>& rows) {
    ASSERT_TRUE(zux::data::OPENDEFP(false, "P"));
    zux::xbase::Area* a = zux::xbase::workspace().find("DEFPLK");
    zux::xbase::workspace().select(a->number());
    for (const auto& r : rows) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      a->put("KONTO", Value(r[0]));
      a->put("NAZWA", Value(r[1]));
      a->put("POZABILANS", Value(r[2]));
      a->put("TYP_K", Value(r[3]));
      a->put("STRUKT", Value(r[4]));
      a->commit();
      a->unlock();
    }
    zux::xbase::workspace().closeAll();
  }
  void chart(const std::vector<ChartAccount>& rows) {
    ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "P"));
    zux::xbase::Area* a = zux::xbase::workspace().find("KSO");
    zux::xbase::workspace().select(a->number());
    for (const ChartAccount& r : rows) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      a->put("KONTO", Value(r.konto));
      a->put("NAZWA", Value(r.nazwa));
      a->put("POZABILANS", Value(r.off));
      a->put("BOWN", Value(r.bown));
      a->put("BOMA", Value(r.boma));
      for (const auto& t : r.turnover) {
        char f[8];
        std::snprintf(f, sizeof f, "WN%02d", int(t[0]));
        a->put(f, Value(a->get(f).number() + t[1]));
        std::snprintf(f, sizeof f, "MA%02d", int(t[0]));
        a->put(f, Value(a->get(f).number() + t[2]));
      }
      a->commit();
      a->unlock();
    }
    zux::xbase::workspace().closeAll();
  }
  void settlements(const std::vector<SettlementLine>& rows) {
    ASSERT_TRUE(zux::data::OPENROZL(false, false, "P"));
    zux::xbase::Area* a = zux::xbase::workspace().find("ROZLICZ");
    zux::xbase::workspace().select(a->number());
    int day = 1;
    for (const SettlementLine& l : rows) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      a->put("KONTO", Value(l.konto));
      a->put("FAKTURA", Value(l.faktura));
      a->put("RRMM", Value(l.rrmm));
      a->put("NRDOW", Value(l.nrdow));
      a->put("STR", Value(l.str));
      a->put("WARTOSC", Value(l.amount));
      a->put("NR_UZYTK", Value(l.user));
      a->put("TRESC", Value(std::string("Opis ") + l.nrdow));
      const zux::eval::Date d = zux::eval::makeDate(2025, 3, day++);
      a->put("DATA_K", Value(d));
      a->put("DATA_DOW", Value(d));
      a->put("DATA_OP", Value(d));
      a->commit();
      a->unlock();
    }
    zux::xbase::workspace().closeAll();
  }

  // Rows of a table opened by its opener, {field, value} each.
  template <class Open>
  void rows(Open open, const char* alias, const std::vector<std::vector<std::pair<const char*, Value>>>& rs) {
    ASSERT_TRUE(open());
    zux::xbase::Area* a = zux::xbase::workspace().find(alias);
    zux::xbase::workspace().select(a->number());
    for (const auto& r : rs) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      for (const auto& [f, v] : r) a->put(f, v);
      a->commit();
      a->unlock();
    }
    zux::xbase::workspace().closeAll();
  }
  // Two dictionaries attached to the segments of 201: "ODBIORCY" (codes of
  // two, one column) at 4 and "KLIENCI" (codes of three, five columns) at 6.
  void dictionaries() {
    rows([] { return zux::data::OPENSSPE(false, "P"); }, "SLOWSPEC",
         {{{"SYNT", Value("201")}, {"SLOWNIK", Value("ODB")}, {"POZPOCZ", Value(4.0)}, {"DLUG", Value(2.0)},
           {"JESTS", Value(true)}},
          {{"SYNT", Value("201")}, {"SLOWNIK", Value("ODBK")}, {"POZPOCZ", Value(6.0)}, {"DLUG", Value(3.0)},
           {"JESTS", Value(true)}}});
    rows([] { return zux::data::OPENSDEF(false, "P"); }, "SLOWDEF",
         {{{"IDENT", Value("ODBIORCY")}, {"SLOWNIK", Value("ODB")}, {"NAZWAS", Value("Grupy odbiorców"_cp)},
           {"DLUG", Value(2.0)}, {"NAZSUB", Value("Grupa")}, {"POLE1", Value("OPIS1")}, {"NAGL1", Value("Nazwa grupy")}},
          {{"IDENT", Value("KLIENCI")}, {"SLOWNIK", Value("ODBK")}, {"NAZWAS", Value("Klienci")}, {"DLUG", Value(3.0)},
           {"NAZSUB", Value("Klient")}, {"POLE1", Value("OPIS1")}, {"NAGL1", Value("Nazwa")}, {"POLE2", Value("OPIS2")},
           {"NAGL2", Value("Miasto")}, {"POLE3", Value("OPIS3")}, {"NAGL3", Value("Ulica")}, {"POLE4", Value("OPIS4")},
           {"NAGL4", Value("NIP")}, {"POLE5", Value("OPIS5")}, {"NAGL5", Value("Uwagi")}}});
    rows([] { return zux::data::OPENSLOW(false, "P"); }, "SLOWNIKI",
         {{{"IDENT", Value("ODBIORCY")}, {"SUBKONTO", Value("01")}, {"OPIS1", Value("Krajowi")}},
          {{"IDENT", Value("ODBIORCY")}, {"SUBKONTO", Value("02")}, {"OPIS1", Value("Zagraniczni")}},
          {{"IDENT", Value("KLIENCI")}, {"SUBKONTO", Value("001")}, {"OPIS1", Value("Alfa sp. z o.o. i wspólnicy spółka komandytowa"_cp)},
           {"OPIS2", Value("Warszawa")}, {"OPIS3", Value("Polna 1")}, {"OPIS4", Value("5260000000")}, {"OPIS5", Value("stały"_cp)}}});
  }
  // A report by its code, as the reports menu starts it.
  void coded(const std::string& code, const std::string& script) {
    fs::remove(file());
    run(toFile() + script, [code] { zux::reports::FKW_KER(false, code); });
  }
  std::string nonEmpty(const std::string& heading) const {
    std::string out;
    bool in = false;
    for (const std::string& l : printed()) {
      in = in || l.rfind(heading, 0) == 0;
      if (in && l.rfind("KONIEC", 0) == 0) break;
      if (in && !l.empty()) out += l + "\n";
    }
    return out;
  }
  // The one printer: a dot-matrix definition of a long and wide page, whose
  // print file the destination "Zbiór" names.
  static void printer(int pageLength = 500) {
    zux::output::PrinterDef d;
    d.name = d.device = "Drukarka wirtualna";
    d.type = zux::output::PRN_DOT;
    d.pageLength = pageLength;
    d.pageWidth = 250;
    zux::output::setDefinitions({d});
    zux::output::PRNSGETDEFAULT();
  }
  // The keys of the destination "Zbiór" with the print file WYNIK.PRN.
  static std::string toFile() { return "{Right*2}{Enter}{Ctrl+Y}WYNIK{Enter}"; }
  std::string file() const { return (dir.path() / "WYNIK.PRN").string(); }
  std::vector<std::string> printed() const { return printedLines(file()); }
  // The lines of the print file from the one beginning with `heading` to the
  // line before the end line (empty lines kept), joined with line feeds.
  std::string body(const std::string& heading) const {
    std::string out;
    bool in = false;
    for (const std::string& l : printed()) {
      in = in || l.rfind(heading, 0) == 0;
      if (in && (l.rfind("KONIEC RAPORTU", 0) == 0 || l.rfind("KONIEC WYDRUKU", 0) == 0)) break;
      if (in) out += l + "\n";
    }
    return out;
  }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }
  static std::vector<std::string> having(const std::vector<std::string>& lines, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
  // Runs a report entry with the key script; every later wait answers Esc,
  // the screen noted.
  template <class F>
  void run(const std::string& script, F entry) {
    keys(script);
    answerWith(zux::console::K_ESC);
    entry();
  }
  // The sums python3-dbf makes with the script over the year's folder; empty
  // when python3-dbf is missing.
  std::string python(const std::string& script, const std::string& args = "") {
    std::string file = dir.file("check.py");
    std::ofstream(file) << script;
    int rc = 0;
    std::string out = zux::testing::runCommand(
        "/usr/bin/python3 " + file + " '" + (dir.path() / "DANE" / "FK" / "2025").string() + "' " + args + " 2>&1", &rc);
    if (rc != 0) ADD_FAILURE() << out;
    return rc == 0 ? out : std::string();
  }
  static bool havePythonDbf() { return std::system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") == 0; }
  // The printouts' text as the file of that name under the fixtures' reports/
  // holds it, byte for byte; a different text is left in the test framework's
  // temporary folder for a comparison.
  static void expectAsFixture(const std::string& text, const std::string& name) {
    std::ifstream in(fs::path(ZUX_FIXTURES_DIR) / "reports" / name, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text == expected) return;
    const fs::path actual = fs::path(::testing::TempDir()) / name;
    std::ofstream(actual, std::ios::binary) << text;
    ADD_FAILURE() << name << " differs from the printout, left at " << actual;
  }
};

}  // namespace reptest
