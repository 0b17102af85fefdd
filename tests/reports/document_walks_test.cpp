// The document registers and listings reached through the menus of the real
// program (zux headless on a fresh demo installation, its year's postings
// written with the table code): the full register of the reports mode to a
// print file, the yearly listing by number from a document number, the trial
// menu's printouts without the trial folder, and the package form's print
// action.
#include "e2e/zux_fixture.hpp"

#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"

using namespace zux::literals;
using namespace e2e;

namespace {

struct Posting {
  const char* nrdow;
  int poz, kol;
  const char* konto;
  char str;
  double amount;
  const char* user;
};

class DocumentWalk : public Zux {
 protected:
  // Lines of the demo year's open month (133) or of its yearly postings (134),
  // in the booking month.
  void postings(int table, const std::vector<Posting>& rows) {
    ASSERT_NO_FATAL_FAILURE(enterDemoYear());
    month_ = zux::data::memmm();
    ASSERT_TRUE(zux::data::TAVOOPEN(table, {}, "P"));
    zux::xbase::Area* a = zux::xbase::workspace().find(table == 133 ? "OBRMC" : "OBRROCZ");
    ASSERT_NE(a, nullptr);
    zux::xbase::workspace().select(a->number());
    int lp = 0;
    for (const Posting& p : rows) {
      ASSERT_TRUE(zux::data::ADDREC(false));
      a->put("MM", zux::eval::Value(month_));
      a->put("NRDOW", zux::eval::Value(p.nrdow));
      a->put("NR_POZ", zux::eval::Value(double(p.poz)));
      a->put("KOL_POZ", zux::eval::Value(double(p.kol)));
      a->put("KONTO", zux::eval::Value(p.konto));
      a->put("STR", zux::eval::Value(std::string(1, p.str)));
      a->put("WARTOSC", zux::eval::Value(p.amount));
      a->put("TRANS", zux::eval::Value("1"));
      a->put("NR_UZYTK", zux::eval::Value(p.user));
      a->put("DZIENNIK", zux::eval::Value("DZ "));
      a->put("LP", zux::eval::Value(std::to_string(++lp)));
      a->put("TRESC", zux::eval::Value("Opis"));
      a->commit();
      a->unlock();
    }
    leaveDemo();
  }
  // The print file's lines, trailing blanks and CR cut, as UTF-8.
  std::vector<std::string> printed() { return printFileLines("WYDRUK.PRN"); }
  std::string joined() {
    std::string out;
    for (const std::string& l : printed()) out += l + "\n";
    return out;
  }
  bool printedHas(const std::string& cp852) { return joined().find(utf8(cp852)) != std::string::npos; }
  std::string month_;
};

const std::vector<Posting> kDocuments = {
    {"FV1", 1, 1, "1000000000000", 'W', 100.00, " 0"}, {"FV1", 1, 2, "7000000000000", 'M', 100.00, " 0"},
    {"FV6", 1, 1, "1000000000000", 'W', 60.00, " 1"},  {"FV6", 1, 2, "7000000000000", 'M', 60.00, " 1"},
    {"FV61", 1, 1, "1310000000000", 'W', 6.10, " 1"},  {"FV61", 1, 2, "7000000000000", 'M', 6.10, " 1"},
    {"KP2", 1, 1, "1000000000000", 'W', 2.00, " 0"},   {"KP2", 1, 2, "1310000000000", 'M', 2.00, " 0"},
};

TEST_F(DocumentWalk, TheReportsModesFullRegisterToAPrintFile) {
  ASSERT_FALSE(startUpMissing()) << errors();
  postings(133, kDocuments);
  // "1 Wydruki ze zbiorów miesięcznych", "1 Wydruki dowodów", "1 Rejestr
  // dowodów", "1 Całościowy", both open months, then "Zbiór" with the name
  // offered and the form as it opens.
  EXPECT_EQ(run("ADMIN{Enter}1111{PgDn}Z{Enter}{PgDn}", "WY"), 0) << errors();
  const std::string all = joined();
  ASSERT_FALSE(all.empty()) << dump();
  EXPECT_TRUE(printedHas("REJESTR DOWODÓW za mc: "_cp)) << all;
  for (const char* document : {"FV1", "FV6", "FV61", "KP2"})
    EXPECT_TRUE(printedHas(" Dowód "_cp + zux::text::padRight(document, 10) + " Data księgowania"_cp))
        << document << "\n" << all;
  EXPECT_TRUE(printedHas("OGÓŁEM:                                           168,10            168,10"_cp)) << all;
}

TEST_F(DocumentWalk, TheYearlyListingByNumberFromADocumentNumber) {
  ASSERT_FALSE(startUpMissing()) << errors();
  postings(134, kDocuments);
  // "3 Wydruki", "2 Wydruki ze zbiorów rocznych", "1 Wydruki dowodów", "4
  // Dowody wg numerów dowodów"; "Zbiór"; the booking month is the only one the
  // yearly postings offer; from FV5.
  EXPECT_EQ(run("ADMIN{Enter}3214Z{Enter}FV5{PgDn}"), 0) << errors();
  std::vector<std::string> documents;
  bool in = false;
  for (const std::string& l : printed()) {
    in = in || l.rfind("Nr dow.", 0) == 0;
    if (in && l.size() > 4 && l.rfind("RAZEM", 0) != 0 && l.rfind("Nr dow.", 0) != 0 && l[0] != '-' && l[0] != 'O' &&
        l.rfind("KONIEC", 0) != 0) {
      std::string nr = zux::text::trim(l.substr(0, 10));
      if (documents.empty() || documents.back() != nr) documents.push_back(nr);
    }
  }
  EXPECT_EQ(documents, (std::vector<std::string>{"FV6", "FV61", "KP2"})) << joined() << dump();
  EXPECT_TRUE(printedHas(" Dowody: od FV5")) << joined();
}

TEST_F(DocumentWalk, TheTrialMenusPrintoutsWithoutTheTrialFolder) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // "1 Dowody księgowe", "7 Próbne księgowanie", "6 Wydruki": the trial
  // folder is not there, and the user is told so instead of nothing.
  EXPECT_EQ(run("ADMIN{Enter}176"), 0) << errors();
  EXPECT_TRUE(shows("Brak katalogu  ")) << dump();
  EXPECT_TRUE(shows("PROBA\\ !!!")) << dump();
  // With the trial posting's copies there, the trial register reaches its
  // month choice.
  const fs::path year = demoYearFolder();
  fs::create_directories(year / "PROBA");
  for (const auto& e : fs::directory_iterator(year))
    if (e.is_regular_file()) fs::copy_file(e.path(), year / "PROBA" / e.path().filename());
  EXPECT_EQ(run("ADMIN{Enter}1761111"), 0) << errors();
  EXPECT_FALSE(shows("Brak katalogu  ")) << dump();
  EXPECT_TRUE(shows("Określ zakres wydruku"_cp)) << dump();
  EXPECT_TRUE(printed().empty());
}

TEST_F(DocumentWalk, ThePackageFormsPrintActionPrints) {
  ASSERT_FALSE(startUpMissing()) << errors();
  fs::create_directories(root_.path() / "PK1");
  // A new package with one document and one position, then "Wydrukuj",
  // "Całościowy", "Zbiór" and the form as it opens.
  const std::string document = "ADMIN{Enter}11{End}{Enter}\\PK1{Enter}{Enter}{Enter}P1{Enter}D1{Enter}{Enter}{Enter}{Enter}"
                               "D{Enter}100{Enter}700{Enter}{Ctrl+Y}50{Enter}{Enter}{Enter}{Enter}Opis{Enter}{Esc}";
  EXPECT_EQ(run(document + "W{Right}{Enter}Z{Enter}{PgDn}"), 0) << errors();
  const std::string all = joined();
  EXPECT_TRUE(printedHas("REJESTR PACZKI POLECEŃ KSIĘGOWANIA za mc "_cp)) << all << dump();
  EXPECT_TRUE(printedHas("Identyfikator: P1")) << all;
  EXPECT_TRUE(printedHas(" Dowód D1 "_cp)) << all;
  EXPECT_TRUE(printedHas("Zatwierdził: "_cp)) << all;
  EXPECT_TRUE(printedHas("KONIEC RAPORTU   dnia ")) << all;
}

}  // namespace
