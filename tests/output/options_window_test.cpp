// The report options window driven headless: keys in, the screen read back at
// every key, the choices read back from the default standard "Wykonaj" writes
// and from the table it applies them to.
#include "output/options_window.hpp"

#include <filesystem>

#include "output/dispatcher.hpp"
#include "output/options.hpp"
#include "output/printers.hpp"
#include "output/textout.hpp"
#include "output_fixture.hpp"
#include "platform/console/backend.hpp"
#include "platform/eval/format.hpp"
#include "platform/os/files.hpp"

using namespace zux::output;
using namespace zux::literals;
using outtest::OutputTest;
using zux::eval::Value;
namespace fs = std::filesystem;

namespace {

// The headless screen, kept as text each time a key is read.
class Recording : public zux::console::HeadlessBackend {
 public:
  explicit Recording(std::shared_ptr<std::vector<std::string>> screens)
      : HeadlessBackend(25, 80), screens_(std::move(screens)) {}
  bool poll(std::vector<zux::console::KeyEvent>& out, int timeoutMs) override {
    const zux::console::Frame& f = frame();
    std::string text;
    for (int r = 0; r < f.rows; ++r) {
      for (int c = 0; c < f.cols; ++c) text += static_cast<char>(f.at(r, c).ch);
      text += '\n';
    }
    if (screens_->empty() || screens_->back() != text) screens_->push_back(std::move(text));
    return HeadlessBackend::poll(out, timeoutMs);
  }

 private:
  std::shared_ptr<std::vector<std::string>> screens_;
};

class OptionsWindow : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    zux::console::closeConsole();
    zux::console::openConsole(std::make_unique<Recording>(shown));
    zux::console::setInputEndedHandler([]() -> int { throw outtest::KeysRanOut(); });
    zux::xbase::Workspace::create("POZ.DBF",
                                  {{"KOD", 'C', 5, 0}, {"NAZWA", 'C', 15, 0}, {"KWOTA", 'N', 10, 2}, {"DATA", 'D', 8, 0}});
    zux::xbase::Area& a = zux::xbase::workspace().use("POZ.DBF", {.alias = "POZ", .share = zux::xbase::Share::Exclusive});
    const struct {
      const char* kod;
      const char* nazwa;
      double kwota;
      int month;
    } rows[] = {{"P0001", "Lampa", 50, 1},      {"P0002", "Spinacz", 20, 3}, {"P0003", "Biurko", 900, 3},
                {"P0004", "Wysp", 100, 5},      {"P0005", "Krzeslo", 150.5, 7}};
    for (const auto& r : rows) {
      a.append();
      a.put("KOD", Value(r.kod));
      a.put("NAZWA", Value(r.nazwa));
      a.put("KWOTA", Value(r.kwota, 10, 2));
      a.put("DATA", Value(zux::eval::makeDate(2025, r.month, 10)));
    }
    a.createIndex("POZ.NTX", {.key = zux::xbase::compileExpression("KOD")});
    a.goTop();
    using zux::eval::varSet;
    varSet("T", Value("D"));
    varSet("TNAZ", Value::array({Value("KWOTA"), Value("NAZWA"), Value("DATA")}));
    varSet("TNAE", Value::array({Value("Kwota"), Value("Nazwa"), Value("Data")}));
    varSet("TPIK", Value::array({Value("9999999.99"), Value(""), Value("")}));
    varSet("TTYP", Value::array({Value("A"), Value("B")}));
    varSet("TOPTYP", Value::array({Value("Zwykły"_cp), Value("Szeroki")}));
    varSet("TINF", Value::array({Value("Lista pozycji w układzie podstawowym"_cp), Value("Lista z kolumnami sum")}));
    varSet("TSORT", Value::array({Value("Kod")}));
    // Warnings wait for a key: the screens then show them.
    varSet("PRNPRZER", Value(1));
  }
  void TearDown() override {
    JAKIFILTR(Value(false));
    OutputTest::TearDown();
  }

  // Runs the window on the key script.
  void run(const std::string& script, const std::string& master = "") {
    keys(script);
    OBWYDR("ZB", master);
    EXPECT_FALSE(zux::console::nextKey()) << "keys left over";
  }
  bool sawShown(const std::string& cp852) const {
    for (const std::string& s : *shown)
      if (s.find(cp852) != std::string::npos) return true;
    return false;
  }
  // Every screen shown when a key is read, a timed wait's included.
  std::shared_ptr<std::vector<std::string>> shown = std::make_shared<std::vector<std::string>>();
  std::vector<FilterField> fields() const { return listingFields(); }
  std::vector<std::string> stored(const std::string& file = "ZB.DEW") const {
    std::vector<std::string> out;
    std::optional<ReportChoices> c = loadStandard(file, fields());
    if (!c) return {"no standard"};
    for (const Condition& k : c->conditions) out.push_back(encodeCondition(k));
    return out;
  }
  std::vector<std::string> kods() const {
    std::vector<std::string> out;
    zux::xbase::Area& a = zux::xbase::workspace().area();
    for (a.goTop(); !a.eof(); a.skip(1)) out.push_back(a.get("KOD").text());
    return out;
  }
};

// The bar: Wykonaj Standard Filtr Uporządkowanie Typ Zapis Parametry Waluta Rezygnacja.
const std::string kFilter = "{Right*2}{Enter}";
const std::string kRunFromFilter = "{Left*2}{Enter}";
// In the editor: a new "Kwota > 100" and, after it, a new "Nazwa" contains "sp".
const std::string kKwota = "{Enter}{Down*2}{Enter}100{Enter}";
const std::string kNazwa = "{Down}{Right}{Down}{Enter}{End}{Enter}sp{Enter}";

TEST_F(OptionsWindow, TheConditionEditor) {
  struct Case {
    const char* what;
    std::string keys;  // from the editor's first key to End
    std::vector<std::string> conditions;
    bool caseSensitive;
    std::string filter;
    std::string seen;  // a text some screen showed
  };
  const Case cases[] = {
      {"or of a number and a contains", kKwota + "+" + kNazwa + "{End}",
       {"     1U> N100", "     2 $ Csp"}, false, "KWOTA>100.or.upper(\"sp\")$upper(NAZWA)",
       ">  Kwota       >     100.00"},
      {"a missing connector is and", kKwota + kNazwa + "{F2}{End}", {"     1&> N100", "     2 $ Csp"}, true,
       "KWOTA>100.and.\"sp\"$NAZWA", "[X] rozróżnianie wielkich i małych liter"_cp},
      {"an opening bracket never closed is refused", kKwota + "({End}{Enter}9{End}", {"     1 > N100"}, false,
       "KWOTA>100", "Błędne ustawienie nawiasów !!"_cp},
      {"a closing bracket before its opening is refused",
       kKwota + ")+" + kNazwa + "({End}{Enter}{Up}0{Down}9{End}", {"     1U> N100", "     2 $ Csp"}, false,
       "KWOTA>100.or.upper(\"sp\")$upper(NAZWA)", "Błędne ustawienie nawiasów !!"_cp},
      {"brackets facing each other on one condition cancel", kKwota + "((((()))){End}", {"     1 > N100"}, false,
       "KWOTA>100", ">((Kwota       >     100.00"},
      {"F6 sets the connector and the brackets", kKwota + "{F6}{Down}{Enter}{F6}{Down*2}{Enter}" + kNazwa +
           "{F6}{Down*4}{Enter}{End}",
       {"(    1U> N100", "  )  2 $ Csp"}, false, "(KWOTA>100.or.upper(\"sp\")$upper(NAZWA))", "( Lewy nawias"},
      {"the month of a date", "{Down*2}{Enter}{End}{Enter}3{Enter}{End}", {"     3 $ N3"}, false, "3=month(DATA)",
       "$  miesiąc równy"_cp},
      {"a date", "{Down*2}{Enter}{Enter}250310{Enter}{End}", {"     3 = D25.03.10"}, false,
       "DATA=ctod(\"25.03.10\")", ""},
      {"a date turned into its month when the relation becomes the month's",
       "{Down*2}{Enter}{Enter}250310{Enter}{Right}{Esc}{End}{Enter}{Enter}{End}", {"     3 $ N3"}, false,
       "3=month(DATA)", ""},
      {"Del removes the condition under the cursor", kKwota + kNazwa + "{Up}{Del}{End}", {"     2 $ Csp"}, false,
       "upper(\"sp\")$upper(NAZWA)", ""},
      {"an existing condition edited keeps what Esc leaves",
       kKwota + "{Right}{Esc}{Down}{Enter}{Enter}{End}", {"     1 < N100"}, false, "KWOTA<100", ""},
      {"Esc on a new condition's value leaves it out", kKwota + "{Down}{Right}{Enter}{Enter}{Esc}{End}",
       {"     1 > N100"}, false, "KWOTA>100", ""},
      {"with no conditions End clears the filter", "{Esc}{End}", {}, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("ZB.DEW");
    shown->clear();
    run(kFilter + c.keys + kRunFromFilter);
    EXPECT_EQ(stored(), c.conditions);
    EXPECT_EQ(loadStandard("ZB.DEW", fields())->caseSensitive, c.caseSensitive);
    EXPECT_EQ(zux::xbase::workspace().area().filterText(), c.filter);
    if (!c.seen.empty()) {
      EXPECT_TRUE(sawShown(c.seen)) << (shown->empty() ? "" : shown->back());
    }
    EXPECT_FALSE(zux::eval::varGet("KONIEC").logical());
  }
}

TEST_F(OptionsWindow, EscInTheEditorKeepsTheConditionsOfTheStandard) {
  run(kFilter + kKwota + "+" + kNazwa + "{End}" + kRunFromFilter);
  // The default standard opens with them; Esc after changes gives them back.
  run(kFilter + "{Del}{Del}{Right}" + kKwota + "{Esc}" + kRunFromFilter);
  EXPECT_EQ(stored(), (std::vector<std::string>{"     1U> N100", "     2 $ Csp"}));
  EXPECT_EQ(kods(), (std::vector<std::string>{"P0002", "P0003", "P0004", "P0005"}));
}

TEST_F(OptionsWindow, TheCursorStopsAtTheFifteenthRow) {
  ReportChoices full;
  full.type = "A";
  for (int i = 1; i <= kEditableConditions; ++i) {
    Condition c;
    c.field = 1;
    c.relation = "> ";
    c.value = Value(i);
    c.connector = i < kEditableConditions ? '&' : ' ';
    full.conditions.push_back(c);
  }
  ASSERT_TRUE(saveStandard("ZB.DEW", full, fields()));
  // Down past the last row stays on the fifteenth condition, which Del removes.
  run(kFilter + "{Down*20}{Del}{End}" + kRunFromFilter);
  std::vector<std::string> left = stored();
  ASSERT_EQ(left.size(), 14u);
  EXPECT_EQ(left.back(), "     1 > N14") << "the last connector cleared";
}

TEST_F(OptionsWindow, AStandardSavedAndLoadedAgain) {
  // Saved as ABC with type B, then the default standard emptied by "Zerowanie warunków".
  run(kFilter + kKwota + "{End}" + "{Right*2}{Enter}{Down}{Enter}" + "{Right}{Enter}ABC{Enter}" +
      "{Left*4}{Enter}{Enter}" + "{Left}{Enter}");
  EXPECT_EQ(stored("ZBABC.DEW"), std::vector<std::string>{"     1 > N100"});
  EXPECT_EQ(loadStandard("ZBABC.DEW", fields())->type, "B");
  EXPECT_EQ(stored(), std::vector<std::string>{});
  EXPECT_EQ(zux::eval::varGet("NZ").text(), "A");
  EXPECT_TRUE(sawShown("Lista z kolumnami sum")) << "the highlighted type's description";
  EXPECT_TRUE(sawShown("Zerowanie warunków"_cp));

  // Opened again: the list offers ABC, loading it restores its conditions and type.
  shown->clear();
  run("{Right}{Enter}{Down}{Enter}{Left}{Enter}");
  EXPECT_TRUE(sawShown("   Kwota       >     100.00"));
  EXPECT_TRUE(sawShown("ZBABC.DEW"));
  EXPECT_EQ(stored(), std::vector<std::string>{"     1 > N100"});
  EXPECT_EQ(zux::eval::varGet("NZ").text(), "B");
  EXPECT_EQ(kods(), (std::vector<std::string>{"P0003", "P0005"}));
  EXPECT_EQ(filterLines(), std::vector<std::string>{" Kwota>     100.00 "});

  // Del on the standard asks, and erases it on TAK.
  run("{Right}{Enter}{Down}{Del}{Enter}{Esc}{Right*7}{Enter}");
  EXPECT_FALSE(fs::exists("ZBABC.DEW"));
  EXPECT_TRUE(zux::eval::varGet("KONIEC").logical()) << "Rezygnacja";
}

TEST_F(OptionsWindow, PanelsParametersSummaryAndCurrency) {
  // Printer output: "Parametry" opens the printer definitions (none here:
  // "Rezygnacja"), "Waluta" without a currency list does nothing, Esc leaves
  // without running.
  run("{Right*6}{Enter}{Right}{Enter}{Right}{Enter}{Esc}");
  EXPECT_TRUE(sawShown("Brak zdefiniowanych drukarek."_cp));
  EXPECT_TRUE(sawShown("DRUKARKA"));
  EXPECT_TRUE(sawShown("Zbiór: "_cp));
  EXPECT_TRUE(zux::eval::varGet("KONIEC").logical());
  EXPECT_FALSE(fs::exists("ZB.DEW"));

  // Screen output: "Podsumowanie" toggles the summary, applied with the summary flag.
  zux::eval::varSet("T", Value("E"));
  shown->clear();
  int summaries = 0;
  zux::eval::registerFunction("PROGSUMA", [&summaries](zux::eval::Args&) {
    ++summaries;
    return Value();
  });
  run("{Right*6}{Enter}{Left*6}{Enter}");
  zux::eval::registerFunction("PROGSUMA", [](zux::eval::Args&) { return Value(); });
  EXPECT_EQ(summaries, 1) << "the listing's summary";
  EXPECT_TRUE(sawShown("EKRAN"));
  EXPECT_TRUE(loadStandard("ZB.DEW", fields())->summary);
  EXPECT_TRUE(WYDLIBSUM());
  EXPECT_TRUE(filterLines().empty()) << "the description is for printer output only";
  WYDLIBSUM(false);
}

TEST_F(OptionsWindow, ASaveThatFailsIsSaidAndTheOldStandardStays) {
  ReportChoices old;
  old.type = "B";
  ASSERT_TRUE(saveStandard("ZBABC.DEW", old, fields()));
  zux::os::setWriteFault([](zux::os::WriteStep s) { return s == zux::os::WriteStep::rename ? EIO : 0; });
  run("{Right*5}{Enter}ABC{Enter}{Enter}{Esc}");
  zux::os::setWriteFault(nullptr);
  EXPECT_TRUE(sawShown("Nie można zapisać zbioru ZBABC.DEW."_cp));
  EXPECT_EQ(loadStandard("ZBABC.DEW", fields())->type, "B");
}

TEST_F(OptionsWindow, TheMasterFilterAlwaysApplies) {
  // Called by its name, as a listing stored in data calls it.
  keys(kFilter + kKwota + "{End}" + kRunFromFilter);
  zux::eval::evaluate("OBWYDR(\"ZB\", \"KOD <> 'P0003'\")");
  EXPECT_EQ(kods(), std::vector<std::string>{"P0005"});
  EXPECT_EQ(zux::xbase::workspace().area().filterText(), "(KOD <> 'P0003').and.(KWOTA>100)");
}

// A listing end to end: its options window builds "Kwota > 100" or "Nazwa"
// contains "sp", saves it as ABC and runs; the printout goes to a print file
// whose header lists the filter; the window opened again shows the conditions.
TEST_F(OptionsWindow, AListingFilteredThroughTheWindowToAPrintFile) {
  zux::eval::publicVar("NT", Value("TST"));
  zux::eval::registerFunction("WNAGTST", [](zux::eval::Args&) {
    N_POCZ(80, "ZESTAWIENIE POZYCJI", "", "");
    return Value();
  });
  zux::eval::registerFunction("WLINTST", [](zux::eval::Args&) {
    zux::xbase::Area& a = zux::xbase::workspace().area();
    int lw = vars::LW();
    WINDEVPOS(lw, 0);
    WINDEVOUT(Value(a.get("KOD").text() + " " + a.get("NAZWA").text() + " " + zux::eval::transform(a.get("KWOTA"), "9999999.99")));
    vars::setLW(lw + 1);
    return Value();
  });
  virtualPrinter();

  run(kFilter + kKwota + "+" + kNazwa + "{End}" + "{Right*3}{Enter}ABC{Enter}" + "{Left*5}{Enter}");
  // "Zbiór" is the dispatcher's third destination; Esc on the menu that comes back
  // after it (given when the script has run out: the printing looks for Esc).
  keys("{Right*2}{Enter}{Ctrl+Y}WYNIK{Enter}");
  zux::console::setInputEndedHandler([] { return int(zux::console::K_ESC); });
  EXPECT_TRUE(WYDRUK(Value(), "", Value("TEST")));
  zux::console::setInputEndedHandler([]() -> int { throw outtest::KeysRanOut(); });

  const std::string nl = "\r\n";
  auto centred = [](const std::string& s, std::size_t w) {
    std::string out = std::string((w - s.size()) / 2, ' ') + s;
    out.resize(w, ' ');
    return out;
  };
  std::string right = " Str. 1";
  std::string expected = nl + "DATA 25.03.14 " + centred("RV - F I N A N S E", 80 - 14 - right.size()) + right;
  expected += nl + std::string(80, '=');
  expected += nl + "|" + centred("ZESTAWIENIE POZYCJI", 42) + "|" + centred("Firma Testowa", 35) + "|";
  expected += nl + "|" + centred(" Kwota>     100.00  lub ", 42) + "|" + centred("ul. Polna 1", 35) + "|";
  expected += nl + "|" + centred(" Nazwa$ \"sp\" ", 42) + "|" + centred("00-001 Warszawa", 35) + "|";
  expected += nl + std::string(80, '-');
  // Code, name in 15, a blank, the amount in 10.
  expected += nl + "P0002 Spinacz              20.00";
  expected += nl + "P0003 Biurko              900.00";
  expected += nl + "P0004 Wysp                100.00";
  expected += nl + "P0005 Krzeslo             150.50";
  expected += nl + nl + "KONIEC ZESTAWIENIA   DATA: 25.03.14 GODZ:10:20:30  WYKONAŁ: Jan Kowalski"_cp;
  EXPECT_EQ(zux::testing::readFile(dir.file("WYNIK.PRN")), expected);
  EXPECT_TRUE(filterLines().empty()) << "the dispatcher clears the description when it ends";

  // Opened again, the default standard the run wrote shows the conditions, as ABC holds them.
  shown->clear();
  run(kFilter + "{Esc}{Right*6}{Enter}");
  EXPECT_TRUE(sawShown(">  Kwota       >     100.00                           U"));
  EXPECT_TRUE(sawShown("   Nazwa       $ sp  "));
  EXPECT_EQ(stored("ZBABC.DEW"), stored());
  EXPECT_TRUE(zux::eval::varGet("KONIEC").logical());
  for (const char* f : {"WNAGTST", "WLINTST"}) zux::eval::registerFunction(f, nullptr);
}

}  // namespace
