// The year close of a year that starts in April 2024, closed at book month 12:
// the archive folder 202404 complete with book month 13 in its settings, the
// opening balances from the closing ones, the year's tables emptied and the new
// year from April 2025; the repeat close from the archive after a late posting;
// the final close and its guard; unfinished work listed together; the package
// catalogue's name in the archive; and a SIGKILL at every named point of a
// first close followed by a rerun that resumes it (never a repeat close).
#include "booking/closes/close_year.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

#include "booking/posting/posting_intent.hpp"
#include "booking_fixture.hpp"
#include "close_fixture.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "ledger_reader.hpp"
#include "platform/os/crash.hpp"
#include "session/datasets_year.hpp"
#include "session/settings.hpp"

namespace zux::booking::test {
namespace {

using testing::Posting;

Posting post(const char* mm, const char* nrdow, int kol, char side, const char* konto, double amount) {
  return posting(mm, nrdow, kol, side, konto, amount, day(10, 6, 2024));
}

class YearClose : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(root.path());
    fin = data::SETARCH("00_FIN");
    settings({{"MEMMC", Value("202404")}, {"MEMMM", Value("12")}, {"ARCHROK", Value("202404")},
              {"MEMM14", Value(false)}, {"MEMNUMDZ", Value("M")}});
    ASSERT_TRUE(session::writeMemEntries(session::controlFileIn(fin), {{"CHK_MC", Value("202404")}, {"CHK_MM", Value("12")}}) ||
                session::WEZ_MEM());
    eval::varSet("FKMC", Value("202404"));
    eval::varSet("FKPREVIOUS", Value(false));
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>& buttons) {
      alerts.push_back(text);
      buttonSets.push_back(buttons);
      for (const auto& [start, answer] : replies)
        if (text.rfind(start, 0) == 0) return answer;
      return 0;
    };
    // 100: BO 100 and 50 debit; 201: 80 credit; 700: 30 each way; 976: 30 debit.
    ledger.postings(true, {post("02", "FV/1", 1, 'W', "100", 50), post("02", "FV/1", 2, 'M', "201", 50),
                           post("03", "FV/2", 1, 'W', "700", 30), post("03", "FV/2", 2, 'M', "201", 30),
                           post("04", "FV/3", 1, 'M', "700", 30), post("04", "FV/3", 2, 'W', "976", 30)});
    chart({{"100", {{"BOWN", 100}, {"WN02", 50}}},
           {"201", {{"MA02", 50}, {"MA03", 30}}},
           {"700", {{"WN03", 30}, {"MA04", 30}}},
           {"976", {{"WN04", 30}}}});
  }
  void TearDown() override {
    std::filesystem::current_path(cwd);
    BookingTest::TearDown();
  }
  void settings(const std::vector<eval::MemEntry>& entries) {
    ASSERT_TRUE(session::writeMemEntries(session::settingsFileIn(fin), entries));
    ASSERT_TRUE(session::FKVARLOAD(session::settingsFileIn(fin)));
  }
  void chart(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, double>>>>& rows,
             const std::optional<std::string>& folder = std::nullopt) {
    ASSERT_TRUE(data::TAVOOPEN(131, "KSO", "P", nullptr, folder.value_or(year())));
    xbase::Area& k = *xbase::workspace().find("KSO");
    xbase::workspace().select(k.number());
    k.setOrder(1);
    for (const auto& [konto, values] : rows) {
      if (!k.seek(Value(konto))) {
        ASSERT_TRUE(data::ADDREC(false));
        k.put("KONTO", Value(konto));
      } else {
        ASSERT_TRUE(data::LOCKREC(false));
      }
      for (const auto& [f, v] : values) k.put(f, Value(v));
      k.commit();
      k.unlock();
    }
    xbase::workspace().closeAll();
  }
  std::string year() const { return ledger.dataFolder(); }
  std::string archive() const { return data::SETARCH("09_FIN"); }
  std::string archiveOf(const std::string& ym) const {
    std::string a = archive();
    return a.substr(0, a.size() - 7) + ym + "\\";
  }
  std::string stored(const std::string& file, const std::string& name) {
    auto entries = eval::readMemFile(os::findNoCase(testing::LedgerYear::host(file)));
    if (entries)
      for (const eval::MemEntry& e : *entries)
        if (eval::upper(e.name) == name) return e.value.isText() ? e.value.text() : e.value.logical() ? "T" : "F";
    return {};
  }
  // KONTO, BOWN, BOMA and the sum of the 26 turnovers of a chart.
  std::vector<std::string> balances(const std::string& folder) {
    std::vector<std::string> fields = {"KONTO", "BOWN", "BOMA"};
    for (int i = 1; i <= 13; ++i) {
      fields.push_back("WN" + std::string(i < 10 ? "0" : "") + std::to_string(i));
      fields.push_back("MA" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    }
    std::vector<std::string> out;
    for (const auto& r : rows(folder, "KSO.DBF", fields)) {
      long turnover = 0;
      for (std::size_t i = 3; i < r.size(); ++i) turnover += std::stol(r[i]);
      out.push_back(text::trim(r[0]) + " " + r[1] + " " + r[2] + " " + std::to_string(turnover));
    }
    return out;
  }
  bool said(const std::string& start) const {
    for (const std::string& a : alerts)
      if (a.find(start) != std::string::npos) return true;
    return false;
  }
  std::string all() const {
    std::string out;
    for (const std::string& a : alerts) out += text::toUtf8(a) + "\n";
    return out;
  }
  // What a clean first close leaves.
  void expectFirstCloseDone() {
    const std::string a = archiveOf("202404");
    EXPECT_TRUE(has(a, "fkarch.mem"));
    EXPECT_FALSE(has(a, kPhaseFile));
    EXPECT_EQ(rows(a, "OBRROCZ.DBF", {"MM"}).size(), 6u);
    EXPECT_EQ(balances(a), (std::vector<std::string>{"100 100 0 50", "201 0 0 80", "401 0 0 0", "700 0 0 60",
                                                      "976 0 0 30"}));
    EXPECT_EQ(stored(session::settingsFileIn(a), "MEMMM"), "13");
    EXPECT_EQ(stored(session::controlFileIn(a), "CHK_MM"), "13");  // the year guard's copy agrees
    EXPECT_EQ(stored(session::settingsFileIn(fin), "MEMMC"), "202504");
    EXPECT_EQ(stored(session::settingsFileIn(fin), "MEMMM"), "01");
    EXPECT_EQ(stored(session::controlFileIn(fin), "CHK_MC"), "202504");
    EXPECT_EQ(balances(year()), (std::vector<std::string>{"100 150 0 0", "201 0 80 0", "401 0 0 0", "700 0 0 0",
                                                           "976 30 0 0"}));
    EXPECT_TRUE(rows(year(), "OBRROCZ.DBF", {"MM"}).empty());
    for (const auto& r : rows(year(), "RDZIENN.DBF", {"MIESWN02", "MIESMA02"})) EXPECT_EQ(r, (std::vector<std::string>{"0", "0"}));
  }

  // What a close leaves, record for record: the year's tables and the
  // archive's as an independent reader sees them, and the settings.
  std::string state() {
    const std::vector<std::string> tables = {"KSO.DBF",     "OBRMC.DBF",   "OBRROCZ.DBF", "KOSZTY.DBF", "ROZLICZ.DBF",
                                             "RDZIENN.DBF", "DEFPLK.DBF",  "PLANB.DBF",   "NOWEKONT.DBF"};
    const std::string a = archiveOf("202404");
    std::string out = dumpTables(root, testing::LedgerYear::host(year()), tables) +
                      dumpTables(root, testing::LedgerYear::host(a), tables);
    for (const char* name : {"MEMMC", "MEMMM", "ARCHROK"}) out += std::string(name) + "=" + stored(session::settingsFileIn(fin), name) + " ";
    for (const char* name : {"CHK_MC", "CHK_MM"}) out += std::string(name) + "=" + stored(session::controlFileIn(fin), name) + " ";
    out += "archived MEMMM=" + stored(session::settingsFileIn(a), "MEMMM") + " marker=" + (has(a, "fkarch.mem") ? "T" : "F") +
           " phase=" + (has(a, kPhaseFile) ? "T" : "F") + "\n";
    return out;
  }

  std::vector<std::pair<std::string, int>> replies = {
      {"   PROCEDURA ZAMKNIĘCIA ROKU"_cp, 2}, {"Czy chcesz otworzyć nowy rok"_cp, 2},
      {"Czy wyliczać bilans otwarcia"_cp, 1}, {"Uwaga. Rok rozpoczynający się w"_cp, 1}};
  std::string fin;
  std::filesystem::path cwd;
};

TEST_F(YearClose, FirstCloseArchivesTheYearAndOpensTheNext) {
  // The journals' totals of the year, cleared by the close.
  ASSERT_TRUE(data::OPENRDZN("P"));
  xbase::Area& j = *xbase::workspace().find("RDZN");
  xbase::workspace().select(j.number());
  j.goTop();
  ASSERT_TRUE(data::LOCKREC(false));
  j.put("MIESWN02", Value(50.0));
  j.put("MIESMA02", Value(50.0));
  j.commit();
  xbase::workspace().closeAll();

  EXPECT_TRUE(FKPR_ZAR()) << all();
  expectFirstCloseDone();
  EXPECT_TRUE(said("Nowy rok obrachunkowy rozpocznie się od 2025/04"_cp)) << all();
  EXPECT_TRUE(said("Rok obrachunkowy rozpoczynający się w ;2024/04 został zamknięty po raz pierwszy."_cp)) << all();
  EXPECT_EQ(data::memmc(), "202504");
  EXPECT_EQ(data::memmm(), "01");
  EXPECT_EQ(data::archrok(), "202504");
  if (std::string r = readLedger(root, testing::LedgerYear::host(year())); !r.empty()) {
    EXPECT_EQ(r.substr(0, 6), "counts") << r;  // the cleared year agrees with its chart
  }
}

TEST_F(YearClose, NoOpeningBalancesWhenTheUserSaysSo) {
  replies[2].second = 2;  // "NIE"
  EXPECT_TRUE(FKPR_ZAR()) << all();
  EXPECT_EQ(balances(year()), (std::vector<std::string>{"100 0 0 0", "201 0 0 0", "401 0 0 0", "700 0 0 0", "976 0 0 0"}));
  EXPECT_TRUE(said("Uwaga. Na życzenie użytkownika pominięto"_cp));
}

// The repeat close from the archive recomputes the current year's opening
// balances from the archived year (a late posting included, an account only the
// old year has added); the final close then marks the year and the guard refuses.
TEST_F(YearClose, RepeatCloseFromTheArchiveThenTheFinalClose) {
  ASSERT_TRUE(FKPR_ZAR()) << all();
  const std::string a = archiveOf("202404");
  // A late posting into the previous year: its chart gets 20 more on 100 and a new account 150.
  chart({{"100", {{"WN13", 20}}}, {"150", {{"MA13", 20}}}}, a);
  // Viewing the archived year.
  eval::varSet("FKARCHIWUM", Value(true));
  eval::varSet("FKPREVIOUS", Value(true));
  eval::varSet("ARCHROK", Value("202404"));
  ASSERT_TRUE(session::FKVARLOAD(session::settingsFileIn(a)));
  EXPECT_EQ(data::memmm(), "13");
  alerts.clear();
  EXPECT_TRUE(FKPR_ZAR()) << all();
  EXPECT_TRUE(said("kolejny raz.;Ustawienie początku roku nie zmieni się."_cp)) << all();
  std::vector<std::string> now = balances(session::PATHSLASH(session::SETDRVRPATH("01_BA1")));
  EXPECT_EQ(now, (std::vector<std::string>{"100 170 0 0", "201 0 80 0", "401 0 0 0", "700 0 0 0", "976 30 0 0",
                                           "150 0 20 0"}));
  // The final close, then every later close of that year refused.
  replies.push_back({"   Funkcja ostatecznie"_cp, 1});
  replies.push_back({"", 1});
  alerts.clear();
  Z_R();
  EXPECT_TRUE(said("Zakończono ostateczne zamknięcie roku."_cp)) << all();
  EXPECT_EQ(stored(session::settingsFileIn(a), "MEMM14"), "T");
  alerts.clear();
  EXPECT_FALSE(FKPR_ZAR());
  EXPECT_TRUE(said("ostatecznie zamknięty. Nie można już dopisać obrotów."_cp)) << all();
}

TEST_F(YearClose, TheFinalCloseAndTheNewPeriodRefuse) {
  Z_R();  // outside the archive
  EXPECT_TRUE(said("Funkcja Ostateczne zamknięcie roku może"_cp)) << all();
  struct Case {
    const char* book;
    bool emptyYear;
    std::string message;
  } cases[] = {{"13", false, "zostało już zamknietych 12 miesięcy"_cp},
               {"05", true, "Zbiór obrotów rocznych jest pusty!"_cp}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.book);
    eval::varSet("MEMMM", Value(c.book));
    if (c.emptyYear) {
      ASSERT_TRUE(data::OPENOR(std::nullopt, "PX"));
      xbase::workspace().find("OBRROCZ")->zap();
      xbase::workspace().closeAll();
    }
    alerts.clear();
    EXPECT_FALSE(NOWYROKF());
    EXPECT_TRUE(said(c.message)) << all();
    EXPECT_FALSE(has(archiveOf("202404"), "KSO.DBF"));
  }
}

// A wrong password and a damaged phase file of an interrupted close: refused,
// the year and its archive as they were.
TEST_F(YearClose, RefusalsLeaveTheYearAsItWas) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string message;
  };
  const std::string phase = archiveOf("202404") + kPhaseFile;
  const Case cases[] = {
      {"wrong password", [] { userPassword("tajne", "zle{Enter}"); }, "Błędne hasło."_cp},
      {"damaged phase file",
       [&] {
         std::filesystem::create_directories(testing::LedgerYear::host(archiveOf("202404")));
         std::ofstream(testing::LedgerYear::host(phase)) << "ZUX-PHASE\nbroken";
       },
       "Uszkodzony zbiór "_cp + phase + " przerwanego zamknięcia roku."_cp},
  };
  const std::vector<std::string> before = balances(year());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.clear();
    c.arrange();
    EXPECT_FALSE(FKPR_ZAR());
    EXPECT_TRUE(said(c.message)) << all();
    EXPECT_EQ(balances(year()), before);
    EXPECT_EQ(rows(year(), "OBRROCZ.DBF", {"MM"}).size(), 6u);
    EXPECT_FALSE(has(archiveOf("202404"), "KSO.DBF"));
    EXPECT_EQ(stored(session::settingsFileIn(fin), "MEMMC"), "202404");
    userPassword("");
    std::filesystem::remove(testing::LedgerYear::host(phase));
  }
}

// The data set keeps the module's settings in a folder of their own: the close
// archives the four settings files from there and moves the year start there.
TEST_F(YearClose, TheSettingsFilesAreArchivedFromASeparateSettingsFolder) {
  namespace fs = std::filesystem;
  const std::string settingsFolder = "\\RV\\USTAWIENIA\\";
  fs::create_directories(testing::LedgerYear::host(settingsFolder));
  const fs::path data = testing::LedgerYear::host(year());
  std::vector<std::string> moved;
  for (const std::string& f : archivedSettingsFiles())
    if (std::string found = os::findNoCase((data / f).string()); fs::exists(found)) {
      fs::rename(found, fs::path(testing::LedgerYear::host(settingsFolder)) / f);
      moved.push_back(f);
    }
  ASSERT_GE(moved.size(), 2u);  // the settings and the control copies at least
  const std::string dataText = year();
  frontend.onClassFolder = [&](std::string_view cls) -> std::optional<std::string> {
    if (cls == "00_FIN") return settingsFolder;
    return frontend.session::DataFrontend::classFolder(cls);
  };
  fin = data::SETARCH("00_FIN");
  ASSERT_EQ(fin, settingsFolder);
  EXPECT_EQ(TWORZTAB(), (std::vector<std::string>{dataText, settingsFolder}));

  EXPECT_TRUE(FKPR_ZAR()) << all();
  const std::string a = archiveOf("202404");
  for (const std::string& f : moved) EXPECT_TRUE(has(a, f)) << f;
  EXPECT_EQ(stored(session::settingsFileIn(a), "MEMMM"), "13");
  EXPECT_EQ(stored(session::settingsFileIn(settingsFolder), "MEMMC"), "202504");
  EXPECT_EQ(stored(session::settingsFileIn(settingsFolder), "MEMMM"), "01");
  EXPECT_EQ(stored(session::controlFileIn(settingsFolder), "CHK_MC"), "202504");
  EXPECT_FALSE(has(dataText, "FKMEM.MEM"));  // nothing written into the data folder
  EXPECT_TRUE(has(a, "fkarch.mem"));
}

// A new fiscal period after five months: the month after the book month is
// chosen, both questions answered, and the year close runs to its end with the
// new year starting after the book month.
TEST_F(YearClose, ANewPeriodRunsTheYearCloseToItsEnd) {
  settings({{"MEMMM", Value("05")}});
  ASSERT_TRUE(session::writeMemEntries(session::controlFileIn(fin), {{"CHK_MM", Value("05")}}));
  std::vector<std::vector<std::string>> lists;
  frontend.onChoose = [&](const std::string& title, const std::vector<std::string>& items, int) {
    EXPECT_EQ(title, "Wybierz nowy miesiąc księgowy"_cp);
    lists.push_back(items);
    return 1;
  };
  replies.push_back({"UWAGA ! Otwarcie nowego okresu"_cp, 1});
  replies.push_back({"Czy naliczyć wstępny Bilans Otwarcia"_cp, 1});
  EXPECT_TRUE(NOWYROKF()) << all();
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].size(), 2u);  // the month after the book month and the one after it
  EXPECT_TRUE(said("Nowy rok obrachunkowy rozpocznie się od 2024/09"_cp)) << all();
  EXPECT_EQ(data::memmc(), "202409");
  EXPECT_EQ(data::memmm(), "01");
  const std::string a = archiveOf("202404");
  EXPECT_TRUE(has(a, "fkarch.mem"));
  EXPECT_EQ(stored(session::settingsFileIn(a), "MEMMM"), "13");
  EXPECT_EQ(balances(year()), (std::vector<std::string>{"100 150 0 0", "201 0 80 0", "401 0 0 0", "700 0 0 0",
                                                         "976 30 0 0"}));
}

TEST_F(YearClose, UnfinishedWorkIsListedTogether) {
  ledger.postings(false, {post("12", "FV/9", 1, 'W', "100", 1)});
  ASSERT_TRUE(data::CREATE_KORBO());
  ASSERT_TRUE(data::TAVOOPEN(129, {}, "P", nullptr, data::SETARCH("01_DO1")));
  ASSERT_TRUE(data::ADDREC(false));
  xbase::workspace().closeAll();
  EXPECT_FALSE(FKPR_ZAR());
  EXPECT_TRUE(said("Nie zakończone przetwarzanie bieżące.;Nie zamknięto ostaniego miesiąca przetwarzania.;Istnieje zbiór "_cp))
      << all();
  EXPECT_FALSE(has(archiveOf("202404"), "KSO.DBF"));
  EXPECT_EQ(data::memmc(), "202404");
}

TEST_F(YearClose, TheArchivedCatalogueNameCarriesTheYear) {
  catalogue({{"PACZ ", "PIERWSZA", "\\PACZKI\\X\\", "*", ""}, {"PACZ ", "DRUGA", "\\PACZKI\\Y\\", "*", ""}});
  const struct {
    std::string name, archived;
  } cases[] = {{std::string(33, 'A'), std::string(33, 'A')},
               {std::string(40, 'B'), std::string(33, 'B') + "-rok 20"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    ASSERT_TRUE(data::TAVOOPEN(136, {}, "P", nullptr, year()));
    xbase::Area& p = xbase::workspace().area(136);
    xbase::workspace().select(136);
    p.setOrder(0);
    p.goTop();
    ASSERT_TRUE(data::LOCKREC(false));
    p.put("NAME", Value(c.name));
    p.commit();
    p.unlock();
    xbase::workspace().closeAll();
    ZWIEKSZPPK(year());
    auto r = rows(year(), "PPK.DBF", {"NAME", "PATH", "MUST"});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(text::trim(r[0][0]), c.archived);
    EXPECT_EQ(text::trim(r[0][1]), year());
    EXPECT_EQ(r[1][2], " ");
  }
}

// SIGKILL at every named point of a first close. The next start (the ledger's
// recovery, after the settings are read again) finishes a close killed after
// its copy, saying so; one killed while copying left the year as it was and is
// run again (resumed from its phase, never as a repeat close). Either way the
// year's tables, the archive's and the settings equal, record for record, those
// of a close never interrupted. A killed close leaves no marker in the archive.
TEST_F(YearClose, AKillAtEveryPointIsFinishedAtTheNextStartOrByTheNextClose) {
  if (readLedger(root, testing::LedgerYear::host(year())).empty())
    GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const KeptFolders kept(root.path(), {year(), archive().substr(0, archive().size() - 7)});
  ASSERT_TRUE(FKPR_ZAR()) << all();
  const std::string clean = state();
  ASSERT_NE(clean.find("MEMMC=202504"), std::string::npos) << clean;
  struct Point {
    const char* name;
    bool finishedAtStart;
  } points[] = {{"year_close.after_phase", false},  {"year_close.inside_copy", false}, {"year_close.after_copy", true},
                {"year_close.inside_chart", true},  {"year_close.after_chart", true}, {"year_close.after_clear", true},
                {"year_close.after_settings", true}};
  for (const Point& point : points) {
    SCOPED_TRACE(point.name);
    xbase::workspace().closeAll();
    kept.restore();
    ASSERT_TRUE(session::FKVARLOAD(session::settingsFileIn(fin)));
    eval::varSet("ARCHROK", Value("202404"));
    ASSERT_TRUE(killedAt(point.name, [] { FKPR_ZAR(); })) << "the child was not killed";
    EXPECT_FALSE(has(archiveOf("202404"), "fkarch.mem"));
    EXPECT_TRUE(has(archiveOf("202404"), kPhaseFile));
    // The next start.
    ASSERT_TRUE(session::FKVARLOAD(session::settingsFileIn(fin)));
    alerts.clear();
    const Recovery r = recoverLedger(true);
    if (point.finishedAtStart) {
      EXPECT_EQ(r, Recovery::Finished) << all();
      EXPECT_TRUE(said("Zamknięcie roku obrachunkowego rozpoczynającego się w 2024/04 zostało przerwane.;"_cp)) << all();
      EXPECT_TRUE(said("2024/04 został zamknięty po raz pierwszy."_cp)) << all();
    } else {
      EXPECT_EQ(r, Recovery::None) << all();
      EXPECT_EQ(stored(session::settingsFileIn(fin), "MEMMC"), "202404");
      alerts.clear();
      EXPECT_TRUE(FKPR_ZAR()) << all();
      EXPECT_FALSE(said("kolejny raz"_cp)) << all();
    }
    expectFirstCloseDone();
    EXPECT_EQ(state(), clean) << all();
  }
}

// Kills at random moments of a first close (a quarter of ZUX_KILL_ROUNDS
// rounds, at least three; ZUX_KILL_SEED repeats a run): after the next start,
// and the close run again when the year has not moved on, the tables and
// settings are those of a close never interrupted.
TEST_F(YearClose, KillsAtRandomMomentsEndInTheCleanCloseAfterTheNextStart) {
  if (readLedger(root, testing::LedgerYear::host(year())).empty())
    GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const KeptFolders kept(root.path(), {year(), archive().substr(0, archive().size() - 7)});
  RandomKills kills([] { FKPR_ZAR(); });
  ASSERT_TRUE(kills.measure());
  const std::string clean = state();
  for (int i = 0; i < kills.rounds(); ++i) {
    const long delay = kills.next();
    SCOPED_TRACE(kills.trace(i, delay));
    xbase::workspace().closeAll();
    kept.restore();
    ASSERT_TRUE(session::FKVARLOAD(session::settingsFileIn(fin)));
    eval::varSet("ARCHROK", Value("202404"));
    kills.killAfter(delay);
    ASSERT_TRUE(session::FKVARLOAD(session::settingsFileIn(fin)));
    const Recovery r = recoverLedger(true);
    EXPECT_TRUE(r == Recovery::None || r == Recovery::Finished) << int(r) << all();
    if (stored(session::settingsFileIn(fin), "MEMMC") == "202404") {
      EXPECT_TRUE(FKPR_ZAR()) << all();
    }
    EXPECT_EQ(state(), clean) << all();
  }
}

}  // namespace
}  // namespace zux::booking::test
