// The package and folder services: file names from the clock, amount pictures,
// folder tests and their texts, the package's booking period read without
// touching the session, the last document number kept by two stations at once,
// and the choice of periods on the screen.
#include "fintools/packages.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "fixture.hpp"
#include "support/fork_child.hpp"
#include "ui/screen_rows.hpp"

namespace zux::data {
namespace {

using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;

class Packages : public fintest::Tools {
 protected:
  void SetUp() override {
    Tools::SetUp();
    snaps.install();
  }
  void TearDown() override {
    setClock(nullptr);
    Tools::TearDown();
  }
  // The screens at each {Alt+F12} of the key script.
  ui::test::Snapshots snaps;
  bool shown(const std::string& text) const {
    for (const auto& shot : snaps.shots)
      for (const auto& r : shot)
        if (r.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(Packages, FileNamesFromTheClock) {
  EXPECT_EQ(genFileName({2024, 12, 31, 23, 59, 59}), "!24LeXxx");
  EXPECT_EQ(genFileName({2025, 1, 1, 0, 0, 0}), "!25AAA00");
  EXPECT_EQ(genFileName({2009, 6, 26, 12, 10, 35}), "!09FZMAZ");
  EXPECT_EQ(genFileName({2009, 6, 27, 1, 36, 9}), "!09FaBa9");
  setClock([] { return Moment{2024, 12, 31, 23, 59, 59}; });
  EXPECT_EQ(eval::evaluate("GENFILENAME()").text(), "!24LeXxx");
}

TEST_F(Packages, AmountPictures) {
  eval::varSet("MEMWAR", Value("@E 99,999,999,999.99"));
  EXPECT_EQ(n2sfkkPicture("@E 99,999,999,999.99"), "@E 9999,999,999.99");
  EXPECT_EQ(n2sfkkPicture("@E 999,999.99"), "@E      999,999.99");
  std::string s = N2SFKK(1234567.5);
  EXPECT_EQ(s.size(), 15u) << s;
  EXPECT_NE(s.find("1.234.567,50"), std::string::npos) << s;
  EXPECT_NE(N2SFK(-12.5).find("12,50"), std::string::npos) << N2SFK(-12.5);
  EXPECT_EQ(FKSUM1(3), N2SFK(3));
}

TEST_F(Packages, FolderErrorTexts) {
  struct Case {
    int code;
    std::string text;
  } cases[] = {
      {0, ""},
      {3, "Niepoprawna ścieżka dostępu. "_cp},
      {5, "Brak dostępu do zbioru."_cp},
      {8, "Zbyt mało dostępnej pamięci. "_cp},
      {15, "Zły identyfikator napędu. "_cp},
      {19, "Dysk jest zabezpieczony przed zapisem. "_cp},
      {21, "Napęd dysków nie jest gotowy. "_cp},
      {2, "Nierozpoznana przyczyna blędu -   2. "_cp},
      {123, "Nierozpoznana przyczyna blędu - 123. "_cp},
  };
  for (const Case& c : cases) EXPECT_EQ(OPISZ_BLAD(c.code), c.text) << c.code;
  std::string four = OPISZ_BLAD(4);
  EXPECT_EQ(four.rfind("Zbyt wiele otwartych zbiorów.;"_cp, 0), 0u) << four;
  EXPECT_NE(four.find("ulimit -n"), std::string::npos);
  EXPECT_EQ(std::count(four.begin(), four.end(), ';'), 2);
}

TEST_F(Packages, FolderTestsAndTheirBox) {
  fs::create_directories(dir.path() / "DANE/RO");
  std::ofstream(dir.path() / "DANE/PLIK") << "x";
  struct Case {
    const char* folder;
    int code;
  } cases[] = {
      {"\\DANE\\PACZ", 0}, {"\\DANE\\PACZ\\", 0}, {"F:", 0},  // a bare drive is the data root
      {"\\DANE\\BRAK\\", 3}, {"\\DANE\\PLIK\\", 3}, {"..\\X\\", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(XPATHEXIST(c.folder), c.code) << c.folder;
  // The test file is gone again, whatever its name was.
  for (const auto& e : fs::directory_iterator(dir.path() / "DANE/PACZ")) ADD_FAILURE() << e.path();
  if (::geteuid() != 0) {
    fs::permissions(dir.path() / "DANE/RO", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(XPATHEXIST("\\DANE\\RO\\"), 5);
    fs::permissions(dir.path() / "DANE/RO", fs::perms::owner_all);
  }
  Value code;
  EXPECT_TRUE(PATH_BLAD("\\DANE\\PACZ\\", "PACZKA.DBF", code));
  EXPECT_TRUE(alerts.empty());
  EXPECT_FALSE(PATH_BLAD("\\DANE\\BRAK\\", "PACZKA.DBF", code));
  EXPECT_EQ(code.number(), 3);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], ";Ścieżka dostępu do zbioru nie jest poprawna.;\\DANE\\BRAK\\PACZKA.DBF;;"_cp
                       "Niepoprawna ścieżka dostępu. ;;Do czasu usunięcia przyczyny tej usterki;"_cp
                       "użycie zbioru, w systemie nie jest możliwe.;"_cp);
}

TEST_F(Packages, BookingPeriodOfAPackageLeavesTheSessionAlone) {
  fs::path pacz = dir.path() / "DANE/PACZ";
  PUTDIRPACZ("\\DANE\\PACZ\\");
  EXPECT_EQ(GETDIRPACZ(), "\\DANE\\PACZ\\");
  EXPECT_EQ(WEZ_MC(), "03");  // no PACZKA.MEM
  eval::varSet("PACZ_MCKS", Value("07"));
  eval::varSet("PACZ_NR", Value("SESJA   "));
  {
    eval::PrivateScope s;
    s.declare("PACZ_MCKS", Value("05"));
    s.declare("PACZ_NR", Value("PACZKA1 "));
    ASSERT_TRUE(eval::saveMem((pacz / "PACZKA.MEM").string(), "PACZ_*"));
  }
  EXPECT_EQ(WEZ_MC(), "05");
  EXPECT_EQ(WEZ_MC("\\DANE\\FK\\2025\\"), "03");
  EXPECT_EQ(eval::varGet("PACZ_MCKS").text(), "07");
  EXPECT_EQ(eval::varGet("PACZ_NR").text(), "SESJA   ");
  // Cut short: the booking period.
  fs::resize_file(pacz / "PACZKA.MEM", 40);
  EXPECT_EQ(WEZ_MC(), "03");
  std::string period, id;
  WEZMMNRP(period, id);
  EXPECT_EQ(period, "03");
  EXPECT_EQ(id, "SESJA   ");
  eval::releaseVar("PACZ_NR");
  WEZMMNRP(period, id);
  EXPECT_EQ(id, std::string(8, ' '));
}

TEST_F(Packages, EmptyPrintFilesOfTheCurrentFolderGo) {
  std::ofstream("a.prn").close();
  std::ofstream("B.PRN").close();
  std::ofstream("c.Prn") << "wydruk";
  std::ofstream("d.txt").close();
  KILL_PRN();
  EXPECT_FALSE(fs::exists("a.prn"));
  EXPECT_FALSE(fs::exists("B.PRN"));
  EXPECT_TRUE(fs::exists("c.Prn"));
  EXPECT_TRUE(fs::exists("d.txt"));
  EXPECT_TRUE(KILL_FILE("c.Prn"));
  EXPECT_TRUE(KILL_FILE("brak.txt"));
  EXPECT_FALSE(fs::exists("c.Prn"));
}

// The settings file of the year with the last number and the booking period.
class LastNumber : public Packages {
 protected:
  void SetUp() override {
    Packages::SetUp();
    eval::PrivateScope s;
    s.declare("MEMLASTNR", Value(5));
    s.declare("MEMMM", Value("03"));
    s.declare("MEMWAR", Value("99,999,999,999.99"));
    ASSERT_TRUE(eval::saveMem(file(), "MEM*"));
  }
  std::string file() const { return (year() / "fkmem.mem").string(); }
  Value inFile(const char* name) const {
    auto e = eval::readMemFile(file());
    if (!e) return Value();
    for (auto& v : *e)
      if (v.name == name) return v.value;
    return Value();
  }
};

TEST_F(LastNumber, TwoStationsKeepTheLargerNumberAndEachOthersSettings) {
  eval::varSet("MEMGENDOW", Value(true));
  eval::varSet("MEMMM", Value("03"));
  eval::varSet("MEMWAR", Value("@E 99,999,999,999.99"));
  testing::Child first({[] { SETLASTNR("120"); return true; }, [] { SETLASTNR("100"); return true; }});
  testing::Child second({[this] {
    // The month is closed on the other station: only its period changes in the file.
    auto e = eval::readMemFile(file());
    for (auto& v : *e)
      if (v.name == "MEMMM") v.value = Value("04");
    return eval::writeMemFile(file(), *e);
  }});
  ASSERT_TRUE(first.step());
  EXPECT_EQ(inFile("MEMLASTNR").number(), 120);
  ASSERT_TRUE(second.step());
  ASSERT_TRUE(first.step());  // a smaller number from a station with stale settings
  EXPECT_EQ(inFile("MEMLASTNR").number(), 120);
  EXPECT_EQ(inFile("MEMMM").text(), "04");
  EXPECT_EQ(inFile("MEMWAR").text(), "99,999,999,999.99");

  // Both at once, many times: no number is lost.
  auto hammer = [this](int parity) {
    pid_t pid = ::fork();
    if (pid == 0) {
      for (int i = 1; i <= 150; ++i) SETLASTNR(std::to_string(200 + 2 * i + parity));
      ::_exit(0);
    }
    return pid;
  };
  pid_t a = hammer(0), b = hammer(1);
  int st = 0;
  ::waitpid(a, &st, 0);
  ::waitpid(b, &st, 0);
  EXPECT_EQ(inFile("MEMLASTNR").number(), 501);
  EXPECT_EQ(inFile("MEMMM").text(), "04");

  // Off, or not a positive number: nothing is written.
  SETLASTNR("0");
  eval::varSet("MEMGENDOW", Value(false));
  SETLASTNR("900");
  EXPECT_EQ(inFile("MEMLASTNR").number(), 501);
}

TEST_F(Packages, PeriodChoiceOnTheScreen) {
  eval::varSet("MEMMC2", Value(true));
  eval::varSet("MEMMM", Value("13"));
  EXPECT_EQ(CZYT_MC(), 1);  // no box: the key script is empty
  eval::varSet("MEMMM", Value("03"));
  PeriodChoice c = periodChoice(Value());
  EXPECT_TRUE(c.ask && c.current && c.next);
  c = periodChoice(Value("04"));
  EXPECT_TRUE(!c.current && c.next);
  c = periodChoice(Value("03"));
  EXPECT_TRUE(c.current && !c.next);
  eval::varSet("MEMMC2", Value(false));
  EXPECT_FALSE(periodChoice(Value()).ask);
  eval::varSet("MEMMC2", Value(true));

  // Both boxes ticked at first; the next period alone is kept.
  keys("{Space}{Enter}{Enter}");
  EXPECT_EQ(CZYT_MC(), 2);
  // Nothing ticked: told, and asked again; Esc gives 0.
  keys(std::string("{Space}{Down}{Space}{Enter}") + ui::test::kSnap + "{Enter}{Esc}");
  EXPECT_EQ(CZYT_MC(), 0);
  ASSERT_EQ(snaps.shots.size(), 1u);
  EXPECT_TRUE(shown("Wybierz conajmniej jeden miesiąc"_cp));
  keys("{Esc}");
  EXPECT_EQ(CZYT_MC(Value("04")), 0);
}

}  // namespace
}  // namespace zux::data
