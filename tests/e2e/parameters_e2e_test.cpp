// The module's parameters and the clean-up of settlement accounts in the real
// zux on a demo installation, through "A Administracja": the processing
// parameters refused and saved (read back after a restart), their printout to
// a print file against its golden copy, the idle settlement accounts removed
// (read back by python3-dbf), and an old table of codes in a closed year
// converted when that year is chosen.
#include <fstream>

#include "data/structures.hpp"
#include "platform/eval/format.hpp"
#include "platform/os/paths.hpp"
#include "e2e/zux_fixture.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;
using zux::eval::Value;

namespace {

class ParametersInZux : public Zux {
 protected:
  void SetUp() override {
    Zux::SetUp();
    year_ = demoYearFolder();
    ASSERT_FALSE(year_.empty());
    yearNo_ = std::stoi(year_.filename().string());
  }
  // The live records of a table of the folder, by python3-dbf.
  std::vector<std::string> records(const fs::path& folder, const char* table, const char* fields) {
    return tableRows(zux::os::findNoCase((folder / table).string()), fields);
  }
  bool pythonDbf() { return !records(year_, "KSO.DBF", "KONTO").empty(); }
  zux::eval::Value setting(const char* name) {
    auto entries = zux::eval::readMemFile(findNoCase("FKMEM.MEM"));
    if (entries)
      for (const zux::eval::MemEntry& e : *entries)
        if (zux::eval::upper(e.name) == name) return e.value;
    return {};
  }
  fs::path archive() {
    for (auto& e : fs::recursive_directory_iterator(root_.path() / "RV"))
      if (e.is_directory() && e.path().filename() == std::to_string(yearNo_) + "01") return e.path();
    return {};
  }

  fs::path year_;
  int yearNo_ = 0;
};

// "1 Parametry systemu", "1 Parametry globalne modułu FK" of the administration menu.
constexpr const char* kProcessing = "ADMIN{Enter}A11";

TEST_F(ParametersInZux, AWrongDivisionIsRefusedAndTheMendedOneIsThereAfterARestart) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::string ends = "{Ctrl+Y}3{Enter}{Ctrl+Y}5{Enter}{Ctrl+Y}5{Enter}";
  EXPECT_EQ(run(std::string(kProcessing) + ends), 0) << errors();
  EXPECT_TRUE(shows("Błędny podział konta."_cp)) << dump();
  // The box closed, the third end mended, OK.
  EXPECT_EQ(run(std::string(kProcessing) + ends + "{Enter}{Ctrl+Y}7{Enter}{PgDn}"), 0) << errors();
  EXPECT_EQ(setting("MEMK3").number(), 7) << dump();
  EXPECT_EQ(setting("MEMK2").number(), 5);
  EXPECT_EQ(run(kProcessing), 0) << errors();
  EXPECT_TRUE(shows("Podział konta   :   3   5   7"_cp)) << dump();
}

// "4 Wydruk parametrów" to "Zbiór" (the offered WYDRUK.PRN), printed whole
// without strips.
TEST_F(ParametersInZux, TheParametersArePrintedToAPrintFile) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}A14Z{Enter}{Right}{Enter}"), 0) << errors();
  std::vector<std::string> lines = printFileLines("WYDRUK.PRN");
  ASSERT_FALSE(lines.empty()) << dump();
  std::string body;
  bool from = false;
  for (const std::string& l : lines) {
    from = from || l.rfind("Parametr ", 0) == 0;
    if (l.rfind("KONIEC WYDRUKU", 0) == 0) break;
    if (from) body += l + "\n";
  }
  while (body.size() >= 2 && body.compare(body.size() - 2, 2, "\n\n") == 0) body.pop_back();
  std::string golden = readFile(fs::path(ZUX_FIXTURES_DIR) / "parameters" / "printout.txt");
  for (std::size_t at; (at = golden.find("{YEAR}")) != std::string::npos;) golden.replace(at, 6, std::to_string(yearNo_));
  EXPECT_EQ(body, golden);
  EXPECT_NE(body.find(utf8("************** OGÓLNE PARAMETRY PRZETWARZANIA"_cp)), std::string::npos);
}

// "0 Czyszczenie kont rozrachunkowych" (below "9 Obsługa kodów"), "Kontynuacja":
// the demo's settlement accounts 201 and 202 have no balance, posting or item.
TEST_F(ParametersInZux, TheCleanUpRemovesTheIdleSettlementAccounts) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::vector<std::string> before = records(year_, "KSO.DBF", "KONTO");
  EXPECT_EQ(run("ADMIN{Enter}A{End}{Up*4}{Enter}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Usunięto 2 kont."_cp)) << dump();
  std::vector<std::string> expected;
  for (const std::string& k : before)
    if (k != zux::text::padRight("201", k.size(), '0') && k != zux::text::padRight("202", k.size(), '0'))
      expected.push_back(k);
  EXPECT_EQ(records(year_, "KSO.DBF", "KONTO"), expected);
  EXPECT_EQ(expected.size() + 2, before.size());
}

// The year closed; its archive still holds an old table of codes: choosing the
// closed year converts it.
TEST_F(ParametersInZux, AnOldCodeTableOfAClosedYearIsConvertedWhenTheYearIsChosen) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  ledger("12", {}, {{"03", "100", "700", 150}});
  // "5 Operacje okresowe", "2 Koniec roku": "Zamknięcie", "TAK" to the new year,
  // no closing-balance printout, opening balances "TAK", the notices, no
  // opening-balance printout, the closing notice.
  ASSERT_EQ(run("ADMIN{Enter}52{Right}{Enter}{Right}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"), 0) << errors();
  const fs::path closed = archive();
  ASSERT_FALSE(closed.empty()) << dump();
  // The old table, made by the program's own table code: 490 becomes a
  // settlement account, 203 is added.
  enterDemoYear();
  {
    zux::xbase::Workspace ws;
    zux::xbase::Workspace::create((closed / "KODY.DBF").string(), zux::data::STRUC_KODY());
    zux::xbase::Area& k = ws.use((closed / "KODY.DBF").string(), {.share = zux::xbase::Share::Exclusive});
    for (auto [code, dane] : {std::pair{"01", "490/203"}, std::pair{"02", "501"}}) {
      k.append();
      k.put("NRKODU", Value(code));
      k.put("DANE", Value(dane));
    }
    ws.closeAll();
  }
  leaveDemo();
  // "7 Wybór roku-bieżący/archiwalny", the closed year.
  EXPECT_EQ(run("ADMIN{Enter}A7{Down}{Enter}{Esc}"), 0) << errors();
  EXPECT_FALSE(fs::exists(closed / "KODY.DBF")) << dump();
  std::vector<std::string> plan = records(closed, "DEFPLK.DBF", "KONTO,NAZWA,TYP_K");
  auto account = [&plan](const std::string& konto) {
    for (const std::string& r : plan)
      if (r.rfind(konto + "|", 0) == 0) return r;
    return std::string();
  };
  EXPECT_EQ(account("203"), "203|Konto 203|R");
  EXPECT_EQ(account("490").substr(account("490").size() - 2), "|R") << account("490");
  EXPECT_EQ(account("201").substr(account("201").size() - 2), "|R");
  std::optional<std::vector<zux::eval::MemEntry>> archived;
  for (const auto& e : fs::directory_iterator(closed))
    if (zux::eval::upper(e.path().filename().string()) == "FKMEM.MEM") archived = zux::eval::readMemFile(e.path().string());
  ASSERT_TRUE(archived);
  std::string heading;
  for (const zux::eval::MemEntry& e : *archived)
    if (zux::eval::upper(e.name) == "MEMKNAG1") heading = e.value.text();
  EXPECT_EQ(heading, "501");
}

// The demo books with grosze in every year. "2 Parametry dowodów PK" left with
// Esc writes nothing: the current year's grosze stay on (and so do the
// archival years' when they are off).
TEST_F(ParametersInZux, TheDocumentParametersLeftWithEscKeepTheGrosze) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(setting("MEMGR").text(), "T");
  EXPECT_EQ(setting("MEMGRDEN").text(), "T");
  const std::string fin = findNoCase("FKMEM.MEM");
  ASSERT_TRUE(zux::session::writeMemEntries(fin, {{"MEMGR", Value("N")}}));
  const std::string before = readFile(fin);
  EXPECT_EQ(run("ADMIN{Enter}A12"), 0) << errors();
  EXPECT_TRUE(shows("Parametry związane z dowodami PK"_cp)) << dump();
  EXPECT_EQ(run("ADMIN{Enter}A12{Esc}"), 0) << errors();
  EXPECT_EQ(setting("MEMGRDEN").text(), "T");
  EXPECT_EQ(setting("MEMGR").text(), "N");
  EXPECT_EQ(readFile(fin), before);
}

// "3 Parametry wydruków": an amount picture that cannot hold the amounts with
// their grosze is refused in its field (a single place, no grosze, a comma out
// of its place with too few places), and Esc leaves the dialog with nothing
// saved; a wider picture is stored. The field takes only 9, ".", ",", blank,
// Backspace and Ctrl+G (delete).
TEST_F(ParametersInZux, AnAmountPictureTooNarrowForTheAmountsIsRefused) {
  ASSERT_FALSE(startUpMissing()) << errors();
  for (const char* edit : {"{Home}{Ctrl+G*16}", "{End}{BS*3}", "{Home}{Ctrl+G*6}"}) {
    EXPECT_EQ(run(std::string("ADMIN{Enter}A13") + edit + "{Enter}"), 0) << errors();
    EXPECT_TRUE(shows("Błędny format kwoty."_cp)) << edit << "\n" << dump();
    EXPECT_EQ(run(std::string("ADMIN{Enter}A13") + edit + "{Enter}{Enter}{Esc}"), 0) << errors();
    EXPECT_FALSE(shows("Parametry wydruków."_cp)) << edit << "\n" << dump();
    EXPECT_EQ(setting("MEMWAR").text(), "99,999,999,999.99") << edit;
  }
  EXPECT_EQ(run("ADMIN{Enter}A13{Home}99999999999999.99{Enter}{PgDn}"), 0) << errors();
  EXPECT_EQ(setting("MEMWAR").text(), "99999999999999.99") << dump();
}

// The booking generator's algorithm editor: without algorithms its entry asks
// the name of a new one at once.
TEST_F(ParametersInZux, TheAlgorithmEditorAsksForANewAlgorithm) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}1", "PK"), 0) << errors();
  EXPECT_FALSE(shows("Funkcja niedostępna w tej wersji programu."_cp)) << dump();
  EXPECT_TRUE(shows("Nazwa zbioru z algorytmami (bez rozszerzenia)")) << dump();
}

}  // namespace
