#pragma once
// A year of booking documents built by code for the document registers and
// listings: months 01 and 02 closed in the year's postings (with an opening-
// balance correction, TRANS "0", at the head of a day), months 03 and 04 open,
// a plan with an off-balance account, two chart accounts sharing their first
// three characters, the users 0, 1, 3 and 12, and the documents BO1, FV1, FV6,
// FV61 and KP2 (FV6 and FV61 in the same months, so that one never takes the
// other) and one whose number holds the characters " ' and *. Reports print to a print file of a long page read back as UTF-8.
#include <gtest/gtest.h>

#include <array>

#include "data/locks.hpp"
#include "output/printers.hpp"
#include "reports_fixture.hpp"

namespace reptest {

struct DocLine {
  const char* mm;
  const char* nrdow;
  int poz, kol;
  const char* konto;
  char str;
  double amount;
  const char* trans;
  const char* user;
  const char* journal;
  const char* lp;
  int day;  // of the month of mm (booking, document and operation date)
  const char* faktura;
  const char* tresc;
};

class DocumentsTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    ledgerYear(13);
    zux::eval::varSet("MEMMC2", Value(true));
    users();
    plan();
    chart();
    lines("OBRROCZ", yearLines());
    lines("OBRMC", monthLines());
    printer();
    // Alt+F12 notes the screen in `seen` wherever a key is read.
    zux::console::setKey(zux::console::K_ALT_F12, Value(zux::eval::makeBlock([this](zux::eval::Args&) {
                           seen.push_back(screen());
                           return Value();
                         })));
  }
  static constexpr const char* kSnap = "{Alt+F12}";

  static std::vector<DocLine> yearLines() {
    return {
        {"01", "BO1", 1, 1, "100", 'W', 50.00, "0", " 1", "DZ ", "     1", 2, "", "Bilans otwarcia"},
        {"01", "FV1", 1, 1, "100", 'W', 100.00, "1", " 1", "DZ ", "     2", 2, "F/1", "Sprzedaz"},
        {"01", "FV1", 1, 2, "20101", 'M', 100.00, "1", " 1", "DZ ", "     3", 2, "F/1", "Sprzedaz"},
        {"02", "FV6", 1, 1, "20101", 'W', 61.00, "1", "12", "DZ ", "     1", 10, "F/6", "Faktura szesc"},
        {"02", "FV6", 1, 2, "700", 'M', 61.00, "1", "12", "DZ ", "     2", 10, "F/6", "Faktura szesc"},
        {"02", "FV6", 2, 1, "976", 'W', 5.00, "1", "12", "DZ ", "     3", 10, "", "Pozabilansowe"},
        {"02", "FV61", 1, 1, "100", 'W', 7.50, "1", " 3", "KP ", "     1", 11, "F/61", "Wplata"},
        {"02", "FV61", 1, 2, "20102", 'M', 7.50, "1", " 3", "KP ", "     2", 11, "F/61", "Wplata"},
    };
  }
  static std::vector<DocLine> monthLines() {
    return {
        {"03", "FV1", 1, 1, "100", 'W', 1.00, "1", " 1", "DZ ", "     1", 3, "", "Korekta"},
        {"03", "FV1", 1, 2, "700", 'M', 1.00, "1", " 1", "DZ ", "     2", 3, "", "Korekta"},
        {"03", "FV6", 1, 1, "100", 'W', 20.00, "1", "12", "DZ ", "     3", 5, "F/6", "Zaliczka"},
        {"03", "FV6", 1, 2, "20101", 'M', 20.00, "1", "12", "DZ ", "     4", 5, "F/6", "Zaliczka"},
        {"03", "K\"'*1", 1, 1, "100", 'W', 2.00, "1", " 0", "DZ ", "     7", 5, "", "Znaki"},
        {"03", "K\"'*1", 1, 2, "700", 'M', 2.00, "1", " 0", "DZ ", "     8", 5, "", "Znaki"},
        {"03", "FV61", 1, 1, "20102", 'W', 3.00, "1", " 3", "DZ ", "     5", 6, "F/61", "Odsetki"},
        {"03", "FV61", 1, 2, "700", 'M', 3.00, "1", " 3", "DZ ", "     6", 6, "F/61", "Odsetki"},
        {"04", "KP2", 1, 1, "100", 'W', 9.99, "1", " 1", "KP ", "     1", 1, "", "Wplata gotowki"},
        {"04", "KP2", 1, 2, "20102", 'M', 9.99, "1", " 1", "KP ", "     2", 1, "", "Wplata gotowki"},
    };
  }

  // The users table of the installation.
  void users() {
    fs::create_directories(dir.path() / "RV" / "INSTAL");
    ASSERT_TRUE(zux::data::TAVOOPEN(3, {}, "AP"));
    zux::xbase::Area& a = zux::xbase::workspace().area();
    const char* const rows[][3] = {
        {" 0", "ADMIN", "Administrator"}, {" 1", "JAN", "Jan Kowalski"}, {" 3", "OLA", "Ola Nowak"}, {"12", "EWA", "Ewa Lis"}};
    for (const auto& r : rows) {
      ASSERT_TRUE(a.append());
      a.put("NR_UZYTK", Value(r[0]));
      a.put("IDENT", Value(r[1]));
      a.put("NAZWISKO", Value(r[2]));
    }
    a.commit();
    zux::data::TAVOCLOSE(3);
  }
  // The plan of accounts and the chart: {account, name, off-balance "T"}.
  using Account = std::array<const char*, 3>;
  void plan() {
    accounts("DEFPLK", [] { return zux::data::OPENDEFP(false, "P"); },
             {{"100", "Kasa", ""}, {"201", "Rozrachunki z odbiorcami", ""}, {"700", "Sprzedaz", ""},
              {"976", "Pozabilansowe", "T"}});
  }
  void chart() {
    accounts("KSO", [] { return zux::data::OPENKSO(false, std::nullopt, "P"); },
             {{"100", "Kasa", ""}, {"20101", "Odbiorca A", ""}, {"20102", "Odbiorca B", ""}, {"700", "Sprzedaz", ""},
              {"976", "Pozabilansowe", "T"}});
  }
  void accounts(const char* alias, bool (*open)(), const std::vector<Account>& rows) {
    ASSERT_TRUE(open());
    zux::xbase::Area* a = zux::xbase::workspace().find(alias);
    zux::xbase::workspace().select(a->number());
    for (const Account& r : rows) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      a->put("KONTO", Value(r[0]));
      a->put("NAZWA", Value(r[1]));
      a->put("POZABILANS", Value(r[2]));
      a->commit();
      a->unlock();
    }
    zux::xbase::workspace().closeAll();
  }
  // A line written into the current record (the package has no month,
  // journal number nor TRANS).
  static void put(zux::xbase::Area& a, const DocLine& l) {
    const zux::eval::Date d = zux::eval::makeDate(2025, std::atoi(l.mm), l.day);
    const bool posted = a.fieldPos("MM") > 0;
    if (posted) {
      a.put("MM", Value(l.mm));
      a.put("TRANS", Value(l.trans));
      a.put("LP", Value(l.lp));
    }
    a.put("NRDOW", Value(l.nrdow));
    a.put("NR_POZ", Value(double(l.poz)));
    a.put("KOL_POZ", Value(double(l.kol)));
    a.put("KONTO", Value(l.konto));
    a.put("STR", Value(std::string(1, l.str)));
    a.put("WARTOSC", Value(l.amount));
    a.put("NR_UZYTK", Value(l.user));
    a.put("DZIENNIK", Value(l.journal));
    a.put("DATA_K", Value(d));
    a.put("DATA_DOW", Value(d));
    a.put("DATA_OP", Value(d));
    a.put("FAKTURA", Value(l.faktura));
    a.put("TRESC", Value(l.tresc));
    a.commit();
    a.unlock();
  }
  void lines(const char* alias, const std::vector<DocLine>& rows) {
    ASSERT_TRUE(zux::data::TAVOOPEN(std::string(alias) == "OBRMC" ? 133 : 134, {}, "P", nullptr,
                                    std::string("\\DANE\\FK\\2025\\")));
    zux::xbase::Area* a = zux::xbase::workspace().find(alias);
    zux::xbase::workspace().select(a->number());
    for (const DocLine& l : rows) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      put(*a, l);
    }
    zux::xbase::workspace().closeAll();
  }

  // The one printer: a dot-matrix definition of a long page, whose print file
  // the destination "Zbiór" names.
  static void printer() {
    zux::output::PrinterDef d;
    d.name = d.device = "Drukarka wirtualna";
    d.type = zux::output::PRN_DOT;
    d.pageLength = 500;
    d.pageWidth = 250;
    zux::output::setDefinitions({d});
    zux::output::PRNSGETDEFAULT();
  }
  // The keys of the destination "Zbiór" with the print file WYNIK.PRN.
  static std::string toFile() { return "{Right*2}{Enter}{Ctrl+Y}WYNIK{Enter}"; }
  std::string file() const { return (dir.path() / "WYNIK.PRN").string(); }
  // The lines of the print file from the column heading to the line before
  // "KONIEC RAPORTU" (empty lines kept), joined with line feeds.
  std::string body(const std::string& heading) const {
    std::string out;
    bool in = false;
    for (const std::string& l : printedLines(file())) {
      in = in || l.rfind(heading, 0) == 0;
      if (in && l.rfind("KONIEC RAPORTU", 0) == 0) break;
      if (in) out += l + "\n";
    }
    return out;
  }
  std::string printed() const {
    std::string out;
    if (!fs::exists(file())) return out;
    for (const std::string& l : printedLines(file())) out += l + "\n";
    return out;
  }
  // The folder of the year's tables.
  fs::path yearFolder() const { return dir.path() / "DANE" / "FK" / "2025"; }
};

}  // namespace reptest
