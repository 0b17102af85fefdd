// Choosing a package folder: the test of a chosen folder (with or without its
// separator, a finally closed year, "TAK" and "NIE", a folder another process
// holds), the choice list creating a package by a typed path, the deletion of a
// package behind the password, and the entry run reached from the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "booking/entry/entry.hpp"
#include "booking/packages/choose.hpp"
#include "booking/packages/deletion.hpp"
#include "booking/packages/package.hpp"
#include "booking_fixture.hpp"
#include "close_fixture.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/trace.hpp"
#include "fintools/packages.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/os/scope_guard.hpp"
#include "startup/menus.hpp"
#include "support/fork_child.hpp"
#include "ui/screen_rows.hpp"

namespace zux::booking::test {
namespace {

class Choice : public BookingTest {
 protected:
  static void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }
  bool alerted(const std::string& text) const {
    for (const auto& a : alerts)
      if (a.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(Choice, AChosenFolderIsTestedBeforeItIsUsed) {
  std::string full = ledger.packageFolder("FULL");
  ledger.package(full, {});
  std::string bare = full.substr(0, full.size() - 1);
  struct Case {
    const char* what;
    std::string folder;
    bool closedYear;
    std::deque<int> answers;
    bool accepted;
    bool created;           // a package is in the folder afterwards
    std::string message;    // an alert holding this text ("" none)
  } cases[] = {
      {"package, no separator", bare, false, {}, true, true, ""},
      {"package, with separator", full, false, {}, true, true, ""},
      {"no package in a finally closed year", ledger.packageFolder("N1"), true, {}, false, false, ""},
      {"no package, TAK", ledger.packageFolder("N2"), false, {1}, true, true,
       "Brak zbioru PACZKA.DBF w tym katalogu.; Czy chcesz utworzyć PACZKĘ ?"_cp},
      {"no package, NIE", ledger.packageFolder("N3"), false, {2}, false, false,
       "Brak zbioru PACZKA.DBF w tym katalogu.; Czy chcesz utworzyć PACZKĘ ?"_cp},
      {"unreachable", "\\NIE\\MA\\TAKIEGO\\", false, {0}, false, false, "Ścieżka dostępu do zbioru nie jest poprawna."_cp},
  };
  std::vector<std::string> allComments;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    alerts.clear();
    warnings.clear();
    comments.clear();
    eval::varSet("MEMM14", Value(c.closedYear));
    answers = c.answers;
    EXPECT_EQ(ZMPC_CHECK(c.folder), c.accepted);
    EXPECT_EQ(has(folderText(c.folder), "PACZKA.DBF"), c.created);
    if (c.closedYear) {
      // The guard's refusal alone: nothing offered.
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_NE(alerts[0].find("ostatecznie zamknięty"_cp), std::string::npos) << text::toUtf8(alerts[0]);
    }
    if (!c.message.empty()) {
      EXPECT_TRUE(alerted(c.message));
    }
    allComments.insert(allComments.end(), comments.begin(), comments.end());
  }
  eval::varSet("MEMM14", Value(false));
  EXPECT_NE(std::find(allComments.begin(), allComments.end(), "W podanym katalogu została utworzona nowa paczka."_cp),
            allComments.end());
}

// A folder the user works in is entered once in the catalogue of package
// folders (created when missing), to be posted before a close: the closes list
// a package left there. A kill inside that write leaves the catalogue readable
// and the next choice enters the folder once.
TEST_F(Choice, AFolderTheUserWorksInIsEnteredOnceInTheCatalogue) {
  const std::string made = ledger.packageFolder("NOWA"), existing = ledger.packageFolder("STARA"),
                    killed = ledger.packageFolder("UBITA");
  ledger.package(existing, {{.nrdow = "X/1", .konto = "100", .amount = 1}});
  ASSERT_FALSE(has(ledger.dataFolder(), "PPK.DBF"));
  answers = {1};  // "TAK": a new package
  EXPECT_TRUE(ZMPC_CHECK(made));
  EXPECT_TRUE(ZMPC_CHECK(made.substr(0, made.size() - 1)));  // the same folder again
  EXPECT_TRUE(ZMPC_CHECK(existing));
  auto entries = [&] {
    std::vector<std::string> out;
    for (const auto& r : rows(ledger.dataFolder(), "PPK.DBF", {"TYPE", "NAME", "PATH", "MUST"}))
      out.push_back(r[0] + "|" + text::trim(r[1]) + "|" + text::trim(r[2]) + "|" + r[3]);
    return out;
  };
  const std::string bareMade = made.substr(0, made.size() - 1), bareExisting = existing.substr(0, existing.size() - 1);
  EXPECT_EQ(entries(), (std::vector<std::string>{"PACZ |" + bareMade + "|" + made + "|*",
                                                 "PACZ |" + bareExisting + "|" + existing + "|*"}));
  std::vector<std::vector<std::string>> lists;
  frontend.onChoose = [&](const std::string&, const std::vector<std::string>& items, int) {
    lists.push_back(items);
    return 0;
  };
  EXPECT_FALSE(CONTROLPPK());
  EXPECT_EQ(lists, (std::vector<std::vector<std::string>>{{bareMade, bareExisting}}));

  xbase::workspace().closeAll();
  EXPECT_TRUE(killedAt("package_folder.register", [&] {
    answers = {1};
    ZMPC_CHECK(killed);
  }));
  alerts.clear();
  EXPECT_EQ(catalogueFolders().size(), 2u);  // the half-written record is none of them
  // At most the index of the change cut short is built again.
  for (const std::string& a : alerts) EXPECT_EQ(a.rfind("Uszkodzony lub nieaktualny indeks zbioru"_cp, 0), 0u) << text::toUtf8(a);
  EXPECT_TRUE(ZMPC_CHECK(killed));  // the package was made before the kill
  std::vector<std::string> after = entries();
  EXPECT_EQ(std::count_if(after.begin(), after.end(),
                          [&](const std::string& e) { return e.find("|" + killed + "|") != std::string::npos; }),
            1);
}

TEST_F(Choice, AFolderWhoseLinesAnotherProcessHoldsIsRefused) {
  std::string folder = ledger.packageFolder("HELD");
  ledger.package(folder, {});
  xbase::workspace().closeAll();
  struct Case {
    const char* what;
    std::function<bool()> hold;
  } cases[] = {
      {"the lines held exclusively", [&] { return data::OPENPACZ(false, std::nullopt, "X", folder); }},
      {"the folder locked", [&] {
         static data::PathLock lock;
         return data::LOCKPATH(folder, lock);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      zux::testing::Holder other(c.hold);
      ASSERT_TRUE(other.took());
      alerts.clear();
      EXPECT_FALSE(ZMPC_CHECK(folder));
      EXPECT_TRUE(alerted("Nie możesz wybrać tego katalogu. Ktoś tam pracuje."_cp));
    }
    EXPECT_TRUE(ZMPC_CHECK(folder));  // free again once the other process has gone
  }
}

TEST_F(Choice, TheListMarksPackagesAndATypedPathGetsANewPackage) {
  std::string zak = ledger.packageFolder("ZAK");
  ledger.package(zak, {});
  std::string nowa = ledger.packageFolder("NOWA");
  catalogue({{"PACZ ", "Zakupy", zak, "", ""}});
  // The list as it first waits: "Paczka z katalogu ..." is chosen (End,
  // Enter) and the new folder typed without its separator; "TAK" creates the
  // package there.
  std::vector<std::string> list;
  console::setInputEndedHandler([&]() -> int {
    if (list.empty()) {
      list = ui::test::shownRows(0, console::desktopRows() - 1);
      keys("{End}{Enter}" + nowa.substr(0, nowa.size() - 1) + "{Enter}");
      return console::K_HOME;
    }
    throw KeysRanOut();
  });
  answers = {1};
  std::optional<std::string> chosen = data::SETDIRPACZ();
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, nowa);
  EXPECT_EQ(data::GETDIRPACZ(), nowa);
  EXPECT_EQ(eval::varGet("IN").text(), nowa);
  EXPECT_TRUE(has(nowa, "PACZKA.DBF"));
  std::string screen;
  for (const auto& r : list) screen += r + "\n";
  EXPECT_NE(screen.find("Wybierz rodzaj paczki PK"), std::string::npos) << text::toUtf8(screen);
  EXPECT_NE(screen.find("Zakupy >"), std::string::npos);
  EXPECT_NE(screen.find("Paczka z katalogu ..."), std::string::npos);
  EXPECT_EQ(screen.find("Paczka z dyskietki"), std::string::npos);
}

TEST_F(Choice, APackageIsDeletedOnlyAfterTheRightPassword) {
  struct Case {
    const char* what;
    const char* typed;
    int result;
    bool gone;
  } cases[] = {{"right password", "TAJNE", 14, true}, {"wrong password", "ZLE", 15, false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session::UserRecord u = session::currentUser();
    u.check = session::H_CHKSUM("TAJNE", u.number);
    session::setCurrentUser(u);
    std::string folder = ledger.packageFolder("DEL" + std::to_string(++n));
    ledger.package(folder, {});
    eval::varSet("PACZ_NR", Value("pk7"));
    ASSERT_TRUE(savePackageSettings(folder));
    data::PUTDIRPACZ(folder);
    alerts.clear();
    answers = {1, 1, 1};
    keys(std::string(c.typed) + "{Enter}");
    EXPECT_EQ(FKPR_KAS("pk"), c.result);
    for (const char* f : {"PACZKA.DBF", "PACZKA.NTX", "PACZKA.MEM"}) EXPECT_EQ(has(folder, f), !c.gone) << f;
    if (c.gone) {
      EXPECT_TRUE(alerted("Brak transakcji w paczce POLECEŃ KSIĘGOWANIA."_cp));
      EXPECT_TRUE(alerted("Kasowany zbiór PACZKA z katalogu : "_cp + folder + ";Identyfikator paczki: PK7     " +
                          "   liczba pozycji : 0"));
      EXPECT_TRUE(alerted("Zbiór PACZKA.DBF został usunięty."_cp));
    } else {
      EXPECT_TRUE(alerts.empty());
    }
  }
}

TEST_F(Choice, TheMenuReachesTheEntryRunWhichRemembersItsFolder) {
  std::string zak = ledger.packageFolder("ZAK");
  ledger.package(zak, {});
  catalogue({{"PACZ ", "Zakupy", zak, "", ""}});
  data::TR35CLEAR(kRememberedFolderKey);
  // Documents, the entry: the package chosen from the list; the entry form is
  // left at its first question, then back and out of the menu.
  console::setInputEndedHandler([]() -> int { return console::K_ESC; });
  keys("1{Enter}");
  startup::DOWODY(false, -1, 0, 0);
  EXPECT_EQ(data::TR35GET(kRememberedFolderKey).text(), zak);
  EXPECT_EQ(data::GETDIRPACZ(), "");  // the current folder cleared after the run
}

// "8 Kasowanie dowodów PK" walked from the documents menu: the run over one
// package chosen in the package choice hands over the deletion, which asks the
// password typed in the walk, and the package's files are gone afterwards.
TEST_F(Choice, TheMenuWalksThePackageDeletionThroughThePassword) {
  session::UserRecord u = session::currentUser();
  u.check = session::H_CHKSUM("TAJNE", u.number);
  session::setCurrentUser(u);
  std::string folder = ledger.packageFolder("MENU8");
  ledger.package(folder, {});
  eval::varSet("PACZ_NR", Value("M8"));
  ASSERT_TRUE(savePackageSettings(folder));
  catalogue({{"PACZ ", "MENU8", folder, " ", " "}});
  int runs = 0;
  frontend.onChoose = [&](const std::string&, const std::vector<std::string>& items, int) {
    ++runs;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].rfind("MENU8", 0) == 0) return int(i) + 1;
    return 0;
  };
  answers = {1, 1, 1};
  console::setInputEndedHandler([]() -> int { return console::K_ESC; });
  keys("8TAJNE{Enter}");
  startup::DOWODY(false, -1, 0, 0);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(alerted("Zbiór PACZKA.DBF został usunięty."_cp));
  for (const char* f : {"PACZKA.DBF", "PACZKA.NTX", "PACZKA.MEM", "DOW_PK.DBF"}) EXPECT_FALSE(has(folder, f)) << f;
}

}  // namespace
}  // namespace zux::booking::test
