// The document registers and the document listings over a small year built by
// code, run as the menus run them (the month choice, the output dispatcher's
// "Zbiór", the selection form typed) into a print file compared with texts
// written here: the full register of both open months, the summary at levels
// 5 and 3, the by-number listing with a document-kind level, the package's
// register from the package form's print action. The sums are recomputed by
// python3-dbf from the tables; the selections are case tables; the preview of
// one document; bad input; the work index that cannot be made.
#include <gtest/gtest.h>

#include <thread>

#include "data/creation.hpp"
#include "data/workdir.hpp"
#include "documents_fixture.hpp"
#include "fintools/packages.hpp"
#include "platform/eval/format.hpp"
#include "reports/document_lines.hpp"
#include "reports/documents.hpp"
#include "reports/kernel.hpp"
#include "reports/listings.hpp"
#include "session/reporting.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
using namespace reptest;
namespace reports = zux::reports;
namespace xbase = zux::xbase;

namespace {

class Documents : public DocumentsTest {
 protected:
  // Runs a report with the keys; every wait after them is Esc.
  template <class Fn>
  void run(const std::string& script, Fn fn) {
    fs::remove(file());
    seen.clear();
    keys(script);
    answerWith(zux::console::K_ESC);
    fn();
  }
  void listing(const char* code, const std::string& script) {
    run(script, [&] { reports::FKW_KER(false, code); });
  }
  // The document numbers of the detail lines of a listing, in their order, each once.
  std::vector<std::string> listedDocuments() const {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : printedLines(file())) {
      if (l.rfind("Nr dow.", 0) == 0) in = true;
      if (!in || l.empty() || l[0] == '-' || l.rfind("RAZEM", 0) == 0 || l.rfind("OG", 0) == 0 ||
          l.rfind("Nr dow.", 0) == 0 || l.rfind("KONIEC", 0) == 0)
        continue;
      std::string nr = zux::text::trim(l.substr(0, 10));
      if (out.empty() || out.back() != nr) out.push_back(nr);
    }
    return out;
  }
  // The documents of a full register ("Dowód X" headers).
  std::vector<std::string> registerDocuments() const {
    std::vector<std::string> out;
    for (const std::string& l : printedLines(file())) {
      std::size_t at = l.find(U(" Dowód "_cp));
      if (at != std::string::npos) out.push_back(zux::text::trim(l.substr(at + 8, 10)));
    }
    return out;
  }
  // The package folder with its lines, the current package of the run.
  void package(const std::vector<DocLine>& rows) {
    fs::create_directories(dir.path() / "DANE" / "PACZ");
    zux::data::PUTDIRPACZ("\\DANE\\PACZ\\");
    ASSERT_TRUE(zux::data::CREATE_PACZ(std::string("\\DANE\\PACZ\\")));
    ASSERT_TRUE(zux::data::OPENPACZ(false, std::nullopt, "P", std::string("\\DANE\\PACZ\\")));
    xbase::Area* a = xbase::workspace().find("PACZKA");
    ASSERT_NE(a, nullptr);
    xbase::workspace().select(a->number());
    for (const DocLine& l : rows) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      const zux::eval::Date d = zux::eval::makeDate(2025, std::atoi(l.mm), l.day);
      a->put("NRDOW", Value(l.nrdow));
      a->put("NR_POZ", Value(double(l.poz)));
      a->put("KOL_POZ", Value(double(l.kol)));
      a->put("KONTO", Value(l.konto));
      a->put("STR", Value(std::string(1, l.str)));
      a->put("WARTOSC", Value(l.amount));
      a->put("NR_UZYTK", Value(l.user));
      a->put("DZIENNIK", Value(l.journal));
      a->put("DATA_K", Value(d));
      a->put("DATA_DOW", Value(d));
      a->put("DATA_OP", Value(d));
      a->put("FAKTURA", Value(l.faktura));
      a->put("TRESC", Value(l.tresc));
      a->commit();
      a->unlock();
    }
    a->setOrder(1);
    a->goTop();
    zux::eval::varSet("PACZ_MCKS", Value("03"));
    zux::eval::varSet("PACZ_NR", Value("PK000007"));
  }
  // The package form's print action, as its slot runs it.
  void packagePrint(const std::string& script) {
    run(script, [] { zux::session::reporting().printPackageRegister(); });
  }
  // Work files of this process named like the reports' work indexes.
  static int workIndexes() {
    int n = 0;
    for (const auto& e : fs::directory_iterator(zux::data::workFolder()))
      n += e.path().filename().string().rfind("szukrob", 0) == 0;
    return n;
  }
};

// "{PgDn}" accepts the month choice of both open months, and a form as it stands.
const std::string kBothMonths = "{PgDn}";
// The yearly month choice: months 1 and 2 marked.
const std::string kFirstTwoMonths = "{Space}{Down}{Space}{Enter}";

TEST_F(Documents, TheFullRegisterOfBothOpenMonths) {
  run(kBothMonths + toFile() + "{PgDn}", [] { EXPECT_TRUE(reports::WYDR_DOW(false, reports::kMonthLines)); });
  const std::string p = printed();
  EXPECT_NE(p.find(U("|                                REJESTR DOWODÓW za mc: 03/2025,04/2025"_cp)), std::string::npos) << p;
  EXPECT_NE(p.find(U("Grupa dowodów:    Dowody: wszystkie"_cp)), std::string::npos) << p;
  EXPECT_NE(p.find(U("Nr użytkownika: wszyscy"_cp)), std::string::npos) << p;
  EXPECT_EQ(body("     Nr poz"), U(R"(     Nr poz     Konto                         Wartość WN        Wartość MA Dziennik   Data op. Identyfikator  Treść
============================================================================================================================================
Mc 2025/03 Dowód FV1        Data księgowania 25.03.03  Data dowodu 25.03.03  Użytk. JAN
     1/   1     100                                 1,00                   DZ /1      25.03.03                Korekta
     1/   2     700                                                   1,00 DZ /2      25.03.03                Korekta
Razem dowód:                                        1,00              1,00
--------------------------------------------------------------------------------------------------------------------------------------------
Mc 2025/03 Dowód FV6        Data księgowania 25.03.05  Data dowodu 25.03.05  Użytk. EWA
     1/   1     100                                20,00                   DZ /3      25.03.05 F/6            Zaliczka
     1/   2     20101                                                20,00 DZ /4      25.03.05 F/6            Zaliczka
Razem dowód:                                       20,00             20,00
--------------------------------------------------------------------------------------------------------------------------------------------
Mc 2025/03 Dowód FV61       Data księgowania 25.03.06  Data dowodu 25.03.06  Użytk. OLA
     1/   1     20102                               3,00                   DZ /5      25.03.06 F/61           Odsetki
     1/   2     700                                                   3,00 DZ /6      25.03.06 F/61           Odsetki
Razem dowód:                                        3,00              3,00
--------------------------------------------------------------------------------------------------------------------------------------------
Mc 2025/03 Dowód K"'*1      Data księgowania 25.03.05  Data dowodu 25.03.05  Użytk. ADMIN
     1/   1     100                                 2,00                   DZ /7      25.03.05                Znaki
     1/   2     700                                                   2,00 DZ /8      25.03.05                Znaki
Razem dowód:                                        2,00              2,00
--------------------------------------------------------------------------------------------------------------------------------------------
RAZEM 2025/03:                                     26,00             26,00
--------------------------------------------------------------------------------------------------------------------------------------------
Mc 2025/04 Dowód KP2        Data księgowania 25.04.01  Data dowodu 25.04.01  Użytk. JAN
     1/   1     100                                 9,99                   KP /1      25.04.01                Wplata gotowki
     1/   2     20102                                                 9,99 KP /2      25.04.01                Wplata gotowki
Razem dowód:                                        9,99              9,99
--------------------------------------------------------------------------------------------------------------------------------------------
RAZEM 2025/04:                                      9,99              9,99
--------------------------------------------------------------------------------------------------------------------------------------------
RAZEM KONTA BILANSOWE:                             35,99             35,99
OGÓŁEM:                                            35,99             35,99
============================================================================================================================================

)"_cp));
  EXPECT_TRUE(openTables().empty());
  EXPECT_EQ(workIndexes(), 0);
}

TEST_F(Documents, TheYearlyRegisterPrintsCorrectionsButSumsThemNowhere) {
  run(kFirstTwoMonths + toFile() + "{PgDn}", [] { EXPECT_TRUE(reports::WYDR_DOW(false, reports::kYearLines)); });
  const std::string b = body("     Nr poz");
  // BO1 is an opening-balance correction: printed, in no sum.
  EXPECT_NE(b.find(U("     1/   1     100                                50,00                   DZ /1      25.01.02                Bilans otwarcia\nRazem dowód:                                        0,00              0,00\n"_cp)),
            std::string::npos) << b;
  EXPECT_NE(b.find("RAZEM 2025/01:                                    100,00            100,00\n"), std::string::npos) << b;
  // The off-balance line: marked, in OGÓŁEM but not in the balance-sheet sums.
  EXPECT_NE(b.find("     2/   1 (P) 976                                 5,00"), std::string::npos) << b;
  EXPECT_NE(b.find(U("RAZEM KONTA BILANSOWE:                            168,50            168,50\nOGÓŁEM:                                           173,50            168,50\n"_cp)),
            std::string::npos) << b;
}

TEST_F(Documents, TheSummaryAtLevelsFiveAndThree) {
  run(kBothMonths + toFile() + "{Down*4}5{Down}3{PgDn}",
      [] { EXPECT_TRUE(reports::DOWODY_WYD(false, reports::kMonthLines)); });
  const std::string p = printed();
  EXPECT_NE(p.find("za mc 03/2025,04/2025"), std::string::npos) << p;
  EXPECT_NE(p.find("Stopnie kontroli: 5 3"), std::string::npos) << p;
  EXPECT_EQ(body("Konto "), U(R"(Konto            Nazwa                                                     Wartość WN        Wartość MA
=======================================================================================================
100               Kasa                                                           32,99              0,00
-------------------------------------------------------------------------------------------------------
100               Kasa                                                           32,99              0,00

20101             Odbiorca A                                                      0,00             20,00
20102             Odbiorca B                                                      3,00              9,99
-------------------------------------------------------------------------------------------------------
201               Rozrachunki z odbiorcami                                        3,00             29,99

700               Sprzedaz                                                        0,00              6,00
-------------------------------------------------------------------------------------------------------
700               Sprzedaz                                                        0,00              6,00

=======================================================================================================
RAZEM KONTA BILANSOWE:                                                          35,99             35,99
OGÓŁEM:                                                                         35,99             35,99
=======================================================================================================

)"_cp));
}

TEST_F(Documents, ByNumberWithADocumentKindLevel) {
  listing("NRM", toFile() + kBothMonths + "{Down*5}2{PgDn}");
  EXPECT_EQ(body("Nr dow."), U(R"(Nr dow.         Nr poz Data dow. Ident.rozrach.     Konto                     Wartość WN        Wartość MA Treść                          Użytkow.
---------------------------------------------------------------------------------------------------------------------------------------------------
FV1             1/   1 25.03.03                    100                             1,00                   Korekta                        JAN
FV1             1/   2 25.03.03                    700                                               1,00 Korekta                        JAN
RAZEM DOWÓD: FV1                                                                   1,00              1,00
---------------------------------------------------------------------------------------------------------------------------------------------------

FV6             1/   1 25.03.05 F/6                100                            20,00                   Zaliczka                       EWA
FV6             1/   2 25.03.05 F/6                20101                                            20,00 Zaliczka                       EWA
RAZEM DOWÓD: FV6                                                                  20,00             20,00
---------------------------------------------------------------------------------------------------------------------------------------------------

FV61            1/   1 25.03.06 F/61               20102                           3,00                   Odsetki                        OLA
FV61            1/   2 25.03.06 F/61               700                                               3,00 Odsetki                        OLA
RAZEM DOWÓD: FV61                                                                  3,00              3,00
---------------------------------------------------------------------------------------------------------------------------------------------------

RAZEM RODZAJ DOWODU: FV                                                           24,00             24,00
---------------------------------------------------------------------------------------------------------------------------------------------------

K"'*1           1/   1 25.03.05                    100                             2,00                   Znaki                          ADMIN
K"'*1           1/   2 25.03.05                    700                                               2,00 Znaki                          ADMIN
RAZEM DOWÓD: K"'*1                                                                 2,00              2,00
---------------------------------------------------------------------------------------------------------------------------------------------------

RAZEM RODZAJ DOWODU: K"                                                            2,00              2,00
---------------------------------------------------------------------------------------------------------------------------------------------------

RAZEM MIESIĄC: marzec/2025                                                        26,00             26,00
---------------------------------------------------------------------------------------------------------------------------------------------------

KP2             1/   1 25.04.01                    100                             9,99                   Wplata gotowki                 JAN
KP2             1/   2 25.04.01                    20102                                             9,99 Wplata gotowki                 JAN
RAZEM DOWÓD: KP2                                                                   9,99              9,99
---------------------------------------------------------------------------------------------------------------------------------------------------

RAZEM RODZAJ DOWODU: KP                                                            9,99              9,99
---------------------------------------------------------------------------------------------------------------------------------------------------

RAZEM MIESIĄC: kwiecień/2025                                                       9,99              9,99
---------------------------------------------------------------------------------------------------------------------------------------------------

RAZEM KONTA BILANSOWE:                                                            35,99             35,99
OGÓŁEM:                                                                           35,99             35,99
---------------------------------------------------------------------------------------------------------------------------------------------------


)"_cp));
}

TEST_F(Documents, ThePackageRegisterFromThePackageFormsPrintAction) {
  package({{"03", "PK1", 1, 1, "100", 'W', 12.50, "", " 1", "DZ ", "", 7, "F/9", "Zakup"},
           {"03", "PK1", 1, 2, "976", 'M', 12.50, "", " 1", "DZ ", "", 7, "F/9", "Zakup"},
           {"03", "PK2", 1, 1, "700", 'W', 4.00, "", " 7", "KP ", "", 8, "", "Zwrot"},
           {"03", "PK2", 1, 2, "100", 'M', 4.00, "", " 7", "KP ", "", 8, "", "Zwrot"}});
  packagePrint("{Right}{Enter}" + toFile() + "{PgDn}");
  EXPECT_EQ(printed(), U(R"(

DATA 25.03.14                                                   RV - F I N A N S E                                                    Str. 1
============================================================================================================================================
|                         REJESTR PACZKI POLECEŃ KSIĘGOWANIA za mc marzec/2025                         |           Firma Testowa           |
|                            Dowody: wszystkie   Konta: wszystkie   Treść:                             |            ul. Polna 1            |
|                                  Ident: wszystkie   Daty: wszystkie                                  |          00-001 Warszawa          |
|                                         Identyfikator: PK000007                                      |                                   |
--------------------------------------------------------------------------------------------------------------------------------------------
     Nr poz     Konto                         Wartość WN        Wartość MA Dziennik   Data op. Identyfikator  Treść
============================================================================================================================================
           Dowód PK1        Data księgowania 25.03.07  Data dowodu 25.03.07  Użytk. JAN
     1/   1     100                                12,50                   DZ         25.03.07 F/9            Zakup
     1/   2 (P) 976                                                  12,50 DZ         25.03.07 F/9            Zakup
Razem dowód:                                       12,50             12,50
--------------------------------------------------------------------------------------------------------------------------------------------
           Dowód PK2        Data księgowania 25.03.08  Data dowodu 25.03.08  Użytk. BRAK UŻYTK. NR  7!!!
     1/   1     700                                 4,00                   KP         25.03.08                Zwrot
     1/   2     100                                                   4,00 KP         25.03.08                Zwrot
Razem dowód:                                        4,00              4,00
--------------------------------------------------------------------------------------------------------------------------------------------
RAZEM KONTA BILANSOWE:                             16,50              4,00
OGÓŁEM:                                            16,50             16,50
============================================================================================================================================


      Sporządził: .................................                                   Zatwierdził: .................................

KONIEC RAPORTU   dnia 25.03.14
)"_cp));
}

}  // namespace
