// The month close over a small year: the book month moved to the year's
// postings once, the chart's hand-changed turnover reset and a missing account
// added, the next month's postings kept and renumbered, the settled items
// removed by either settlement rule, the refusals that change nothing, and a
// SIGKILL at every named point followed by a rerun that gives the clean result
// (checked by an independent reader).
#include "booking/closes/close_month.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "booking/posting/posting_intent.hpp"
#include "booking_fixture.hpp"
#include "close_fixture.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "ledger_reader.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/crash.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets_year.hpp"
#include "session/settings.hpp"
#include "support/fork_child.hpp"

namespace zux::booking::test {
namespace {

using testing::Posting;

Posting post(const char* mm, const char* journal, const char* nrdow, int kol, char side, const char* konto,
             double amount) {
  return posting(mm, nrdow, kol, side, konto, amount, day(10), journal);
}

class MonthClose : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(root.path());
    settings({{"MEMMM", Value("03")}, {"MEMMC2", Value(true)}, {"MEMNUMDZ", Value("M")}, {"MEMSPROZ", Value(true)},
              {"MEMM14", Value(false)}});
    std::string control = session::controlFileIn(data::SETARCH("00_FIN"));
    if (!session::writeMemEntries(control, {{"CHK_MC", Value(data::memmc())}, {"CHK_MM", Value("03")}})) {
      ASSERT_TRUE(session::WEZ_MEM());
    }
    eval::varSet("CHK_MM", Value("03"));
    // The explanation is answered "Zamknięcie"; every other question its first button.
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>& buttons) {
      alerts.push_back(text);
      buttonSets.push_back(buttons);
      return text.rfind("  PROCEDURA ZAMKNI", 0) == 0 ? explanationAnswer : 0;
    };
    frontend.onChoose = [this](const std::string& title, const std::vector<std::string>& items, int) {
      chosen.push_back({title, items});
      return items.size() > 1 ? 2 : 1;
    };
    // The year before the close: February closed, March the book month with a
    // hand-changed turnover (700) and an account the chart lacks (702), April open.
    ledger.postings(true, {post("02", "DZ ", "FV/0", 1, 'W', "100", 20), post("02", "DZ ", "FV/0", 2, 'M', "700", 20)});
    ledger.postings(false, {post("03", "DZ ", "FV/1", 1, 'W', "201", 150), post("03", "DZ ", "FV/1", 2, 'M', "700", 150),
                            post("03", "KP ", "KP/1", 1, 'W', "100", 80), post("03", "KP ", "KP/1", 2, 'M', "201", 80),
                            post("03", "DZ ", "FV/2", 1, 'W', "702", 5), post("03", "DZ ", "FV/2", 2, 'M', "700", 5),
                            post("04", "DZ ", "FV/9", 1, 'W', "100", 10), post("04", "DZ ", "FV/9", 2, 'M', "700", 10)});
    turnovers({{"100", {{"WN02", 20}, {"WN03", 80}, {"WN04", 10}}},
               {"201", {{"WN03", 150}, {"MA03", 80}}},
               {"700", {{"MA02", 20}, {"MA03", 999}, {"MA04", 10}}}});
    // The journals' month totals of those postings.
    ASSERT_TRUE(data::OPENRDZN("P"));
    xbase::Area& j = *xbase::workspace().find("RDZN");
    xbase::workspace().select(j.number());
    const std::pair<const char*, std::vector<std::pair<const char*, double>>> totals[] = {
        {"DZ ", {{"02", 20}, {"03", 155}, {"04", 10}}}, {"KP ", {{"03", 80}}}};
    for (const auto& [code, months] : totals) {
      j.setOrder(0);
      for (j.goTop(); !j.eof() && j.get("DZIENNIK").text() != code; j.skip()) {
      }
      ASSERT_FALSE(j.eof()) << code;
      ASSERT_TRUE(data::LOCKREC(false));
      for (const auto& [mm, v] : months) {
        j.put(std::string("MIESWN") + mm, Value(v));
        j.put(std::string("MIESMA") + mm, Value(v));
      }
      j.commit();
      j.unlock();
    }
    xbase::workspace().closeAll();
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
  void turnovers(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, double>>>>& rows) {
    ASSERT_TRUE(data::OPENKSO(false, std::nullopt, "P"));
    xbase::Area& k = *xbase::workspace().find("KSO");
    xbase::workspace().select(k.number());
    k.setOrder(1);
    for (const auto& [konto, values] : rows) {
      ASSERT_TRUE(k.seek(Value(konto))) << konto;
      ASSERT_TRUE(data::LOCKREC(false));
      for (const auto& [f, v] : values) k.put(f, Value(v));
      k.commit();
      k.unlock();
    }
    xbase::workspace().closeAll();
  }
  std::string year() const { return data::SETARCH("01_BA1"); }
  std::string reader() { return readLedger(root, testing::LedgerYear::host(year())); }
  // A settings entry as the file holds it.
  std::string stored(const std::string& file, const std::string& name) {
    auto entries = eval::readMemFile(testing::LedgerYear::host(file));
    if (entries)
      for (const eval::MemEntry& e : *entries)
        if (eval::upper(e.name) == name) return e.value.isText() ? e.value.text() : "?";
    return {};
  }
  bool said(const std::string& start) const {
    for (const std::string& a : alerts)
      if (a.rfind(start, 0) == 0) return true;
    return false;
  }
  std::string all() const {
    std::string out;
    for (const std::string& a : alerts) out += text::toUtf8(a) + "\n";
    return out;
  }
  std::size_t count(const char* table, const char* mm = nullptr) {
    std::size_t n = 0;
    for (const auto& r : rows(year(), table, {"MM"}))
      if (!mm || r[0] == mm) ++n;
    return n;
  }

  // What a close leaves, record for record: the year's tables as an
  // independent reader sees them, and the settings it writes.
  std::string state() {
    std::string fin = data::SETARCH("00_FIN");
    return dumpTables(root, testing::LedgerYear::host(year()),
                      {"KSO.DBF", "OBRMC.DBF", "OBRROCZ.DBF", "KOSZTY.DBF", "ROZLICZ.DBF", "RDZIENN.DBF", "DEFPLK.DBF",
                       "NOWEKONT.DBF"}) +
           "MEMMM=" + stored(session::settingsFileIn(fin), "MEMMM") +
           " ARCHROK=" + stored(session::settingsFileIn(fin), "ARCHROK") +
           " CHK_MM=" + stored(session::controlFileIn(fin), "CHK_MM") + "\n";
  }

  int explanationAnswer = 1;
  std::vector<std::pair<std::string, std::vector<std::string>>> chosen;
  std::filesystem::path cwd;
};

const char* const kClean = "counts OBRMC=2 KOSZTY=0 ROZLICZ=0 NOWEKONT=0 DEFPLK=5 KSO=6\n";

TEST_F(MonthClose, MovesTheMonthMendsTheChartAndRenumbersTheNextMonth) {
  if (reader().empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  FKPR_ZAM();
  EXPECT_EQ(reader(), kClean) << all();
  EXPECT_EQ(count("OBRROCZ.DBF"), 8u);
  EXPECT_EQ(count("OBRROCZ.DBF", "03"), 6u);
  for (const auto& r : rows(year(), "OBRROCZ.DBF", {"MM", "DAT_ZMIANA"}))
    EXPECT_EQ(text::trim(r[1]).empty(), r[0] == "02");  // the moved postings carry the day of the move
  EXPECT_TRUE(said("Rozbieżność obrotów w zbiorach:;  KSO i Obrotów Miesięcznych.;dla konta: 700"_cp)) << all();
  EXPECT_TRUE(said("W zbiorze Obrotów Miesięcznych ;istnieje konto, którego brak w ;Kartotece Sald i Obrotów.;KONTO: 702"_cp))
      << all();
  auto chart = rows(year(), "KSO.DBF", {"KONTO", "NAZWA"});
  ASSERT_EQ(text::trim(chart.back()[0]), "702");
  EXPECT_EQ(text::trim(chart.back()[1]), "");  // added without a name
  // The next month's postings stay, numbered from 1 again.
  for (const auto& r : rows(year(), "OBRMC.DBF", {"MM", "LP"})) {
    EXPECT_EQ(r[0], "04");
    EXPECT_EQ(r[1], "     1");
  }
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].first, "Wybierz nowy miesiąc księgowy"_cp);
  EXPECT_EQ(chosen[0].second.size(), 2u);
  EXPECT_EQ(data::memmm(), "04");
  std::string fin = data::SETARCH("00_FIN");
  EXPECT_EQ(stored(session::settingsFileIn(fin), "MEMMM"), "04");
  EXPECT_EQ(stored(session::controlFileIn(fin), "CHK_MM"), "04");
  EXPECT_FALSE(has(year(), kIntentFile));
  EXPECT_FALSE(has(year(), "NOWEKONT.DBF"));
  EXPECT_FALSE(has(".\\", "RRR.DBF"));
  EXPECT_TRUE(said("KONIEC PROCEDURY ZAMKNIĘCIA MIESIĄCA"_cp));
}

TEST_F(MonthClose, EveryFieldOfAMovedPostingArrivesUnchanged) {
  if (reader().empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::vector<std::string> fields = {"MM",     "KONTO",  "NRDOW",  "TRESC",    "STR", "WARTOSC",
                                           "DATA_K", "NR_POZ", "KOL_POZ", "DATA_DOW", "DZIENNIK", "LP"};
  auto ofMarch = [&](const char* table) {
    std::vector<std::vector<std::string>> out;
    for (auto& r : rows(year(), table, fields))
      if (r[0] == "03") out.push_back(r);
    std::sort(out.begin(), out.end());
    return out;
  };
  auto before = ofMarch("OBRMC.DBF");
  ASSERT_EQ(before.size(), 6u);
  FKPR_ZAM();
  EXPECT_EQ(ofMarch("OBRROCZ.DBF"), before) << all();
}

// The moved postings reach the year's table with their keys in every index of
// it, and the month's table keeps the next month's: each order, walked from the
// top, passes every record once in key order, and each March posting is found
// in the year's postings by its account and month.
TEST_F(MonthClose, TheIndexesOfBothPostingTablesHoldEveryRecord) {
  FKPR_ZAM();
  ASSERT_TRUE(data::OPENOR(std::nullopt, "P"));
  ASSERT_TRUE(data::OPENOM(std::nullopt, "P"));
  const struct {
    const char* alias;
    uint32_t records;
    int orders;
  } tables[] = {{"OBRROCZ", 8, 4}, {"OBRMC", 2, 3}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.alias);
    xbase::Area& a = *xbase::workspace().find(t.alias);
    xbase::workspace().select(a.number());
    ASSERT_EQ(a.recCount(), t.records);
    ASSERT_EQ(a.orderCount(), t.orders);
    for (int order = 1; order <= a.orderCount(); ++order) {
      SCOPED_TRACE(a.orderKey(order));
      a.setOrder(order);
      std::vector<std::string> keys;
      std::set<uint32_t> seen;
      for (a.goTop(); !a.eof(); a.skip()) {
        keys.push_back(eval::evaluate(a.orderKey(order)).text());
        seen.insert(a.recno());
      }
      EXPECT_EQ(seen.size(), t.records);
      EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    }
  }
  xbase::Area& y = *xbase::workspace().find("OBRROCZ");
  xbase::workspace().select(y.number());
  y.setOrder(1);
  std::size_t march = 0;
  for (uint32_t r = 1; r <= y.recCount(); ++r) {
    y.goTo(r);
    if (y.get("MM").text() != "03") continue;
    ++march;
    const std::string konto = y.get("KONTO").text();
    EXPECT_TRUE(y.seek(Value(konto + "03"))) << konto;
    EXPECT_EQ(y.get("KONTO").text(), konto);
  }
  EXPECT_EQ(march, 6u);
  xbase::workspace().closeAll();
}

// Postings deleted in the month's table, of the closed month and of the next
// alike, go with its pack: the deleted March posting is not moved, and the
// table keeps only the next month's live postings, found through each index.
TEST_F(MonthClose, DeletedPostingsOfTheMonthsTableAreNeitherMovedNorKept) {
  if (reader().empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  ledger.postings(false, {post("03", "DZ ", "FV/3", 1, 'W', "100", 7), post("04", "DZ ", "FV/8", 1, 'W', "100", 3)});
  ASSERT_TRUE(data::OPENOM(std::nullopt, "P"));
  xbase::Area& m = *xbase::workspace().find("OBRMC");
  xbase::workspace().select(m.number());
  const uint32_t last = m.recCount();
  for (uint32_t r : {last - 1, last}) {
    m.goTo(r);
    ASSERT_TRUE(data::LOCKREC(false));
    m.deleteRecord();
    m.commit();
    m.unlock();
  }
  xbase::workspace().closeAll();
  FKPR_ZAM();
  EXPECT_EQ(reader(), kClean) << all();
  EXPECT_EQ(count("OBRROCZ.DBF", "03"), 6u);
  ASSERT_TRUE(data::OPENOM(std::nullopt, "P"));
  xbase::Area& after = *xbase::workspace().find("OBRMC");
  xbase::workspace().select(after.number());
  EXPECT_EQ(after.recCount(), 2u);
  for (int order = 0; order <= after.orderCount(); ++order) {
    SCOPED_TRACE(order);
    after.setOrder(order);
    std::vector<std::string> found;
    for (after.goTop(); !after.eof(); after.skip())
      found.push_back(after.get("MM").text() + text::trim(after.get("NRDOW").text()));
    EXPECT_EQ(found, (std::vector<std::string>{"04FV/9", "04FV/9"}));
  }
  xbase::workspace().closeAll();
}

// The chart's March turnovers are the year's March postings after the move: a
// March posting the year's table held already (a close an older program cut
// short) counts with the moved ones.
TEST_F(MonthClose, TheChartTakesTheYearsPostingsOfTheMonthNotOnlyTheMovedOnes) {
  ledger.postings(true, {post("03", "DZ ", "FV/7", 1, 'W', "201", 30)});
  FKPR_ZAM();
  EXPECT_TRUE(said("Rozbieżność obrotów w zbiorach:;  KSO i Obrotów Miesięcznych.;dla konta: 201"_cp)) << all();
  std::map<std::string, std::pair<std::string, std::string>> chart;
  for (const auto& r : rows(year(), "KSO.DBF", {"KONTO", "WN03", "MA03"}))
    chart[text::trim(r[0])] = {text::trim(r[1]), text::trim(r[2])};
  EXPECT_EQ(chart["201"], std::make_pair(std::string("180"), std::string("80")));
  EXPECT_EQ(chart["700"], std::make_pair(std::string("0"), std::string("155")));
  EXPECT_EQ(chart["100"], std::make_pair(std::string("80"), std::string("0")));
}

TEST_F(MonthClose, MonthTwelveOffersOnlyItselfAndAsksForTheYearClose) {
  settings({{"MEMMM", Value("12")}});
  ledger.postings(false, {post("12", "DZ ", "FV/12", 1, 'W', "100", 1), post("12", "DZ ", "FV/12", 2, 'M', "700", 1)});
  turnovers({{"100", {{"WN12", 1}}}, {"700", {{"MA12", 1}}}});
  FKPR_ZAM();
  EXPECT_TRUE(said("Zamknięto miesiąc 12, należy teraz wykonać zamknięcie roku."_cp)) << all();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].second.size(), 1u);
  EXPECT_EQ(data::memmm(), "12");
  EXPECT_EQ(count("OBRROCZ.DBF", "12"), 2u);
  EXPECT_EQ(count("OBRMC.DBF", "12"), 0u);
}

// With the settlement rule on an account's items go when its debit and credit
// balance, with it off only the identifiers that balance.
TEST_F(MonthClose, SettledItemsGoByTheSettlementRule) {
  struct Item {
    const char* konto;
    const char* faktura;
    char side;
    double amount;
  };
  const std::vector<Item> items = {{"201", "FV/1", 'W', 100}, {"201", "FV/2", 'M', 100}, {"201", "FV/3", 'W', 50},
                                   {"201", "FV/3", 'M', 50},  {"202", "FV/5", 'W', 10}};
  const struct {
    bool byAccount;
    std::vector<std::string> left;
  } cases[] = {{true, {"202 FV/5"}}, {false, {"201 FV/1", "201 FV/2", "202 FV/5"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byAccount);
    eval::varSet("MEMSPROZ", Value(c.byAccount));
    ASSERT_TRUE(data::OPENROZL(false, false, "PX"));
    xbase::Area& r = *xbase::workspace().find("ROZLICZ");
    xbase::workspace().select(r.number());
    r.zap();
    for (const Item& i : items) {
      ASSERT_TRUE(data::ADDREC(false));
      r.put("KONTO", Value(i.konto));
      r.put("FAKTURA", Value(i.faktura));
      r.put("STR", Value(std::string(1, i.side)));
      r.put("WARTOSC", Value(i.amount));
      r.commit();
    }
    xbase::workspace().closeAll();
    bool exclusive = xbase::setExclusiveDefault(true);
    ASSERT_EQ(OTW_ROZR(), "t");
    xbase::workspace().find("ROZLICZ")->goTop();
    EXPECT_TRUE(KAS_R_ROZ());
    xbase::workspace().closeAll();
    xbase::setExclusiveDefault(exclusive);
    std::vector<std::string> left;
    for (const auto& row : rows(year(), "ROZLICZ.DBF", {"KONTO", "FAKTURA"}))
      left.push_back(text::trim(row[0]) + " " + text::trim(row[1]));
    EXPECT_EQ(left, c.left);
    EXPECT_FALSE(has(".\\", "RRR.DBF"));
  }
}

// Each refusal ends the close with its message before anything is changed.
TEST_F(MonthClose, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<bool()> refused;
  };
  const Case cases[] = {
      {"cancelled", [this] { explanationAnswer = 2; },
       [this] { return said("Rezygnacja z zamknięcia miesiąca."_cp); }},
      {"finally closed", [] { eval::varSet("MEMM14", Value(true)); },
       [this] {
         return std::any_of(alerts.begin(), alerts.end(), [](const std::string& a) {
           return a.find(";ostatecznie zamknięty. Nie można już dopisać obrotów."_cp) != std::string::npos;
         });
       }},
      {"KBO corrections waiting",
       [] {
         ASSERT_TRUE(data::CREATE_KORBO());
         ASSERT_TRUE(data::TAVOOPEN(129, {}, "P", nullptr, data::SETARCH("01_DO1")));
         ASSERT_TRUE(data::ADDREC(false));
         xbase::workspace().closeAll();
       },
       [this] { return said("Nie zostało zakończone przetwarzanie bieżące.;Istnieje zbiór "_cp); }},
      {"must-post package waiting",
       [this] {
         std::string pkg = ledger.packageFolder("MUST");
         ledger.package(pkg, {{.nrdow = "X/1", .konto = "100", .amount = 1}});
         catalogue({{"PACZ ", "PILNA", pkg, "*", ""}});
       },
       [this] { return !chosen.empty() && chosen[0].first.rfind("Nie dokończone"_cp, 0) == 0; }},
      {"wrong password", [] { userPassword("tajne", "zle{Enter}"); },
       [this] { return said("Błędne hasło."_cp); }},
      {"damaged intent record",
       [this] { std::ofstream(std::filesystem::path(testing::LedgerYear::host(year())) / kIntentFile) << "ZUX-INTENT 1\nbroken"; },
       [this] { return said("Uszkodzony zapis przerwanej operacji"_cp); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.clear();
    warnings.clear();
    chosen.clear();
    explanationAnswer = 1;
    eval::varSet("MEMM14", Value(false));
    c.arrange();
    const auto before = rows(year(), "OBRMC.DBF", {"MM", "NRDOW", "LP"});
    FKPR_ZAM();
    EXPECT_TRUE(c.refused()) << all();
    EXPECT_EQ(rows(year(), "OBRMC.DBF", {"MM", "NRDOW", "LP"}), before);
    EXPECT_EQ(count("OBRROCZ.DBF"), 2u);
    EXPECT_EQ(data::memmm(), "03");
    EXPECT_FALSE(said("KONIEC PROCEDURY"));
    // What the case left is taken away for the next one.
    eval::varSet("MEMM14", Value(false));
    userPassword("");
    data::deleteDataFile(data::SETARCH("01_DO1") + "KORBO.DBF");
    data::deleteDataFile(data::SETARCH("01_BA1") + "PPK.DBF");
    std::filesystem::remove(std::filesystem::path(testing::LedgerYear::host(year())) / kIntentFile);
  }
}

// Another station has the chart open: the exclusive opening of step 6 fails and
// the close ends before it changes anything.
TEST_F(MonthClose, ATableInUseElsewhereStopsTheCloseBeforeAnyChange) {
  testing::Child station({[] { return data::OPENKSO(false, std::nullopt, "P"); }});
  ASSERT_TRUE(station.step());
  FKPR_ZAM();
  station.end();
  EXPECT_TRUE(said("Zbiór używany przez inny program lub obszar: "_cp)) << all();
  EXPECT_EQ(count("OBRROCZ.DBF"), 2u);
  EXPECT_EQ(count("OBRMC.DBF"), 8u);
  EXPECT_EQ(data::memmm(), "03");
  EXPECT_FALSE(said("KONIEC PROCEDURY")) << all();
  EXPECT_FALSE(has(year(), kIntentFile));
  if (std::string r = reader(); !r.empty()) {
    EXPECT_EQ(r.find("duplicate"), std::string::npos) << r;
  }
}

// SIGKILL at every named point of the close. The next start (the ledger's
// recovery, as the module runs it after the data-set choice) takes back a close
// killed before its postings reached the year's table, and the close is run
// again; one killed later it finishes, every remaining step, and says so. Either
// way the tables and settings equal, record for record, those of a close that
// was never interrupted, and the intent record stays until the last step.
TEST_F(MonthClose, AKillAtEveryPointIsFinishedOrTakenBackAtTheNextStart) {
  if (reader().empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const KeptFolders kept(root.path(), {year(), data::SETARCH("00_FIN")});
  const std::string settingsFile = session::settingsFileIn(data::SETARCH("00_FIN"));
  FKPR_ZAM();
  const std::string clean = state();
  ASSERT_EQ(reader(), kClean) << all();
  ASSERT_NE(clean.find("MEMMM=04"), std::string::npos) << clean;
  struct Point {
    const char* name;
    bool finished;  // the kill came after the postings reached the year's table
  } points[] = {{"month_close.after_intent", false},    {"month_close.inside_append", false},
                {"month_close.after_append", false},    {"month_close.inside_chart", false},
                {"month_close.after_ledger", true},     {"month_close.inside_clear", true},
                {"pack.before_rename", true},           {"month_close.after_clear", true},
                {"month_close.after_settlements", true}, {"month_close.after_accounts", true},
                {"month_close.after_month", true},      {"month_close.after_settings", true},
                {"month_close.after_renumbering", true}};
  for (const Point& point : points) {
    SCOPED_TRACE(point.name);
    kept.restore();
    ASSERT_TRUE(session::FKVARLOAD(settingsFile));
    ASSERT_TRUE(killedAt(point.name, [] { FKPR_ZAM(); })) << "the child was not killed";
    EXPECT_TRUE(has(year(), kIntentFile));
    // The next start.
    alerts.clear();
    chosen.clear();
    ASSERT_TRUE(session::FKVARLOAD(settingsFile));
    const Recovery r = recoverLedger(true);
    if (point.finished) {
      EXPECT_EQ(r, Recovery::Finished) << all();
      EXPECT_TRUE(said("Zamknięcie miesiąca 03 zostało przerwane.;Zostanie dokończone."_cp)) << all();
      EXPECT_TRUE(said("Dokończono przerwane zamknięcie miesiąca 03."_cp)) << all();
    } else {
      EXPECT_EQ(r, Recovery::RolledBack) << all();
      EXPECT_TRUE(said("Przerwano zamknięcie miesiąca 03.;Zbiory księgi przywrócono do stanu sprzed tej operacji."_cp))
          << all();
      EXPECT_FALSE(said("Dokończono"_cp)) << all();
      EXPECT_EQ(stored(settingsFile, "MEMMM"), "03");
      FKPR_ZAM();
    }
    EXPECT_EQ(state(), clean) << all();
    EXPECT_FALSE(has(year(), kIntentFile));
    EXPECT_FALSE(has(".\\", "RRR.DBF"));
    EXPECT_EQ(data::memmm(), "04");
  }
}

// Kills at random moments of a close (a quarter of ZUX_KILL_ROUNDS rounds, at
// least three; ZUX_KILL_SEED repeats a run): after the next start, and the close
// run again when the book month is still the closed one, the tables and
// settings are those of a close never interrupted.
TEST_F(MonthClose, KillsAtRandomMomentsEndInTheCleanCloseAfterTheNextStart) {
  if (reader().empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const KeptFolders kept(root.path(), {year(), data::SETARCH("00_FIN")});
  const std::string settingsFile = session::settingsFileIn(data::SETARCH("00_FIN"));
  RandomKills kills([] { FKPR_ZAM(); });
  ASSERT_TRUE(kills.measure());
  const std::string clean = state();
  for (int i = 0; i < kills.rounds(); ++i) {
    const long delay = kills.next();
    SCOPED_TRACE(kills.trace(i, delay));
    kept.restore();
    ASSERT_TRUE(session::FKVARLOAD(settingsFile));
    kills.killAfter(delay);
    ASSERT_TRUE(session::FKVARLOAD(settingsFile));
    const Recovery r = recoverLedger(true);
    EXPECT_TRUE(r == Recovery::None || r == Recovery::RolledBack || r == Recovery::Finished) << int(r) << all();
    if (stored(settingsFile, "MEMMM") == "03") FKPR_ZAM();
    EXPECT_EQ(state(), clean) << all();
    EXPECT_FALSE(has(year(), kIntentFile));
  }
}

}  // namespace
}  // namespace zux::booking::test
