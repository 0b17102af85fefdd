// Posting a package end to end: the result codes as a table, and one package
// (a pair, a cost position, a settlement line with an empty identifier, a new
// account) checked by the independent reader, kept under its identifier, a
// second package of the same identifier asking for another name.
#include "booking/posting/posting_run.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "booking/entry/entry_positions.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking/posting/posting_intent.hpp"
#include "booking/posting/posting_menus.hpp"
#include "booking/posting/posting_steps.hpp"
#include "booking/posting/posting_trial.hpp"
#include "booking_fixture.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"
#include "data/workdir.hpp"
#include "folders_aside.hpp"
#include "ledger_reader.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/scope_guard.hpp"
#include "session/datasets_year.hpp"
#include "session/files.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"
#include "startup/menus.hpp"
#include "support/fork_child.hpp"
#include "support/temp_dir.hpp"
#include "ui/screen_rows.hpp"

// The files this program waits onto the disk, recorded while a test asks for
// it; every call goes on to the C library's.
namespace {
std::atomic<bool> gRecordSyncs{false};
std::mutex gSyncedMutex;
std::vector<std::string> gSynced;
}  // namespace

extern "C" int fsync(int fd) {
  using Real = int (*)(int);
  static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
  if (gRecordSyncs) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    std::lock_guard lock(gSyncedMutex);
    gSynced.push_back(ec ? std::string() : target.string());
  }
  return real(fd);
}

namespace zux::booking::test {
namespace {

using testing::PackageLine;

// Accounts of full length (DL_K 13 in the demo installation), new to the chart:
// their synthetic accounts are in the plan but for the last one.
const char* kCash = "1000000000001";
const char* kSettle = "2010000000001";
const char* kCost = "4010000000001";
const char* kSale = "7000000000001";
const char* kNew = "7020000000001";

PackageLine line(const char* nrdow, int poz, int kol, int kolp, char side, const char* konto, double amount,
                 char kind = ' ', const char* konto4 = "") {
  PackageLine l;
  l.nrdow = nrdow;
  l.nrPoz = poz;
  l.kolPoz = kol;
  l.kolPozp = kolp;
  l.side = side;
  l.konto = konto;
  l.amount = amount;
  l.dataK = day(10);
  l.dataDow = day(9);
  l.tresc = "opis";
  l.kind = kind;
  l.konto4 = konto4;
  return l;
}

// A pair on a settlement account, a cost position (its class-4 account on the
// first line), and a line on an account new to the chart.
std::vector<PackageLine> goodPackage() {
  return {line("FV/1", 1, 1, 2, 'W', kSettle, 100), line("FV/1", 1, 2, 1, 'M', kSale, 100),
          line("FV/1", 2, 1, 2, 'W', kCost, 30.5, 'K', kCost), line("FV/1", 2, 2, 1, 'M', kCash, 30.5, 'K'),
          line("FV/2", 1, 1, 2, 'W', kCash, 12.25), line("FV/2", 1, 2, 1, 'M', kNew, 12.25)};
}

class Posting : public BookingTest {
 public:
  // The named tables of the year's folder as python3-dbf reads them (each
  // table's name and fields, then a line per record); `rc` the reader's status.
  std::string dumped(const std::string& tables, int& rc);
  void SetUp() override {
    BookingTest::SetUp();
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(root.path());
    settings({{"MEMMM", Value("03")}, {"MEMAUTO", Value(true)}, {"MEMRENAM", Value(true)}, {"MEMMC2", Value(false)},
              {"MEMNUMDZ", Value("M")}, {"MEMKTRSUM", Value(false)}, {"MEMKOSZ", Value(false)}});
    std::string control = session::controlFileIn(data::SETARCH("00_FIN"));
    if (!session::writeMemEntries(control, {{"CHK_MC", Value(data::memmc())}, {"CHK_MM", Value("03")}})) {
      ASSERT_TRUE(session::WEZ_MEM());
    }
    eval::varSet("CHK_MC", Value(data::memmc()));
    eval::varSet("CHK_MM", Value("03"));
    eval::varSet("MEMM14", Value(false));
    SETCMCDOP("");
  }
  void TearDown() override {
    std::filesystem::current_path(cwd);
    BookingTest::TearDown();
  }
  void settings(const std::vector<eval::MemEntry>& entries) {
    std::string file = session::settingsFileIn(data::SETARCH("00_FIN"));
    ASSERT_TRUE(session::writeMemEntries(file, entries));
    ASSERT_TRUE(session::FKVARLOAD(file));
  }
  // A package folder with the lines and its settings (identifier, month).
  std::string package(const std::string& name, const std::vector<PackageLine>& lines, const std::string& id = "ABC",
                      const std::string& month = "03") {
    std::string folder = ledger.packageFolder(name);
    ledger.package(folder, lines);
    eval::varSet("PACZ_NR", Value(text::padRight(id, 8)));
    eval::varSet("PACZ_MCKS", Value(month));
    eval::varSet("PACZ_SUM", Value(0.0));
    savePackageSettings(folder);
    setCurrentFolder(folder);
    return folder;
  }
  std::string year() const { return data::SETARCH("01_BA1"); }
  void answer(std::deque<int> a) { answers = std::move(a); }
  // The new-accounts list read and left with Enter, then "Dopisanie".
  void acceptNewAccounts() {
    answers = {2};
    console::headless()->script(console::parseKeyScript("{Enter}"));
  }
  std::string reader() { return readLedger(root, testing::LedgerYear::host(year())); }
  std::string said() const {
    std::string out;
    for (const std::string& a : alerts) out += text::toUtf8(a) + "\n";
    return out;
  }
  // Another station posting the package of `folder` in a forked process,
  // stopped at its new-accounts question ("Dopisanie") with the package and
  // the ledger held until the test lets it go on.
  struct HeldPosting {
    pid_t pid = -1;
    int stopped = -1, go = -1;
  };
  // False when the station ended before its question (`why` says how).
  bool holdPosting(const std::string& folder, HeldPosting& h, std::string& why) {
    int stopped[2], go[2];
    if (::pipe(stopped) != 0 || ::pipe(go) != 0) return false;
    h.pid = ::fork();
    if (h.pid == 0) {
      ::close(stopped[0]);
      ::close(go[1]);
      console::setInputEndedHandler([]() -> int { return console::K_ENTER; });
      frontend.onAlert = [&](const std::string&, const std::vector<std::string>& buttons) {
        for (std::size_t b = 0; b < buttons.size(); ++b)
          if (buttons[b] == "Dopisanie") {
            char ch = 'h';
            if (::write(stopped[1], &ch, 1) != 1 || ::read(go[0], &ch, 1) != 1) ::_exit(99);
            return int(b) + 1;
          }
        return 1;
      };
      setCurrentFolder(folder);
      SETCMCDOP("");
      ::_exit(FKPR_DOP("pk"));
    }
    ::close(stopped[1]);
    ::close(go[0]);
    h.stopped = stopped[0];
    h.go = go[1];
    char ch = 0;
    if (::read(h.stopped, &ch, 1) == 1) return true;
    const int st = ended(h);
    why = "the first station ended before its question: " + std::to_string(WIFEXITED(st) ? WEXITSTATUS(st) : -st);
    return false;
  }
  // Lets the held station go on: its wait status once it has ended.
  int letGo(HeldPosting& h) {
    char ch = 'g';
    EXPECT_EQ(::write(h.go, &ch, 1), 1);
    return ended(h);
  }
  int ended(HeldPosting& h) {
    int st = 0;
    ::waitpid(h.pid, &st, 0);
    for (int fd : {h.stopped, h.go}) ::close(fd);
    return st;
  }
  std::filesystem::path cwd;
};

// Screen rows as one text to show in a failure.
std::string screenText(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += text::toUtf8(r) + "\n";
  return out;
}

TEST_F(Posting, APackageIsPostedWholeAndKeptUnderItsIdentifier) {
  std::string before = reader();
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  std::string folder = package("A", goodPackage());
  acceptNewAccounts();
  ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
  EXPECT_EQ(reader(), "counts OBRMC=6 KOSZTY=1 ROZLICZ=1 NOWEKONT=5 DEFPLK=6 KSO=10\n");
  auto posted = rows(year(), "OBRMC.DBF", {"NRDOW", "NR_POZ", "KONTO", "KONTOP", "LP", "TRANS", "MM"});
  ASSERT_EQ(posted.size(), 6u);
  std::map<std::string, std::string> lpOf, contraOf;
  for (const auto& r : posted) {
    EXPECT_EQ(r[5], "1");
    EXPECT_EQ(r[6], "03");
    lpOf[text::trim(r[0]) + "/" + r[1] + text::trim(r[2])] = text::trim(r[4]);
    contraOf[text::trim(r[2])] = text::trim(r[3]);
  }
  // One number per position of the journal, the next position the next number.
  EXPECT_EQ(lpOf["FV/1/1" + std::string(kSettle)], lpOf["FV/1/1" + std::string(kSale)]);
  EXPECT_NE(lpOf["FV/1/1" + std::string(kSettle)], lpOf["FV/1/2" + std::string(kCost)]);
  EXPECT_EQ(contraOf[kSettle], kSale);
  EXPECT_EQ(contraOf[kNew], kCash);
  EXPECT_FALSE(has(folder, kLines));
  EXPECT_TRUE(has(folder, "ABC.DBF"));
  EXPECT_FALSE(has(folder, "DOW_PK.DBF"));
  EXPECT_FALSE(has(year(), kIntentFile));

  // A second package of the identifier cannot take the name: the user is asked.
  package("A", {line("FV/3", 1, 1, 2, 'W', kCash, 5), line("FV/3", 1, 2, 1, 'M', kSale, 5)});
  alerts.clear();
  answers = {2};  // "Skasować paczkę"
  ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
  EXPECT_NE(said().find(text::toUtf8("Paczce nie można nadać nazwy ABC"_cp)), std::string::npos) << said();
  EXPECT_TRUE(has(folder, "ABC.DBF"));  // the earlier one kept
  EXPECT_FALSE(has(folder, kLines));
  EXPECT_EQ(reader(), "counts OBRMC=8 KOSZTY=1 ROZLICZ=1 NOWEKONT=5 DEFPLK=6 KSO=10\n");
}

// A position whose deletion in the entry form was killed half-way is deleted
// whole before the package is checked and posted: no half of it reaches the ledger.
TEST_F(Posting, AHalfDeletedPositionIsFinishedBeforeThePackagePosts) {
  if (reader().empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  std::string folder = package("H", {line("FV/3", 1, 1, 2, 'W', kCash, 5), line("FV/3", 1, 2, 1, 'M', kSale, 5),
                                     line("FV/3", 2, 1, 2, 'W', kCash, 7), line("FV/3", 2, 2, 1, 'M', kSale, 7)});
  xbase::workspace().closeAll();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv(os::kCrashPointVariable, "position_delete.inside", 1);
    bool ok = data::OPENPACZ(false, std::nullopt, "", folder);
    if (ok) {
      xbase::Area& lines = *xbase::workspace().find("PACZKA");
      lines.setOrder(1);
      ok = deletePosition(lines, WEZ_1POZ(lines, 3));
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_TRUE(has(folder, "POZYCJA.ZUX"));
  acceptNewAccounts();
  ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
  auto posted = rows(year(), "OBRMC.DBF", {"NRDOW", "NR_POZ", "WARTOSC"});
  ASSERT_EQ(posted.size(), 2u);
  for (const auto& r : posted) EXPECT_EQ(r[1], "1") << r[2];
  EXPECT_FALSE(has(folder, "POZYCJA.ZUX"));
}

TEST_F(Posting, EachRefusalHasItsCodeAndLeavesTheLedger) {
  std::string before = reader();
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  auto balanced = [] {
    return std::vector<PackageLine>{line("D/1", 1, 1, 2, 'W', kCash, 7), line("D/1", 1, 2, 1, 'M', kSale, 7)};
  };
  struct Case {
    const char* name;
    int code;
    std::function<void(Posting&)> arrange;
  } cases[] = {
      {"no right", kNoRight, [&](Posting& t) {
         t.package("C1", balanced());
         session::UserRecord u = session::currentUser();
         u.rights = std::string(25, '5');
         session::setCurrentUser(u);
       }},
      {"finally closed", kFinallyClosed, [&](Posting& t) {
         t.package("C2", balanced());
         t.settings({{"MEMM14", Value(true)}});
       }},
      {"year start", kBadYearStart, [&](Posting& t) {
         t.package("C3", balanced());
         t.settings({{"MEMMM", Value("04")}});
         console::headless()->script(console::parseKeyScript("{Esc}"));
       }},
      {"no identifier", kNoIdentifier, [&](Posting& t) {
         std::string f = t.package("C6", balanced());
         std::filesystem::remove(testing::LedgerYear::file(f, kSettings));
         console::headless()->script(console::parseKeyScript("{Esc}"));
       }},
      {"month before the book month", kBadMonth, [&](Posting& t) { t.package("C7", balanced(), "ABC", "02"); }},
      {"empty", kEmpty, [&](Posting& t) { t.package("C8", {}); }},
      {"faults", kFaults, [&](Posting& t) {
         t.package("C11", {line("D/1", 1, 1, 2, 'W', kCash, 7), line("D/1", 1, 2, 1, 'M', kSale, 6)});
       }},
      {"the new accounts refused", kNoPlan, [&](Posting& t) {
         t.package("C12", balanced());
         t.acceptNewAccounts();
         t.answer({1});  // the list left, then "Rezygnacja"
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session::UserRecord admin = session::currentUser();
    c.arrange(*this);
    alerts.clear();
    EXPECT_EQ(FKPR_DOP("pk"), c.code) << said();
    answers.clear();
    session::setCurrentUser(admin);
    settings({{"MEMMM", Value("03")}, {"MEMM14", Value(false)}});
    EXPECT_EQ(reader(), before);
    EXPECT_TRUE(has(currentFolder(), kLines));
    EXPECT_FALSE(has(year(), kIntentFile));
  }

  // A table held by another program: 4; the duplicate of a posted document: 13.
  std::string folder = package("C4", balanced());
  {
    zux::testing::Holder other([&] { return data::TAVOOPEN(133, {}, "E", nullptr, year()); });
    ASSERT_TRUE(other.took());
    EXPECT_EQ(FKPR_DOP("pk"), kNoAccess);
  }
  EXPECT_EQ(reader(), before);
  // The package folder held by another program (a station entering into it): 5.
  {
    zux::testing::Holder other([&] {
      static data::PathLock held;
      return data::LOCKPATH(folder, held);
    });
    ASSERT_TRUE(other.took());
    EXPECT_EQ(FKPR_DOP("pk"), kPackageOpen);
  }
  EXPECT_EQ(reader(), before);
  EXPECT_TRUE(has(folder, kLines));
  acceptNewAccounts();
  ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
  std::string after = reader();
  package("C13", balanced());
  EXPECT_EQ(FKPR_DOP("pk"), kDuplicate);
  EXPECT_EQ(reader(), after);
  auto faults = rows(currentFolder(), "BLPOL.DBF", {"POZOS", "NRDOW"});
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0][0], "6");
}

// The new accounts are shown in a browse window before the question whether to
// go on; sub-accounts missing from a checked dictionary in another, which ends
// the posting without the question.
TEST_F(Posting, NewAccountsAndMissingSubAccountsAreListedInBrowseWindows) {
  std::vector<std::string> shown;
  int waits = 0;
  console::setInputEndedHandler([&]() -> int {
    ++waits;
    shown = ui::test::shownRows(0, console::desktopRows() - 1);
    return console::K_ENTER;
  });
  auto onScreen = [&](const std::string& what) {
    return std::any_of(shown.begin(), shown.end(), [&](const std::string& r) { return r.find(what) != std::string::npos; });
  };
  const std::string question = "Wybierz opcję \"Rezygnacja\" jeśli chcesz przerwać dopisywanie paczki."_cp;

  package("B1", goodPackage());
  answers = {1};  // "Rezygnacja"
  EXPECT_EQ(FKPR_DOP("pk"), kNoPlan) << said();
  EXPECT_EQ(waits, 1);
  for (const char* s : {"WYKAZ NOWYCH", "KONT W SYSTEMIE", kCash, kSettle, kCost, kSale, kNew})
    EXPECT_TRUE(onScreen(s)) << s << "\n" << screenText(shown);
  EXPECT_TRUE(onScreen("ENTER lub ESC - kończy przeglądanie"_cp));
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back(), question);

  sales700Dictionary();
  alerts.clear();
  waits = 0;
  EXPECT_EQ(FKPR_DOP("pk"), kNoPlan) << said();
  EXPECT_EQ(waits, 1);
  for (const std::string& s : {"Należy dopisać wymienione subkonta do wskazanych słowników"_cp,
                               "lub poprawić symbole kont w dokumentach !"_cp,
                               "Dopisywanie paczki zostało przerwane !!!"_cp,
                               "NR DOW. KONTO        SUBKONTO  SŁOWNIK"_cp, " Enter, Esc - koniec przeglądania."_cp,
                               std::string("FV/1")})
    EXPECT_TRUE(onScreen(s)) << text::toUtf8(s) << "\n" << screenText(shown);
  EXPECT_TRUE(std::none_of(alerts.begin(), alerts.end(), [&](const std::string& a) { return a == question; }));
  EXPECT_TRUE(has(currentFolder(), kLines));
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> filesOf(const std::string& hostDir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(hostDir, ec))
    if (e.is_regular_file()) out[e.path().filename().string()] = zux::testing::readFile(e.path().string());
  return out;
}

std::vector<PackageLine> balanced(const char* nrdow = "D/1") {
  return {line(nrdow, 1, 1, 2, 'W', kCash, 7), line(nrdow, 1, 2, 1, 'M', kSale, 7)};
}

// A run over five packages: posted, faults, no package, a refusal of access
// (the month's postings held by another program) that stops the run, and one
// never reached. The report joins the fault lists and the folders' lists go.
TEST_F(Posting, AMultiPackageRunReportsEachPackageAndStopsAtARefusal) {
  std::string before = reader();
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  std::string posted = package("M1", balanced("D/1"), "M1");
  std::string faulty = package("M2", {line("D/2", 1, 1, 2, 'W', kCash, 7), line("D/2", 1, 2, 1, 'M', kSale, 6)}, "M2");
  std::string none = ledger.packageFolder("M3");
  std::string refused = package("M4", balanced("D/4"), "M4");
  std::string untouched = package("M5", balanced("D/5"), "M5");
  PackageOperation posting = [] { return FKPR_DOP("pk"); };
  std::vector<RunRow> rows;
  acceptNewAccounts();
  SETCMCDOP("");
  EXPECT_TRUE(GENONEPK(posted, "paczka.dbf", "Pierwsza", rows, posting)) << said();
  std::string afterFirst = reader();
  EXPECT_TRUE(GENONEPK(faulty, "paczka.dbf", "Druga", rows, posting));
  EXPECT_TRUE(GENONEPK(none, "paczka.dbf", "Trzecia", rows, posting));
  {
    zux::testing::Holder other([&] { return data::TAVOOPEN(133, {}, "E", nullptr, year()); });
    ASSERT_TRUE(other.took());
    EXPECT_FALSE(GENONEPK(refused, "paczka.dbf", "Czwarta", rows, posting));
  }
  std::vector<std::pair<std::string, int>> got;
  for (const RunRow& r : rows) got.push_back({r.name + " " + r.text, r.code});
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"Pierwsza Paczka dopisana.", 0},
                                                           {"Druga Paczka zawiera błędy"_cp, 11},
                                                           {"Trzecia Brak podanej paczki.", 99},
                                                           {"Czwarta Brak dostępu do zbiorów"_cp, 4}}));
  int stops = 0;
  for (const std::string& a : alerts) stops += a == "Błąd Brak dostępu do zbiorów.;Dalsze przetwarzanie nie jest możliwe."_cp;
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(reader(), afterFirst);  // only the first package is in the ledger
  EXPECT_TRUE(has(untouched, kLines));
  EXPECT_TRUE(has(faulty, kLines));
  EXPECT_TRUE(has(faulty, "BLPOL.DBF"));

  // The report: a browse of one row per package, read and left with Esc, then every list gone.
  std::vector<std::string> shown;
  console::setInputEndedHandler([&]() -> int {
    shown = ui::test::shownRows(0, console::desktopRows() - 1);
    return console::K_ESC;
  });
  RAPKS(year(), "BLALLP", rows);
  console::setInputEndedHandler(nullptr);
  auto row = [&](const std::string& a, const std::string& b) {
    return std::any_of(shown.begin(), shown.end(), [&](const std::string& r) {
      std::size_t at = r.find(a);
      return at != std::string::npos && r.find(b, at + a.size()) != std::string::npos;
    });
  };
  EXPECT_TRUE(row("Raport z księgowania"_cp, "")) << screenText(shown);
  EXPECT_TRUE(row("Nazwa folderu", "Komentarz"));
  EXPECT_TRUE(row("Pierwsza", "Paczka dopisana."));
  EXPECT_TRUE(row("Druga", "Paczka zawiera błędy"_cp)) << screenText(shown);
  EXPECT_TRUE(row("Trzecia", "Brak podanej paczki."));
  EXPECT_TRUE(row("Czwarta", "Brak dostępu do zbiorów"_cp));
  EXPECT_TRUE(row("Enter - raport szczegółowy"_cp, ""));
  EXPECT_TRUE(row("Esc - wyjście"_cp, ""));
  for (const std::string& f : {posted, faulty, refused}) EXPECT_FALSE(has(f, "BLPOL.DBF")) << f;
  EXPECT_FALSE(has(year(), "BLALLP.DBF"));
}

// The joint list holds the faults of every refused package, each with its folder.
TEST_F(Posting, TheReportJoinsTheFaultListsOfTheRefusedPackages) {
  std::string a = package("J1", {line("J/1", 1, 1, 2, 'W', kCash, 7), line("J/1", 1, 2, 1, 'M', kSale, 6)}, "J1");
  std::string b = package("J2", {line("J/2", 1, 1, 2, 'W', kCash, 5), line("J/2", 1, 2, 1, 'M', kSale, 4)}, "J2");
  std::vector<RunRow> rows;
  PackageOperation posting = [] { return FKPR_DOP("pk"); };
  ASSERT_TRUE(GENONEPK(a, "paczka.dbf", "J1", rows, posting));
  ASSERT_TRUE(GENONEPK(b, "paczka.dbf", "J2", rows, posting));
  // Enter on a row, then the output dispatcher's first destination (the
  // preview); what the screen shows when the keys run out is kept, Esc leaves.
  std::vector<std::string> shown;
  console::headless()->script(console::parseKeyScript("{Enter}{Enter}"));
  console::setInputEndedHandler([&]() -> int {
    for (const std::string& row : ui::test::shownRows(0, console::maxRow())) shown.push_back(row);
    return console::K_ESC;
  });
  RAPKS(year(), "BLALLP", rows);
  console::setInputEndedHandler(nullptr);
  auto onScreen = [&](const std::string& what) {
    return std::any_of(shown.begin(), shown.end(), [&](const std::string& r) { return r.find(what) != std::string::npos; });
  };
  EXPECT_TRUE(onScreen(text::trim(a)));
  EXPECT_TRUE(onScreen(text::trim(b)));
  // The multi-package layout: the month alone heads it, no package identifier.
  EXPECT_TRUE(onScreen("MIESI"));
  EXPECT_FALSE(onScreen("ID. PACZKI"));
  EXPECT_FALSE(has(year(), "BLALLP.DBF"));
}

// The path dialog's text: a folder takes its PACZKA.DBF, the file itself is
// taken, another file or nothing is refused.
TEST_F(Posting, ThePathDialogTakesAFolderOrItsPackageFileOnly) {
  std::string folder = package("K1", balanced());
  std::filesystem::path other = std::filesystem::path(testing::LedgerYear::host(folder)) / "ABC.DBF";
  std::ofstream(other) << "x";
  struct Case {
    std::string typed, want;
  } cases[] = {
      {folder, folder + "PACZKA.DBF"},
      {folder.substr(0, folder.size() - 1), folder + "PACZKA.DBF"},
      {folder + "PACZKA.DBF", folder + "PACZKA.DBF"},
      {folder + "paczka.dbf", folder + "paczka.dbf"},
      {folder + "ABC.DBF", ""},
      {folder + "NIMA\\", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(packagePathOf(c.typed), c.want) << c.typed;

  // Typed in the dialog: the operation runs on that folder, then "Paczka dopisana.".
  setCurrentFolder("");
  std::string ran;
  console::headless()->script(console::parseKeyScript(folder + "{Enter}"));
  KSPACZDIR([&] {
    ran = currentFolder();
    return int(kPosted);
  });
  EXPECT_EQ(ran, folder);
  EXPECT_EQ(alerts.back(), "Paczka dopisana.");
  EXPECT_EQ(currentFolder(), "");  // the package folder as before
}

// Each entry of the periodic-operations menu shows to its right level and to the administrator.
TEST_F(Posting, ThePeriodicMenuShowsEachEntryToItsRightLevel) {
  const std::string texts[] = {"1 Koniec miesiąca"_cp, "2 Koniec roku", "3 Ostateczne zamknięcie roku"_cp,
                               "4 Nowy rok finansowy", "5 Przenumerowanie dzienników obr. mies."_cp};
  struct Case {
    const char* number;
    char level;
    std::vector<bool> shown;
  } cases[] = {
      {" 0", '6', {true, true, true, true, true}},  // the administrator
      {" 3", '1', {true, true, true, true, true}},
      {" 3", '5', {true, true, false, true, true}},
      {" 3", '6', {false, false, false, false, false}},
  };
  session::UserRecord admin = session::currentUser();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.number) + " " + c.level);
    session::UserRecord u = admin;
    u.number = c.number;
    u.rights = std::string(25, c.level);
    session::setCurrentUser(u);
    ui::test::Snapshots snaps;
    snaps.install();
    console::headless()->script(console::parseKeyScript(std::string(ui::test::kSnap) + "{Esc}"));
    FKPRZE(0, false, -1, 0, 0);
    ASSERT_EQ(snaps.shots.size(), 1u);
    std::string screen;
    for (const std::string& r : snaps.shots[0]) screen += r + "\n";
    EXPECT_NE(screen.find("0 Powrót"_cp), std::string::npos);
    EXPECT_NE(screen.find("OPERACJE OKRESOWE"), std::string::npos);
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_EQ(screen.find(texts[i]) != std::string::npos, c.shown[i]) << text::toUtf8(texts[i]);
    EXPECT_EQ(session::GCFGNSSS(), "RV - F I N A N S E");
  }
  session::setCurrentUser(admin);
}

// Trial posting of a package with a new account: the real ledger's tables, the
// settlements, the plan and the new-accounts list, and the package, keep every
// byte; the trial folder's own list names the new account.
TEST_F(Posting, TrialPostingLeavesTheRealFilesByteIdentical) {
  std::string folder = package("T1", goodPackage());
  // The year's postings tables as a first opening leaves them (brought to their template).
  ASSERT_TRUE(data::OPENOM(std::nullopt, "P"));
  ASSERT_TRUE(data::OPENOR(std::nullopt, "P"));
  xbase::workspace().closeAll();
  answers = {0};
  ASSERT_TRUE(POCZ_PR_KS()) << said();
  std::map<std::string, std::string> ledgerBefore = filesOf(testing::LedgerYear::host(year()));
  std::string linesBefore = zux::testing::readFile(testing::LedgerYear::file(folder, kLines));
  acceptNewAccounts();
  ASSERT_EQ(PROBNE_KS(std::nullopt, false), kPosted) << said();
  std::map<std::string, std::string> ledgerAfter = filesOf(testing::LedgerYear::host(year()));
  for (const auto& [name, bytes] : ledgerBefore) {
    std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
    if (ext == ".DBF" || ext == ".dbf") {
      EXPECT_EQ(ledgerAfter[name], bytes) << name;
    }
  }
  EXPECT_EQ(zux::testing::readFile(testing::LedgerYear::file(folder, kLines)), linesBefore);
  EXPECT_FALSE(has(folder, "ABC.DBF"));
  auto listed = rows(trialFolder(), "NOWEKONT.DBF", {"KONTO"});
  std::set<std::string> accounts;
  for (const auto& r : listed) accounts.insert(text::trim(r[0]));
  EXPECT_TRUE(accounts.count(kNew));
  EXPECT_EQ(rows(trialFolder(), "OBRMC.DBF", {"NRDOW"}).size(), 6u);
}

// A child process posting the current package, answering the new-accounts list
// and question ("Dopisanie"); it ends with the result code.
pid_t postInChild(Posting& t, const char* crashPoint = nullptr) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (crashPoint) ::setenv(os::kCrashPointVariable, crashPoint, 1);
    t.acceptNewAccounts();
    ::_exit(FKPR_DOP("pk"));
  }
  return pid;
}

// Every field the posting writes, read back by python3-dbf (the change dates
// of today left out): the year's postings, the month's postings, costs,
// settlements, chart, journals, new accounts and plan exactly as the plain
// line-by-line posting left them. The package mixes what changes the order
// and the numbers: documents entered out of date order, Polish letters in
// document numbers (Ł after L, Ż last), two journals numbered on from the
// earlier months of the year and from the month's own postings, accounts and
// a synthetic account missing, off-balance and cost lines, and a document
// refused at the date question after the check let it through.
const char* kTableDump = R"PY(
import dbf, os, sys
folder = sys.argv[1]
skip = {'DAT_ZMIANA', 'DATA_OP'}
for name in sys.argv[2:]:
    path = [f for f in os.listdir(folder) if f.upper() == name][0]
    t = dbf.Table(os.path.join(folder, path), codepage='cp852')
    t.open(dbf.READ_ONLY)
    names = [n for n in t.field_names if n.upper() not in skip]
    print(name + ' ' + '|'.join(names))
    show = lambda text: print(text.encode('ascii', 'backslashreplace').decode())
    for r in t:
        cells = []
        for n in names:
            v = r[n]
            cells.append('' if v is None else ('%.2f' % v) if isinstance(v, float) else str(v).rstrip())
        show(('*' if dbf.is_deleted(r) else ' ') + '|'.join(cells))
)PY";

std::string Posting::dumped(const std::string& tables, int& rc) {
  std::string script = root.write("table_dump.py", kTableDump);
  return zux::testing::runCommand("PYTHONIOENCODING=utf-8 /usr/bin/python3 " + script + " '" +
                                      testing::LedgerYear::host(year()) + "' " + tables + " 2>&1",
                                  &rc);
}

TEST_F(Posting, EveryPostedRecordIsAsTheLineByLinePostingLeavesIt) {
  if (reader().empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  settings({{"MEMNUMDZ", Value("R")}});
  // Earlier numbers of the journals (no amounts: the chart holds none for them).
  auto earlier = [](const char* mm, const char* nrdow, const char* journal, int lp) {
    testing::Posting p = postedLine(mm, nrdow, 1, 1, 'W', kCash);
    p.journal = journal;
    p.lp = lp;
    p.amount = 0;
    return p;
  };
  ledger.postings(true, {earlier("01", "R/1", "DZ ", 4), earlier("02", "R/2", "DZ ", 9), earlier("02", "R/3", "KP ", 2)});
  ledger.postings(false, {earlier("03", "M/1", "KP ", 6)});
  auto at = [](PackageLine l, int d, const char* journal = "DZ ") {
    l.dataK = l.dataDow = day(d);
    l.journal = journal;
    return l;
  };
  const char* kSettle2 = "2010000000002";
  const char* kOffA = "9760000000001";
  const char* kOffB = "9760000000002";
  PackageLine refused = at(line("ZZ/9", 1, 1, 2, 'W', kCash, 8), 12);
  refused.dataDow = day(27, 2);
  PackageLine refused2 = at(line("ZZ/9", 1, 2, 1, 'M', kSale, 8), 12);
  refused2.dataDow = day(27, 2);
  std::string folder = package("G", {
      at(line("\xbd" "K/2", 1, 1, 2, 'W', kSettle, 100), 12),  // Ż in the code page
      at(line("\xbd" "K/2", 1, 2, 1, 'M', kSale, 100), 12),
      at(line("FV/1", 2, 1, 2, 'W', kCost, 30.5, 'K', kCost), 10),
      at(line("FV/1", 2, 2, 1, 'M', kCash, 30.5, 'K'), 10),
      at(line("FV/1", 1, 1, 2, 'W', kSettle, 50), 10),
      at(line("FV/1", 1, 2, 1, 'M', kSale, 50), 10),
      refused, refused2,
      at(line("KP/7", 1, 1, 2, 'W', kCash, 20), 10, "KP "),
      at(line("KP/7", 1, 2, 1, 'M', kSettle2, 20), 10, "KP "),
      at(line("\x9d" "K/4", 1, 1, 2, 'W', kOffA, 3), 11),  // Ł in the code page
      at(line("\x9d" "K/4", 1, 2, 1, 'M', kOffB, 3), 11),
      at(line("LK/4", 1, 1, 2, 'W', kCash, 5), 11),
      at(line("LK/4", 1, 2, 1, 'M', kNew, 5), 11),
      at(line("AB/3", 1, 1, 2, 'W', kSettle, 1.01), 11),
      at(line("AB/3", 1, 2, 1, 'M', kSettle2, 1.01), 11),
      at(line("AB/3", 2, 1, 2, 'W', kCost, 0.99, 'K', kCost), 11),
      at(line("AB/3", 2, 2, 1, 'M', kSale, 0.99, 'K'), 11),
  });
  // The date question of ZZ/9: "Pominięcie dowodu"; then the new accounts' list and "Dopisanie".
  answers = {3, 2};
  console::headless()->script(console::parseKeyScript("{Enter}"));
  ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
  EXPECT_EQ(reader(), "counts OBRMC=17 KOSZTY=2 ROZLICZ=5 NOWEKONT=8 DEFPLK=6 KSO=13\n");
  int rc = 0;
  std::string dump = dumped("OBRROCZ.DBF OBRMC.DBF KOSZTY.DBF ROZLICZ.DBF KSO.DBF RDZIENN.DBF NOWEKONT.DBF DEFPLK.DBF", rc);
  ASSERT_EQ(rc, 0) << dump;
  EXPECT_EQ(dump, R"(OBRROCZ.DBF faktura|dostawa|konto|mm|nrdow|str|tresc|trans|wartosc|data_k|nr_uzytk|nr_poz|kol_poz|data_dow|dziennik|lp|kontop
 ||1000000000001|01|R/1|W||1|0.00|2026-01-31||1|1|2026-03-05|DZ|     4|
 ||1000000000001|02|R/2|W||1|0.00|2026-02-28||1|1|2026-03-05|DZ|     9|
 ||1000000000001|02|R/3|W||1|0.00|2026-02-28||1|1|2026-03-05|KP|     2|
OBRMC.DBF faktura|dostawa|konto|mm|nrdow|str|trans|tresc|wartosc|data_k|nr_uzytk|nr_poz|kol_poz|data_dow|dziennik|lp|kontop
 ||1000000000001|03|M/1|W|1||0.00|2026-03-31||1|1|2026-03-05|KP|     6|
 ||1000000000001|03|FV/1|M|1|opis|30.50|2026-03-10| 0|2|2|2026-03-10|DZ|    11|4010000000001
 ||1000000000001|03|KP/7|W|1|opis|20.00|2026-03-10| 0|1|1|2026-03-10|KP|     7|2010000000002
 ||1000000000001|03|LK/4|W|1|opis|5.00|2026-03-11| 0|1|1|2026-03-11|DZ|    14|7020000000001
 ||2010000000001|03|AB/3|W|1|opis|1.01|2026-03-11| 0|1|1|2026-03-11|DZ|    12|2010000000002
 ||2010000000001|03|FV/1|W|1|opis|50.00|2026-03-10| 0|1|1|2026-03-10|DZ|    10|7000000000001
 ||2010000000001|03|\u017bK/2|W|1|opis|100.00|2026-03-12| 0|1|1|2026-03-12|DZ|    16|7000000000001
 ||2010000000002|03|AB/3|M|1|opis|1.01|2026-03-11| 0|1|2|2026-03-11|DZ|    12|2010000000001
 ||2010000000002|03|KP/7|M|1|opis|20.00|2026-03-10| 0|1|2|2026-03-10|KP|     7|1000000000001
 ||4010000000001|03|AB/3|W|1|opis|0.99|2026-03-11| 0|2|1|2026-03-11|DZ|    13|7000000000001
 ||4010000000001|03|FV/1|W|1|opis|30.50|2026-03-10| 0|2|1|2026-03-10|DZ|    11|1000000000001
 ||7000000000001|03|AB/3|M|1|opis|0.99|2026-03-11| 0|2|2|2026-03-11|DZ|    13|4010000000001
 ||7000000000001|03|FV/1|M|1|opis|50.00|2026-03-10| 0|1|2|2026-03-10|DZ|    10|2010000000001
 ||7000000000001|03|\u017bK/2|M|1|opis|100.00|2026-03-12| 0|1|2|2026-03-12|DZ|    16|2010000000001
 ||7020000000001|03|LK/4|M|1|opis|5.00|2026-03-11| 0|1|2|2026-03-11|DZ|    14|1000000000001
 ||9760000000001|03|\u0141K/4|W|1|opis|3.00|2026-03-11| 0|1|1|2026-03-11|DZ|    15|9760000000002
 ||9760000000002|03|\u0141K/4|M|1|opis|3.00|2026-03-11| 0|1|2|2026-03-11|DZ|    15|9760000000001
KOSZTY.DBF konto4|konto5|wartosc|mm|dziennik|lp|data_k|nr_uzytk|faktura|dostawa|tresc|nr_poz|kol_poz|data_dow|nrdow
 4010000000001|4010000000001|0.99|03|DZ|    13|2026-03-11| 0|||opis|2|1|2026-03-11|AB/3
 4010000000001|4010000000001|30.50|03|DZ|    11|2026-03-10| 0|||opis|2|1|2026-03-10|FV/1
ROZLICZ.DBF faktura|dostawa|konto|nrdow|rrmm|str|tresc|wartosc|data_k|nr_uzytk|dziennik|lp|data_dow
 ||2010000000001|AB/3|202603|W|opis|1.01|2026-03-11| 0|DZ|    12|2026-03-11
 ||2010000000001|FV/1|202603|W|opis|50.00|2026-03-10| 0|DZ|    10|2026-03-10
 ||2010000000001|\u017bK/2|202603|W|opis|100.00|2026-03-12| 0|DZ|    16|2026-03-12
 ||2010000000002|AB/3|202603|M|opis|1.01|2026-03-11| 0|DZ|    12|2026-03-11
 ||2010000000002|KP/7|202603|M|opis|20.00|2026-03-10| 0|KP|     7|2026-03-10
KSO.DBF konto|nazwa|bown|boma|wn01|ma01|wn02|ma02|wn03|ma03|wn04|ma04|wn05|ma05|wn06|ma06|wn07|ma07|wn08|ma08|wn09|ma09|wn10|ma10|wn11|ma11|wn12|ma12|wn13|ma13|nazwa1|nazwa2|nazwa3|kod_pocz|miasto|ulica|pozabilans
 100|Kasa|||||||||||||||||||||||||||||||||||
 201|Rozrachunki z odbiorcami|||||||||||||||||||||||||||||||||||
 401|Zuzycie materialow|||||||||||||||||||||||||||||||||||
 700|Sprzedaz|||||||||||||||||||||||||||||||||||
 976|Zobowiazania warunkowe|||||||||||||||||||||||||||||||||||T
 1000000000001||||||||25.00|30.50|||||||||||||||||||||||||||
 2010000000001||||||||151.01|0.00|||||||||||||||||||||||||||
 2010000000002||||||||0.00|21.01|||||||||||||||||||||||||||
 4010000000001||||||||31.49|0.00|||||||||||||||||||||||||||
 7000000000001||||||||0.00|150.99|||||||||||||||||||||||||||
 7020000000001||||||||0.00|5.00|||||||||||||||||||||||||||
 9760000000001||||||||3.00|0.00|||||||||||||||||||||||||||T
 9760000000002||||||||0.00|3.00|||||||||||||||||||||||||||T
RDZIENN.DBF dziennik|uzytk|nazwad|mieswn01|miesma01|mieswn02|miesma02|mieswn03|miesma03|mieswn04|miesma04|mieswn05|miesma05|mieswn06|miesma06|mieswn07|miesma07|mieswn08|miesma08|mieswn09|miesma09|mieswn10|miesma10|mieswn11|miesma11|mieswn12|miesma12|mieswn13|miesma13|mieswn14|miesma14
 DZ| 0|Dziennik glowny|||||190.50|190.50||||||||||||||||||||||
 KP| 0 1|Kasa przyjecia|||||20.00|20.00||||||||||||||||||||||
NOWEKONT.DBF konto
 1000000000001
 2010000000001
 2010000000002
 4010000000001
 7000000000001
 7020000000001
 9760000000001
 9760000000002
DEFPLK.DBF konto|nazwa|skrot|strukt|typ_k|pozabilans|koszt
 100|Kasa|||||
 201|Rozrachunki z odbiorcami|||R||
 401|Zuzycie materialow|||||T
 700|Sprzedaz|||||
 976|Zobowiazania warunkowe||||T|
 702|||###-##-###-#####|||
)");

}

// The contra account of every line of a package of some thousands: each line
// is told its own among many of like documents, positions and sub-positions
// (documents of the field's full width and with Polish letters among them),
// as a copy that looks each one up by hash must tell them apart.
TEST_F(Posting, EveryLineOfALargePackageTakesTheAccountOfItsOwnContraLine) {
  constexpr int kDocuments = 1000;
  std::vector<PackageLine> lines;
  std::map<std::string, std::string> contraOf;  // document|position|sub -> contra account
  std::map<std::string, std::string> kontoOf;
  auto account = [](const char* synthetic, int n) {
    std::string tail = std::to_string(n);
    return synthetic + std::string(10 - tail.size(), '0') + tail;
  };
  for (int d = 0; d < kDocuments; ++d) {
    // Short numbers, full-width ones, and ones that begin with Ą or Ż (code page 852).
    std::string nrdow = d % 3 == 0 ? "FV/" + std::to_string(d)
                        : d % 3 == 1 ? "\xa4K/" + text::padLeft(std::to_string(d), 7, '0')
                                     : "\xbd/" + std::to_string(d * 7);
    const double sale = 10 + d % 37, cost = 1 + d % 11;
    const std::string a = account("201", 1 + d), b = account("700", 1 + (d * 3) % kDocuments),
                      c = account("100", 1 + (d * 7) % kDocuments), e = account("401", 1 + d % 50);
    PackageLine l1 = line("", 1, 1, 2, 'W', "", sale), l2 = line("", 1, 2, 1, 'M', "", sale),
                l3 = line("", 2, 1, 2, 'W', "", cost), l4 = line("", 2, 2, 1, 'M', "", cost);
    l1.konto = a, l2.konto = b, l3.konto = e, l4.konto = c;
    for (PackageLine* l : {&l1, &l2, &l3, &l4}) {
      l->nrdow = nrdow;
      l->dataK = l->dataDow = day(1 + d % 28);
      kontoOf[nrdow + "|" + std::to_string(l->nrPoz) + "|" + std::to_string(l->kolPoz)] = l->konto;
      lines.push_back(*l);
    }
  }
  for (const PackageLine& l : lines)
    contraOf[l.nrdow + "|" + std::to_string(l.nrPoz) + "|" + std::to_string(l.kolPoz)] =
        kontoOf[l.nrdow + "|" + std::to_string(l.nrPoz) + "|" + std::to_string(l.kolPozp)];
  package("L", lines);
  acceptNewAccounts();
  ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
  auto posted = rows(year(), "OBRMC.DBF", {"NRDOW", "NR_POZ", "KOL_POZ", "KONTO", "KONTOP"});
  std::size_t checked = 0;
  for (const auto& r : posted) {
    const std::string key = text::rtrim(r[0]) + "|" + r[1] + "|" + r[2];
    auto it = contraOf.find(key);
    if (it == contraOf.end()) continue;  // the ledger's own postings
    ++checked;
    EXPECT_EQ(text::rtrim(r[3]), kontoOf[key]) << key;
    EXPECT_EQ(text::rtrim(r[4]), it->second) << key;
  }
  EXPECT_EQ(checked, lines.size());
}

// A package of more lines than the ledger's tables take in one write: the
// month's postings, the costs and the settlements each receive every line of
// theirs once, in the work lines' order of account and document, with amounts
// of both signs and nought among them; each table's indexes hold every record.
TEST_F(Posting, APackageLongerThanOneWriteOfTheLedgerPostsEveryLineInOrder) {
  constexpr int kDocuments = 2100;
  std::vector<PackageLine> lines;
  auto nrdowOf = [](int d) { return "D/" + text::padLeft(std::to_string(d), 5, '0'); };
  auto amountOf = [](int d) { return d % 7 == 0 ? 0.0 : (d % 2 ? -1.0 : 1.0) * (d % 997 + 0.25); };
  for (int d = 0; d < kDocuments; ++d) {
    const std::string nrdow = nrdowOf(d);
    for (PackageLine l : {line("", 1, 1, 2, 'W', kSettle, amountOf(d)), line("", 1, 2, 1, 'M', kSale, amountOf(d)),
                          line("", 2, 1, 2, 'W', kCost, 1 + d % 11, 'K', kCost),
                          line("", 2, 2, 1, 'M', kCash, 1 + d % 11, 'K')}) {
      l.nrdow = nrdow;
      lines.push_back(l);
    }
  }
  package("W", lines);
  acceptNewAccounts();
  ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
  // The work lines' order: by account, then by document.
  std::vector<std::vector<std::string>> postings, costs, settlements;
  for (const char* konto : {kCash, kSettle, kCost, kSale})
    for (int d = 0; d < kDocuments; ++d) {
      const bool cost = konto == kCost || konto == kCash;
      const long amount = long(cost ? 1 + d % 11 : amountOf(d));
      postings.push_back({konto, nrdowOf(d), std::to_string(amount)});
      if (konto == kCost) costs.push_back({kCost, nrdowOf(d), std::to_string(amount)});
      if (konto == kSettle) settlements.push_back({kSettle, nrdowOf(d), std::to_string(amount)});
    }
  auto trimmed = [](std::vector<std::vector<std::string>> rs) {
    for (auto& r : rs)
      for (auto& v : r) v = text::rtrim(v);
    return rs;
  };
  EXPECT_EQ(trimmed(rows(year(), "OBRMC.DBF", {"KONTO", "NRDOW", "WARTOSC"})), postings);
  EXPECT_EQ(trimmed(rows(year(), "KOSZTY.DBF", {"KONTO5", "NRDOW", "WARTOSC"})), costs);
  EXPECT_EQ(trimmed(rows(year(), "ROZLICZ.DBF", {"KONTO", "NRDOW", "WARTOSC"})), settlements);
  struct Indexed {
    const char* table;
    std::vector<const char*> indexes;
  } tables[] = {{"OBRMC.DBF", {"OBRMC.NTX", "OBRMC1.NTX", "OBRMC2.NTX"}},
                {"KOSZTY.DBF", {"KOSZTY.NTX"}},
                {"ROZLICZ.DBF", {"ROZLICZ.NTX"}}};
  for (const Indexed& t : tables) {
    xbase::Workspace ws;
    xbase::Area& a = ws.use(testing::LedgerYear::file(year(), t.table), {.share = xbase::Share::Shared, .readOnly = true});
    for (const char* ntx : t.indexes) a.addIndex(testing::LedgerYear::file(year(), ntx));
    for (int n = 1; n <= a.orderCount(); ++n) {
      const xbase::IndexCheck check = a.checkIndex(n);
      EXPECT_TRUE(check.ok) << t.table << " " << n << ": " << check.problem;
      EXPECT_EQ(check.keys, long(a.recCount())) << t.table << " " << n;
    }
    ws.closeAll();
  }
}

// A document whose first position was copied before its second (dated in
// another month) was left out at the date question: the copy starts again
// without it, and the month's postings, costs, settlements and chart hold the
// other documents alone, numbered without a gap, found in the work table's
// account order as a copy without the restart finds them.
TEST_F(Posting, ADocumentLeftOutAfterItsFirstLinesWereCopiedLeavesNoTrace) {
  if (reader().empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  auto at = [](PackageLine l, eval::Date d) {
    l.dataK = l.dataDow = d;
    return l;
  };
  package("R", {
      at(line("DD/1", 1, 1, 2, 'W', kSettle, 7), day(9)),
      at(line("DD/1", 1, 2, 1, 'M', kSale, 7), day(9)),
      at(line("DD/1", 2, 1, 2, 'W', kCost, 2, 'K', kCost), day(2, 4)),
      at(line("DD/1", 2, 2, 1, 'M', kCash, 2, 'K'), day(2, 4)),
      at(line("FV/1", 1, 1, 2, 'W', kSettle, 40), day(10)),
      at(line("FV/1", 1, 2, 1, 'M', kSale, 40), day(10)),
      at(line("FV/2", 1, 1, 2, 'W', kCost, 3, 'K', kCost), day(8)),
      at(line("FV/2", 1, 2, 1, 'M', kCash, 3, 'K'), day(8)),
  });
  // The date question of DD/1: "Pominięcie dowodu"; then the new accounts' list and "Dopisanie".
  answers = {3, 2};
  console::headless()->script(console::parseKeyScript("{Enter}"));
  ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
  EXPECT_EQ(reader(), "counts OBRMC=4 KOSZTY=1 ROZLICZ=1 NOWEKONT=4 DEFPLK=5 KSO=9\n");
  int rc = 0;
  std::string dump = dumped("OBRMC.DBF KOSZTY.DBF ROZLICZ.DBF KSO.DBF", rc);
  ASSERT_EQ(rc, 0) << dump;
  EXPECT_EQ(dump, R"(OBRMC.DBF faktura|dostawa|konto|mm|nrdow|str|trans|tresc|wartosc|data_k|nr_uzytk|nr_poz|kol_poz|data_dow|dziennik|lp|kontop
 ||1000000000001|03|FV/2|M|1|opis|3.00|2026-03-08| 0|1|2|2026-03-08|DZ|     1|4010000000001
 ||2010000000001|03|FV/1|W|1|opis|40.00|2026-03-10| 0|1|1|2026-03-10|DZ|     2|7000000000001
 ||4010000000001|03|FV/2|W|1|opis|3.00|2026-03-08| 0|1|1|2026-03-08|DZ|     1|1000000000001
 ||7000000000001|03|FV/1|M|1|opis|40.00|2026-03-10| 0|1|2|2026-03-10|DZ|     2|2010000000001
KOSZTY.DBF konto4|konto5|wartosc|mm|dziennik|lp|data_k|nr_uzytk|faktura|dostawa|tresc|nr_poz|kol_poz|data_dow|nrdow
 4010000000001|4010000000001|3.00|03|DZ|     1|2026-03-08| 0|||opis|1|1|2026-03-08|FV/2
ROZLICZ.DBF faktura|dostawa|konto|nrdow|rrmm|str|tresc|wartosc|data_k|nr_uzytk|dziennik|lp|data_dow
 ||2010000000001|FV/1|202603|W|opis|40.00|2026-03-10| 0|DZ|     2|2026-03-10
KSO.DBF konto|nazwa|bown|boma|wn01|ma01|wn02|ma02|wn03|ma03|wn04|ma04|wn05|ma05|wn06|ma06|wn07|ma07|wn08|ma08|wn09|ma09|wn10|ma10|wn11|ma11|wn12|ma12|wn13|ma13|nazwa1|nazwa2|nazwa3|kod_pocz|miasto|ulica|pozabilans
 100|Kasa|||||||||||||||||||||||||||||||||||
 201|Rozrachunki z odbiorcami|||||||||||||||||||||||||||||||||||
 401|Zuzycie materialow|||||||||||||||||||||||||||||||||||
 700|Sprzedaz|||||||||||||||||||||||||||||||||||
 976|Zobowiazania warunkowe|||||||||||||||||||||||||||||||||||T
 1000000000001||||||||0.00|3.00|||||||||||||||||||||||||||
 2010000000001||||||||40.00|0.00|||||||||||||||||||||||||||
 4010000000001||||||||3.00|0.00|||||||||||||||||||||||||||
 7000000000001||||||||0.00|40.00|||||||||||||||||||||||||||
)");
}

// The lines of one account come from several documents, in package order
// unlike their document order, some of one document and account on several
// positions, one document left out at the date question and new accounts
// among them: the month's postings, settlements and the list of new accounts
// come out in the work table's account order, equal lines in the package's.
TEST_F(Posting, LinesOfOneAccountFromManyDocumentsPostInAccountAndDocumentOrder) {
  if (reader().empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  auto at = [](PackageLine l, int d, int month = 3) {
    l.dataK = day(d);
    l.dataDow = day(d, month);
    return l;
  };
  package("O", {
      at(line("KP/9", 1, 1, 2, 'W', kSettle, 9), 10),
      at(line("KP/9", 1, 2, 1, 'M', kSale, 9), 10),
      at(line("\xbd" "K/1", 3, 1, 2, 'W', kSettle, 3), 11),  // Ż in the code page
      at(line("\xbd" "K/1", 3, 2, 1, 'M', kCash, 3), 11),
      at(line("\xbd" "K/1", 1, 1, 2, 'W', kSettle, 1), 11),
      at(line("\xbd" "K/1", 1, 2, 1, 'M', kSale, 1), 11),
      at(line("\xbd" "K/1", 2, 1, 2, 'W', kSettle, 2), 11),
      at(line("\xbd" "K/1", 2, 2, 1, 'M', kSale, 2), 11),
      at(line("MM/5", 1, 1, 2, 'W', kSettle, 50), 12, 4),  // left out
      at(line("MM/5", 1, 2, 1, 'M', kCash, 50), 12, 4),
      at(line("AB/2", 1, 1, 2, 'W', kCash, 0.5), 9),
      at(line("AB/2", 1, 2, 1, 'M', kSettle, 0.5), 9),
      at(line("ZZ/1", 1, 1, 2, 'W', kSettle, 4), 8),
      at(line("ZZ/1", 1, 2, 1, 'M', kSale, 4), 8),
  });
  // The date question of MM/5: "Pominięcie dowodu"; then the new accounts' list and "Dopisanie".
  answers = {3, 2};
  console::headless()->script(console::parseKeyScript("{Enter}"));
  ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
  int rc = 0;
  std::string dump = dumped("OBRMC.DBF ROZLICZ.DBF NOWEKONT.DBF", rc);
  ASSERT_EQ(rc, 0) << dump;
  EXPECT_EQ(dump, R"(OBRMC.DBF faktura|dostawa|konto|mm|nrdow|str|trans|tresc|wartosc|data_k|nr_uzytk|nr_poz|kol_poz|data_dow|dziennik|lp|kontop
 ||1000000000001|03|AB/2|W|1|opis|0.50|2026-03-09| 0|1|1|2026-03-09|DZ|     2|2010000000001
 ||1000000000001|03|\u017bK/1|M|1|opis|3.00|2026-03-11| 0|3|2|2026-03-11|DZ|     6|2010000000001
 ||2010000000001|03|AB/2|M|1|opis|0.50|2026-03-09| 0|1|2|2026-03-09|DZ|     2|1000000000001
 ||2010000000001|03|KP/9|W|1|opis|9.00|2026-03-10| 0|1|1|2026-03-10|DZ|     3|7000000000001
 ||2010000000001|03|ZZ/1|W|1|opis|4.00|2026-03-08| 0|1|1|2026-03-08|DZ|     1|7000000000001
 ||2010000000001|03|\u017bK/1|W|1|opis|1.00|2026-03-11| 0|1|1|2026-03-11|DZ|     4|7000000000001
 ||2010000000001|03|\u017bK/1|W|1|opis|2.00|2026-03-11| 0|2|1|2026-03-11|DZ|     5|7000000000001
 ||2010000000001|03|\u017bK/1|W|1|opis|3.00|2026-03-11| 0|3|1|2026-03-11|DZ|     6|1000000000001
 ||7000000000001|03|KP/9|M|1|opis|9.00|2026-03-10| 0|1|2|2026-03-10|DZ|     3|2010000000001
 ||7000000000001|03|ZZ/1|M|1|opis|4.00|2026-03-08| 0|1|2|2026-03-08|DZ|     1|2010000000001
 ||7000000000001|03|\u017bK/1|M|1|opis|1.00|2026-03-11| 0|1|2|2026-03-11|DZ|     4|2010000000001
 ||7000000000001|03|\u017bK/1|M|1|opis|2.00|2026-03-11| 0|2|2|2026-03-11|DZ|     5|2010000000001
ROZLICZ.DBF faktura|dostawa|konto|nrdow|rrmm|str|tresc|wartosc|data_k|nr_uzytk|dziennik|lp|data_dow
 ||2010000000001|AB/2|202603|M|opis|0.50|2026-03-09| 0|DZ|     2|2026-03-09
 ||2010000000001|KP/9|202603|W|opis|9.00|2026-03-10| 0|DZ|     3|2026-03-10
 ||2010000000001|ZZ/1|202603|W|opis|4.00|2026-03-08| 0|DZ|     1|2026-03-08
 ||2010000000001|\u017bK/1|202603|W|opis|1.00|2026-03-11| 0|DZ|     4|2026-03-11
 ||2010000000001|\u017bK/1|202603|W|opis|2.00|2026-03-11| 0|DZ|     5|2026-03-11
 ||2010000000001|\u017bK/1|202603|W|opis|3.00|2026-03-11| 0|DZ|     6|2026-03-11
NOWEKONT.DBF konto
 1000000000001
 2010000000001
 7000000000001
)");
}

// The work tables and their indexes live in this process's own folder, are
// made anew for each posting and never read after a crash: none of them is
// waited onto the disk, while the ledger's tables still are.
TEST_F(Posting, OnlyTheLedgerIsWaitedOntoTheDiskNotTheWorkTables) {
  if (reader().empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  package("S", goodPackage());
  acceptNewAccounts();
  gSynced.clear();
  gRecordSyncs = true;
  int code = FKPR_DOP("pk");
  gRecordSyncs = false;
  ASSERT_EQ(code, kPosted) << said();
  EXPECT_EQ(reader(), "counts OBRMC=6 KOSZTY=1 ROZLICZ=1 NOWEKONT=5 DEFPLK=6 KSO=10\n");
  const std::string work = data::workFolder() + "/";
  std::set<std::string> names;
  for (const std::string& f : gSynced) {
    EXPECT_NE(f.rfind(work, 0), 0u) << f;
    names.insert(eval::upper(std::filesystem::path(f).filename().string()));
  }
  for (const char* t : {"OBRMC.DBF", "KSO.DBF", "KOSZTY.DBF", "ROZLICZ.DBF"}) EXPECT_TRUE(names.count(t)) << t;
}

// SIGKILL at every named point of a whole posting, the package's disposal
// included: the next start takes the change back (the ledger as before, the
// package intact, posted again to the clean result) or, once the ledger was
// done, finishes the disposal. The reader's checks hold after every round.
TEST_F(Posting, AKillAtEveryPointOfAWholePostingIsRecovered) {
  std::string before = reader();
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  std::string folder = package("K", goodPackage());
  FoldersAside aside;
  aside.keep(root.path(), {testing::LedgerYear::host(year()), testing::LedgerYear::host(folder)});
  acceptNewAccounts();
  ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
  const std::string clean = reader();
  ASSERT_EQ(clean, "counts OBRMC=6 KOSZTY=1 ROZLICZ=1 NOWEKONT=5 DEFPLK=6 KSO=10\n");
  aside.restore();
  const char* points[] = {"posting.after_intent",       "posting.inside_chart",      "posting.inside_lines",
                          "posting.inside_postings",    "posting.after_chart",       "posting.before_postings_sync",
                          "posting.after_postings",     "posting.after_new_accounts", "posting.after_ledger_done",
                          "posting.after_disposal"};
  for (const char* point : points) {
    SCOPED_TRACE(point);
    SETCMCDOP("");
    pid_t pid = postInChild(*this, point);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st)) << "the child was not killed: " << st;
    bool done = std::string(point) == "posting.after_ledger_done" || std::string(point) == "posting.after_disposal";
    EXPECT_EQ(recoverLedger(), done ? Recovery::Finished : Recovery::RolledBack);
    EXPECT_FALSE(has(year(), kIntentFile));
    if (!done) {
      EXPECT_EQ(reader(), before);
      EXPECT_TRUE(has(folder, kLines));
      acceptNewAccounts();
      SETCMCDOP("");
      ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
    }
    EXPECT_EQ(reader(), clean);
    EXPECT_FALSE(has(folder, kLines));
    EXPECT_TRUE(has(folder, "ABC.DBF"));
    EXPECT_FALSE(has(year(), kIntentFile));
    // A finished posting leaves the folder as a posting run's report does:
    // without the fault list of its check.
    if (done) {
      for (const char* f : {"BLPOL.DBF", "BLPOL.NTX", "BLPOL1.NTX"}) EXPECT_FALSE(has(folder, f)) << f;
    }
    aside.restore();
  }
}

// A posting killed while the package's indexes are built leaves their
// temporary files beside them; the next posting builds the indexes again and
// takes the temporaries away, and the package posts whole.
TEST_F(Posting, AnIndexBuildKilledLeavesNoTemporaryAfterTheNextPosting) {
  std::string before = reader();
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::string folder = package("T", goodPackage());
  auto temporaries = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(testing::LedgerYear::host(folder)))
      if (e.path().filename().string().find(".tmp-") != std::string::npos) names.push_back(e.path().filename().string());
    return names;
  };
  int st = 0;
  ::waitpid(postInChild(*this, "index.before_rename"), &st, 0);
  ASSERT_TRUE(WIFSIGNALED(st)) << "the child was not killed: " << st;
  // The package's indexes are built together: each one's temporary is there.
  ASSERT_FALSE(temporaries().empty());
  for (const std::string& t : temporaries()) EXPECT_EQ(t.rfind("PACZKA", 0), 0u) << t;
  EXPECT_EQ(reader(), before);
  EXPECT_EQ(recoverLedger(), Recovery::None);
  acceptNewAccounts();
  SETCMCDOP("");
  ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
  EXPECT_TRUE(temporaries().empty()) << temporaries()[0];
  EXPECT_EQ(reader(), "counts OBRMC=6 KOSZTY=1 ROZLICZ=1 NOWEKONT=5 DEFPLK=6 KSO=10\n");
}

// Kills at random moments of a whole posting (ZUX_KILL_ROUNDS rounds, 100 for a
// local run; ZUX_KILL_SEED repeats a run): after the recovery the ledger is the
// clean result with the package disposed of, or as before with the package intact.
TEST_F(Posting, KillsAtRandomMomentsLeaveThePackagePostedWholeOrNotAtAll) {
  std::string before = reader();
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const char* roundsText = std::getenv("ZUX_KILL_ROUNDS");
  const char* seedText = std::getenv("ZUX_KILL_SEED");
  const int rounds = roundsText ? std::atoi(roundsText) : 6;
  const unsigned seed = seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
  std::cout << "kill rounds " << rounds << ", ZUX_KILL_SEED=" << seed << std::endl;
  RecordProperty("kill_seed", std::to_string(seed));
  std::mt19937 random(seed);
  std::string folder = package("R", goodPackage());
  FoldersAside aside;
  aside.keep(root.path(), {testing::LedgerYear::host(year()), testing::LedgerYear::host(folder)});
  // The length of one posting, so that the kills fall inside it.
  auto start = std::chrono::steady_clock::now();
  int st = 0;
  ::waitpid(postInChild(*this), &st, 0);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == kPosted) << st;
  const auto length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  const std::string clean = reader();
  aside.restore();
  std::uniform_int_distribution<long> at(0, long(length.count()));
  for (int i = 0; i < rounds; ++i) {
    long delay = at(random);
    SCOPED_TRACE("round " + std::to_string(i) + ", kill after " + std::to_string(delay) + " us, seed " +
                 std::to_string(seed));
    SETCMCDOP("");
    pid_t pid = postInChild(*this);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &st, 0);
    Recovery r = recoverLedger(true);
    EXPECT_TRUE(r == Recovery::None || r == Recovery::RolledBack || r == Recovery::Finished) << int(r);
    EXPECT_FALSE(has(year(), kIntentFile));
    std::string now = reader();
    if (now == before) {
      EXPECT_TRUE(has(folder, kLines));
    } else {
      EXPECT_EQ(now, clean);
      EXPECT_FALSE(has(folder, kLines));
      EXPECT_TRUE(has(folder, "ABC.DBF"));
    }
    aside.restore();
  }
}

// Eight processes enter their own packages and post them into one year, each
// trying again while the ledger is held by another (code 4, its table-in-use
// questions answered "try again"): every package is in the ledger once. A
// recovery that waited for the tables used to roll back the posting it had
// waited for.
TEST_F(Posting, EightProcessesPostIntoOneYearAndNothingIsLostOrCountedTwice) {
  std::string before = reader();
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  std::vector<pid_t> children;
  for (int i = 0; i < 8; ++i) {
    std::string name = "W" + std::to_string(i);
    std::string folder = ledger.packageFolder(name);
    pid_t pid = ::fork();
    if (pid == 0) {
      // The new-accounts list is left with Enter and its question answered
      // "Dopisanie"; anything else goes on.
      console::setInputEndedHandler([]() -> int { return console::K_ENTER; });
      frontend.onAlert = [](const std::string&, const std::vector<std::string>& buttons) {
        for (std::size_t b = 0; b < buttons.size(); ++b)
          if (buttons[b] == "Dopisanie") return int(b) + 1;
        return 1;
      };
      std::string nr = "E/" + std::to_string(i);
      package(name, {line(nr.c_str(), 1, 1, 2, 'W', kCash, 10 + i), line(nr.c_str(), 1, 2, 1, 'M', kSale, 10 + i)},
              name);
      int code = kNoAccess;
      for (int attempt = 0; attempt < 400 && code == kNoAccess; ++attempt) {
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * i));
        SETCMCDOP("");
        code = FKPR_DOP("pk");
      }
      ::_exit(code);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == kPosted) << st;
  }
  EXPECT_EQ(reader(), "counts OBRMC=16 KOSZTY=0 ROZLICZ=0 NOWEKONT=2 DEFPLK=5 KSO=7\n");
  for (int i = 0; i < 8; ++i) {
    std::string folder = ledger.packageFolder("W" + std::to_string(i));
    EXPECT_FALSE(has(folder, kLines)) << i;
    EXPECT_TRUE(has(folder, "W" + std::to_string(i) + ".DBF")) << i;
  }
}

// A package another station is posting is held until that posting ends: a
// second station choosing it, alone ("6 Księgowanie dowodu z katalogu") or
// among several ("5 Księgowanie dowodów"), is told so and leaves the holder's
// fault list alone; the first station then posts the package whole.
TEST_F(Posting, APackageAnotherStationPostsIsRefusedWithAWord) {
  std::string before = reader();
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  struct Case {
    const char* what;
    std::string name;
    const char *debit, *credit;  // accounts new to the chart: the posting asks about them
    std::function<std::string(const std::string& folder)> keys;  // in the documents menu
  } cases[] = {
      {"one package named by its folder", "H1", kCash, kSale,
       [](const std::string& f) { return "6" + f + "{Enter}"; }},
      // The second entry of the catalogue (after H1's, posted by then).
      {"marked among several", "H2", kSettle, kNew,
       [](const std::string&) { return std::string("5{Down}{Space}{Enter}"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string nr = "D/" + c.name;
    std::string folder = package(c.name,
                                 {line(nr.c_str(), 1, 1, 2, 'W', c.debit, 7), line(nr.c_str(), 1, 2, 1, 'M', c.credit, 7)},
                                 c.name);
    catalogue({{"PACZ ", c.name, folder, "", ""}});
    // The first station: a real posting that stops at its new-accounts
    // question until the test lets it go on ("Dopisanie").
    HeldPosting first;
    std::string why;
    if (!holdPosting(folder, first, why)) FAIL() << why;
    ASSERT_TRUE(has(folder, "BLPOL.DBF"));

    // The second station, through the documents menu; what the screen shows
    // when the keys run out is left with Esc.
    setCurrentFolder("");
    alerts.clear();
    console::headless()->script(console::parseKeyScript(c.keys(folder)));
    console::setInputEndedHandler([]() -> int { return console::K_ESC; });
    startup::DOWODY(false, -1, 0, 0);
    console::setInputEndedHandler(nullptr);
    EXPECT_EQ(std::count(alerts.begin(), alerts.end(), "Paczka jest używana przez innego użytkownika."_cp), 1)
        << said();
    EXPECT_TRUE(has(folder, kLines));
    EXPECT_TRUE(has(folder, "BLPOL.DBF"));  // the holder's

    const int st = letGo(first);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == kPosted) << st;
    EXPECT_FALSE(has(folder, kLines));
    EXPECT_TRUE(has(folder, c.name + ".DBF"));
  }
  EXPECT_EQ(reader(), "counts OBRMC=4 KOSZTY=0 ROZLICZ=1 NOWEKONT=4 DEFPLK=6 KSO=9\n");
}

// A station waiting for the ledger (another station posts another package)
// gives up its wait after a third station took its package meanwhile, alone
// or among several: the fault list in that package's folder is the third
// station's and stays.
TEST_F(Posting, AWaitGivenUpLeavesTheFaultListOfAStationThatTookThePackageMeanwhile) {
  if (reader().empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  struct Case {
    const char* what;
    std::string name;
    const char *debit, *credit;  // of the first station's package: new to the chart, asked about
    std::function<std::string(const std::string& folder)> keys;  // in the documents menu
    std::string refusal;
  } cases[] = {
      {"one package named by its folder", "1", kCash, kSale, [](const std::string& f) { return "6" + f + "{Enter}"; },
       "Brak dostępu do zbiorów. Dopisanie paczki niemożliwe."_cp},
      // The second entry of the catalogue (after the first case's).
      {"marked among several", "2", kSettle, kNew,
       [](const std::string&) { return std::string("5{Down}{Space}{Enter}"); },
       "Błąd Brak dostępu do zbiorów.;Dalsze przetwarzanie nie jest możliwe."_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string q = "D/Q" + c.name, p = "D/P" + c.name;
    std::string held = package("Q" + c.name, {line(q.c_str(), 1, 1, 2, 'W', c.debit, 7), line(q.c_str(), 1, 2, 1, 'M', c.credit, 7)},
                               "Q" + c.name);
    std::string mine = package("P" + c.name, {line(p.c_str(), 1, 1, 2, 'W', kCash, 5), line(p.c_str(), 1, 2, 1, 'M', kSale, 5)},
                               "P" + c.name);
    catalogue({{"PACZ ", "P" + c.name, mine, "", ""}});
    // The first station posts its package and stops at its new-accounts
    // question, holding the ledger, until the test lets it go on.
    HeldPosting first;
    std::string why;
    if (!holdPosting(held, first, why)) FAIL() << why;

    // This station posts its package through the documents menu; when its
    // wait for the ledger asks, a third station has taken the package and
    // made its fault list there, and the wait is given up.
    data::PathLock third;
    auto usual = frontend.onAlert;
    frontend.onAlert = [&](const std::string& text, const std::vector<std::string>& buttons) {
      alerts.push_back(text);
      if (buttons.empty() || buttons[0] != "Ponowić dostęp"_cp) return 0;
      if (third.handle < 0) {
        EXPECT_TRUE(data::LOCKPATH(mine, third));
        EXPECT_TRUE(data::CREATE_BLPOL(mine));
      }
      return 2;
    };
    setCurrentFolder("");
    alerts.clear();
    console::headless()->script(console::parseKeyScript(c.keys(mine)));
    console::setInputEndedHandler([]() -> int { return console::K_ESC; });
    startup::DOWODY(false, -1, 0, 0);
    console::setInputEndedHandler(nullptr);
    frontend.onAlert = usual;
    EXPECT_EQ(std::count(alerts.begin(), alerts.end(), c.refusal), 1) << said();
    EXPECT_TRUE(has(mine, "BLPOL.DBF")) << said();
    EXPECT_TRUE(has(mine, kLines));
    data::closePathLock(third);

    const int st = letGo(first);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == kPosted) << st;
  }
}

}  // namespace
}  // namespace zux::booking::test
