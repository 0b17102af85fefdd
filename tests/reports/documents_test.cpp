// The document registers and the document listings over a small year built by
// code, run as the menus run them (the month choice, the output dispatcher's
// "Zbiór", the selection form typed) into a print file compared with texts
// written here: the full register of both open months, the summary at levels
// 5 and 3, the by-number listing with a document-kind level, the package's
// register from the package form's print action. The sums are recomputed by
// python3-dbf from the tables; the selections are case tables; the preview of
// one document; bad input; the work index that cannot be made; lines of one
// key in the order written.
#include <gtest/gtest.h>

#include <regex>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "data/creation.hpp"
#include "data/periods.hpp"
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

// Fixture of the tests below. Most of them go the same way: run() or listing() feeds a key script
// to one report, the report writes the print file or draws messages, and the test reads the file
// back through printed(), body() or printedLines() and the messages through saw(). Screen texts
// are compared in the _cp bytes they have, and turned to UTF-8 only to be shown in a failure.
class Documents : public DocumentsTest {
 protected:
  // Runs a report with the keys; every wait after them is Esc.
  template <class Fn>
  void run(const std::string& script, Fn fn) {
    // Tests call run() many times. With the old print file gone, an empty printed() afterwards
    // proves that this very run printed nothing, and a report that stops early cannot pass on the
    // text of the one before it.
    fs::remove(file());
    // The checks that a message was not shown hold for the latest run only because the screens of
    // earlier runs are dropped here.
    seen.clear();
    keys(script);
    // A report that asks for more than the script answers is left by Esc instead of waiting
    // without end.
    answerWith(zux::console::K_ESC);
    fn();
  }
  // The code names the listing: NRM is used here with the open months, NRR and DAR with the yearly
  // choice. A listing asks for the output first and the months second, while the register and the
  // summary ask for the months first, so the scripts join toFile() and the month keys in opposite
  // orders.
  void listing(const char* code, const std::string& script) {
    run(script, [&] { reports::FKW_KER(false, code); });
  }
  // The document numbers of the detail lines of a listing, in their order, each once.
  std::vector<std::string> listedDocuments() const {
    // Lines count only from the column heading on, since the title above holds free text. After it
    // everything that is not a detail line is dropped: repeated headings, rules, empty lines,
    // totals and the closing line. "OG" stops ahead of the first Polish letter of OGÓŁEM, so the
    // test does not hang on its encoding.
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : printedLines(file())) {
      if (l.rfind("Nr dow.", 0) == 0) in = true;
      if (!in || l.empty() || l[0] == '-' || l.rfind("RAZEM", 0) == 0 || l.rfind("OG", 0) == 0 ||
          l.rfind("Nr dow.", 0) == 0 || l.rfind("KONIEC", 0) == 0)
        continue;
      // The number stands in the first ten columns, padded with blanks; the position starts
      // further right, at column 17.
      std::string nr = zux::text::trim(l.substr(0, 10));
      // Only neighbours are merged: the two lines of FV6 give one entry, but a document that came
      // back after another one would be listed twice and fail the comparison. The order is thus
      // checked along with the selection.
      if (out.empty() || out.back() != nr) out.push_back(nr);
    }
    return out;
  }
  // The documents of a full register ("Dowód X" headers).
  std::vector<std::string> registerDocuments() const {
    // The header lines are told by " Dowód " with its blanks and capital D. The total "Razem
    // dowód:" and the heading "Dowody:" do not match, so each document gives one entry, or more if
    // its header were repeated.
    std::vector<std::string> out;
    for (const std::string& l : printedLines(file())) {
      std::size_t at = l.find(U(" Dowód "_cp));
      // " Dowód " has seven characters, but ó takes two bytes in UTF-8, so the number begins eight
      // bytes on. Ten columns are then read and trimmed, as in the listing.
      if (at != std::string::npos) out.push_back(zux::text::trim(l.substr(at + 8, 10)));
    }
    return out;
  }
  // The package folder with its lines, the current package of the run.
  void package(const std::vector<DocLine>& rows) {
    // Makes the folder, creates the package table in it, opens it and adds the rows, in that
    // order, since each step needs the one before. An ASSERT that fails in here leaves only this
    // helper, not the test that called it. With no rows the package is open but empty.
    fs::create_directories(dir.path() / "DANE" / "PACZ");
    zux::data::PUTDIRPACZ("\\DANE\\PACZ\\");
    ASSERT_TRUE(zux::data::CREATE_PACZ(std::string("\\DANE\\PACZ\\")));
    ASSERT_TRUE(zux::data::OPENPACZ(false, std::nullopt, "P", std::string("\\DANE\\PACZ\\")));
    xbase::Area* a = xbase::workspace().find("PACZKA");
    ASSERT_NE(a, nullptr);
    // ADDREC is given no area, so the package's area has to be the current one before the rows are
    // added.
    xbase::workspace().select(a->number());
    for (const DocLine& l : rows) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      put(*a, l);
    }
    a->setOrder(1);
    a->goTop();
    // The month and the number of the package reach the report through these variables, not
    // through its rows: the expected heading shows them as "marzec/2025" and "Identyfikator:
    // PK000007".
    zux::eval::varSet("PACZ_MCKS", Value("03"));
    zux::eval::varSet("PACZ_NR", Value("PK000007"));
  }
  // The package form's print action, as its slot runs it.
  void packagePrint(const std::string& script) {
    // The register is reached through the session's reporting interface and not by a direct call,
    // so the link between the form and the report is tested as well.
    run(script, [] { zux::session::reporting().printPackageRegister(); });
  }
  // Work files of this process named like the reports' work indexes.
  static int workIndexes() {
    // Counts the names that begin with "szukrob"; each match adds one. Zero after a report means
    // that it removed the index it worked with, or made none.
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

// Both open months with the form left as it stands, so nothing is filtered out. The documents run
// by number inside their month, not by date: K"'*1 comes after FV61 although it was posted a day
// earlier. Month 03 sums to 1,00 + 20,00 + 3,00 + 2,00 = 26,00, and with the 9,99 of month 04 the
// report ends at 35,99.
TEST_F(Documents, TheFullRegisterOfBothOpenMonths) {
  run(kBothMonths + toFile() + "{PgDn}", [] { EXPECT_TRUE(reports::WYDR_DOW(false, reports::kMonthLines)); });
  const std::string p = printed();
  EXPECT_NE(p.find(U("|                                REJESTR DOWODÓW za mc: 03/2025,04/2025"_cp)), std::string::npos) << p;
  EXPECT_NE(p.find(U("Grupa dowodów:    Dowody: wszystkie"_cp)), std::string::npos) << p;
  EXPECT_NE(p.find(U("Nr użytkownika: wszyscy"_cp)), std::string::npos) << p;
  // The table is compared whole, blanks included, so a column moved by one place, a lost rule or a
  // changed divider fails here even when the sums are right.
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
  // The report has to close what it opened and remove its work index; a table left open would be
  // carried into whatever the user runs next.
  EXPECT_TRUE(openTables().empty());
  EXPECT_EQ(workIndexes(), 0);
}

// The yearly table holds an opening-balance correction and an off-balance line, which the open
// months do not. The register treats them differently: the correction is printed but added
// nowhere, the off-balance line is left out of the balance-sheet sum only.
TEST_F(Documents, TheYearlyRegisterPrintsCorrectionsButSumsThemNowhere) {
  run(kFirstTwoMonths + toFile() + "{PgDn}", [] { EXPECT_TRUE(reports::WYDR_DOW(false, reports::kYearLines)); });
  const std::string b = body("     Nr poz");
  // BO1 is an opening-balance correction: printed, in no sum.
  EXPECT_NE(b.find(U("     1/   1     100                                50,00                   DZ /1      25.01.02                Bilans otwarcia\nRazem dowód:                                        0,00              0,00\n"_cp)),
            std::string::npos) << b;
  // Month 01 holds the 50,00 of BO1 and the 100,00 of FV1; a sum of 150,00 here would mean that
  // the correction was counted.
  EXPECT_NE(b.find("RAZEM 2025/01:                                    100,00            100,00\n"), std::string::npos) << b;
  // The off-balance line: marked, in OGÓŁEM but not in the balance-sheet sums.
  EXPECT_NE(b.find("     2/   1 (P) 976                                 5,00"), std::string::npos) << b;
  // The WN side is 100,00 + 61,00 + 5,00 + 7,50 = 173,50. Without the 5,00 of account 976 the
  // balance-sheet sum is 168,50, which equals the MA side.
  EXPECT_NE(b.find(U("RAZEM KONTA BILANSOWE:                            168,50            168,50\nOGÓŁEM:                                           173,50            168,50\n"_cp)),
            std::string::npos) << b;
}

// A level is a count of leading characters of the account. At level 3 accounts 20101 and 20102
// fall together under 201, with 0,00 + 3,00 on the WN side and 20,00 + 9,99 on the other. Account
// 100 is shorter than five characters, so it stands as itself at both levels and its 32,99 is
// printed twice but counted once in the total.
TEST_F(Documents, TheSummaryAtLevelsFiveAndThree) {
  // Four moves down lead to the first level field, one more to the second. The levels are typed
  // from the finer to the coarser, as the expected heading "Stopnie kontroli: 5 3" repeats them.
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

// A kind level of 2 groups the documents by the first two characters of their number, inside each
// month. FV1, FV6 and FV61 give the kind FV with 1,00 + 20,00 + 3,00 = 24,00, and K"'*1 gives the
// kind K", so quotes in a number must pass through the grouping unharmed.
TEST_F(Documents, ByNumberWithADocumentKindLevel) {
  // Five moves down from the first field reach the kind level; the other fields keep the values
  // the form opens with.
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

// The listing sums a correction otherwise than the register does. BO1 has 50,00 in its own
// document total, 0,00 in the total of its kind and nothing in the month, and the 50,00 appears
// again under OGÓŁEM KBO. The balance-sheet sum takes it in, 168,50 + 50,00 = 218,50, while OGÓŁEM
// stays at 173,50.
TEST_F(Documents, TheYearlyListingByNumberWithADocumentKindLevel) {
  listing("NRR", toFile() + kFirstTwoMonths + "{Down*5}2{PgDn}");
  // The KBO line follows the total of month 01 and the end of the report, but not month 02, which
  // has no correction. Where it is printed, the empty line after the month's rule is missing, so
  // the blank lines of this text matter too.
  EXPECT_EQ(body("Nr dow."), U(R"(Nr dow.         Nr poz Data dow. Ident.rozrach.     Konto                     Wartość WN        Wartość MA Treść                          Użytkow.
---------------------------------------------------------------------------------------------------------------------------------------------------
BO1             1/   1 25.01.02                    100                            50,00                   Bilans otwarcia                JAN
RAZEM DOWÓD: BO1                                                                  50,00              0,00
---------------------------------------------------------------------------------------------------------------------------------------------------

RAZEM RODZAJ DOWODU: BO                                                            0,00              0,00
---------------------------------------------------------------------------------------------------------------------------------------------------

FV1             1/   1 25.01.02 F/1                100                           100,00                   Sprzedaz                       JAN
FV1             1/   2 25.01.02 F/1                20101                                           100,00 Sprzedaz                       JAN
RAZEM DOWÓD: FV1                                                                 100,00            100,00
---------------------------------------------------------------------------------------------------------------------------------------------------

RAZEM RODZAJ DOWODU: FV                                                          100,00            100,00
---------------------------------------------------------------------------------------------------------------------------------------------------

RAZEM MIESIĄC: styczeń/2025                                                      100,00            100,00
OGÓŁEM KBO:                                                                       50,00              0,00
---------------------------------------------------------------------------------------------------------------------------------------------------
FV6             1/   1 25.02.10 F/6                20101                          61,00                   Faktura szesc                  EWA
FV6             1/   2 25.02.10 F/6                700                                              61,00 Faktura szesc                  EWA
FV6             2/   1 25.02.10                (P) 976                             5,00                   Pozabilansowe                  EWA
RAZEM DOWÓD: FV6                                                                  66,00             61,00
---------------------------------------------------------------------------------------------------------------------------------------------------

FV61            1/   1 25.02.11 F/61               100                             7,50                   Wplata                         OLA
FV61            1/   2 25.02.11 F/61               20102                                             7,50 Wplata                         OLA
RAZEM DOWÓD: FV61                                                                  7,50              7,50
---------------------------------------------------------------------------------------------------------------------------------------------------

RAZEM RODZAJ DOWODU: FV                                                           73,50             68,50
---------------------------------------------------------------------------------------------------------------------------------------------------

RAZEM MIESIĄC: luty/2025                                                          73,50             68,50
---------------------------------------------------------------------------------------------------------------------------------------------------

RAZEM KONTA BILANSOWE:                                                           218,50            168,50
OGÓŁEM:                                                                          173,50            168,50
OGÓŁEM KBO:                                                                       50,00              0,00
---------------------------------------------------------------------------------------------------------------------------------------------------

)"_cp));
}

// Package lines have no journal number yet, so the journal column shows "DZ" without the "/1" of
// posted lines, and the document header has no month before it. The second line is on the
// off-balance account 976: its 12,50 counts in OGÓŁEM but not in the balance-sheet sum, which
// leaves 16,50 against 4,00.
TEST_F(Documents, ThePackageRegisterFromThePackageFormsPrintAction) {
  package({{"03", "PK1", 1, 1, "100", 'W', 12.50, "", " 1", "DZ ", "", 7, "F/9", "Zakup"},
           {"03", "PK1", 1, 2, "976", 'M', 12.50, "", " 1", "DZ ", "", 7, "F/9", "Zakup"},
           {"03", "PK2", 1, 1, "700", 'W', 4.00, "", " 7", "KP ", "", 8, "", "Zwrot"},
           {"03", "PK2", 1, 2, "100", 'M', 4.00, "", " 7", "KP ", "", 8, "", "Zwrot"}});
  // The print action puts a choice of its own before the output dispatcher; {Right}{Enter} answers
  // it, and the rest is the same as for the other reports.
  packagePrint("{Right}{Enter}" + toFile() + "{PgDn}");
  // The only text here that is compared from the first line to the last, page heading and
  // signatures included. User 7 of PK2 is not in the users table, and the register says so in
  // place of a name instead of failing.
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

// The selections as the users type them: user numbers compared whole, text
// bounds over the typed length, a group with the characters " ' and * taken
// as they are.
TEST_F(Documents, SelectionsOfTheListingAndTheRegister) {
  // The count of {Down} picks the field. In the listing's form the fields run: from, to, two
  // dates, group, kind level, users. The two dates are typed as one run of twelve digits, because
  // a full field hands over to the next.
  struct Case {
    const char* what;
    std::string fields;  // typed into the listing's form
    // In the order of printing. User 1 must not take the lines of user 12, so "1" gives FV1 and
    // KP2 but not FV6. "To FV" is compared over two characters, so FV61 still passes, and the
    // group FV6 takes FV61 for the same reason.
    std::vector<std::string> documents;
  } cases[] = {
      {"users 12", "{Down*6}12", {"FV6"}},
      {"users 1", "{Down*6}1", {"FV1", "KP2"}},
      {"users 1 and 12", "{Down*6}12 1", {"FV1", "FV6", "KP2"}},
      {"from FV5", "FV5", {"FV6", "FV61", "K\"'*1", "KP2"}},
      {"from FV6, a document's own number", "FV6", {"FV6", "FV61", "K\"'*1", "KP2"}},
      {"to FV", "{Down}FV", {"FV1", "FV6", "FV61"}},
      {"group FV6", "{Down*4}FV6", {"FV6", "FV61"}},
      {"group K\"'*", "{Down*4}K\"'*", {"K\"'*1"}},
      {"dates", "{Down*2}250305250306", {"FV6", "FV61", "K\"'*1"}},
  };
  for (const Case& c : cases) {
    listing("NRM", toFile() + kBothMonths + c.fields + "{PgDn}");
    // The last screen is added to the failure text, since a refused selection shows its reason
    // there and not in the print file. It is read only when a screen was kept.
    EXPECT_EQ(listedDocuments(), c.documents) << c.what << "\n" << printed() << (seen.empty() ? "" : zux::text::toUtf8(seen.back()));
  }
  // The register's form has no dates and no kind level, so the group is two moves down and the
  // users three, not four and six. The same selections must still find the same documents.
  struct RegisterCase {
    const char* what;
    std::string fields;  // typed into the register's form
    std::vector<std::string> documents;
  } registers[] = {
      {"users 12", "{Down*3}12", {"FV6"}},
      {"users 1", "{Down*3}1", {"FV1", "KP2"}},
      {"from FV5", "FV5", {"FV6", "FV61", "K\"'*1", "KP2"}},
      {"from FV6, a document's own number", "FV6", {"FV6", "FV61", "K\"'*1", "KP2"}},
      {"to FV", "{Down}FV", {"FV1", "FV6", "FV61"}},
      {"group K\"'*", "{Down*2}K\"'*", {"K\"'*1"}},
  };
  for (const RegisterCase& c : registers) {
    // The return value is left alone here; the documents found are what each case compares.
    run(kBothMonths + toFile() + c.fields + "{PgDn}", [] { reports::WYDR_DOW(false, reports::kMonthLines); });
    EXPECT_EQ(registerDocuments(), c.documents) << c.what << "\n" << printed();
  }
}

// The lines in the order of the register's key however they were written:
// lines of one key (month, document, position) in the order written, among
// lines of the other open month; a deleted line left out.
TEST_F(Documents, LinesOfOneKeyInTheOrderWrittenADeletedOneLeftOut) {
  // The texts T01 to T30 carry the order of writing, as nothing else in the key does: all thirty
  // lines share month, document and position. The leading zero keeps each text three characters
  // long, which the pattern further down relies on.
  std::vector<std::string> texts;
  for (int i = 1; i <= 30; ++i) texts.push_back((i < 10 ? "T0" : "T") + std::to_string(i));
  std::vector<DocLine> rows;
  for (int i = 0; i < 30; ++i) {
    if (i % 6 == 0) rows.push_back({"04", "RR1", 1, 1, "100", 'M', 1, "1", " 1", "DZ ", "     9", 6, "F", "N"});
    rows.push_back({"03", "RR1", 1, 1, "100", 'W', double(i + 1), "1", " 1", "DZ ", "     9", 5, "F",
                    texts[std::size_t(i)].c_str()});
  }
  // Thirty-five lines in all, thirty of month 03 and five of month 04.
  lines("OBRMC", rows);
  ASSERT_TRUE(zux::data::TAVOOPEN(133, {}, "P", nullptr, std::string("\\DANE\\FK\\2025\\")));
  xbase::Area* a = xbase::workspace().find("OBRMC");
  // The deletion must hit exactly one line. T05 lies in the middle of its run, so a report that
  // reads deleted records shows an extra line between T04 and T06.
  ASSERT_EQ(deleteWhere(*a, "TRESC", "T05"), 1);
  // The report opens the table itself, so the test's own areas are closed first.
  xbase::workspace().closeAll();

  std::vector<std::string> expected;
  for (const std::string& t : texts)
    if (t != "T05") expected.push_back(t);
  // The five lines of month 04 come after all those of month 03, wherever they were written.
  for (int i = 0; i < 5; ++i) expected.push_back("N");
  // The description of each line ("T01" ... or "N").
  auto texts_of = [](const std::vector<std::string>& p) {
    // The text must be followed by a blank or the end of the line, and only lines with position
    // 1/1 are looked at, so headings and totals add nothing to the result.
    static const std::regex description(R"( (T[0-9][0-9]|N)( |$))");
    std::vector<std::string> out;
    std::smatch m;
    for (const std::string& l : p)
      if (l.find("1/   1") != std::string::npos && std::regex_search(l, m, description)) out.push_back(m[1]);
    return out;
  };
  // RR1 is typed into the "from" field. The other documents begin with F or K and sort before it,
  // so only the lines written above are left in the print.
  run(kBothMonths + toFile() + "RR1{PgDn}", [] { reports::WYDR_DOW(false, reports::kMonthLines); });
  EXPECT_EQ(texts_of(printedLines(file())), expected) << printed();
  // The same lines through the listing, which has its own walk and must keep the same order.
  listing("NRM", toFile() + kBothMonths + "RR1{PgDn}");
  EXPECT_EQ(texts_of(printedLines(file())), expected) << printed();
}

// BO1, a correction, and FV1 share a day, and BO1 comes first. The day's total must neither take
// in its 50,00 nor be lost because the day opened with it: 100,00 is expected, from FV1 alone.
TEST_F(Documents, ADayWhoseFirstLineIsACorrectionTotalsItsOtherLines) {
  listing("DAR", toFile() + kFirstTwoMonths + "{PgDn}");
  const std::string b = body("Nr dow.");
  EXPECT_NE(b.find(U("BO1             1/   1 25.01.02                    100                            50,00                   Bilans otwarcia                JAN\n"
                     "RAZEM DOWÓD: BO1                                                                  50,00              0,00\n"_cp)),
            std::string::npos)
      << b;
  // 150,00 here would mean that the correction was added, 0,00 that the whole day was taken for
  // corrections.
  EXPECT_NE(b.find("RAZEM DATA: 25.01.02                                                             100,00            100,00\n"),
            std::string::npos)
      << b;
  EXPECT_NE(b.find(U("RAZEM MIESIĄC: styczeń/2025                                                      100,00            100,00\n"_cp +
                     "OGÓŁEM KBO:                                                                       50,00              0,00\n"_cp)),
            std::string::npos)
      << b;
  // A month without corrections: a dashed line and an empty one.
  EXPECT_NE(b.find(U("RAZEM MIESIĄC: luty/2025                                                          73,50             68,50\n"_cp +
                     "---------------------------------------------------------------------------------------------------------------------------------------------------\n\n"_cp)),
            std::string::npos)
      << b;
}

// The one-document preview of the postings register: the current record's
// month, the number at its stored width (FV6 never takes FV61), the caller's
// area, order and record as they were, no work file left.
TEST_F(Documents, TheOneDocumentPreview) {
  // The caller's side is set up first: two tables open, a record of the postings found by account,
  // and then the other table made current. The preview has to find the postings by itself and put
  // all of this back.
  ASSERT_TRUE(zux::data::OPENKSO());
  ASSERT_TRUE(zux::data::OPENOM(std::nullopt, {}, std::string("\\DANE\\FK\\2025\\")));
  xbase::Area* a = xbase::workspace().find("OBRMC");
  xbase::Area* kso = xbase::workspace().find("KSO");
  a->setOrder(1);
  // Account 20101 occurs once in the open months, in FV6 of month 03, so the record found gives
  // the preview its month.
  ASSERT_TRUE(a->seek(Value("20101")));
  const uint32_t recno = a->recno();
  xbase::workspace().select(kso->number());
  std::vector<std::string> shown;
  keys("");
  // The key queue is empty, so the first wait of the preview comes here: the screen is kept as the
  // user would see it and Esc closes the view. The handler holds the test's local list by
  // reference and may run only while the test does.
  zux::console::setInputEndedHandler([&]() -> int {
    shown.push_back(screen());
    return zux::console::K_ESC;
  });
  EXPECT_TRUE(reports::WYS_DOW(false, reports::kMonthLines, "FV6"));
  ASSERT_FALSE(shown.empty());
  const std::string& view = shown.front();
  // The blank after FV6 matters: without it the header of FV61 would satisfy the search too.
  EXPECT_NE(view.find("Dowód FV6 "_cp), std::string::npos) << zux::text::toUtf8(view);
  EXPECT_NE(view.find("RAZEM KONTA BILANSOWE:                             20,00             20,00"),
            std::string::npos)
      << zux::text::toUtf8(view);
  EXPECT_EQ(view.find("FV61"), std::string::npos) << zux::text::toUtf8(view);
  // The current area, the order, the record and the number of orders are compared with those
  // before the call. An index the preview had left attached would show as a fourth order.
  EXPECT_EQ(xbase::workspace().current(), kso->number());
  EXPECT_EQ(a->order(), 1);
  EXPECT_EQ(a->recno(), recno);
  EXPECT_EQ(a->orderCount(), 3);
  EXPECT_EQ(workIndexes(), 0);
  // At the end of the table there is nothing to show.
  a->goBottom();
  // One step past the last record is the end of the table, where there is no current month to
  // take; the preview then returns false with a message.
  a->skip();
  shown.clear();
  seen.clear();
  answerWith(zux::console::K_ESC);
  EXPECT_FALSE(reports::WYS_DOW(false, reports::kMonthLines, "FV6"));
  EXPECT_TRUE(saw("Brak danych do wydruku"));
}

// Each wrong entry must be answered by a message, and nothing may reach the print file. The later
// parts cover what ends a report without any wrong entry: Esc, no month chosen, no data for a
// month, a missing folder and an empty package.
TEST_F(Documents, BadInputIsRefusedWhereItIsTyped) {
  struct Case {
    const char* what;
    const char* code;
    // The reversed dates need no {PgDn}: the last digit of the second date fills its field, and
    // the range is checked at that moment. The other two cases are sent off by accepting the form.
    std::string fields;
    std::string said;
  } cases[] = {
      {"from above to", "NRM", "FV6{Down}FV1{PgDn}", "Błąd zakresu"_cp},
      {"dates reversed", "DOM", "{Down*2}250310250301", "Błąd zakresu"_cp},
      {"unlisted user", "NRM", "{Down*6}7{PgDn}", "Brak użytkownika nr 7"_cp},
  };
  // The first kSnap keeps the message, the second the form behind it. The order matters, since
  // {Enter} takes the message away.
  for (const Case& c : cases) {
    // The message, then Enter: the form is still there and Esc leaves it.
    listing(c.code, toFile() + kBothMonths + c.fields + kSnap + "{Enter}" + kSnap + "{Esc}");
    EXPECT_TRUE(saw(c.said)) << c.what << (seen.empty() ? "" : zux::text::toUtf8(seen.back()));
    EXPECT_TRUE(saw("Podaj zakres wydruku:")) << c.what;
    // Esc after a refused entry ends the listing as if nothing had been selected, so this message
    // follows the first one.
    EXPECT_TRUE(saw("Brak danych do wydruku")) << c.what;
    EXPECT_TRUE(printed().empty()) << c.what;
  }
  // A level longer than the document number.
  zux::data::Widths w = zux::data::currentWidths();
  // With the width cut to five, a level of 7 is out of range, though it would be accepted at the
  // usual width of ten.
  w[zux::data::Width::D] = 5;
  zux::data::setWidthVariables(w);
  listing("NRM", toFile() + kBothMonths + "{Down*5}7" + kSnap + "{Enter}{Esc}");
  EXPECT_TRUE(saw("Błąd zakresu"_cp));
  EXPECT_TRUE(printed().empty());
  // The width goes back before the next runs of this test, which print documents with the usual
  // layout.
  w[zux::data::Width::D] = 10;
  zux::data::setWidthVariables(w);

  // Esc in the form, nothing chosen: the listing says there is nothing; the
  // register ends quietly.
  listing("NRM", toFile() + kBothMonths + "{Esc}");
  EXPECT_TRUE(saw("Brak danych do wydruku"));
  // {Enter} with no month marked ends the yearly choice empty, and the listing reports that as no
  // data.
  listing("NRR", toFile() + "{Enter}");
  EXPECT_TRUE(saw("Brak danych do wydruku"));
  EXPECT_TRUE(printed().empty());
  // Leaving the register's form by Esc still returns true, while an empty month choice, tried
  // next, returns false.
  run(kBothMonths + toFile() + "{Esc}", [] { EXPECT_TRUE(reports::WYDR_DOW(false, reports::kMonthLines)); });
  EXPECT_FALSE(saw("Brak danych do wydruku"));
  EXPECT_TRUE(printed().empty());
  run("{Enter}", [] { EXPECT_FALSE(reports::WYDR_DOW(false, reports::kYearLines)); });
  // With no month chosen the register must stop before it asks for the output, so the dispatcher's
  // printer choice may not appear on any screen.
  EXPECT_FALSE(saw("Drukarka"));
  // The first month of the year not yet in the yearly postings: they offer no month.
  ASSERT_TRUE(zux::data::TAVOOPEN(134, {}, {}, nullptr, std::string("\\DANE\\FK\\2025\\")));
  xbase::Area* year = xbase::workspace().find("OBRROCZ");
  // Takes month 01 out of the yearly table line by line. Each record is locked before it is
  // deleted, and the change is written out before the lock is let go.
  for (year->goTop(); !year->eof(); year->skip())
    if (year->get("MM").text() == "01") {
      ASSERT_TRUE(zux::data::LOCKREC(false));
      year->deleteRecord();
      year->commit();
      year->unlock();
    }
  xbase::workspace().closeAll();
  // The working month is set to the first of the year for one run and put back to "03" after it,
  // since the runs that follow expect it.
  zux::eval::varSet("MEMMM", Value("01"));
  run("", [] { EXPECT_FALSE(reports::DOWODY_WYD(false, reports::kYearLines)); });
  EXPECT_TRUE(saw("Zestawienie działa dla miesięcy następnych"_cp));
  zux::eval::varSet("MEMMM", Value("03"));
  // The trial posting's folder is not there.
  run("", [] { EXPECT_FALSE(reports::WYDR_DOW(true, reports::kMonthLines)); });
  // The first argument, true, sends the register to the PROBA subfolder of the year; the message
  // has to name the full path that was looked for.
  EXPECT_TRUE(saw("Brak katalogu  \\DANE\\FK\\2025\\PROBA\\ !!!"));
  // A package without lines.
  package({});
  // The same keys as for a package with lines. The answer comes only as a message, and the print
  // file stays empty even though a file was chosen for the output.
  packagePrint("{Right}{Enter}" + toFile() + "{PgDn}");
  EXPECT_TRUE(saw("Brak danych do wydruku"));
  EXPECT_TRUE(printed().empty());
}

// A user the users table does not have, and the widest amounts: nothing is
// cut, the sums are exact to the grosz.
TEST_F(Documents, UnknownUsersAndTheWidestAmounts) {
  // Two WN lines against one MA line do not balance, which is intended: their sum needs one digit
  // more than the widest single amount and so tests the column at its limit.
  lines("OBRROCZ", {{"02", "MAX", 1, 1, "100", 'W', 11111111111111.11, "1", " 7", "DZ ", "     9", 20, "", "Duzo"},
                    {"02", "MAX", 1, 2, "100", 'W', 11111111111111.11, "1", " 7", "DZ ", "    10", 20, "", "Duzo"},
                    {"02", "MAX", 1, 3, "700", 'M', 11111111111111.11, "1", " 7", "DZ ", "    11", 20, "", "Duzo"}});
  // A double keeps a step of 1/64 near this size, so 99999999999999.99 would be stored as
  // ...99.984 and come out as ,98. The lines are therefore written with a smaller amount that
  // survives, and its text is then replaced in the tables by one of equal length, which leaves the
  // record layout as it was.
  replaceInYearTables("11111111111111.11", "99999999999999.99");
  listing("NRR", toFile() + kFirstTwoMonths + "{Down*4}MAX{PgDn}");
  std::string b = body("Nr dow.");
  // The unlisted user is shown as "BRAK  7" in the narrow column of the listing; the register
  // further down has room for the longer text.
  EXPECT_NE(b.find("MAX             1/   1 25.02.20                    100                99.999.999.999.999,99                   Duzo                           BRAK  7\n"),
            std::string::npos) << b;
  // Twice 99.999.999.999.999,99 is 199.999.999.999.999,98. The last grosz comes out only if the
  // sum is not kept in a double, and the two amounts must still be parted by a blank.
  EXPECT_NE(b.find(U("RAZEM DOWÓD: MAX                                                      199.999.999.999.999,98 99.999.999.999.999,99\n"_cp)),
            std::string::npos) << b;
  // The group is two moves down in the register's form, against four in the listing's.
  run(kFirstTwoMonths + toFile() + "{Down*2}MAX{PgDn}", [] { reports::WYDR_DOW(false, reports::kYearLines); });
  b = body("     Nr poz");
  EXPECT_NE(b.find(U("Użytk. BRAK UŻYTK. NR  7!!!"_cp)), std::string::npos) << b;
  EXPECT_NE(b.find("RAZEM KONTA BILANSOWE:                 199.999.999.999.999,98 99.999.999.999.999,99\n"),
            std::string::npos) << b;
}

// Shows which reports depend on a work file. The summary does and has to say that it cannot make
// one; the listing and the register have to print as usual under the same conditions.
TEST_F(Documents, AWorkIndexThatCannotBeMadeIsSaidAndTheSortedWalksNeedNone) {
  // The work folder replaced by a file: nothing can be made in it.
  const fs::path work = zux::data::workFolder();
  // A plain file under the folder's name blocks the folder for everyone, root included, which
  // taking away write permission would not do.
  fs::remove_all(work);
  { std::ofstream(work.string()) << "x"; }
  // Puts the folder back when the test ends, also when an exception ends it. The file has to go
  // first, since a folder cannot be created under a name that is taken.
  struct Back {
    fs::path p;
    ~Back() {
      fs::remove(p);
      fs::create_directories(p);
    }
  } back{work};
  // The summary seeks its first account in its work index: it says so.
  run(kBothMonths + toFile() + "{Down*4}5{Down}3{PgDn}",
      [] { reports::DOWODY_WYD(false, reports::kMonthLines); });
  EXPECT_TRUE(saw("Nie można utworzyć indeksu roboczego."_cp));
  // A failed index must not pass for an empty selection, or the user would believe that the months
  // hold no documents.
  EXPECT_FALSE(saw("Brak danych do wydruku"));
  EXPECT_TRUE(printed().empty());
  // The listing and the full register only step through their lines: they
  // sort them in memory and need no work file.
  seen.clear();
  listing("NRM", toFile() + kBothMonths + "{PgDn}");
  EXPECT_FALSE(saw("Nie można utworzyć indeksu roboczego."_cp));
  EXPECT_NE(printed().find("Nr dow"), std::string::npos) << printed();
  seen.clear();
  run(kBothMonths + toFile() + "{PgDn}", [] { reports::WYDR_DOW(false, reports::kMonthLines); });
  EXPECT_FALSE(saw("Nie można utworzyć indeksu roboczego."_cp));
  EXPECT_FALSE(printed().empty());
}

// The sums of the listings and of the register recomputed from the tables by
// python3-dbf: every month, correction, document, balance-sheet and overall
// sum of both tables.
TEST_F(Documents, TheSumsAgreeWithPython3Dbf) {
  // The expected sums come from a second reader of the same tables, so an error in the program's
  // own table code cannot hide on both sides of the comparison.
  int rc = 0;
  // Tries the import alone first: a machine without the module skips the test instead of failing
  // it.
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::string script = dir.file("sums.py");
  // The script adds whole grosze, so no rounding builds up. It keeps two balance-sheet sums, BAL
  // with the corrections and BALNK without them, since the listing prints the former (218,50 in
  // the yearly table) and the register the latter (168,50). The stream is a temporary, closed at
  // the end of the statement, so the file is complete before python reads it.
  std::ofstream(script) << R"(import dbf, sys, glob
def table(name):
    t = dbf.Table([p for p in glob.glob(sys.argv[1] + '*') if p.upper().endswith('/' + name)][0])
    t.open(dbf.READ_ONLY)
    return t
off = [r['konto'].strip() for r in table('DEFPLK.DBF') if r['pozabilans'].strip() == 'T']
for name in ('OBRMC.DBF', 'OBRROCZ.DBF'):
    s = {}
    def add(key, side, v):
        e = s.setdefault(key, [0, 0])
        e[side] += v
    for r in table(name):
        side = 0 if r['str'].strip().startswith('W') else 1
        v = round(float(r['wartosc']) * 100)
        kbo = r['trans'].strip() == '0'
        konto = r['konto'].strip()
        balance = not any(konto.startswith(p) for p in off)
        add(('KBO ' if kbo else 'MONTH ') + r['mm'], side, v)
        add('DOC ' + r['nrdow'].rstrip(), side, v)
        add('KBO' if kbo else 'TOTAL', side, v)
        if balance:
            add('BAL', side, v)
            if not kbo: add('BALNK', side, v)
    print(name)
    for k in sorted(s):
        print('%s %d %d' % (k, s[k][0], s[k][1]))
)";
  // The slash at the end is needed: the script puts '*' straight after this argument to list the
  // folder.
  const std::string expected = zux::testing::runCommand("/usr/bin/python3 " + script + " " + yearFolder().string() + "/", &rc);
  ASSERT_EQ(rc, 0) << expected;
  // The two amounts at the end of a line, in grosze.
  auto grosze = [](const std::string& line) {
    // Takes the last two words of a total line, so the line must have at least two. The result has
    // the form in which the script prints its sums, with a blank before each number.
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    std::string out;
    for (std::size_t i = words.size() - 2; i < words.size(); ++i) {
      std::string t;
      for (char c : words[i])
        if (c != '.' && c != ',') t += c;
      // Going through a number drops the leading zeros: "0,00" becomes "000" and then 0, and
      // "1.234,50" becomes 123450, as python prints them.
      out += " " + std::to_string(std::stoll(t));
    }
    return out;
  };
  std::map<std::string, std::string> monthOf;
  // The listing names its months in words, the script by number. The map leads from the text of a
  // month total, such as "marzec/2025", back to "03".
  for (const char* mm : {"01", "02", "03", "04"}) monthOf[U(zux::data::MCPRAWD(Value(mm)))] = mm;
  // Runs a listing and gathers its totals under the script's keys, so that the two maps can be
  // compared whole: a total missing on one side fails just as a wrong one does. Totals of kinds
  // have no key and are passed over.
  auto sumsOf = [&](const std::string& listingCode, const std::string& months) {
    listing(listingCode.c_str(), toFile() + months + "{PgDn}");
    std::map<std::string, std::string> got;
    // Remembers the month whose total was read last, because an OGÓŁEM KBO line does not say what
    // it belongs to.
    std::string month;
    for (const std::string& l : printedLines(file())) {
      const std::string kbo = U("OGÓŁEM KBO:"_cp), total = U("OGÓŁEM:"_cp), inMonth = U("RAZEM MIESIĄC: "_cp),
                        doc = U("RAZEM DOWÓD: "_cp);
      if (l.rfind(inMonth, 0) == 0) {
        // The month's text runs up to the next blank and is looked up as a whole.
        month = monthOf[l.substr(inMonth.size(), l.find(' ', inMonth.size()) - inMonth.size())];
        got["MONTH " + month] = grosze(l);
      } else if (l.rfind(kbo, 0) == 0) {
        // Right after the total of month 01 the line is stored as "KBO 01"; at the end of the
        // report the month has been cleared and the same text is stored as "KBO".
        got[month.empty() ? "KBO" : "KBO " + month] = grosze(l);
      } else if (l.rfind(doc, 0) == 0) {
        // A later total under the same number replaces the earlier one, while the script adds up
        // all lines of a number. The two agree because no document number occurs in two months of
        // one table; test data added later must keep to that.
        got["DOC " + l.substr(doc.size(), l.find(' ', doc.size()) - doc.size())] = grosze(l);
      } else if (l.rfind("RAZEM KONTA BILANSOWE:", 0) == 0) {
        got["BAL"] = grosze(l);
        // The balance-sheet sum opens the closing block, so from here on a KBO line is that of the
        // whole report.
        month.clear();
      } else if (l.rfind(total, 0) == 0) {
        got["TOTAL"] = grosze(l);
      }
    }
    return got;
  };
  // Cuts one table's part out of the script's output. A line with a table name starts a part, and
  // the next such line ends it.
  auto part = [&](const std::string& name) {
    std::map<std::string, std::string> out;
    std::istringstream in(expected);
    bool inPart = false;
    for (std::string l; std::getline(in, l);) {
      if (l.find(".DBF") != std::string::npos) {
        inPart = l == name;
        continue;
      }
      if (!inPart) continue;
      // The keys hold blanks themselves, so the line is cut from the right: "MONTH 03 2600 2600"
      // gives the key "MONTH 03" and the value " 2600 2600", in the form that grosze makes.
      const std::size_t second = l.rfind(' ', l.rfind(' ') - 1);
      out[l.substr(0, second)] = l.substr(second);
    }
    return out;
  };
  std::map<std::string, std::string> month = part("OBRMC.DBF"), year = part("OBRROCZ.DBF");
  // Makes sure that the output was read at all before the maps are compared, as two empty maps
  // would be equal.
  ASSERT_EQ(month.count("MONTH 03"), 1u) << expected;
  ASSERT_EQ(year.count("KBO 01"), 1u) << expected;
  // The by-number listings hold every document; the corrections of the year show
  // in their month and in the report.
  auto listed = [](std::map<std::string, std::string> m) {
    // The listings do not print the sum without corrections; it is kept in the year's own map for
    // the register below. The map is passed by value, so this leaves the original whole.
    m.erase("BALNK");
    return m;
  };
  EXPECT_EQ(sumsOf("NRM", kBothMonths), listed(month));
  EXPECT_EQ(sumsOf("NRR", kFirstTwoMonths), listed(year));
  // The register: no correction in any sum.
  run(kFirstTwoMonths + toFile() + "{PgDn}", [] { reports::WYDR_DOW(false, reports::kYearLines); });
  std::string b = body("     Nr poz");
  // Proves that the total line is there; the loop below would pass without a single check if it
  // were not.
  EXPECT_NE(b.find(U("OGÓŁEM:                                           173,50            168,50"_cp)), std::string::npos);
  for (const std::string& l : printedLines(file())) {
    if (l.rfind("RAZEM KONTA BILANSOWE:", 0) == 0) {
      // The register leaves the corrections out, so its balance-sheet sum is held against BALNK,
      // not against BAL as in the listing.
      EXPECT_EQ(grosze(l), year["BALNK"]) << l;
    }
    if (l.rfind(U("OGÓŁEM:"_cp), 0) == 0) {
      EXPECT_EQ(grosze(l), year["TOTAL"]) << l;
    }
  }
}

// Two register windows preview a document each at the same moment: each sees
// its own document, and no work file is left.
TEST_F(Documents, TwoRegisterThreadsPreviewAtOnce) {
  // Guards the views and the list of windows, which the two preview threads and the test's own
  // thread all use.
  std::mutex m;
  std::map<std::thread::id, std::string> views;
  // Runs in the thread that waits for a key, so the thread's id tells whose screen it is. The rows
  // are collected before the lock is taken, and the texts of several waits are joined.
  zux::console::setInputEndedHandler([&]() -> int {
    std::string view;
    for (int r = 0; r <= zux::console::maxRow(); ++r) view += zux::console::screenRow(r) + "\n";
    std::lock_guard lock(m);
    views[std::this_thread::get_id()] += view;
    return zux::console::K_ESC;
  });
  std::vector<int> windows;
  std::atomic<int> done{0};
  auto preview = [&](const std::string& document, bool* shown) {
    const int window = zux::console::openTopWindow(document);
    {
      // The main thread reads this list while the previews are still starting.
      std::lock_guard lock(m);
      windows.push_back(window);
    }
    // Each thread opens the tables for itself and closes them at its end. If they cannot be
    // opened, the flag stays false and the check after the join fails.
    if (zux::data::OPENOM(std::nullopt, {}, std::string("\\DANE\\FK\\2025\\"))) {
      xbase::Area* a = xbase::workspace().find("OBRMC");
      // This order begins with the month and the document, so "03FV6" leads to a line of that
      // document and gives the preview its month.
      a->setOrder(2);
      a->seek(Value("03" + document));
      *shown = reports::WYS_DOW(false, reports::kMonthLines, document);
    }
    xbase::workspace().closeAll();
    zux::console::closeTopWindow();
    // Counted only after the window is closed, so the loop below keeps bringing windows to the
    // front for as long as either one may still need a key.
    ++done;
  };
  bool shownA = false, shownB = false;
  std::thread a(preview, "FV6", &shownA), b(preview, "FV61", &shownB);
  // The ids are taken before the join: a joined thread has none any more, and the views could not
  // be found by it.
  const std::thread::id ida = a.get_id(), idb = b.get_id();
  // The keys go to the window shown: each window is brought to the front in
  // turn until both previews are over.
  for (int i = 0; i < 3000 && done < 2; ++i) {
    std::vector<int> open;
    {
      // Only the copy is made under the lock. Showing a window while holding it could block a
      // preview thread that wants to store its screen.
      std::lock_guard lock(m);
      open = windows;
    }
    for (int w : open) zux::console::showTopWindow(w);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  a.join();
  b.join();
  EXPECT_TRUE(shownA);
  EXPECT_TRUE(shownB);
  // Both threads have ended, so the map can be read without the lock.
  const std::string va = views[ida], vb = views[idb];
  EXPECT_NE(va.find("Dowód FV6 "_cp), std::string::npos) << zux::text::toUtf8(va);
  EXPECT_EQ(va.find("FV61"), std::string::npos) << zux::text::toUtf8(va);
  // The totals differ, 20,00 for FV6 and 3,00 for FV61, so a preview that had used the other's
  // lines or index would show it here.
  EXPECT_NE(va.find("OGÓŁEM:                                            20,00"_cp), std::string::npos) << zux::text::toUtf8(va);
  EXPECT_NE(vb.find("Dowód FV61"_cp), std::string::npos) << zux::text::toUtf8(vb);
  EXPECT_NE(vb.find("OGÓŁEM:                                             3,00"_cp), std::string::npos) << zux::text::toUtf8(vb);
  EXPECT_EQ(workIndexes(), 0);
}

}  // namespace
