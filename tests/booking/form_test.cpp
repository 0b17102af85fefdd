// The entry form driven by keys: a new document's header, positions entered in
// the position box and saved as their records, the footer sums, the form's hot
// keys, and the document a form closed from outside starts on next time.
#include <gtest/gtest.h>

#include <sstream>

#include "booking/entry/entry.hpp"
#include "booking/entry/entry_copy.hpp"
#include "booking/entry/entry_form.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking_fixture.hpp"
#include "data/trace.hpp"
#include "package_links.hpp"
#include "platform/console/keys.hpp"
#include "registers/stack.hpp"
#include "session/datasets.hpp"
#include "session/settings.hpp"
#include "startup/menus.hpp"
#include "ui/screen_rows.hpp"

namespace zux::booking::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class Form : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    folder = ledger.packageFolder("FRM");
    for (const char* name : {"MEMKSO", "MEMKONTP", "MEMPOWT", "MEMGENDOW", "MEMFAK", "MEMTYPE", "MEMEMPTRE", "MEMDEKR0"})
      eval::varSet(name, Value(false));
    eval::varSet("MEMAUTO", Value(true));
    setCurrentFolder(folder);
    snaps.install();
  }
  void TearDown() override {
    setCurrentFolder("");
    BookingTest::TearDown();
  }
  // The form on the register stack, as the menu opens it.
  static void runForm() {
    registers::EWGRADD(-11, Value(eval::makeBlock([](eval::Args&) {
                         FKPC_DM();
                         return Value();
                       })),
                       Value("Wprowadzanie dowodów"_cp), std::nullopt, Value(), std::nullopt);
    registers::EWGRDO(-11);
  }
  static std::string account(const std::string& code) { return text::padRight(code, 13, '0'); }
  static void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }
  // {NRDOW, NR_POZ, KOL_POZ, STR, KONTO, KOL_POZP, RODZ_POZ, KONTO4} of the live lines
  // in document, position and sub-position order.
  Rows lineRows() {
    xbase::workspace().closeAll();
    Rows out = rows(folder, "PACZKA.DBF", {"NRDOW", "NR_POZ", "KOL_POZ", "STR", "KONTO", "KOL_POZP", "RODZ_POZ", "KONTO4"});
    for (auto& r : out)
      for (auto& c : r) c = text::rtrim(c);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
      return std::make_tuple(a[0], std::stol(a[1]), std::stol(a[2])) < std::make_tuple(b[0], std::stol(b[1]), std::stol(b[2]));
    });
    return out;
  }
  // A new package: the month and identifier, then number, journal and dates.
  static std::string newDocument(const std::string& nr) {
    return "{Enter}P1{Enter}" + nr + "{Enter}{Enter}{Enter}{Enter}";
  }
  // A position typed into the box: debit, class-4, credit accounts (empty: Enter).
  // The class-4 field offers its "4" with the cursor after it: the rest is typed.
  static std::string position(const std::string& debit, const std::string& k4, const std::string& credit,
                              const std::string& amount, bool k4Field) {
    std::string s = "{Enter}" + debit + "{Enter}";
    if (k4Field) s += (k4.empty() ? std::string() : k4.substr(1)) + "{Enter}";
    s += credit + "{Enter}{Ctrl+Y}" + amount + "{Enter}{Enter}{Enter}{Enter}Opis{Enter}";
    return s;
  }

  std::string folder;
  ui::test::Snapshots snaps;
};

TEST_F(Form, ADocumentEnteredThroughTheFormIsSavedAsItsRecordsAndBalances) {
  ledger.package(folder, {});
  // A pair, a debit only, a cost position with its credit, a credit only; then
  // the footer.
  keys(newDocument("D1") + "D" + position("100", "", "700", "50", false) +
       position("201", "", "", "20", false) + position("401", "409", "201", "30", true) +
       position("", "", "700", "20", false) + "{Esc}" +
       std::string(ui::test::kSnap) + "{Esc}");
  runForm();
  EXPECT_EQ(lineRows(), (Rows{{"D1", "1", "1", "W", account("100"), "2", "", ""},
                              {"D1", "1", "2", "M", account("700"), "1", "", ""},
                              {"D1", "2", "1", "W", account("201"), "0", "", ""},
                              {"D1", "3", "1", "W", account("401"), "4", "K", account("409")},
                              {"D1", "3", "2", "W", account("409"), "0", "K", ""},
                              {"D1", "3", "3", "M", account("490"), "0", "K", ""},
                              {"D1", "3", "4", "M", account("201"), "1", "K", ""},
                              {"D1", "4", "1", "M", account("700"), "0", "", ""}}));
  // The footer of the balanced document: a zero balance.
  std::vector<std::string> footer = snaps.rows(21, 21);
  ASSERT_EQ(footer.size(), 1u);
  std::size_t saldo = footer[0].find("Saldo:");
  ASSERT_NE(saldo, std::string::npos) << footer[0];
  std::istringstream after(footer[0].substr(saldo + 6));
  std::string balance;
  after >> balance;
  EXPECT_EQ(balance, "0,00") << footer[0];
  // An independent reader finds every link both ways and the document balanced.
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  int rc = 0;
  std::string out = packageLinks(root, testing::LedgerYear::file(folder, "PACZKA.DBF"), rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "8 D1=0.00\n");
}

// The documents menu reaches the form over a package chosen from the list; a
// document of one pair entered there is in the package afterwards.
TEST_F(Form, TheMenuReachesTheFormAndADocumentIsEntered) {
  ledger.package(folder, {});
  setCurrentFolder("");
  catalogue({{"PACZ ", "Zakupy", folder, "", ""}});
  data::TR35CLEAR(kRememberedFolderKey);
  console::setInputEndedHandler([]() -> int { return console::K_ESC; });
  keys("1{Enter}" + newDocument("D7") + "D" + position("100", "", "700", "12", false) + "{Esc}{Esc}");
  startup::DOWODY(false, -1, 0, 0);
  EXPECT_EQ(lineRows(), (Rows{{"D7", "1", "1", "W", account("100"), "2", "", ""},
                              {"D7", "1", "2", "M", account("700"), "1", "", ""}}));
}

// The position box keeps the cursor in a field its rule refuses, with the
// rule's message, until the field is mended.
TEST_F(Form, TheBoxRefusesAFieldUntilItIsMended) {
  ledger.package(folder, {});
  keys(newDocument("D1") + "D{Enter}{Enter}{Enter}700{Enter}{Ctrl+Y}0{Enter}{Ctrl+Y}5{Enter}{Enter}{Enter}{Enter}" +
       "{Enter}X{Enter}{Esc}{Esc}");
  runForm();
  EXPECT_EQ(alerts, (std::vector<std::string>{"Niewypełnione konto !"_cp, "Wartość musi być różna od zera."_cp,
                                              "Pole musi być wypełnione!"_cp}));
  EXPECT_EQ(lineRows(), (Rows{{"D1", "1", "1", "M", account("700"), "0", "", ""}}));
}

// The form's hot keys on a package of two documents, the form starting on the
// document a form closed from outside left behind.
TEST_F(Form, HotKeysChangeTheDocumentsOfThePackage) {
  struct Case {
    const char* what;
    std::string keys;
    std::deque<int> answers;
    Rows rows;  // {NRDOW, NR_POZ} of the live lines afterwards
  } cases[] = {
      {"renumbering", "{Alt+F1}{Ctrl+Y}10{Enter}{Ctrl+Y}10{Enter}{Esc}", {},
       {{"D1", "10"}, {"D1", "20"}, {"D1", "30"}, {"D2", "1"}}},
      {"deletion", "{Alt+F2}{Esc}", {2}, {{"D2", "1"}}},
      {"deletion refused", "{Alt+F2}{Esc}", {1, 0}, {{"D1", "1"}, {"D1", "2"}, {"D1", "5"}, {"D2", "1"}}},
      {"header change", "{Alt+F12}{Ctrl+F9}{Enter}P1{Enter}{Ctrl+Y}D9{Enter}{Enter}{Enter}{Enter}{Esc}", {},
       {{"D2", "1"}, {"D9", "1"}, {"D9", "2"}, {"D9", "5"}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder = ledger.packageFolder("HK" + std::to_string(++n));
    setCurrentFolder(folder);
    std::vector<testing::PackageLine> lines;
    for (int nr : {1, 2, 5}) {
      testing::PackageLine l;
      l.nrdow = "D1";
      l.nrPoz = nr;
      l.konto = "100";
      l.amount = 5;
      lines.push_back(l);
    }
    testing::PackageLine other;
    other.nrdow = "D2";
    other.konto = "201";
    lines.push_back(other);
    ledger.package(folder, lines);
    eval::varSet("MEMDOWOD", Value(true));
    data::TR35SET("502", Value("D1"));
    answers = c.answers;
    keys(c.keys);
    runForm();
    Rows got;
    for (const auto& r : lineRows()) got.push_back({r[0], r[1]});
    EXPECT_EQ(got, c.rows);
    EXPECT_FALSE(data::TR35EXIST("502"));
  }
  // The form started on D1 without asking for a header.
  ASSERT_FALSE(snaps.shots.empty());
  EXPECT_NE(snaps.rows(4, 4)[0].find("D1"), std::string::npos);
}

// Ctrl+F2 checks the package from the form: its fault list is offered to the
// output menu and shown on the screen, then "Kontynuacja kontroli paczki ?"
// asked; "NIE" ends the check without "Paczka poprawna" and the lines are kept.
TEST_F(Form, CtrlF2ChecksThePackageShowsItsFaultsAndAsksToGoOn) {
  std::vector<testing::PackageLine> lines(2);
  for (int i = 0; i < 2; ++i) {
    lines[i].nrdow = "D1";
    lines[i].kolPoz = i + 1;
    lines[i].side = i ? 'M' : 'W';
    lines[i].konto = account(i ? "700" : "100");
    lines[i].amount = i ? 90 : 100;  // unbalanced
    lines[i].dataK = lines[i].dataDow = day(5);
    lines[i].tresc = "Opis";
  }
  ledger.package(folder, lines);
  eval::varSet("MEMDOWOD", Value(true));
  data::TR35SET("502", Value("D1"));
  // Whenever the keys run out the screen is kept and Esc given: the viewer, the
  // output menu and the form are left that way.
  std::vector<std::string> screens;
  console::setInputEndedHandler([&]() -> int {
    std::string shown;
    for (const auto& r : ui::test::shownRows(0, console::maxRow())) shown += r + "\n";
    screens.push_back(shown);
    return console::K_ESC;
  });
  answers = {2};  // "NIE"
  // The output menu's first entry is the screen.
  keys("{Ctrl+F2}" + std::string(ui::test::kSnap) + "{Enter}");
  runForm();
  EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      "W paczce występują niezbilansowane PK lub błędnie podane konta."_cp),
            warnings.end());
  EXPECT_EQ(alerts, (std::vector<std::string>{"Kontynuacja kontroli paczki ?"}));
  ASSERT_EQ(snaps.shots.size(), 1u);
  std::string menu;
  for (const auto& r : snaps.shots[0]) menu += r + "\n";
  EXPECT_NE(menu.find("Ekran  Drukarka  Zbiór"_cp), std::string::npos) << text::toUtf8(menu);
  ASSERT_FALSE(screens.empty());
  const std::string& viewer = screens[0];
  EXPECT_NE(viewer.find("WYKAZ BŁĘDNYCH POLECEŃ KSIĘGOWANIA"_cp), std::string::npos) << text::toUtf8(viewer);
  EXPECT_NE(viewer.find("Niepr. dowód"_cp), std::string::npos) << text::toUtf8(viewer);
  EXPECT_NE(viewer.find("100,00             90,00"), std::string::npos) << text::toUtf8(viewer);
  EXPECT_EQ(lineRows().size(), 2u);
  // The fault list of a check from the form is gone with it.
  EXPECT_FALSE(has(folder, "BLPOL.DBF"));
}

// Ctrl+F2 checks the new accounts whenever the form check ran to its end, also
// after faults the user chose to go on past: a sub-account missing from its
// dictionary is listed with the first document that uses the account in the
// package's account order (the order the lines were stored in).
TEST_F(Form, CtrlF2ListsMissingSubAccountsWithTheFirstDocumentUsingThem) {
  sales700Dictionary();
  auto pair = [](const std::string& nr, double debit, double credit) {
    std::vector<testing::PackageLine> lines(2);
    for (int i = 0; i < 2; ++i) {
      lines[i].nrdow = nr;
      lines[i].kolPoz = i + 1;
      lines[i].kolPozp = 2 - i;
      lines[i].side = i ? 'M' : 'W';
      lines[i].konto = i ? "7000000000001" : "1000000000001";
      lines[i].amount = i ? credit : debit;
      lines[i].dataK = lines[i].dataDow = day(5);
      lines[i].tresc = "Opis";
    }
    return lines;
  };
  struct Case {
    const char* what;
    std::vector<std::vector<testing::PackageLine>> documents;  // in the order stored
    std::deque<int> answers;
    std::string listed;  // the document the missing sub-account is listed with
  } cases[] = {
      {"a right package whose D2 was stored first", {pair("D2", 10, 10), pair("D1", 20, 20)}, {}, "D2"},
      // "TAK" to going on past the faults; "Paczka nie jest poprawna." closed.
      {"an unbalanced document gone on with", {pair("D1", 100, 90)}, {1, 0}, "D1"},
  };
  eval::varSet("MEMDOWOD", Value(true));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder = ledger.packageFolder(std::string("N") + std::to_string(&c - cases));
    setCurrentFolder(folder);
    std::vector<testing::PackageLine> lines;
    for (const auto& d : c.documents) lines.insert(lines.end(), d.begin(), d.end());
    ledger.package(folder, lines);
    eval::varSet("PACZ_NR", Value("PK1     "));
    eval::varSet("PACZ_MCKS", Value("03"));
    eval::varSet("PACZ_SUM", Value(0.0));
    ASSERT_TRUE(savePackageSettings(folder));
    data::TR35SET("502", Value("D1"));
    std::vector<std::string> screens;
    console::setInputEndedHandler([&]() -> int {
      std::string shown;
      for (const auto& r : ui::test::shownRows(0, console::desktopRows() - 1)) shown += r + "\n";
      screens.push_back(shown);
      return console::K_ESC;
    });
    alerts.clear();
    answers = c.answers;
    // Esc leaves the output menu a faulty package offers its fault list to.
    keys("{Ctrl+F2}" + std::string(c.answers.empty() ? "" : "{Esc}"));
    runForm();
    auto listed = std::find_if(screens.begin(), screens.end(), [](const std::string& s) {
      return s.find("Należy dopisać wymienione subkonta do wskazanych słowników"_cp) != std::string::npos;
    });
    ASSERT_NE(listed, screens.end()) << (screens.empty() ? std::string() : text::toUtf8(screens.back()));
    std::istringstream rows(*listed);
    std::string row, found;
    while (std::getline(rows, row))
      if (row.find("7000000000001") != std::string::npos && row.find("KLI") != std::string::npos) found = row;
    EXPECT_NE(found.find(c.listed + " "), std::string::npos) << text::toUtf8(*listed);
    EXPECT_EQ(std::count(alerts.begin(), alerts.end(), "Paczka poprawna"), 0);
  }
}

// Deleting a position in the form asks its one question and deletes every
// record of the position, or nothing: no second question can leave half of it.
TEST_F(Form, DeletingAPositionTakesItWholeOrNothing) {
  auto line = [](int nr, int kol, char side, const std::string& konto, int kolp = 0, char kind = ' ',
                 const std::string& konto4 = "") {
    testing::PackageLine l;
    l.nrdow = "D1";
    l.nrPoz = nr;
    l.kolPoz = kol;
    l.side = side;
    l.konto = account(konto);
    l.kolPozp = kolp;
    l.kind = kind;
    l.konto4 = konto4.empty() ? "" : account(konto4);
    l.amount = 10;
    return l;
  };
  const std::vector<testing::PackageLine> package = {
      line(1, 1, 'W', "100", 2), line(1, 2, 'M', "700", 1),
      line(2, 1, 'W', "401", 4, 'K', "409"), line(2, 2, 'W', "409", 0, 'K'), line(2, 3, 'M', "490", 0, 'K'),
      line(2, 4, 'M', "201", 1, 'K'), line(3, 1, 'W', "100")};
  struct Case {
    const char* what;
    std::string keys;
    int answer;
    std::string question;
    std::vector<std::string> left;  // NR_POZ/KOL_POZ of the live lines afterwards
  } cases[] = {
      {"refused", "K{Esc}", 1, "CZY SKASOWAĆ POZYCJĘ ?"_cp, {"1/1", "1/2", "2/1", "2/2", "2/3", "2/4", "3/1"}},
      {"pair from its credit", "{Down}K{Esc}", 2, "CZY SKASOWAĆ POZYCJĘ ?"_cp, {"2/1", "2/2", "2/3", "2/4", "3/1"}},
      {"cost position from its 490", "{Down}{Down}{Down}{Down}K{Esc}", 2, "CZY SKASOWAĆ POZYCJĘ KOSZTOWĄ ?"_cp,
       {"1/1", "1/2", "3/1"}},
      {"the last line", "{Down}{Down}{Down}{Down}{Down}{Down}K{Esc}", 2, "CZY SKASOWAĆ POZYCJĘ ?"_cp,
       {"1/1", "1/2", "2/1", "2/2", "2/3", "2/4"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder = ledger.packageFolder("DEL" + std::to_string(++n));
    setCurrentFolder(folder);
    ledger.package(folder, package);
    eval::varSet("MEMDOWOD", Value(true));
    data::TR35SET("502", Value("D1"));
    alerts.clear();
    answers = {c.answer};
    keys(c.keys);
    runForm();
    EXPECT_EQ(alerts, std::vector<std::string>{c.question});
    std::vector<std::string> left;
    for (const auto& r : lineRows()) left.push_back(r[1] + "/" + r[2]);
    EXPECT_EQ(left, c.left);
    if (pythonDbf()) {
      int rc = 0;
      std::string out = packageLinks(root, testing::LedgerYear::file(folder, "PACZKA.DBF"), rc);
      EXPECT_EQ(rc, 0) << out;
    }
  }
}

// The footer sums stay right after every way the form changes the lines: a
// position added, an off-balance one, an amount changed, a position deleted,
// the document renumbered.
TEST_F(Form, TheFooterSumsFollowEveryEdit) {
  ledger.package(folder, {});
  struct Step {
    const char* what;
    std::string keys;
    const char *debit, *credit, *balance, *off;
  } steps[] = {
      {"a pair added", "D" + position("100", "", "700", "50", false) + "{Esc}", "50,00", "50,00", "0,00", "0,00"},
      {"a debit added", "D" + position("201", "", "", "20", false) + "{Esc}", "70,00", "50,00", "20,00", "0,00"},
      {"an amount changed", "A{Enter}{Enter}{Enter}{Ctrl+Y}30{Enter}{Enter}{Enter}{Enter}{Enter}", "80,00", "50,00",
       "30,00", "0,00"},
      {"an off-balance debit added", "D" + position("976", "", "", "15", false) + "{Esc}", "80,00", "50,00", "30,00",
       "15,00"},
      {"a position deleted", "{Up}K", "50,00", "50,00", "0,00", "15,00"},
      {"the document renumbered", "{Alt+F1}{Ctrl+Y}10{Enter}{Ctrl+Y}10{Enter}", "50,00", "50,00", "0,00", "15,00"},
  };
  std::string script = newDocument("D1");
  for (const Step& s : steps) script += s.keys + ui::test::kSnap;
  keys(script + "{Esc}");
  answers = {2};
  runForm();
  ASSERT_EQ(snaps.shots.size(), std::size(steps));
  auto after = [](const std::string& row, const std::string& label) {
    std::size_t at = row.find(label);
    if (at == std::string::npos) return std::string("(no ") + label + ")";
    std::istringstream in(row.substr(at + label.size()));
    std::string value;
    in >> value;
    return value;
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].what);
    const std::string sums = snaps.shots[i][21], off = snaps.shots[i][22];
    EXPECT_EQ(after(sums, "Winien:"), steps[i].debit) << sums;
    EXPECT_EQ(after(sums, "Ma:"), steps[i].credit) << sums;
    EXPECT_EQ(after(sums, "Saldo:"), steps[i].balance) << sums;
    EXPECT_EQ(after(off, "Pozabilan.:"), steps[i].off) << off;
  }
}

// Ctrl+F5 in the form flips the display variant, saves it with the module's
// settings, and the footer shows the other variant.
TEST_F(Form, CtrlF5FlipsTheDisplayVariantAndSavesIt) {
  const std::string settings = session::PATHMEM("00_FIN");
  ASSERT_TRUE(session::FKVARSAVE(settings, "mem*"));
  testing::PackageLine l;
  l.nrdow = "D1";
  l.konto = account("100");
  l.amount = 5;
  l.tresc = "Opis pozycji";
  ledger.package(folder, {l});
  eval::varSet("MEMDOWOD", Value(true));
  data::TR35SET("502", Value("D1"));
  keys(std::string(ui::test::kSnap) + "{Ctrl+F5}" + ui::test::kSnap + "{Esc}");
  runForm();
  ASSERT_EQ(snaps.shots.size(), 2u);
  const std::string before = snaps.shots[0][20], after = snaps.shots[1][20];
  EXPECT_NE(before.find("Treść Opis pozycji"_cp), std::string::npos) << before;
  EXPECT_NE(after.find("Data oper."), std::string::npos) << after;
  EXPECT_NE(after.find("Ident. rozr."), std::string::npos) << after;
  EXPECT_TRUE(alerts.empty()) << alerts[0];
  // The saved settings hold the flipped variant.
  eval::varSet("MEMTYPE", Value(false));
  ASSERT_TRUE(session::FKVARLOAD(settings));
  EXPECT_TRUE(eval::varGet("MEMTYPE").logical());
}

// The copy of a posted document driven by keys through its dialogs: the year's
// turnovers of a month, the document from "Wybór dowodu", the package from the
// catalogue, the header, then "Dopisanie" or "Kasowanie" for a number the
// package holds, the operation date and the closing message.
TEST_F(Form, APostedDocumentIsCopiedThroughTheDialogs) {
  ledger.postings(true, {postedLine("03", "FV/7", 1, 1, 'W', "201"), postedLine("03", "FV/7", 1, 2, 'M', "700"),
                         postedLine("03", "FV/7", 2, 1, 'W', "201"), postedLine("03", "FV/8", 1, 1, 'W', "100")});
  testing::PackageLine held;
  held.nrdow = "D1";
  held.nrPoz = 3;
  held.konto = account("100");
  held.amount = 5;
  // Begun by another user: the copied lines are still the current user's.
  held.user = " 7";
  const std::string done = "Zakończono generowanie dowodu."_cp;
  const std::string holds = "W wybranej paczce istnieje dowód D1"_cp;
  struct Case {
    const char* what;
    const char* month;
    std::string header;  // the keys from the header on; none: no document is offered
    bool packageHolds;
    std::deque<int> answers;
    std::vector<std::string> alerts;
    Rows rows;  // {NRDOW, NR_POZ, KOL_POZ, STR, KONTO} of the live lines afterwards (accounts as posted)
  } cases[] = {
      {"a new document", "3", "{Enter}P1{Enter}D1{Enter}{Enter}{Enter}{Enter}{Enter}", false, {}, {done},
       {{"D1", "1", "1", "W", "201"}, {"D1", "1", "2", "M", "700"}, {"D1", "2", "1", "W", "201"}}},
      {"Dopisanie", "3", "{Enter}P1{Enter}D1{Enter}{Enter}", true, {1, 0}, {holds, done},
       {{"D1", "3", "1", "W", account("100")}, {"D1", "4", "1", "W", "201"},
        {"D1", "4", "2", "M", "700"}, {"D1", "5", "1", "W", "201"}}},
      {"Kasowanie", "3", "{Enter}P1{Enter}D1{Enter}{Enter}", true, {2, 0, 0}, {holds, "Kasowanie", done},
       {{"D1", "1", "1", "W", "201"}, {"D1", "1", "2", "M", "700"}, {"D1", "2", "1", "W", "201"}}},
      {"a month without postings", "2", "", false, {0}, {"W podanym miesiącu brak księgowań."_cp}, {}},
  };
  eval::varSet("MEMMM", Value("03"));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder = ledger.packageFolder("GEN" + std::to_string(++n));
    ledger.package(folder, c.packageHolds ? std::vector<testing::PackageLine>{held} : std::vector<testing::PackageLine>{});
    // Each case's package is the next entry of the catalogue's list.
    catalogue({{"PACZ ", "Zakupy " + std::to_string(n), folder, "", ""}});
    std::string script = "{Enter}{Ctrl+Y}" + std::string(c.month) + "{Enter}";
    if (!c.header.empty()) {
      script += "{Enter}{Home}";
      for (int down = 1; down < n; ++down) script += "{Down}";
      script += "{Enter}" + c.header;
    }
    alerts.clear();
    answers = c.answers;
    keys(script);
    GENFKS();
    EXPECT_EQ(alerts, c.alerts);
    Rows got;
    for (const auto& r : lineRows()) got.push_back({r[0], r[1], r[2], r[3], r[4]});
    EXPECT_EQ(got, c.rows);
    // The user of each line: the line held before keeps its own.
    for (const auto& r : rows(folder, "PACZKA.DBF", {"NR_POZ", "KONTO", "NR_UZYTK"}))
      EXPECT_EQ(r[2], c.packageHolds && r[0] == "3" && text::rtrim(r[1]) == account("100") ? " 7" : " 0") << r[0];
  }
}

}  // namespace
}  // namespace zux::booking::test
