// The steps of posting before the ledger: the fiscal-year guard, the package's
// month and identifier, the run's remembered month, the right check.
#include <gtest/gtest.h>

#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking/posting/posting_steps.hpp"
#include "booking_fixture.hpp"
#include "data/periods.hpp"
#include "session/datasets_year.hpp"
#include "session/files.hpp"

namespace zux::booking::test {
namespace {

// These tests drive the steps that come before a posting run and check what each one returns,
// stores or reports. Input reaches the steps through evaluator variables, queued answers and
// scripted keys, and their messages collect in the fixture's alerts. That state is shared, so the
// order matters: variables, rights, answers and keys must be in place before the call, and alerts
// must be cleared before a test counts them afresh.
class PostingSteps : public BookingTest {
 protected:
  static void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }
  // A lower digit is the higher right: '5' fails a check for "4" but passes one for "5". Filling
  // all 25 positions alike keeps the result independent of which position a step looks at.
  void rightLevel(char level) {
    session::UserRecord u = session::currentUser();
    u.rights = std::string(25, level);
    session::setCurrentUser(u);
  }
  // An entry of a settings file of the year's "00_FIN" folder, read independently.
  static std::string entry(const std::string& file, const std::string& name) {
    // The two bracketed results keep a missing file apart from a missing entry when an expectation
    // fails. Only the stored name is upper-cased, so callers must pass the name in capitals.
    auto entries = eval::readMemFile(session::hostPath(file));
    if (!entries) return "(no file)";
    for (const auto& e : *entries)
      if (eval::upper(e.name) == name) return e.value.text();
    return "(none)";
  }
  static std::string settings() { return session::settingsFileIn(data::SETARCH("00_FIN")); }
  static std::string control() { return session::controlFileIn(data::SETARCH("00_FIN")); }
};

TEST_F(PostingSteps, ThePackageMonthAgainstTheBookingMonth) {
  // With booking month 03, one-month mode accepts only 03 silently, while two-month mode also
  // accepts 04. For a later month, answer 1 goes on and 2 stops. The one-month row for 02 queues
  // answer 1 and still expects a refusal.
  struct Case {
    bool twoMonths;
    const char* package;
    int answer;
    bool goesOn;
    std::string says;  // "" no message
  } cases[] = {
      {false, "03", 0, true, ""},
      {false, "04", 1, true, "Miesiąc w paczce: 2026/04 ;Miesiąc bieżący : 2026/03."_cp},
      {false, "04", 2, false, "Miesiąc w paczce"_cp},
      // Postings of a closed month would be lost at the next close.
      {false, "02", 1, false, "jest wcześniejszy;od bieżącego miesiąca księgowania 2026/03"_cp},
      {true, "03", 0, true, ""},
      {true, "04", 0, true, ""},
      {true, "05", 1, true, "Miesiąc księgowania paczki 2026/05 jest;niezgodny"_cp},
      {true, "02", 2, false, "niezgodny z obecnie przetwarzanymi miesiącami."_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.package) + (c.twoMonths ? " two months" : ""));
    eval::varSet("MEMMM", Value("03"));
    eval::varSet("MEMMC2", Value(c.twoMonths));
    eval::varSet("PACZ_MCKS", Value(c.package));
    alerts.clear();
    answers = {c.answer};
    EXPECT_EQ(KTR_MCPACZ(), c.goesOn);
    if (c.says.empty()) {
      EXPECT_TRUE(alerts.empty());
    } else {
      // The count is asserted before alerts[0] is read; a failure here leaves the whole test, so
      // the remaining cases do not run.
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_NE(alerts[0].find(c.says), std::string::npos) << text::toUtf8(alerts[0]);
    }
  }
}

TEST_F(PostingSteps, TheRunRemembersOneMonth) {
  // Clears whatever month an earlier caller left, so its return value is not checked.
  SETCMCDOP("");
  EXPECT_EQ(SETCMCDOP(), "");
  EXPECT_EQ(SETCMCDOP("04"), "");
  EXPECT_EQ(SETCMCDOP(), "04");
  // An empty string is a real argument: it returns the old month and clears it, whereas a call
  // without an argument only reads.
  EXPECT_EQ(SETCMCDOP(""), "04");
  EXPECT_EQ(SETCMCDOP(), "");
}

TEST_F(PostingSteps, ThePackageGetsAnIdentifier) {
  std::string kept = ledger.packageFolder("K");
  ledger.package(kept, {});
  eval::varSet("PACZ_NR", Value("KEPT    "));
  eval::varSet("PACZ_MCKS", Value("03"));
  ASSERT_TRUE(savePackageSettings(kept));
  std::string fresh = ledger.packageFolder("F");
  ledger.package(fresh, {});
  setCurrentFolder("\\PACZKI\\OTHER\\");

  // Esc on the question: nothing written, the current folder stays.
  keys("{Esc}");
  // The scripted Esc makes the step return false before it creates the settings file or moves the
  // current folder.
  EXPECT_FALSE(REST_IDP(fresh));
  EXPECT_FALSE(has(fresh, kSettings));
  EXPECT_EQ(currentFolder(), "\\PACZKI\\OTHER\\");

  keys("abc{Enter}");
  EXPECT_TRUE(REST_IDP(fresh));
  EXPECT_EQ(currentFolder(), fresh);
  // Restoring from the folder makes the next check cover what was saved: the typed abc comes back
  // upper-cased and padded to eight characters.
  ASSERT_EQ(restorePackageSettings(fresh), SettingsRead::Restored);
  EXPECT_EQ(packageId(), "ABC     ");

  EXPECT_TRUE(REST_IDP(kept));  // no question: no keys are there to answer one
  EXPECT_EQ(packageId(), "KEPT    ");
  EXPECT_EQ(currentFolder(), kept);
}

TEST_F(PostingSteps, TheRightLevelIsChecked) {
  EXPECT_TRUE(MA_UPRAWN("4"));
  EXPECT_TRUE(alerts.empty());
  rightLevel('5');
  EXPECT_FALSE(MA_UPRAWN("4"));
  EXPECT_TRUE(MA_UPRAWN("5"));
  // One alert after three checks: only the refused one speaks.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Nie można wykonać tej funkcji.;Musisz mieć wyższy poziom uprawnień."_cp);
}

TEST_F(PostingSteps, TheYearGuardCorrectsTheStartAndMonthTypedTwice) {
  eval::varSet("MEMMC", Value("202601"));
  eval::varSet("MEMMM", Value("03"));
  ASSERT_TRUE(session::WEZ_MEM());  // the control file with the present values
  // Both starts and both months agree, so the guard passes with no message and no keys.
  EXPECT_TRUE(session::SPR_ROKF("202601", "202601", "03", "03"));
  EXPECT_TRUE(alerts.empty());

  // Without the right to post: refused, nothing asked.
  rightLevel('5');
  EXPECT_FALSE(session::SPR_ROKF("202601", "202601", "04", "03"));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("Nie masz wystarczających uprawnień do skorygowania roku."_cp), std::string::npos);
  // The right must be back before the next calls, or they would be refused before any question.
  rightLevel('0');

  // Esc leaves both files as they were.
  std::string controlBefore = zux::testing::readFile(session::hostPath(control()));
  std::string settingsBefore = zux::testing::readFile(session::hostPath(settings()));
  keys("{Esc}");
  EXPECT_FALSE(session::SPR_ROKF("202601", "202512", "04", "03"));
  EXPECT_EQ(zux::testing::readFile(session::hostPath(control())), controlBefore);
  EXPECT_EQ(zux::testing::readFile(session::hostPath(settings())), settingsBefore);

  std::size_t entries = eval::readMemFile(session::hostPath(settings()))->size();
  // The start typed, a wrong verification refused and typed again, the month
  // typed twice (a field typed full is left at once).
  keys("202604202605{Home}2026040505");
  EXPECT_TRUE(session::SPR_ROKF("202601", "202512", "04", "03"));
  EXPECT_EQ(entry(control(), "CHK_MC"), "202604");
  EXPECT_EQ(entry(control(), "CHK_MM"), "05");
  EXPECT_EQ(entry(settings(), "MEMMC"), "202604");
  EXPECT_EQ(entry(settings(), "MEMMM"), "05");
  // The values in memory must follow the files, moving from 202601 and 03 to 202604 and 05.
  EXPECT_EQ(data::memmc(), "202604");
  EXPECT_EQ(data::memmm(), "05");
  EXPECT_EQ(eval::readMemFile(session::hostPath(settings()))->size(), entries);  // the file's other entries stay
}

TEST_F(PostingSteps, TheNumberingSettingIsReadFromTheFile) {
  struct Case {
    const char* value;
    bool yearly;
  } cases[] = {{"R", true}, {"M", false}, {"r", true}, {" ", false}};
  std::string path = session::hostPath(settings());
  for (const Case& c : cases) {
    auto entries = eval::readMemFile(path);
    ASSERT_TRUE(entries);
    bool found = false;
    for (auto& e : *entries)
      if (eval::upper(e.name) == "MEMNUMDZ") e.value = Value(c.value), found = true;
    // Appending when the entry is absent guarantees that every case has a value to read.
    if (!found) entries->push_back({"MEMNUMDZ", Value(c.value)});
    ASSERT_TRUE(eval::writeMemFile(path, *entries));
    // X matches none of the cases, so the later check on the variable proves that the value came
    // from the file, with its case kept.
    eval::varSet("MEMNUMDZ", Value("X"));
    EXPECT_EQ(WEZ_SP_NUM(), c.yearly) << c.value;
    EXPECT_EQ(eval::varGet("MEMNUMDZ").text(), c.value);
  }
  std::filesystem::remove(path);
  // The last case already gave false, so the alert is what shows that the missing file was
  // noticed.
  EXPECT_FALSE(WEZ_SP_NUM());
  ASSERT_FALSE(alerts.empty());
  EXPECT_NE(alerts.back().find("Prawdopodobnie błędnie ustawiony rok !"_cp), std::string::npos);
}

}  // namespace
}  // namespace zux::booking::test
