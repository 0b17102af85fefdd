// The module's parameter dialogs driven by keys on the headless screen (the
// functions the administration menu's entries call), the settings file read
// back; the clean-up of idle settlement accounts over a small ledger; and the
// printout's lines.
#include <gtest/gtest.h>

#include "booking/entry/entry_dialogs.hpp"
#include "booking/parameters/parameters.hpp"
#include "booking_fixture.hpp"
#include "close_fixture.hpp"
#include "data/widths.hpp"
#include "platform/console/keys.hpp"
#include "session/datasets_year.hpp"
#include "session/session.hpp"
#include "support/fork_child.hpp"
#include "ui/form.hpp"

namespace zux::booking::test {
namespace {

class ParameterDialogs : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    // As the program's start-up leaves them: the module's code and Enter to leave a full field.
    session::UST_ZEST();
    confirmBefore = ui::setConfirm(true);
    console::setInputEndedHandler([]() -> int { return console::K_ESC; });
  }
  void TearDown() override {
    ui::setConfirm(confirmBefore);
    BookingTest::TearDown();
  }
  static void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }
  static std::string file() { return session::settingsFileIn(data::SETARCH("00_FIN")); }
  void settings(const std::vector<eval::MemEntry>& entries) {
    ASSERT_TRUE(session::writeMemEntries(file(), entries));
    ASSERT_TRUE(session::FKVARLOAD(file()));
  }
  // A setting as the settings file holds it (NIL when it does not).
  static Value saved(const std::string& name) {
    auto entries = eval::readMemFile(testing::LedgerYear::host(file()));
    if (entries)
      for (const eval::MemEntry& e : *entries)
        if (eval::upper(e.name) == name) return e.value;
    return Value();
  }
  // Typing a number into a field and leaving it.
  static std::string number(int n) { return "{Ctrl+Y}" + std::to_string(n) + "{Enter}"; }
  // A plan account added with the plan's opener.
  static void planAccount(const std::string& konto, bool settlement, bool cost) {
    ASSERT_TRUE(data::OPENDEFP(false, "P"));
    xbase::Area& a = *xbase::workspace().find("DEFPLK");
    xbase::workspace().select(a.number());
    ASSERT_TRUE(data::ADDREC(false));
    a.put("KONTO", Value(konto));
    a.put("NAZWA", Value("Konto " + konto));
    a.put("TYP_K", Value(settlement ? "R" : " "));
    a.put("KOSZT", Value(cost ? "T" : " "));
    a.commit();
    a.unlock();
    xbase::workspace().closeAll();
  }
  std::string alertsSaid() const {
    std::string s;
    for (const std::string& a : alerts) s += a + "\n";
    return s;
  }

  bool confirmBefore = false;
};

// The account division and the control levels are checked as each field is
// left; only an accepted set reaches the settings file.
TEST_F(ParameterDialogs, TheDivisionAndTheControlLevelsAreCheckedBeforeTheyAreSaved) {
  const int w = data::dlK();
  const std::string width = "Liczba znaków w polu przekracza maksymalną długość konta ("_cp + std::to_string(w) + ").";
  struct Case {
    std::array<int, 5> ends, levels;
    std::string refusal;  // empty: saved
  } cases[] = {
      {{3, 5, 8, w, w}, {5, 3, 0, 0, 0}, ""},
      {{3, 5, 8, w - 2, w - 1}, {w - 1, 5, 3, 0, 0}, ""},
      {{3, 5, 5, w, w}, {5, 3, 0, 0, 0}, "Błędny podział konta."_cp},
      {{3, 8, 5, w, w}, {5, 3, 0, 0, 0}, "Błędny podział konta."_cp},
      {{3, 5, 8, w, w + 1}, {5, 3, 0, 0, 0}, width},
      {{3, 5, w + 1, w, w}, {5, 3, 0, 0, 0}, width},
      {{3, 5, 8, w, w}, {3, 5, 0, 0, 0}, "Błędne określenie struktury konta."_cp},
      {{3, 5, 8, w, w}, {5, 3, 3, 0, 0}, "Błędne określenie struktury konta."_cp},
      {{3, 5, 8, w, w}, {5, 3, 0, 0, w + 1}, width},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ends) + " " + ::testing::PrintToString(c.levels));
    settings({{"MEMK1", Value(3)}, {"MEMK2", Value(5)}, {"MEMK3", Value(7)}, {"MEMK4", Value(w)}, {"MEMK5", Value(w)},
              {"MEMSK1", Value(4)}, {"MEMSK2", Value(2)}, {"MEMSK3", Value(0)}, {"MEMSK4", Value(0)},
              {"MEMSK5", Value(0)}});
    alerts.clear();
    std::string script;
    for (int e : c.ends) script += number(e);
    for (int l : c.levels) script += number(l);
    // A refused value keeps the cursor in its field: the typing ends there, and
    // Esc leaves the dialog with nothing saved.
    keys(script + (c.refusal.empty() ? "{PgDn}" : "{Esc}"));
    const bool done = FKA_SET_INNE();
    if (c.refusal.empty()) {
      EXPECT_TRUE(done) << alertsSaid();
      EXPECT_TRUE(alerts.empty()) << alertsSaid();
      for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(saved("MEMK" + std::to_string(i + 1)).number(), c.ends[std::size_t(i)]);
        EXPECT_EQ(saved("MEMSK" + std::to_string(i + 1)).number(), c.levels[std::size_t(i)]);
      }
    } else {
      EXPECT_FALSE(done);
      ASSERT_FALSE(alerts.empty());
      EXPECT_EQ(alerts.front(), c.refusal);
      EXPECT_EQ(saved("MEMK3").number(), 7);
      EXPECT_EQ(saved("MEMSK1").number(), 4);
    }
  }
}

// Booking in two months cannot be switched off while the month's postings hold
// two months; with one month it can.
TEST_F(ParameterDialogs, TwoMonthsInTheMonthsPostingsKeepTwoMonthBooking) {
  const std::string refusal =
      "W zbiorze obrotów miesięcznych znajdują się dane z dwóch miesięcy.;Ograniczenie przetwarzania do jednego "_cp
      "miesiąca nie jest możliwe!"_cp;
  struct Case {
    std::vector<const char*> months;
    bool kept;
  } cases[] = {{{"03", "04", "03"}, true}, {{"04"}, false}, {{}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.months.size());
    settings({{"MEMMC2", Value(true)}});
    // A new table each time, without the indexes of the case before.
    for (const auto& e : std::filesystem::directory_iterator(testing::LedgerYear::host(ledger.dataFolder())))
      if (eval::upper(e.path().filename().string()).rfind("OBRMC", 0) == 0) std::filesystem::remove(e.path());
    ASSERT_TRUE(data::CREATE_OM());
    std::vector<testing::Posting> lines;
    for (const char* m : c.months) {
      testing::Posting p;
      p.mm = m;
      p.nrdow = "FV/1";
      lines.push_back(p);
    }
    if (!lines.empty()) ledger.postings(false, lines);
    alerts.clear();
    // The third check box after the ten numbers: "Dwa miesiące księgowania".
    keys("{Down*12}{Space}{PgDn}");
    EXPECT_TRUE(FKA_SET_INNE());
    EXPECT_EQ(saved("MEMMC2").logical(), c.kept);
    EXPECT_EQ(alerts, c.kept ? std::vector<std::string>{refusal} : std::vector<std::string>{});
  }
}

// The booking-document parameters cancelled save nothing: the current year's
// grosze stay whatever the archival years' switch says, in the file and in
// the session. OK stores the boxes and leaves the grosze alone too.
TEST_F(ParameterDialogs, TheDocumentParametersCancelledSaveNothing) {
  for (const char* pennies : {"T", "N"}) {
    const std::string other = std::string(pennies) == "T" ? "N" : "T";
    settings({{"MEMGR", Value(pennies)}, {"MEMGRDEN", Value(other)}, {"MEMKOSZ", Value(false)}});
    const std::string before = testing::readFile(testing::LedgerYear::host(file()));
    keys("{Space}{Esc}");
    eval::publicVar("NS_R", Value("K"));
    EXPECT_FALSE(FKA_SET_PK());
    // The dialog's own register letter is gone with it.
    EXPECT_EQ(eval::varValue("NS_R").value_or(Value()).text(), "K");
    EXPECT_EQ(testing::readFile(testing::LedgerYear::host(file())), before) << pennies;
    EXPECT_EQ(eval::varGet("MEMGRDEN").text(), other);
  }
  // OK stores the boxes: the first is the cost check.
  keys("{Space}{PgDn}");
  EXPECT_TRUE(FKA_SET_PK());
  EXPECT_TRUE(saved("MEMKOSZ").logical());
  EXPECT_EQ(saved("MEMGRDEN").text(), "T");
  // The last number is edited only with the numerator on.
  settings({{"MEMGENDOW", Value(false)}, {"MEMLASTNR", Value(7)}});
  keys("{Down*11}{Space}{Down}{Ctrl+Y}120{Enter}{PgDn}");
  EXPECT_TRUE(FKA_SET_PK());
  EXPECT_TRUE(saved("MEMGENDOW").logical());
  EXPECT_EQ(saved("MEMLASTNR").number(), 120);
}

// An amount picture holds the amounts with their grosze: nines with commas
// between groups of three, a point and two decimals, at least the standard
// picture's eleven whole places.
TEST(AmountPicture, ARefusedPictureCannotHoldTheAmounts) {
  const struct {
    const char* picture;
    bool accepted;
  } cases[] = {
      {"99,999,999,999.99", true},  {"999,999,999,999.99", true}, {"99999999999.99", true},
      {"  99,999,999,999.99", true}, {"9", false},                 {"99,999,9999", false},
      {"99,999,999,999", false},    {"9,999,999.99", false},      {"99,999,999,999.9", false},
      {"9999,999,999,999.99", false}, {",999,999,999,999.99", false}, {"99,999,999,999.999", false},
      {"99,999,999,99,9.99", false}, {"", false},                  {"999 999 999 999.99", false},
  };
  for (const auto& c : cases) EXPECT_EQ(amountPictureRefusal(c.picture).empty(), c.accepted) << c.picture;
}

// From the entry form the dialog checks the tables: the contra-account check
// switched on stays on only while the contra-account table can be opened.
TEST_F(ParameterDialogs, FromTheEntryFormAContraCheckWithoutItsTableIsSwitchedOff) {
  const std::string folder = ledger.packageFolder("PAR");
  for (bool table : {false, true}) {
    SCOPED_TRACE(table);
    if (table) {
      ASSERT_TRUE(data::CREATE_KONP());
    }
    settings({{"MEMKONTP", Value(false)}});
    // "Parametry paczki", then the fifth box on, OK.
    keys("{Down}{Enter}{Down*4}{Space}{PgDn}");
    packageParameters(folder);
    EXPECT_EQ(saved("MEMKONTP").logical(), table) << alertsSaid();
  }
}

// The printout parameters: the amount picture takes its own keys only, the
// zero-balance box brings the next one with it, and on page 2 each heading is
// closed up and checked for cost accounts.
TEST_F(ParameterDialogs, ThePrintoutParametersAndTheCostSheetHeadings) {
  planAccount("402", false, true);
  planAccount("501", false, true);
  settings({{"MEMWAR", Value("99999999999999.99")}, {"MEMZERO", Value(false)}, {"MEMSZERO", Value(false)},
            {"MEMKNAG1", Value("")}, {"MEMKNAG2", Value("501")}});
  // A picture without grosze is refused in its field, and nothing is saved.
  alerts.clear();
  keys("{End}{BS}{BS}{BS}{Enter}{Esc}");
  EXPECT_FALSE(FKASETDR());
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.front(), amountPictureRefusal("99999999999999"));
  EXPECT_EQ(saved("MEMWAR").text(), "99999999999999.99");
  // A letter and Ctrl+Y change nothing; Backspace does.
  keys("X{Ctrl+Y}{End}{BS*6}{Right}.99{Enter}{Down*2}{Space}{PgDn}");
  alerts.clear();
  EXPECT_TRUE(FKASETDR()) << alertsSaid();
  EXPECT_EQ(saved("MEMWAR").text(), "99999999999.99");
  EXPECT_TRUE(saved("MEMZERO").logical());
  EXPECT_TRUE(saved("MEMSZERO").logical());

  const std::string page2 = "{Down*14}{Enter}";
  struct Case {
    std::string typed;    // into "Zestaw 1"
    std::string stored;   // MEMKNAG1, trimmed; or
    std::string refusal;  // the message
  } cases[] = {
      {"401{Right*3}402{Enter}", "401/402", ""},
      {"{Right*3}{Right*3}501{Enter}", "501", ""},
      {"401402{Enter}", "401/402", ""},
      {"999{Enter}", "", "Błąd w koncie 999 (pozycja 1 ).;Konto powinno być zdefiniowane jako kosztowe."_cp},
      {"401{Right*3}100{Enter}", "", "Błąd w koncie 100 (pozycja 2 ).;Konto powinno być zdefiniowane jako kosztowe."_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // (With the zero-balance box off every field of page 1 is on the way to "Dalej".)
    settings({{"MEMKNAG1", Value("")}, {"MEMZERO", Value(false)}});
    alerts.clear();
    keys(page2 + c.typed + "{PgDn}{Esc}");
    bool done = FKASETDR();
    if (c.refusal.empty()) {
      EXPECT_TRUE(done) << alertsSaid();
      EXPECT_EQ(saved("MEMKNAG1").text(), text::padRight(c.stored, 36));
      EXPECT_EQ(saved("MEMKNAG2").text(), text::padRight("501", 36));
    } else {
      EXPECT_FALSE(done);
      ASSERT_FALSE(alerts.empty());
      EXPECT_EQ(alerts.front(), c.refusal);
      EXPECT_EQ(saved("MEMKNAG1").text(), "");
    }
  }
}

// The printout: the three sections, the labels with the display texts, and no
// lines for the slots that are not printed.
TEST_F(ParameterDialogs, ThePrintoutsLinesFollowTheSettings) {
  settings({{"MEMK1", Value(3)}, {"MEMK2", Value(5)}, {"MEMK3", Value(8)}, {"MEMK4", Value(13)}, {"MEMK5", Value(13)},
            {"MEMSK1", Value(5)}, {"MEMSK2", Value(3)}, {"MEMSK3", Value(0)}, {"MEMSK4", Value(0)},
            {"MEMSK5", Value(0)}, {"MEMCZYBILA", Value("P")}, {"MEMNUMDZ", Value("R")}, {"MEMTYPE", Value("T")},
            {"MEMKNAG3", Value("401/402")}, {"MEMWAR", Value("99,999.99")}, {"MEMBO", Value("x")}});
  std::optional<Parameters> p = INIC_PAR();
  ASSERT_TRUE(p);
  std::vector<std::string> lines = parameterLines(*p);
  auto line = [](const std::string& label, const std::string& value) {
    return text::padRight(label, 47) + "|" + value;
  };
  auto has = [&lines](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], line("************** OGÓLNE PARAMETRY PRZETWARZANIA"_cp, "**************"));
  EXPECT_EQ(lines[2], "");
  EXPECT_TRUE(has(line("Podział konta"_cp, "XXX-XX-XXX-XXXXX")));
  EXPECT_TRUE(has(line("Stopnie kontroli", "5  3  0  0  0")));
  EXPECT_TRUE(has(line("Drukowane konta", "Pozabilansowe")));
  EXPECT_TRUE(has(line("Sposób numeracji dzienników"_cp, "Numeracja roczna")));
  EXPECT_TRUE(has(line("Sposób odświetlania dowodów"_cp, "Treść w linii bieżącej"_cp)));
  EXPECT_TRUE(has(line("Nagłówek arkusza kosztów-zestaw 3"_cp, "401/402")));
  EXPECT_TRUE(has(line("Format wyświetlania kwoty"_cp, "99,999.99")));
  // A BO switch that is no logical value counts as on.
  EXPECT_TRUE(has(line("Ewidencja Bilansu Otwarcia", "Możliwość wprowadzania zmian"_cp)));
  for (const std::string& hidden : {"Liczba znaków drugiej"_cp, "Liczba znaków drugiego"_cp, "Ostatni numer"_cp,
                                    "Aktywny numerator"_cp, "Automatyczny zapis"_cp, "zestaw 1"_cp})
    for (const std::string& l : lines) EXPECT_EQ(l.find(hidden), std::string::npos) << l;
  int sections = 0;
  for (const std::string& l : lines) sections += l.rfind("**************", 0) == 0;
  EXPECT_EQ(sections, 3);
}

// Without the year's settings file no dialog opens.
TEST_F(ParameterDialogs, WithoutTheSettingsFileNoDialogOpens) {
  std::filesystem::remove(testing::LedgerYear::host(file()));
  const std::string missing = "Brak zbioru "_cp + file() + " !; Prawdopodobnie błędnie ustawiony rok !"_cp;
  for (bool (*dialog)() : {+[] { return FKA_SET_INNE(); }, +[] { return FKA_SET_PK(); }, +[] { return FKASETDR(); }}) {
    alerts.clear();
    EXPECT_FALSE(dialog());
    EXPECT_EQ(alerts, std::vector<std::string>{missing});
  }
}

// ---------------------------------------------------------------------------
// The clean-up of settlement accounts.

class SettlementCleanup : public ParameterDialogs {
 protected:
  void SetUp() override {
    ParameterDialogs::SetUp();
    settings({{"MEMSPROZ", Value(false)}});
    for (const char* k : {"202", "203", "204", "205", "206"}) planAccount(k, true, false);
    // 201 and 206 idle: 206's items settle each other and go first.
    chart({"201", "202", "203", "204", "205", "206"});
    bo("204", 10);
    ledger.postings(true, {post("02", "202")});
    ledger.postings(false, {post("03", "205")});
    ledger.settlements({{"203", "FV/1", 'W', 100}, {"203", "FV/2", 'M', 100}, {"206", "FV/3", 'W', 50},
                        {"206", "FV/3", 'M', 50}});
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>& buttons) {
      alerts.push_back(text);
      return text.rfind("Uwaga.", 0) == 0 ? 1 : 0;
    };
  }
  static testing::Posting post(const char* mm, const char* konto) {
    testing::Posting p;
    p.mm = mm;
    p.nrdow = "D1";
    p.konto = konto;
    p.amount = 5;
    return p;
  }
  void chart(const std::vector<std::string>& accounts) {
    ASSERT_TRUE(data::OPENKSO(false, std::nullopt, "P"));
    xbase::Area& k = *xbase::workspace().find("KSO");
    xbase::workspace().select(k.number());
    k.setOrder(1);
    for (const std::string& a : accounts) {
      if (k.seek(Value(a))) continue;
      ASSERT_TRUE(data::ADDREC(false));
      k.put("KONTO", Value(a));
      k.put("NAZWA", Value("Rozrachunki " + a));
      k.commit();
      k.unlock();
    }
    xbase::workspace().closeAll();
  }
  void bo(const char* konto, double amount) {
    ASSERT_TRUE(data::OPENKSO(false, std::nullopt, "P"));
    xbase::Area& k = *xbase::workspace().find("KSO");
    xbase::workspace().select(k.number());
    k.setOrder(1);
    ASSERT_TRUE(k.seek(Value(konto)));
    ASSERT_TRUE(data::LOCKREC(false));
    k.put("BOWN", Value(amount));
    k.commit();
    xbase::workspace().closeAll();
  }
  std::vector<std::string> chartAccounts() {
    std::vector<std::string> out;
    for (const auto& r : rows(data::SETARCH("01_BA1"), "KSO.DBF", {"KONTO"})) out.push_back(text::trim(r[0]));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> items() {
    std::vector<std::string> out;
    for (const auto& r : rows(data::SETARCH("01_BA1"), "ROZLICZ.DBF", {"KONTO", "FAKTURA"}))
      out.push_back(text::trim(r[0]) + " " + text::trim(r[1]));
    return out;
  }
  const std::string notDone = "Czyszczenie nieaktywnych kont rozrachunkowych nie zostało wykonane."_cp;
};

TEST_F(SettlementCleanup, IdleSettlementAccountsLeaveTheChartAndTheOthersStay) {
  const std::vector<std::string> before = chartAccounts();
  EXPECT_TRUE(DELKR());
  std::vector<std::string> expected;
  for (const std::string& k : before)
    if (k != "201" && k != "206") expected.push_back(k);
  EXPECT_EQ(chartAccounts(), expected);
  // 203's items do not settle each other by identifier: they and their account stay.
  EXPECT_EQ(items(), (std::vector<std::string>{"203 FV/1", "203 FV/2"}));
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back(), "Czyszczenie nieaktywnych kont rozrachunkowych zakończyło się sukcesem.;Usunięto 2 kont."_cp);
  EXPECT_EQ(xbase::workspace().find("ROZLICZ"), nullptr);
  EXPECT_EQ(xbase::workspace().find("KSO"), nullptr);
}

TEST_F(SettlementCleanup, RefusedOrCancelledItRemovesNothing) {
  const std::vector<std::string> before = chartAccounts();
  const std::vector<std::string> itemsBefore = items();
  const std::string rights = "Nie można wykonać tej funkcji.;Musisz mieć wyższy poziom uprawnień."_cp;
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::vector<std::string> said;  // after the question
  } cases[] = {
      {"cancelled", [this] { frontend.onAlert = [this](const std::string& t, const std::vector<std::string>&) {
                                alerts.push_back(t);
                                return 2;
                              }; },
       {}},
      {"a wrong password", [] { userPassword("tajne", "zle{Enter}"); }, {notDone}},
      {"no right 2",
       [] {
         session::UserRecord u = session::currentUser();
         u.rights[3] = '3';
         session::setCurrentUser(u);
       },
       {rights, notDone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto answer = frontend.onAlert;
    const session::UserRecord user = session::currentUser();
    c.arrange();
    alerts.clear();
    EXPECT_FALSE(DELKR());
    EXPECT_EQ(chartAccounts(), before);
    EXPECT_EQ(items(), itemsBefore);
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(std::vector<std::string>(alerts.begin() + 1, alerts.end()), c.said);
    frontend.onAlert = answer;
    session::setCurrentUser(user);
  }
}

// Another station has the settlements open: they cannot be held alone, and
// nothing is purged or removed.
TEST_F(SettlementCleanup, SettlementsHeldElsewhereStopItBeforeAnyChange) {
  const std::vector<std::string> before = chartAccounts();
  testing::Child station({[] { return data::OPENROZL(false, false, "P"); }});
  ASSERT_TRUE(station.step());
  alerts.clear();
  EXPECT_FALSE(DELKR());
  station.end();
  EXPECT_EQ(chartAccounts(), before);
  EXPECT_EQ(items().size(), 4u);
  ASSERT_GE(alerts.size(), 2u);
  EXPECT_EQ(alerts[alerts.size() - 2], "Błąd otwarcia tabel."_cp);
  EXPECT_EQ(alerts.back(), notDone);
}

}  // namespace
}  // namespace zux::booking::test
