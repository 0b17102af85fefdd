// The standalone reports mode of the real program (zux WY) on a fresh demo
// installation, headless with a key script: the login, the top reports menu with
// the information box, the KEYB= word walking into a sub-menu, a user without
// access to the module, the end of the program when the top menu is left
// (status 0, no second login), the reports menu of the full module, and the walk
// to the account turnover ledger.
#include "e2e/zux_fixture.hpp"


#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "platform/eval/format.hpp"

using namespace zux::literals;
using namespace e2e;

namespace {

std::string all(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

std::vector<std::string> topRows() {
  return {"0 Powrót"_cp,
          "1 Wydruki ze zbiorów miesięcznych"_cp,
          "2 Wydruki ze zbiorów rocznych"_cp,
          "3 Wydruki ze zb.rocznych i miesięcznych"_cp,
          "4 Wydruki z kartoteki sald i obrotów"_cp,
          "5 Wydruki z rozrachunków"_cp,
          "6 Wydruki kosztów"_cp,
          "7 Wydruk słowników"_cp,
          "8 Plan wydatków budżetu"_cp,
          "J Jednolity Plik Kontrolny",
          "E E-Sprawozdania",
          "A Administracja"};
}

TEST_F(Zux, ReportsModeLogsInAndShowsItsMenus) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}", "WY"), 0) << errors();
  for (const std::string& row : topRows()) EXPECT_TRUE(shows(row)) << utf8(row) << "\n" << dump();
  EXPECT_TRUE(shows("RAPORTY: VOREVOR")) << dump();  // the short name in the header
  EXPECT_TRUE(shows("RV-VOREVOR")) << dump();        // the module title on the menu
  EXPECT_TRUE(shows("Poziom uprawnień: 0"_cp)) << dump();
  EXPECT_TRUE(shows("Moduł: FK"_cp)) << dump();

  // The command words in any case; the key word walks into a sub-menu.
  EXPECT_EQ(run("ADMIN{Enter}", "wy keyb=4"), 0) << errors();
  EXPECT_TRUE(shows("WYDRUKI Z KARTOTEKI SALD I OBROTÓW"_cp)) << dump();
  EXPECT_TRUE(shows("9 Syntetyczny plan kont"_cp)) << dump();

  // "4 Wydruki z kartoteki sald i obrotów", "9 Syntetyczny plan kont": the
  // printout asks for its destination.
  EXPECT_EQ(run("ADMIN{Enter}9", "WY KEYB=4"), 0) << errors();
  EXPECT_TRUE(shows("Ekran  Drukarka  Zbiór"_cp)) << dump();

  // "A Administracja", "1 Parametry drukarki": the printer setup with the
  // demo's printer.
  EXPECT_EQ(run("ADMIN{Enter}1", "WY KEYB=A"), 0) << errors();
  EXPECT_TRUE(shows("Drukarka wirtualna")) << dump();
  EXPECT_FALSE(shows("Funkcja niedostępna w tej wersji programu."_cp)) << dump();
}

TEST_F(Zux, LeavingTheTopReportsMenuEndsTheProgramWithoutASecondLogin) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // "0 Powrót", or Esc, ends the program: the screen is cleared and nothing
  // waits for a second login (a waiting login would be left in the dump).
  for (const char* leave : {"0", "{Esc}"}) {
    EXPECT_EQ(run(std::string("ADMIN{Enter}") + leave, "WY"), 0) << leave << ": " << errors();
    EXPECT_EQ(dump().find_first_not_of(" \n"), std::string::npos) << leave << "\n" << dump();
    EXPECT_EQ(errors(), "") << leave;
  }
}

TEST_F(Zux, AUserWithoutAccessSeesOnlyTheReturn) {
  ASSERT_FALSE(startUpMissing()) << errors();
  addUsers({{"6", "EWA", "Ewa Nowak", "0006"}});

  // "A" is hidden, so the key does nothing: the top menu stays with "0 Powrót" alone.
  EXPECT_EQ(run("EWA{Enter}A", "WY"), 0) << errors();
  EXPECT_TRUE(shows("0 Powrót"_cp)) << dump();
  for (const std::string& row : topRows())
    if (row[0] != '0') { EXPECT_FALSE(shows(row)) << utf8(row) << "\n" << dump(); }
  EXPECT_FALSE(shows("Parametry drukarki")) << dump();
  EXPECT_TRUE(shows("Poziom uprawnień: 6"_cp)) << dump();
  EXPECT_EQ(run("EWA{Enter}0", "WY"), 0) << errors();
  EXPECT_EQ(dump().find_first_not_of(" \n"), std::string::npos) << dump();
}

TEST_F(Zux, TheFullModuleOpensTheReportsMenuWithoutTheAdministration) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}", "KEYB=3"), 0) << errors();
  EXPECT_TRUE(shows("3 Wydruki ze zb.rocznych i miesięcznych"_cp)) << dump();
  EXPECT_TRUE(shows("E E-Sprawozdania")) << dump();
  // The reports menu covers the main menu's entries below "3"; it has no
  // administration of its own.
  EXPECT_FALSE(shows("A Administracja")) << dump();
}

// "3 Obroty dla wybranego konta" of the monthly postings on the demo year with
// three postings in its booking month: the tables open, the output goes to a
// print file ("Zbiór", the offered name), the form is accepted as it opens, and
// the print file holds the ledger's accounts, lines and totals.
class LedgerWalk : public Zux {
 protected:
  struct Posting {
    const char* konto;
    char side;
    double amount;
    const char* lp;
  };
  // The postings go into the demo year's month table with the table code.
  void addMonthPostings(const std::vector<Posting>& rows) {
    ASSERT_NO_FATAL_FAILURE(enterDemoYear());
    const int year = std::stoi(fs::path(findNoCase("KSO.DBF")).parent_path().filename().string());
    ASSERT_TRUE(zux::data::TAVOOPEN(133, {}, "P"));
    zux::xbase::Area* a = zux::xbase::workspace().find("OBRMC");
    ASSERT_NE(a, nullptr);
    zux::xbase::workspace().select(a->number());
    const std::string mm = zux::data::memmm();
    month_ = zux::data::MCPRAWD(zux::eval::Value(mm));
    // The accounts as the chart holds them: completed with "0".
    auto code = [](const char* konto) { return zux::text::padRight(konto, zux::data::dlK(), '0'); };
    for (const Posting& p : rows) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      a->put("KONTO", zux::eval::Value(code(p.konto)));
      a->put("MM", zux::eval::Value(mm));
      a->put("STR", zux::eval::Value(std::string(1, p.side)));
      a->put("WARTOSC", zux::eval::Value(p.amount));
      a->put("DZIENNIK", zux::eval::Value("DZ "));
      a->put("LP", zux::eval::Value(p.lp));
      a->put("NRDOW", zux::eval::Value("FV/1"));
      a->put("NR_UZYTK", zux::eval::Value(" 0"));
      a->put("DATA_K", zux::eval::Value(zux::eval::makeDate(year, std::stoi(mm), 10)));
      date_ = zux::eval::dtoc(zux::eval::makeDate(year, std::stoi(mm), 10));
      a->put("TRESC", zux::eval::Value("Sprzedaż"_cp));
      a->commit();
      a->unlock();
    }
    // The chart's month turnovers, as the posting keeps them: an account
    // without turnover or opening balance is left out of the ledger.
    ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "P"));
    zux::xbase::Area* kso = zux::xbase::workspace().find("KSO");
    ASSERT_NE(kso, nullptr);
    zux::xbase::workspace().select(kso->number());
    kso->setOrder(1);
    for (const Posting& p : rows) {
      ASSERT_TRUE(kso->seek(zux::eval::Value(code(p.konto)))) << p.konto;
      ASSERT_TRUE(zux::data::LOCKREC(false));
      const std::string field = std::string(p.side == 'W' ? "WN" : "MA") + mm;
      kso->put(field, zux::eval::Value(kso->get(field).number() + p.amount));
      kso->commit();
      kso->unlock();
    }
    leaveDemo();
  }
  std::string month_;
  std::string date_;
};

TEST_F(LedgerWalk, TheAccountTurnoverLedgerFromTheMonthlyMenuToAPrintFile) {
  ASSERT_FALSE(startUpMissing()) << errors();
  addMonthPostings({{"100", 'W', 1230.5, "     1"}, {"700", 'M', 1000, "     1"}, {"201", 'M', 230.5, "     1"}});
  EXPECT_EQ(run("ADMIN{Enter}3Z{Enter}{Enter}{PgDn}", "WY KEYB=1"), 0) << errors();
  std::string file = findNoCase("WYDRUK.PRN");
  ASSERT_FALSE(file.empty()) << dump();
  std::vector<std::string> lines;
  {
    std::string all = readFile(file), line;
    std::istringstream in(all);
    while (std::getline(in, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      lines.push_back(utf8(line));
    }
  }
  auto having = [&lines](const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  };
  EXPECT_EQ(having(utf8("Wydruk obrotów miesięcznych - "_cp + month_)).size(), 1u) << all(lines);
  // From the column heading on, the file is as written here (the posting date
  // follows the demo year and its booking month).
  std::string golden = utf8(R"( LP  Konto                Nazwa
      Dziennik   Dowód      Nr poz Data ks. Data dow Data op. Identyfikator  Treść                          Wprow.            Wartość WN        Wartość MA
----------------------------------------------------------------------------------------------------------------------------------------------------------
1.   100                   Kasa                    BILANS OTWARCIA:                   0,00                0,00
      DZ /     1 FV/1            0 {D}   .  .     .  .                  Sprzedaż                       ADMIN               1.230,50
                                                                ------------------------------------------------------------------------------------------
                                                              razem konto 100:                                                  1.230,50              0,00
2.   201                   Rozrachunki z odbiorcami                    BILANS OTWARCIA:                   0,00                0,00
      DZ /     1 FV/1            0 {D}   .  .     .  .                  Sprzedaż                       ADMIN                                   230,50
                                                                ------------------------------------------------------------------------------------------
                                                              razem konto 201:                                                      0,00            230,50
3.   700                   Przychody ze sprzedaży                    BILANS OTWARCIA:                   0,00                0,00
      DZ /     1 FV/1            0 {D}   .  .     .  .                  Sprzedaż                       ADMIN                                 1.000,00
                                                                ------------------------------------------------------------------------------------------
                                                              razem konto 700:                                                      0,00          1.000,00
----------------------------------------------------------------------------------------------------------------------------------------------------------
                                                                             RAZEM:                                             1.230,50          1.230,50
==========================================================================================================================================================
)"_cp);
  for (std::size_t at; (at = golden.find("{D}")) != std::string::npos;) golden.replace(at, 3, date_);
  std::string body;
  bool from = false;
  for (const std::string& l : lines) {
    from = from || l.rfind(" LP  Konto", 0) == 0;
    if (from && !l.empty()) body += l + "\n";
  }
  EXPECT_EQ(body, golden) << all(lines);
}

}  // namespace
