// Several stations on one demo installation, each a real zux in a terminal of
// its own with its own key-value store and login: postings of two stations at
// once, the wait for the ledger given up, two stations asking for one package,
// the account ledger and the trial balance printed while another station
// posts, the month close while another station enters a document or posts
// (both orders), and the demo's operator entering a document. A station is stopped in the middle of its posting or
// close at a hold point; what was typed, stored and posted is read back by
// Debian's python3-dbf.
#include "booking/ledger_reader.hpp"
#include "booking/packages/package.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "e2e/stations.hpp"
#include "platform/eval/format.hpp"
#include "session/datasets_year.hpp"
#include "session/settings.hpp"
#include "support/ledger_year.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;
using zux::eval::Value;

namespace {

class Stations : public Zux {
 protected:
  fs::path year_;
  std::string month_;
  zux::eval::Date day_;

  void SetUp() override {
    if (!zux::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    Zux::SetUp();
    year_ = demoYearFolder();
    ASSERT_FALSE(year_.empty());
    // A second user who posts, besides the administrator.
    addUsers({{"2", "KSIEGOWA", "Anna Nowak", "0000"}});
    zux::os::setRoot(root_.str());
    zux::data::ERASECHECKED();  // the tables of an earlier test's root are not these
    zux::tools::setUpForDemo();
    ASSERT_TRUE(zux::tools::chooseDemoSet(std::stoi(year_.filename().string())));
    // Posted packages are kept under their identifiers; one month open.
    std::string settings = zux::session::settingsFileIn(zux::data::SETARCH("00_FIN"));
    ASSERT_TRUE(zux::session::writeMemEntries(settings, {{"MEMRENAM", Value(true)}, {"MEMMC2", Value(false)}}));
    ASSERT_TRUE(zux::session::FKVARLOAD(settings));
    // The second user books into every journal, as the journals' register stores it.
    ASSERT_TRUE(zux::data::OPENRDZN("P"));
    zux::xbase::Area& journals = *zux::xbase::workspace().find("RDZN");
    for (journals.goTop(); !journals.eof(); journals.skip()) {
      ASSERT_TRUE(journals.lockRecord(journals.recno()));
      journals.put("UZYTK", Value("0 1 2"));
      journals.commit();
      journals.unlock();
    }
    zux::xbase::workspace().closeAll();
    month_ = zux::data::memmm();
    int y = 0, m = 0;
    zux::data::periodMonth(zux::data::periodOf(Value(month_)), zux::data::fiscalStart(), y, m);
    day_ = zux::eval::makeDate(y, m, 10);
  }
  void TearDown() override {
    zux::xbase::workspace().closeAll();
    zux::console::closeConsole();
    zux::os::setRoot("");
  }

  // A station started and its user logged in: its waits last `budget`
  // seconds (0: as configured) and its change holds at `holdAt` (none when
  // empty). None (a failure added) when it did not come up.
  std::unique_ptr<Station> at(const std::string& name, const std::string& user, double budget = 0,
                              const std::string& holdAt = "") {
    auto s = std::make_unique<Station>(name, root_.path(), registry(), zux_);
    if (budget > 0) s->waitBudget(budget);
    if (!s->start(holdAt) || !s->logIn(user)) {
      ADD_FAILURE() << "station " << name << " did not come up:\n" << s->screen();
      return nullptr;
    }
    return s;
  }
  bool pythonDbf() { return !zux::booking::test::readLedger(root_, year_.string()).empty(); }

  // A package of one document (debit 100, credit 700) in a folder under the
  // root, listed in the package-folder catalogue under `name`: its folder text.
  std::string package(const std::string& name, const char* nrdow, double amount) {
    std::string folder = makePackage(name,
                                     {packageLine(nrdow, 1, 'W', chartCode("100"), amount, day_),
                                      packageLine(nrdow, 2, 'M', chartCode("700"), amount, day_)},
                                     month_);
    zux::xbase::workspace().closeAll();
    return folder;
  }
  bool has(const std::string& folder, const std::string& name) {
    return zux::os::exists(zux::testing::LedgerYear::file(folder, name));
  }

  // "6 Księgowanie dowodu z katalogu" of the documents menu, the package's
  // file typed: the posting begins.
  static void post(Station& s, const std::string& folder, const std::string& keys = "Enter") {
    s.type("16");
    ASSERT_TRUE(s.waitFor("Ścieżka i plik"_cp)) << s.screen();
    s.type(folder + "PACZKA.DBF");
    s.keys(keys);
  }
  // "5 Operacje okresowe", "1 Koniec miesiąca", "Zamknięcie": the close begins.
  static void closeMonth(Station& s) {
    s.type("51");
    ASSERT_TRUE(s.waitFor("PROCEDURA ZAMKNIĘCIA MIESIĄCA"_cp)) << s.screen();
    s.keys("Enter");
  }
  // The administrator's station closing the month, held once its intent
  // record is written; none (a failure added) when it did not get there.
  std::unique_ptr<Station> closingHeld() {
    auto a = at("A", "ADMIN", 0, "month_close.after_intent");
    if (!a) return nullptr;
    closeMonth(*a);
    if (a->held()) return a;
    ADD_FAILURE() << "the month close did not reach its hold point:\n" << a->screen();
    return nullptr;
  }
  // The rest of a close that went through: the next month as the new book
  // month, and the closing notice.
  static void finishClose(Station& s) {
    ASSERT_TRUE(s.waitFor("Wybierz nowy miesiąc księgowy"_cp)) << s.screen();
    s.keys("Enter");
    // The renumbering's notice when the new month has no postings yet.
    const std::string notice = utf8("Brak obrotów w zbiorze OBRMC"_cp), end = utf8("KONIEC PROCEDURY ZAMKNIĘCIA MIESIĄCA"_cp);
    for (int i = 0; i < 600; ++i) {
      const std::string screen = s.screen();
      if (screen.find(end) != std::string::npos) break;
      if (screen.find(notice) != std::string::npos) {
        s.keys("Enter");
        ASSERT_TRUE(s.waitForGone("Brak obrotów w zbiorze OBRMC"_cp)) << s.screen();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(s.waitFor("KONIEC PROCEDURY ZAMKNIĘCIA MIESIĄCA"_cp)) << s.screen();
    s.keys("Enter");
  }
  // Document entry ("1 Dowody księgowe", "1 Wprowadzanie dowodów") asked for
  // the package of the folder typed under "Paczka z katalogu ...".
  static void askForPackage(Station& s, const std::string& folder) {
    s.type(s.screen().find(utf8("0 Powrót"_cp)) != std::string::npos ? "1" : "11");
    ASSERT_TRUE(s.waitFor("Wybierz rodzaj paczki PK")) << s.screen();
    s.keys("End Enter");
    ASSERT_TRUE(s.waitFor("Podaj ścieżkę dostępu do zbioru PACZKA"_cp)) << s.screen();
    s.type(folder);
    s.keys("Enter");
  }
  // Position `nr` typed into the open box: debit, credit, amount, description;
  // saved (its first line in the list), the box of the next position opens.
  static void position(Station& s, int nr, const std::string& debit, const std::string& credit,
                       const std::string& amount, const std::string& tresc) {
    ASSERT_TRUE(s.waitFor("DOPISYWANIE  POZYCJI")) << s.screen();
    s.keys("Enter");
    s.type(debit);
    s.keys("Enter");
    s.type(credit);
    s.keys("Enter C-y");
    s.type(amount);
    s.keys("Enter Enter Enter Enter");
    s.type(tresc);
    s.keys("Enter");
    // The position saved, its account shown as typed.
    ASSERT_TRUE(s.waitFor(std::to_string(nr) + "/1    " + debit + " ")) << s.screen();
    ASSERT_TRUE(s.waitFor("DOPISYWANIE  POZYCJI")) << s.screen();
  }

  // Out of the open box of a new position and out of the entry form.
  static void leaveForm(Station& s) {
    ASSERT_TRUE(s.waitFor("DOPISYWANIE  POZYCJI")) << s.screen();
    s.keys("Escape");
    ASSERT_TRUE(s.waitForGone("DOPISYWANIE  POZYCJI")) << s.screen();
    s.keys("Escape");
    ASSERT_TRUE(s.waitForGone("Saldo:")) << s.screen();
  }

  void startDocument(Station& s);

  // The month's postings: document, journal line number, side, account, amount.
  std::vector<std::string> monthPostings() { return tableRows("OBRMC.DBF", "nrdow,lp,str,konto,wartosc"); }
  // A package's lines: document, position, side, account, amount.
  std::vector<std::string> packageLines(const std::string& folder) {
    return tableRows(zux::testing::LedgerYear::file(folder, "PACZKA.DBF"), "nrdow,nr_poz,kol_poz,str,konto,wartosc");
  }
  // The book month stored in the data set's settings.
  std::string bookMonth() {
    auto entries = zux::eval::readMemFile(findNoCase("FKMEM.MEM"));
    if (entries)
      for (const zux::eval::MemEntry& e : *entries)
        if (zux::eval::upper(e.name) == "MEMMM") return e.value.isText() ? e.value.text() : "?";
    return {};
  }
};

const std::string kWaitForLedger = "Proszę czekać na dostęp do zbiorów księgi"_cp;
const std::string kWaitForTable = "Proszę czekać na dostęp do zbioru"_cp;

// Two stations post at once: the second waits for the ledger, counting down,
// while the first is stopped half way through its posting, and posts once the
// first has finished; both packages are in the ledger whole, their journal
// lines numbered one after the other.
TEST_F(Stations, PostingsOfTwoStationsAtOnceArePostedOneAfterTheOther) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::string first = package("PIERWSZA", "FV/1", 100), second = package("DRUGA", "FV/2", 20);
  auto a = at("A", "ADMIN", 0, "posting.inside_postings");
  ASSERT_TRUE(a);
  post(*a, first);
  ASSERT_TRUE(a->held()) << a->screen();

  auto b = at("B", "KSIEGOWA", 60);
  ASSERT_TRUE(b);
  post(*b, second);
  ASSERT_TRUE(b->waitFor(kWaitForLedger)) << b->screen();
  EXPECT_TRUE(has(second, "PACZKA.DBF"));

  a->resume();
  EXPECT_TRUE(a->waitFor("Paczka dopisana.")) << a->screen();
  EXPECT_TRUE(b->waitFor("Paczka dopisana.")) << b->screen();
  const std::string cash = chartCode("100"), sales = chartCode("700");
  EXPECT_EQ(monthPostings(), (std::vector<std::string>{"FV/1|1|W|" + cash + "|100.0", "FV/1|1|M|" + sales + "|100.0",
                                                        "FV/2|2|W|" + cash + "|20.0", "FV/2|2|M|" + sales + "|20.0"}));
  EXPECT_EQ(tableRows("KSO.DBF", "konto,wn" + month_ + ",ma" + month_).at(1), cash + "|120.0|0.0");
  EXPECT_TRUE(has(first, "PIERWSZA.DBF"));
  EXPECT_TRUE(has(second, "DRUGA.DBF"));
}

// A station waiting for the ledger another station holds: at the end of the
// countdown it asks "Ponowić dostęp" (the countdown again) or "Rezygnacja";
// given up there, or with Esc during the countdown, its package stays as it
// was and nothing of it reaches the ledger. Posted again once the ledger is
// free, it goes in.
TEST_F(Stations, AStationGivingUpItsWaitForTheLedgerChangesNothing) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::string first = package("PIERWSZA", "FV/1", 100), second = package("DRUGA", "FV/2", 20);
  const std::vector<std::string> lines = packageLines(second);
  auto a = at("A", "ADMIN", 0, "posting.after_intent");
  ASSERT_TRUE(a);
  post(*a, first);
  ASSERT_TRUE(a->held()) << a->screen();

  auto b = at("B", "KSIEGOWA", 1);
  ASSERT_TRUE(b);
  post(*b, second);
  const std::string question = "Zbiory księgi chwilowo niedostępne:"_cp;
  ASSERT_TRUE(b->waitFor(question)) << b->screen();
  EXPECT_TRUE(b->waitFor("Ponowić dostęp"_cp)) << b->screen();
  // "Ponowić dostęp": the countdown again, then the question again; "Rezygnacja".
  b->keys("Enter");
  ASSERT_TRUE(b->waitFor(kWaitForLedger)) << b->screen();
  ASSERT_TRUE(b->waitFor(question)) << b->screen();
  b->keys("Right Enter");
  EXPECT_TRUE(b->waitFor("Brak dostępu do zbiorów. Dopisanie paczki niemożliwe."_cp)) << b->screen();
  b->keys("Enter");
  ASSERT_TRUE(b->toMainMenu()) << b->screen();
  // Esc typed with the file's Enter, read by the countdown, gives up at once.
  post(*b, second, "Enter Escape");
  EXPECT_TRUE(b->waitFor("Brak dostępu do zbiorów. Dopisanie paczki niemożliwe."_cp)) << b->screen();
  b->keys("Enter");
  ASSERT_TRUE(b->toMainMenu()) << b->screen();
  EXPECT_EQ(packageLines(second), lines);
  EXPECT_FALSE(has(second, "BLPOL.DBF"));

  // The first posting finished; the second package posted after it.
  a->resume();
  ASSERT_TRUE(a->waitFor("Paczka dopisana.")) << a->screen();
  EXPECT_EQ(monthPostings().size(), 2u);
  post(*b, second);
  EXPECT_TRUE(b->waitFor("Paczka dopisana.")) << b->screen();
  EXPECT_EQ(monthPostings().size(), 4u);
}

// Two stations ask for one package: the second is told that another station
// works there before it opens or types anything, and enters its document once
// the first has left; every line each station typed is in the package.
TEST_F(Stations, ASecondStationAskingForAPackageInUseIsToldAndLosesNothing) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  fs::create_directories(root_.path() / "PK1");
  auto a = at("A", "ADMIN");
  ASSERT_TRUE(a);
  // A new package in \PK1 ("TAK"), the month, identifier P1, document A1 with
  // the first journal and the offered dates, and its first position.
  askForPackage(*a, "\\PK1");
  ASSERT_TRUE(a->waitFor("Czy chcesz utworzyć PACZKĘ ?"_cp)) << a->screen();
  a->keys("Enter");
  ASSERT_TRUE(a->waitFor("Id.pacz:")) << a->screen();
  a->keys("Enter");
  a->type("P1");
  a->keys("Enter");
  a->type("A1");
  a->keys("Enter Enter Enter Enter");
  a->type("D");
  position(*a, 1, "100", "700", "50", "Sprzedaz");
  ASSERT_TRUE(a->waitFor("DOPISYWANIE  POZYCJI")) << a->screen();

  // The second station meanwhile: told, and back at the choice of packages.
  auto b = at("B", "KSIEGOWA");
  ASSERT_TRUE(b);
  askForPackage(*b, "\\PK1");
  EXPECT_TRUE(b->waitFor("Nie możesz wybrać tego katalogu. Ktoś tam pracuje."_cp)) << b->screen();
  b->keys("Enter");
  ASSERT_TRUE(b->waitFor("Wybierz rodzaj paczki PK")) << b->screen();
  b->keys("Escape");
  ASSERT_TRUE(b->waitForGone("Wybierz rodzaj paczki PK")) << b->screen();

  // The first goes on with its document and leaves the form.
  position(*a, 2, "131", "100", "20", "Wplata");
  ASSERT_TRUE(a->waitFor("DOPISYWANIE  POZYCJI")) << a->screen();
  leaveForm(*a);

  // Now the second enters its document B1 into the same package.
  askForPackage(*b, "\\PK1");
  ASSERT_TRUE(b->waitFor("Dow:")) << b->screen();
  b->type("B1");
  b->keys("Enter Enter Enter Enter");
  b->type("D");
  position(*b, 1, "100", "700", "10", "Sprzedaz");
  position(*b, 2, "131", "100", "5", "Wplata");
  ASSERT_TRUE(b->waitFor("DOPISYWANIE  POZYCJI")) << b->screen();
  leaveForm(*b);

  // The first in the package again: the second, asking for the package its
  // last run used, is told before anything opens.
  a->type("1");
  ASSERT_TRUE(a->waitFor("Dow:")) << a->screen();
  a->keys("Enter");
  ASSERT_TRUE(a->waitFor("Szukaj")) << a->screen();
  b->type("1");
  EXPECT_TRUE(b->waitFor("Paczka jest używana przez innego użytkownika."_cp)) << b->screen();
  b->keys("Enter");

  const std::string cash = chartCode("100"), bank = chartCode("131"), sales = chartCode("700");
  std::vector<std::string> lines = tableRows((root_.path() / "PK1" / "PACZKA.DBF").string(),
                                             "nrdow,nr_poz,kol_poz,str,konto,wartosc,nr_uzytk");
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "A1|1|1|W|" + cash + "|50.0|0", "A1|1|2|M|" + sales + "|50.0|0",
                       "A1|2|1|W|" + bank + "|20.0|0", "A1|2|2|M|" + cash + "|20.0|0",
                       "B1|1|1|W|" + cash + "|10.0|2", "B1|1|2|M|" + sales + "|10.0|2",
                       "B1|2|1|W|" + bank + "|5.0|2",  "B1|2|2|M|" + cash + "|5.0|2"}));
}

// A report printed while another station posts: its menu path from the main
// menu, the key that asks for it again from its own menu, its questions after
// the print file's name, the mark of its total line and that line's amounts
// once the first package (100 from cash to sales) is posted.
struct Printout {
  const char* name;
  const char* menu;
  const char* again;
  std::function<void(Station&)> ask;
  const char* total;
  std::vector<double> books;
};

void PrintTo(const Printout& p, std::ostream* os) { *os << p.name; }

class PrintoutsWhilePosting : public Stations, public ::testing::WithParamInterface<Printout> {};

// Asked while the posting is stopped half way, the report waits for the
// ledger's tables and prints the books after the posting; a report already
// open when another station begins to post prints the books before it, and
// the posting waits for it.
TEST_P(PrintoutsWhilePosting, ShowTheBooksBeforeOrAfterAPostingNeverHalf) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const Printout& report = GetParam();
  const std::string first = package("PIERWSZA", "FV/1", 100), second = package("DRUGA", "FV/2", 20);
  auto a = at("A", "ADMIN", 60, "posting.inside_postings");
  ASSERT_TRUE(a);
  post(*a, first);
  ASSERT_TRUE(a->held()) << a->screen();

  // The report to the print file WYDRUK.PRN.
  auto b = at("B", "KSIEGOWA", 60);
  ASSERT_TRUE(b);
  const fs::path printed = b->folder() / "WYDRUK.PRN";
  auto print = [&] {
    ASSERT_TRUE(b->waitFor("Drukarka wirtualna")) << b->screen();
    b->type("Z");
    ASSERT_TRUE(b->waitFor("Podaj nazwę zbioru"_cp)) << b->screen();
    b->keys("Enter");
    report.ask(*b);
    for (int i = 0; i < 600 && readFile(printed).find(report.total) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(b->waitForGone("Podaj nazwę zbioru"_cp)) << b->screen();
  };
  // Out of the report's destinations: its tables closed.
  auto leave = [&] {
    ASSERT_TRUE(b->waitFor("Drukarka wirtualna")) << b->screen();
    b->keys("Escape");
    ASSERT_TRUE(b->waitForGone("Drukarka wirtualna")) << b->screen();
  };
  auto total = [&] {
    std::istringstream in(readFile(printed));
    for (std::string l; std::getline(in, l);)
      if (l.find(report.total) != std::string::npos) return amountsOf(l);
    return std::vector<double>{};
  };
  b->type(report.menu);
  ASSERT_TRUE(b->waitFor(kWaitForTable)) << b->screen();
  a->resume();
  ASSERT_TRUE(a->waitFor("Paczka dopisana.")) << a->screen();
  a->keys("Enter");
  ASSERT_TRUE(a->toMainMenu()) << a->screen();
  print();
  leave();
  EXPECT_EQ(total(), report.books) << readFile(printed);
  fs::remove(printed);

  // The report open first (its destination asked): the posting waits for it.
  b->type(report.again);
  ASSERT_TRUE(b->waitFor("Drukarka wirtualna")) << b->screen();
  post(*a, second);
  ASSERT_TRUE(a->waitFor(kWaitForTable)) << a->screen();
  print();
  EXPECT_EQ(total(), report.books) << readFile(printed);
  EXPECT_FALSE(a->screen().find("Paczka dopisana.") != std::string::npos) << a->screen();
  leave();
  EXPECT_TRUE(a->waitFor("Paczka dopisana.")) << a->screen();
  EXPECT_EQ(monthPostings().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, PrintoutsWhilePosting,
    ::testing::Values(
        // "3 Wydruki", "1 Wydruki ze zbiorów miesięcznych", "3 Obroty dla
        // wybranego konta", accounts from 100 to 100: the month's postings.
        Printout{"AccountLedger", "313", "3",
                 [](Station& s) {
                   s.type("100");
                   s.keys("Enter");
                   s.type("100");
                   s.keys("NPage");
                 },
                 "RAZEM:", {100, 0}},
        // "3 Wydruki", "4 Wydruki z kartoteki sald i obrotów", "6 Zestawienie
        // obrotów i sald dla kont anal.", every account with the control
        // levels of the settings: the chart's turnovers.
        Printout{"TrialBalance", "346", "6", [](Station& s) { s.keys("End Up Enter NPage NPage"); },
                 "PRZEDSI", {0, 0, 100, 100, 100, 100, 0, 0}}),
    [](const ::testing::TestParamInfo<Printout>& info) { return std::string(info.param.name); });

// A station's entry of a new document into a new package \PK1: the month,
// identifier P1, number B1 with the offered journal and dates, and its first
// position; the box of the next position stays open.
void Stations::startDocument(Station& s) {
  fs::create_directories(root_.path() / "PK1");
  askForPackage(s, "\\PK1");
  ASSERT_TRUE(s.waitFor("Czy chcesz utworzyć PACZKĘ ?"_cp)) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.waitFor("Id.pacz:")) << s.screen();
  s.keys("Enter");
  s.type("P1");
  s.keys("Enter");
  s.type("B1");
  s.keys("Enter Enter Enter Enter");
  s.type("D");
  position(s, 1, "100", "700", "10", "Sprzedaz");
  ASSERT_TRUE(s.waitFor("DOPISYWANIE  POZYCJI")) << s.screen();
}

// The month close while another station enters a document: the close waits
// for the settlements the entry holds and asks; given up ("Rezygnacja") it has
// changed nothing, and the entry goes on, its document whole. Once the entry
// has left, the close goes through.
TEST_F(Stations, TheMonthCloseWaitsForADocumentBeingEnteredAndGivenUpChangesNothing) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  // The package's folder in the catalogue without the mark of a package to be
  // posted before the close (which would refuse the close at once).
  fs::create_directories(root_.path() / "PK1");
  listPackageFolder("PK1", "\\PK1\\");
  const std::string before = zux::booking::test::readLedger(root_, year_.string());
  auto b = at("B", "KSIEGOWA");
  ASSERT_TRUE(b);
  startDocument(*b);

  auto a = at("A", "ADMIN", 1);
  ASSERT_TRUE(a);
  closeMonth(*a);
  ASSERT_TRUE(a->waitFor("Zbiór chwilowo niedostępny"_cp)) << a->screen();
  EXPECT_TRUE(a->waitFor("ROZLICZ.DBF")) << a->screen();
  a->keys("Right Enter");
  ASSERT_TRUE(a->waitFor("Zbiór używany przez inny program lub obszar"_cp)) << a->screen();
  a->keys("Enter");
  ASSERT_TRUE(a->waitForGone("Zbiór używany przez inny program lub obszar"_cp)) << a->screen();
  EXPECT_EQ(zux::booking::test::readLedger(root_, year_.string()), before);
  EXPECT_EQ(bookMonth(), month_);
  EXPECT_FALSE(fs::exists(year_ / "ZMIANA.ZUX"));

  position(*b, 2, "131", "100", "5", "Wplata");
  leaveForm(*b);
  const std::string cash = chartCode("100"), bank = chartCode("131"), sales = chartCode("700");
  EXPECT_EQ(packageLines("\\PK1\\"), (std::vector<std::string>{"B1|1|1|W|" + cash + "|10.0", "B1|1|2|M|" + sales + "|10.0",
                                                              "B1|2|1|W|" + bank + "|5.0", "B1|2|2|M|" + cash + "|5.0"}));

  a->keys("1");
  ASSERT_TRUE(a->waitFor("PROCEDURA ZAMKNIĘCIA MIESIĄCA"_cp)) << a->screen();
  a->keys("Enter");
  finishClose(*a);
  EXPECT_NE(bookMonth(), month_);
}

// Document entry asked for while another station closes the month: the entry
// waits for the settlements the close holds and is refused, naming the
// table, before anything is typed; once the close is done it opens.
TEST_F(Stations, DocumentEntryDuringTheMonthCloseIsRefusedBeforeAnythingIsTyped) {
  auto a = closingHeld();
  ASSERT_TRUE(a);

  auto b = at("B", "KSIEGOWA", 1);
  ASSERT_TRUE(b);
  fs::create_directories(root_.path() / "PK1");
  askForPackage(*b, "\\PK1");
  ASSERT_TRUE(b->waitFor("Czy chcesz utworzyć PACZKĘ ?"_cp)) << b->screen();
  b->keys("Enter");
  ASSERT_TRUE(b->waitFor("Zbiór używany przez inny program lub obszar"_cp)) << b->screen();
  EXPECT_TRUE(b->waitFor("ROZLICZ.DBF")) << b->screen();
  b->keys("Enter");
  ASSERT_TRUE(b->waitForGone("ROZLICZ.DBF")) << b->screen();
  EXPECT_EQ(b->screen().find("DOPISYWANIE"), std::string::npos) << b->screen();

  // The close done, the entry opens the package the refused run remembered.
  a->resume();
  finishClose(*a);
  b->type("1");
  ASSERT_TRUE(b->waitFor("Id.pacz:")) << b->screen();
  b->keys("Enter");
  b->type("P1");
  b->keys("Enter");
  b->type("B1");
  b->keys("Enter Enter Enter Enter");
  b->type("D");
  position(*b, 1, "100", "700", "10", "Sprzedaz");
  leaveForm(*b);
  EXPECT_EQ(packageLines("\\PK1\\").size(), 2u);
}

// A posting waiting for the month close of another station: once the close
// is done, the package of the closed month is refused with the closed month's
// message and stays as it was; nothing of it reaches the ledger.
TEST_F(Stations, APostingWaitingForTheMonthCloseIsRefusedForTheClosedMonth) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::string folder = package("PIERWSZA", "FV/1", 100);
  const std::vector<std::string> lines = packageLines(folder);
  auto a = closingHeld();
  ASSERT_TRUE(a);

  auto b = at("B", "KSIEGOWA", 60);
  ASSERT_TRUE(b);
  post(*b, folder);
  ASSERT_TRUE(b->waitFor(kWaitForLedger)) << b->screen();
  a->resume();
  finishClose(*a);
  EXPECT_TRUE(b->waitFor("Miesiąc ten został już zamknięty - księgowanie jest niemożliwe."_cp)) << b->screen();
  b->keys("Enter");
  EXPECT_EQ(packageLines(folder), lines);
  EXPECT_TRUE(monthPostings().empty());
  EXPECT_TRUE(tableRows("OBRROCZ.DBF", "nrdow").empty());
  EXPECT_NE(bookMonth(), month_);
}

// The month close waiting for another station's posting: the close waits for
// the ledger, and once the posting is done closes the month with the posted
// package in it.
TEST_F(Stations, TheMonthCloseWaitsForAPostingAndClosesItWithTheMonth) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::string folder = package("PIERWSZA", "FV/1", 100);
  auto b = at("B", "KSIEGOWA", 0, "posting.inside_postings");
  ASSERT_TRUE(b);
  post(*b, folder);
  ASSERT_TRUE(b->held()) << b->screen();

  auto a = at("A", "ADMIN", 60);
  ASSERT_TRUE(a);
  closeMonth(*a);
  ASSERT_TRUE(a->waitFor(kWaitForLedger)) << a->screen();
  b->resume();
  EXPECT_TRUE(b->waitFor("Paczka dopisana.")) << b->screen();
  finishClose(*a);
  EXPECT_TRUE(monthPostings().empty());
  EXPECT_EQ(tableRows("OBRROCZ.DBF", "nrdow,mm,wartosc"),
            (std::vector<std::string>{"FV/1|" + month_ + "|100.0", "FV/1|" + month_ + "|100.0"}));
  EXPECT_NE(bookMonth(), month_);
}

// Two stations closing the month at once: the second waits for the ledger,
// and once the first has closed the month it is told so and closes nothing
// more; the book month is the one the first chose.
TEST_F(Stations, TheSecondOfTwoMonthClosesAtOnceClosesNothingMore) {
  auto a = closingHeld();
  ASSERT_TRUE(a);
  auto b = at("B", "KSIEGOWA", 60);
  ASSERT_TRUE(b);
  closeMonth(*b);
  ASSERT_TRUE(b->waitFor(kWaitForLedger)) << b->screen();
  a->resume();
  finishClose(*a);
  const std::string closed = bookMonth();
  EXPECT_NE(closed, month_);
  EXPECT_TRUE(b->waitFor("został w międzyczasie zamknięty na innym stanowisku."_cp)) << b->screen();
  EXPECT_TRUE(b->waitFor("Zamknięcie miesiąca przerwane."_cp)) << b->screen();
  b->keys("Enter");
  ASSERT_TRUE(b->waitForGone("Zamknięcie miesiąca przerwane."_cp)) << b->screen();
  EXPECT_EQ(bookMonth(), closed);
}

// The demo's second user at a station of his own: the journals offered for his
// document are the demo's three, and his document stands with his header
// (his journal, the offered dates, his user number); the form offers him no
// adding of positions, his right level being below 4.
TEST_F(Zux, TheDemosOperatorEntersADocumentIntoHisJournal) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // "1 Dowody księgowe", "1 Wprowadzanie dowodów", "Paczka z katalogu ..." with
  // a new package ("TAK"); the month, an identifier, number B1; the journals
  // offered (Tab).
  auto header = [this](const char* folder, const char* id) {
    fs::create_directories(root_.path() / folder);
    return std::string("OPERATOR{Enter}11{End}{Enter}\\") + folder + "{Enter}{Enter}{Enter}" + id + "{Enter}B1{Enter}{Tab}";
  };
  EXPECT_EQ(run(header("PK2", "P2")), 0) << errors();
  for (const std::string& journal : {std::string("BK  Bank"), "DZ  Dziennik główny"_cp, "KP  Kasa - przyjęcia"_cp})
    EXPECT_TRUE(shows(journal)) << utf8(journal) << "\n" << dump();
  // The last of them taken, and the offered dates.
  EXPECT_EQ(run(header("PK3", "P3") + "{End}{Enter}{Enter}{Enter}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Dow:B1")) << dump();
  EXPECT_TRUE(shows("Dziennik:KP  Kasa - przyjęcia"_cp)) << dump();
  EXPECT_TRUE(shows("Użytk. 1 OPERATOR"_cp)) << dump();
  EXPECT_FALSE(shows("Nie masz uprawnień do żadnego dziennika."_cp)) << dump();
  EXPECT_FALSE(shows("Dopisz")) << dump();
}

}  // namespace
