// The table open service on real files in a fresh folder per test: the mode
// letters, creation, structure upgrade, index rebuild, waits, bad input, and two
// processes at once. Questions are answered through the alert hook.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>

#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "render.hpp"
#include "support/fork_child.hpp"
#include "support/frontend.hpp"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace zux::data {
namespace {

namespace fs = std::filesystem;
using eval::Value;
using namespace zux::literals;
using xbase::Structure;

constexpr int kArea = 502;

struct Alert {
  std::string text;
  std::vector<std::string> buttons;
};

class Open : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / (std::string("zux_open_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "DANE");
    os::setRoot(root.string());
    console::openHeadless(25, 80);
    installOpenService();
    registerDataFunctions();
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>& buttons) {
      alerts.push_back({text, buttons});
      if (onAlert) onAlert(text);
      if (answers.empty()) return 0;
      int a = answers.front();
      answers.pop_front();
      return a;
    };
    setFrontend(&frontend);
    setKeyWait([this](double) {
      statuses.push_back(console::screenRow(console::maxRow()));
      if (keys.empty()) return 0;
      int k = keys.front();
      keys.pop_front();
      return k;
    });
    eval::publicVar("BLAD", Value(0));
    eval::varSet("BLAD", Value(0));
    eval::releaseVar("PRNTF");
    ERASECHECKED();
    GETOPENMODE(false);
    SELDICTINIT();
  }
  void TearDown() override {
    xbase::workspace().closeAll();
    xbase::setExclusiveDefault(false);
    setFrontend(nullptr);
    setKeyWait(nullptr);
    setProgressHook(nullptr);
    os::setRoot("");
    fs::remove_all(root);
  }

  std::string file(const std::string& name) const { return (root / "DANE" / name).string(); }
  // Another program holds T.DBF exclusively (another open of the file, in area 900).
  void holdTable() {
    xbase::Workspace& ws = xbase::workspace();
    ws.select(900);
    xbase::UseOptions u;
    u.share = xbase::Share::Exclusive;
    u.alias = "HOLDER";
    ws.use(file("T.DBF"), u);
  }
  int blad() const { return int(eval::varGet("BLAD").number()); }

  // The entry of table T.DBF in \DANE\ with one index on KONTO.
  CatalogueEntry entry(FieldTemplate fields, std::vector<IndexDef> indexes = {{"T.NTX", "FIELD->KONTO"}}) {
    CatalogueEntry e;
    e.number = kArea;
    e.alias = "T";
    e.folder = "\\DANE\\";
    e.dbf = "T.DBF";
    e.indexes = std::move(indexes);
    e.fields = std::move(fields);
    return e;
  }
  static FieldTemplate basic() { return {{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 15, 2}}; }

  // A table written directly, records given as {konto, kwota, deleted}.
  struct Row {
    std::string konto;
    double kwota;
    bool deleted = false;
    std::string memo;
  };
  void makeTable(const Structure& s, const std::vector<Row>& rows, const std::string& name = "T.DBF") {
    xbase::Workspace& ws = xbase::workspace();
    xbase::Workspace::create(file(name), s);
    int prev = ws.select(900);
    xbase::UseOptions u;
    u.share = xbase::Share::Exclusive;
    xbase::Area& a = ws.use(file(name), u);
    for (const auto& r : rows) {
      ASSERT_TRUE(a.append());
      a.put("KONTO", Value(r.konto));
      a.put("KWOTA", Value(r.kwota));
      if (a.fieldPos("DATA_K")) a.put("DATA_K", Value(eval::makeDate(2024, 3, int(r.kwota) % 28 + 1)));
      if (a.fieldPos("OPIS")) a.put("OPIS", Value(r.memo));
      if (r.deleted) a.deleteRecord();
    }
    ws.close(900);
    ws.select(prev);
  }
  void makeIndex(const std::string& key, const std::string& cond = {}, const std::string& name = "T.NTX") {
    xbase::Workspace& ws = xbase::workspace();
    int prev = ws.select(900);
    xbase::UseOptions u;
    u.share = xbase::Share::Exclusive;
    xbase::Area& a = ws.use(file("T.DBF"), u);
    xbase::IndexOptions io;
    io.key = xbase::compileExpression(key);
    if (!cond.empty()) io.forCond = xbase::compileExpression(cond);
    a.createIndex(file(name), io);
    ws.close(900);
    ws.select(prev);
  }
  xbase::Area& area() { return xbase::workspace().area(kArea); }
  std::vector<std::string> kontos() {
    std::vector<std::string> out;
    xbase::Area& a = area();
    for (a.goTop(); !a.eof(); a.skip()) out.push_back(a.get("KONTO").text());
    return out;
  }
  std::vector<std::string> alertTexts() const {
    std::vector<std::string> out;
    for (const auto& a : alerts) out.push_back(a.text);
    return out;
  }

  fs::path root;
  zux::testing::TestFrontend<> frontend;
  std::vector<Alert> alerts;
  std::deque<int> answers;
  std::deque<int> keys;
  std::vector<std::string> statuses;
  std::function<void(const std::string&)> onAlert;
};

// ---------------------------------------------------------------------------
// A missing table and the letters A, P, E.

TEST_F(Open, MissingTableByModeLetters) {
  const std::string name = "\\DANE\\T.DBF";
  struct Case {
    const char* mode;
    std::deque<int> answers;
    bool ok;
    std::vector<std::string> alertStarts;  // each alert's beginning, in order
  } cases[] = {
      {"", {}, false, {""}},                                       // the runtime's missing-file text
      {"A", {1}, true, {"Stworzyć brakujący zbiór "_cp + name}},   // asked, "Tak"
      {"a", {2}, false, {"Stworzyć brakujący zbiór "_cp + name, ""}},  // "Nie": the open fails
      {"AP", {}, true, {}},
      {"AE", {}, true, {}},
      {"E", {}, false, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.mode);
    fs::remove(file("T.DBF"));
    fs::remove(file("T.NTX"));
    alerts.clear();
    answers = c.answers;
    eval::varSet("BLAD", Value(0));
    CatalogueEntry e = entry(basic());
    EXPECT_EQ(DBFOPEN(&e, c.mode), c.ok);
    ASSERT_EQ(alerts.size(), c.alertStarts.size());
    for (std::size_t i = 0; i < alerts.size(); ++i) EXPECT_EQ(alerts[i].text.rfind(c.alertStarts[i], 0), 0u) << alerts[i].text;
    if (c.mode == std::string("A")) {
      EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Tak", "Nie"}));
    }
    EXPECT_EQ(fs::exists(file("T.DBF")), c.ok);
    EXPECT_EQ(blad(), c.ok ? 0 : 1);
    if (c.ok) {
      // Created from the template, open under the alias with its index built.
      EXPECT_EQ(test::render(area().structure()), "KONTO C5|KWOTA N15.2");
      EXPECT_EQ(area().alias(), "T");
      EXPECT_EQ(area().orderKey(1), "FIELD->KONTO");
      EXPECT_TRUE(fs::exists(file("T.NTX")));
      EXPECT_EQ(ERRRETFILE(kArea), name);
      xbase::workspace().close(kArea);
    } else {
      EXPECT_FALSE(xbase::workspace().used(kArea));
    }
    // No temporary file is left behind.
    for (const auto& f : fs::directory_iterator(root / "DANE")) EXPECT_NE(f.path().filename().string()[0], '$');
  }
  // The missing-file alert carries the runtime's text and the OK button.
  alerts.clear();
  fs::remove(file("T.DBF"));
  CatalogueEntry e = entry(basic());
  EXPECT_FALSE(DBFOPEN(&e, ""));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].text.find("Brak zbioru"), std::string::npos);
  // The table named as the program names it, not by the machine's path.
  EXPECT_NE(alerts[0].text.find(": " + name), std::string::npos) << alerts[0].text;
  EXPECT_EQ(alerts[0].text.find(root.string()), std::string::npos) << alerts[0].text;
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"   Naciśnij ENTER lub ESC   "_cp}));
}

TEST_F(Open, AMemoFileThatCannotJoinItsNewTableFailsTheCreation) {
  // A folder under the memo file's name: the new memo file cannot be renamed there.
  fs::create_directories(root / "DANE" / "T.DBT" / "X");
  CatalogueEntry e = entry({{"KONTO", 'C', 5, 0}, {"OPIS", 'M', 10, 0}});
  EXPECT_FALSE(DBFOPEN(&e, "AP"));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text.rfind("Błąd tworzenia zbioru \\DANE\\T.DBF;"_cp, 0), 0u) << alerts[0].text;
  EXPECT_NE(alerts[0].text.find("T.DBT"), std::string::npos) << alerts[0].text;
  EXPECT_EQ(blad(), 1);
  EXPECT_FALSE(xbase::workspace().used(kArea));
  // No table without its memo, and no temporary file.
  EXPECT_FALSE(fs::exists(file("T.DBF")));
  for (const auto& f : fs::directory_iterator(root / "DANE")) EXPECT_NE(f.path().filename().string()[0], '$');
  // With the way clear the same open creates the table with its memo file.
  fs::remove_all(root / "DANE" / "T.DBT");
  alerts.clear();
  ASSERT_TRUE(DBFOPEN(&e, "AP")) << (alerts.empty() ? "" : alerts[0].text);
  EXPECT_TRUE(fs::is_regular_file(file("T.DBT")));
  EXPECT_EQ(test::render(area().structure()), "KONTO C5|OPIS M10");
}

TEST_F(Open, ATableItsOwnIndexesCannotBeBuiltOnIsNotMade) {
  struct Case {
    FieldTemplate fields;
    std::vector<IndexDef> indexes;
  } cases[] = {
      {{{"KWOTA", 'N', 15, 2}}, {{"T.NTX", "FIELD->KONTO"}}},                          // the key's field missing
      {basic(), {{"T.NTX", "FIELD->KONTO"}, {"T2.NTX", "FIELD->KONTO", false, "FIELD->AKTYWNY"}}},
      {basic(), {{"T.NTX", "FIELD->KONTO+FIELD->KWOTA"}}},                            // text and number
      {{{"KONTO", 'C', 5, 0}, {"KONTO4", 'C', "KONTOX", 0}}, {{"T.NTX", "FIELD->KONTO"}}},  // no width for KONTO4
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.indexes.back().key);
    alerts.clear();
    eval::varSet("BLAD", Value(0));
    CatalogueEntry e = entry(c.fields, c.indexes);
    EXPECT_FALSE(DBFOPEN(&e, "AP"));
    // As when the creation is refused: the missing table named, nothing written.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].text.find("Brak zbioru"), std::string::npos) << alerts[0].text;
    EXPECT_EQ(blad(), 1);
    EXPECT_TRUE(fs::is_empty(root / "DANE"));
  }
}

TEST_F(Open, UnknownEntry) {
  EXPECT_FALSE(DBFOPEN(nullptr, ""));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text, "Próba otwarcia nieznanego zbioru !"_cp);
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Naciśnij ENTER lub ESC"_cp}));
  EXPECT_FALSE(DBFOPEN(nullptr, "e"));
  EXPECT_EQ(alerts.size(), 1u);
  // Through the catalogue: a number nobody knows.
  EXPECT_FALSE(TAVOOPEN(499, "", "E"));
}

// ---------------------------------------------------------------------------
// Structure upgrade.

TEST_F(Open, OutdatedStructureUpgradedWithFillCallback) {
  Structure old{{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 15, 2}, {"RESZTA", 'N', 19, 1}, {"DATA_K", 'D', 8, 0},
                {"OPIS", 'M', 10, 0}, {"STARE", 'C', 3, 0}};
  makeTable(old, {{"A1", 10.5, false, "pierwszy"}, {"A2", 20, true, "skasowany"}, {"A3", 30.25, false, "trzeci"}});
  FieldTemplate tpl{{"KONTO", 'C', 5, 0},
                    {"KWOTA", 'N', 17, 2},
                    {"RESZTA", 'N', 17, 2},
                    {"DATA_K", 'D', 8, 0},
                    {"DATA_DOW", 'D', 8, 0, "FIELD->DATA_K"},
                    {"KONTO4", 'C', WidthSpec("KONTO"), 0}};
  struct Case {
    const char* mode;
    int answer;
    bool ok;
    bool asked;
  } cases[] = {{"", 2, false, true}, {"", 1, true, true}};
  for (const auto& c : cases) {
    alerts.clear();
    answers = {c.answer};
    CatalogueEntry e = entry(tpl);
    EXPECT_EQ(DBFOPEN(&e, c.mode), c.ok);
    EXPECT_EQ(blad(), 0);  // a refusal is no error
    ASSERT_GE(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "Nieaktualna struktura zbioru \\DANE\\T.DBF"_cp);
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Aktualizacja", "Rezygnacja"}));
  }
  // N15.2 widened to N17.2; N19.1 has too few decimals and becomes N17.2; new
  // fields at the end; STARE kept in its place.
  EXPECT_EQ(test::render(area().structure()),
            "KONTO C5|KWOTA N17.2|RESZTA N17.2|DATA_K D8|OPIS M10|STARE C3|DATA_DOW D8|KONTO4 C5");
  // The deleted record is gone; every other value, memo included, is kept and
  // the new column was filled from the callback.
  EXPECT_EQ(area().recCount(), 2u);
  EXPECT_EQ(kontos(), (std::vector<std::string>{"A1   ", "A3   "}));
  area().goTo(2);
  EXPECT_DOUBLE_EQ(area().get("KWOTA").number(), 30.25);
  EXPECT_EQ(area().get("OPIS").text(), "trzeci");
  EXPECT_EQ(area().get("DATA_DOW").date(), area().get("DATA_K").date());
  EXPECT_FALSE(area().get("DATA_DOW").date().empty());
  // Checked once: an open with P again asks nothing and finds nothing to do.
  alerts.clear();
  CatalogueEntry e = entry(tpl);
  EXPECT_TRUE(DBFOPEN(&e, "T"));  // T checks again: the widths are exact now
  EXPECT_TRUE(alerts.empty());
  for (const auto& f : fs::directory_iterator(root / "DANE")) EXPECT_NE(f.path().filename().string()[0], '$');
}

TEST_F(Open, UpgradeWithoutQuestionAndReorganise) {
  makeTable({{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 15, 2}}, {{"B", 1}, {"A", 2, true}, {"C", 3}});
  // R rewrites a table whose structure is right, dropping the deleted records.
  CatalogueEntry e = entry(basic());
  EXPECT_TRUE(DBFOPEN(&e, "R"));
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(area().recCount(), 2u);
  EXPECT_EQ(kontos(), (std::vector<std::string>{"B    ", "C    "}));
  EXPECT_FALSE(area().shared());  // R implies X
  // T: a field wider than the template is narrowed to it; P asks nothing.
  xbase::workspace().close(kArea);
  e = entry({{"KONTO", 'C', 3, 0}, {"KWOTA", 'N', 15, 2}});
  EXPECT_TRUE(DBFOPEN(&e, "TP"));
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(test::render(area().structure()), "KONTO C3|KWOTA N15.2");
}

// ---------------------------------------------------------------------------
// Indexes.

TEST_F(Open, IndexesComparedWithTheirDescriptors) {
  makeTable({{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 15, 2}}, {{"b", 1}, {"A", 2}, {"c", 3}});
  struct Case {
    const char* storedKey;
    const char* storedCond;
    IndexDef wanted;
    bool rebuilt;
  } cases[] = {
      {"UPPER(FIELD->KONTO)", "", {"T.NTX", "FIELD->KONTO"}, true},
      {"field->konto", "", {"T.NTX", "FIELD->KONTO"}, false},  // case does not count
      {"FIELD->KONTO", "FIELD->KWOTA>1", {"T.NTX", "FIELD->KONTO", false, "FIELD->KWOTA>2"}, true},
      {"FIELD->KONTO", "FIELD->KWOTA>1", {"T.NTX", "FIELD->KONTO"}, false},  // a condition the entry lacks is not seen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.storedKey);
    makeIndex(c.storedKey, c.storedCond);
    ERASECHECKED();
    CatalogueEntry e = entry(basic(), {c.wanted});
    ASSERT_TRUE(DBFOPEN(&e, ""));
    EXPECT_EQ(area().orderKey(1), c.rebuilt ? c.wanted.key : c.storedKey);
    EXPECT_EQ(area().orderFor(1), c.rebuilt ? c.wanted.condition : c.storedCond);
    EXPECT_TRUE(area().checkIndex(1).ok);
    xbase::workspace().close(kArea);
  }
  EXPECT_TRUE(alerts.empty());
  // I rebuilds every index; a missing index file is built, the first is the
  // controlling order.
  CatalogueEntry e = entry(basic(), {{"T.NTX", "FIELD->KONTO"}, {"T2.NTX", "FIELD->KWOTA"}});
  ASSERT_TRUE(DBFOPEN(&e, "I"));
  EXPECT_EQ(area().orderCount(), 2);
  EXPECT_EQ(area().order(), 1);
  EXPECT_EQ(kontos(), (std::vector<std::string>{"A    ", "b    ", "c    "}));
  EXPECT_TRUE(fs::exists(file("T2.NTX")));
}

// ---------------------------------------------------------------------------
// O, X, H, default, N, C.

TEST_F(Open, ReuseShareNoIndexesAndClose) {
  makeTable({{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 15, 2}}, {{"A", 1}, {"B", 2}, {"C", 3}});
  CatalogueEntry e = entry(basic());
  ASSERT_TRUE(DBFOPEN(&e, ""));
  area().goTo(3);
  // O: open and checked under the same name, nothing is done.
  ASSERT_TRUE(DBFOPEN(&e, "O"));
  EXPECT_EQ(area().recno(), 3u);
  // O on a table never checked in this area: the full open (to the top).
  ERASECHECKED();
  ASSERT_TRUE(DBFOPEN(&e, "O"));
  EXPECT_EQ(area().recno(), 1u);

  struct Case {
    const char* mode;
    bool exclusiveDefault;
    bool shared;
  } cases[] = {{"X", false, false}, {"H", true, true}, {"HX", false, false}, {"", false, true}, {"", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.exclusiveDefault ? " excl" : " shared"));
    xbase::setExclusiveDefault(c.exclusiveDefault);
    ASSERT_TRUE(DBFOPEN(&e, c.mode));
    EXPECT_EQ(area().shared(), c.shared);
  }
  xbase::setExclusiveDefault(false);

  // N: no index is opened, a missing one is not built.
  xbase::workspace().close(kArea);
  fs::remove(file("T.NTX"));
  ASSERT_TRUE(DBFOPEN(&e, "N"));
  EXPECT_EQ(area().orderCount(), 0);
  EXPECT_FALSE(fs::exists(file("T.NTX")));
  // C: checked (and the index built), then closed.
  ASSERT_TRUE(DBFOPEN(&e, "C"));
  EXPECT_FALSE(xbase::workspace().used(kArea));
  EXPECT_TRUE(fs::exists(file("T.NTX")));
  // An alias open in another area is closed first.
  CatalogueEntry other = entry(basic());
  other.number = 600;
  ASSERT_TRUE(DBFOPEN(&other, ""));
  ASSERT_TRUE(DBFOPEN(&e, ""));
  EXPECT_FALSE(xbase::workspace().used(600));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(Open, DynamicWorkAreas) {
  makeTable({{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 15, 2}}, {{"A", 1}});
  GETOPENMODE(true);
  CatalogueEntry e = entry(basic());
  ASSERT_TRUE(DBFOPEN(&e, ""));
  EXPECT_EQ(e.number, 5);
  EXPECT_EQ(SELDICTSCAN(kArea), 5);
  EXPECT_EQ(xbase::workspace().area(5).alias(), "T");
  TAVOCLOSE(kArea);
  EXPECT_FALSE(xbase::workspace().used(5));
  EXPECT_EQ(SELDICTSCAN(kArea), std::nullopt);
  GETOPENMODE(false);
}

// ---------------------------------------------------------------------------
// Bad input: the message, BLAD, nothing lost.

TEST_F(Open, BadInput) {
  makeTable({{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 15, 2}}, {{"A", 1}, {"B", 2}});
  std::ofstream(root / "PLIK") << "x";
  struct Case {
    const char* label;
    std::function<CatalogueEntry()> make;
    const char* mode;
    std::string message;  // the alert's beginning
  } cases[] = {
      {"no folder", [&] { auto e = entry(basic()); e.folder = "\\BRAK\\"; return e; }, "AP",
       "Błąd tworzenia zbioru roboczego \\BRAK\\T.DBF;"_cp},
      {"folder is a file", [&] { auto e = entry(basic()); e.folder = "\\PLIK\\"; return e; }, "AP",
       "Błąd tworzenia zbioru roboczego \\PLIK\\T.DBF;"_cp},
      {"escaping path", [&] { auto e = entry(basic()); e.folder = "\\DANE\\..\\..\\"; return e; }, "AP",
       "Niedozwolona ścieżka zbioru"_cp},
      {"field cannot be widened", [&] { return entry({{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 40, 2}}); }, "P",
       "Błąd aktualizacj zbioru \\DANE\\T.DBF;Błędna długość pola KWOTA"_cp},
      {"another type", [&] { return entry({{"KONTO", 'N', 5, 0}}); }, "P",
       "Błąd kontroli struktury zbioru \\DANE\\T.DBF;Niezgodność typu pola KONTO z wzorcem"_cp},
      {"named width missing", [&] { return entry({{"KONTO4", 'C', WidthSpec("KONTOX"), 0}}); }, "P",
       "Błąd kontroli struktury zbioru \\DANE\\T.DBF;Błędne odwołanie do pola KONTOX (LEN)"_cp},
  };
  auto before = fs::file_size(file("T.DBF"));
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    alerts.clear();
    eval::varSet("BLAD", Value(0));
    CatalogueEntry e = c.make();
    EXPECT_FALSE(DBFOPEN(&e, c.mode));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text.rfind(c.message, 0), 0u) << alerts[0].text;
    EXPECT_EQ(blad(), 1);
    EXPECT_FALSE(xbase::workspace().used(kArea));
    // With E nothing is shown.
    alerts.clear();
    e = c.make();
    EXPECT_FALSE(DBFOPEN(&e, std::string(c.mode) + "E"));
    EXPECT_TRUE(alerts.empty());
  }
  // Nothing lost, nothing left over.
  EXPECT_EQ(fs::file_size(file("T.DBF")), before);
  for (const auto& f : fs::directory_iterator(root / "DANE")) EXPECT_NE(f.path().filename().string()[0], '$');
  CatalogueEntry e = entry(basic());
  ASSERT_TRUE(DBFOPEN(&e, "S"));
  EXPECT_EQ(kontos(), (std::vector<std::string>{"A    ", "B    "}));
}

// An index file that cannot be used as it is (no index at all, empty as a killed
// rebuild left it, or half-changed by a killed program) is built again, with a
// message, and never used; E builds it without a word.
TEST_F(Open, DamagedOrStaleIndexIsBuiltAgainWithAMessage) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::string says;
  };
  const Case cases[] = {
      {"no index", [&] { std::ofstream(file("T.NTX"), std::ios::binary) << std::string(3000, 'x'); },
       "Nieznany rodzaj indeksu"},
      {"empty", [&] { std::ofstream(file("T.NTX"), std::ios::binary | std::ios::trunc); }, "za krótki"_cp},
      {"half-changed", [&] {
         // A marker left raised by a writer that is gone.
         std::fstream f(file("T.NTX"), std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(1016);
         f.write("ZUXW\1\0\0\0", 8);
       },
       "zmiana przerwana"},
      {"table made anew", [&] {
         // The index of a longer table of the same name stays behind when the
         // table is created again: its first key points past the new table's end.
         Structure s{{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 15, 2}};
         makeTable(s, {{"D", 1}, {"C", 2}, {"B", 3}, {"A", 4}});
         makeIndex("FIELD->KONTO");
         makeTable(s, {{"B", 1}, {"A", 2}});
       },
       "spoza zbioru"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool silent : {false, true}) {
      makeTable({{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 15, 2}}, {{"B", 1}, {"A", 2}});
      makeIndex("FIELD->KONTO");
      c.spoil();
      alerts.clear();
      CatalogueEntry e = entry(basic());
      ASSERT_TRUE(DBFOPEN(&e, silent ? "E" : ""));
      if (silent) {
        EXPECT_TRUE(alerts.empty());
      } else {
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].text.rfind("Uszkodzony lub nieaktualny indeks zbioru \\DANE\\T.DBF;"_cp, 0), 0u)
            << alerts[0].text;
        EXPECT_NE(alerts[0].text.find(c.says), std::string::npos) << alerts[0].text;
        EXPECT_NE(alerts[0].text.find("T.NTX"), std::string::npos) << alerts[0].text;
      }
      EXPECT_EQ(blad(), 0);
      EXPECT_TRUE(area().checkIndex(1).ok);
      EXPECT_EQ(kontos(), (std::vector<std::string>{"A    ", "B    "}));
      xbase::workspace().closeAll();
    }
  }
}

TEST_F(Open, LockedFolder) {
  makeTable({{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 15, 2}}, {{"A", 1}});
  PathLock lock;
  ASSERT_TRUE(LOCKPATH("\\DANE\\", lock));
  EXPECT_FALSE(ISPATHFREE("\\DANE\\"));
  // "Przerwij": the open fails.
  answers = {2};
  CatalogueEntry e = entry(basic());
  EXPECT_FALSE(DBFOPEN(&e, ""));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text, "Brak dostępu do katalogu zbioru: \\DANE\\T.DBF"_cp);
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Powtórz"_cp, "Przerwij"}));
  EXPECT_EQ(blad(), 1);
  // E fails at once; L does not look.
  alerts.clear();
  EXPECT_FALSE(DBFOPEN(&e, "E"));
  EXPECT_TRUE(alerts.empty());
  EXPECT_TRUE(DBFOPEN(&e, "L"));
  xbase::workspace().close(kArea);
  // "Powtórz" after the other program let go: the stale file is deleted silently.
  answers = {1};
  onAlert = [&](const std::string&) { closePathLock(lock); };
  EXPECT_TRUE(DBFOPEN(&e, ""));
  EXPECT_EQ(alerts.size(), 1u);
  EXPECT_FALSE(fs::exists(file("PATHLOCK.$$$")));
}

TEST_F(Open, WaitsForATableAnotherHolds) {
  makeTable({{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 15, 2}}, {{"A", 1}});
  xbase::Workspace& ws = xbase::workspace();
  holdTable();
  eval::varSet("PRNTF", Value(1));
  CatalogueEntry e = entry(basic());
  EXPECT_FALSE(DBFOPEN(&e, "H"));
  ASSERT_EQ(statuses.size(), 3u);
  const std::string wait = "Proszę czekać na dostęp do zbioru \\DANE\\T.DBF ... ("_cp;
  EXPECT_EQ(statuses[0].rfind(wait + "1.0 s., ESC-rezygnacja)", 0), 0u) << statuses[0];
  EXPECT_EQ(statuses[1].rfind(wait + "0.5 s., ESC-rezygnacja)", 0), 0u);
  EXPECT_EQ(statuses[2].rfind(wait + "0.0 s., ESC-rezygnacja)", 0), 0u);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(blad(), 1);
  // The status line is given back.
  EXPECT_EQ(console::screenRow(console::maxRow()), std::string(80, ' '));
  // Esc gives up at once.
  statuses.clear();
  keys = {console::K_ESC};
  EXPECT_FALSE(DBFOPEN(&e, "H"));
  EXPECT_EQ(statuses.size(), 1u);
  // Let go during the wait: the open goes on.
  statuses.clear();
  keys = {0};
  setKeyWait([&](double) {
    ws.close(900);
    return 0;
  });
  EXPECT_TRUE(DBFOPEN(&e, "H"));
}

// Inside a change of the ledger (RetryAsked) the countdown ends with the
// question instead of the failure: "Ponowić dostęp" counts down again,
// "Rezygnacja" fails as before; a table let go during the second countdown is
// opened. Outside it nothing is asked. Without a key hook the wait lasts its
// budget in real time on the headless screen too.
TEST_F(Open, AChangeOfTheLedgerAsksWhetherToWaitAgain) {
  makeTable({{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 15, 2}}, {{"A", 1}});
  xbase::Workspace& ws = xbase::workspace();
  holdTable();
  eval::varSet("PRNTF", Value(0.5));
  CatalogueEntry e = entry(basic());
  const std::string question = "UWAGA!;Zbiór chwilowo niedostępny;\\DANE\\T.DBF"_cp;
  {
    RetryAsked inLedgerChange;
    // "Ponowić dostęp", then "Rezygnacja": two countdowns, the failure's box last.
    answers = {1, 2};
    EXPECT_FALSE(DBFOPEN(&e, "H"));
    ASSERT_EQ(alerts.size(), 3u);
    for (int i : {0, 1}) {
      EXPECT_EQ(alerts[std::size_t(i)].text, question);
      EXPECT_EQ(alerts[std::size_t(i)].buttons, (std::vector<std::string>{"Ponowić dostęp"_cp, "Rezygnacja"}));
    }
    EXPECT_EQ(statuses.size(), 4u);
    EXPECT_EQ(blad(), 1);
    // Let go once the question was answered "Ponowić dostęp": opened.
    alerts.clear();
    onAlert = [&](const std::string&) { ws.close(900); };
    answers = {1};
    EXPECT_TRUE(DBFOPEN(&e, "H"));
    EXPECT_EQ(alerts.size(), 1u);
    ws.close(kArea);
    onAlert = nullptr;
    // Silent (E): no question.
    holdTable();
    alerts.clear();
    EXPECT_FALSE(DBFOPEN(&e, "HE"));
    EXPECT_TRUE(alerts.empty());
  }
  // Outside: the failure at once after the countdown.
  alerts.clear();
  EXPECT_FALSE(DBFOPEN(&e, "H"));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].text.find("Zbiór używany przez inny program lub obszar"_cp), std::string::npos);
  // The console's own wait: the budget passes in real time.
  setKeyWait(nullptr);
  alerts.clear();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DBFOPEN(&e, "H"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  ws.close(900);
}

// ---------------------------------------------------------------------------
// Catalogue numbers.

TEST_F(Open, ThroughTheCatalogue) {
  fs::create_directories(root / "RV" / "INSTAL");
  // Entry 4 (UZP) in DIRINST, its default "\RV\INSTAL\".
  eval::releaseVar("DIRINST");
  ASSERT_TRUE(TAVOOPEN(4, "", "AP"));
  EXPECT_TRUE(fs::exists(root / "RV" / "INSTAL" / "UZYTKP.DBF"));
  EXPECT_EQ(xbase::workspace().area(4).alias(), "UZP");
  EXPECT_EQ(xbase::workspace().area(4).orderKey(1), "FIELD->NR_UZYTK+FIELD->KATEX");
  // An explicit path wins; an alias is given.
  fs::create_directories(root / "INNY");
  ASSERT_TRUE(TAVOOPEN(4, "uzp2", "AP", nullptr, std::string("\\INNY\\")));
  EXPECT_EQ(xbase::workspace().area(4).alias(), "UZP2");
  EXPECT_TRUE(fs::exists(root / "INNY" / "UZYTKP.DBF"));
  TAVOCLOSE("UZP2");
  EXPECT_FALSE(xbase::workspace().used(4));
  // Several at once.
  EXPECT_TRUE(TAVOOPENALL({4, 56}, "AP"));
  EXPECT_TRUE(xbase::workspace().used(56));
  TAVOCLOSEALL({4, 56});
  EXPECT_FALSE(xbase::workspace().used(4));
  // A failure asks whether to try again.
  answers = {2};
  EXPECT_FALSE(TAVOOPENALL({5}, "E"));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text, "Niepoprawne otwarcie zbiorów danych!;;Ponowić próbę?"_cp);
  // The evaluator reaches the service.
  EXPECT_TRUE(eval::evaluate("TAVOOPEN(4, '', 'O')").logical());
  EXPECT_EQ(eval::evaluate("LASTINDEX()").number(), 1);
}

// ---------------------------------------------------------------------------
// Index functions.

TEST_F(Open, TemporaryIndexes) {
  makeTable({{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 15, 2}}, {{"C", 1}, {"A", 3}, {"B", 2}});
  CatalogueEntry e = entry(basic());
  ASSERT_TRUE(DBFOPEN(&e, "X"));
  ASSERT_TRUE(ADDINDEX("\\DANE\\T_K.NTX", "FIELD->KWOTA", "", "FIELD->KWOTA>1"));
  EXPECT_EQ(LASTINDEX(), 2);
  EXPECT_EQ(area().order(), 2);
  EXPECT_EQ(kontos(), (std::vector<std::string>{"B    ", "A    "}));
  std::vector<std::string> files = INFOIND();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1], file("T_K.NTX"));
  ASSERT_TRUE(DELINDEX("\\DANE\\T_K"));
  EXPECT_EQ(INFOIND(), std::vector<std::string>{file("T.NTX")});
  ASSERT_TRUE(RESTIND(files));
  EXPECT_EQ(LASTINDEX(), 2);
  ASSERT_TRUE(RESTIND({}));
  EXPECT_EQ(LASTINDEX(), 0);
  // A bad condition: the alert names it; the work area keeps its indexes.
  ASSERT_TRUE(RESTIND(files));
  EXPECT_FALSE(ADDINDEX("\\DANE\\T_Z.NTX", "FIELD->KWOTA", "", "FIELD->BRAK>1"));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text.rfind("Warunek for: FIELD->BRAK>1 ;"_cp, 0), 0u) << alerts[0].text;
  EXPECT_EQ(LASTINDEX(), 2);
  EXPECT_TRUE(eval::evaluate("CRTINDEX('\\DANE\\T_K.NTX', 'FIELD->KONTO')").logical());
  EXPECT_EQ(LASTINDEX(), 1);
}

// ---------------------------------------------------------------------------
// Two processes, and a crash.

// Runs fn in a child process; its exit code (or 128 + signal).
int inChild(const std::function<bool()>& fn) {
  pid_t pid = ::fork();
  if (pid == 0) {
    bool ok = false;
    try {
      ok = fn();
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(Open, TwoProcessesCreateAndUpgradeTheSameTable) {
  eval::varSet("PRNTF", Value(60));
  int ready[2], go[2];
  FieldTemplate v2 = basic();
  v2.push_back({"KWOTA2", 'N', 17, 2, "FIELD->KWOTA*2"});
  v2[1].width = 17;
  auto worker = [&](const std::string& tag) {
    return [&, tag] {
      // A workstation waits with real pauses.
      setKeyWait([](double) {
        ::usleep(20000);
        return 0;
      });
      // What a workstation was told goes to the test's output.
      frontend.onAlert = [](const std::string& text, const std::vector<std::string>&) {
        std::fprintf(stderr, "%s\n", zux::text::toUtf8(text).c_str());
        return 0;
      };
      for (int round = 0; round < 3; ++round) {
        CatalogueEntry e = entry(basic());
        if (!DBFOPEN(&e, "AP")) return false;
        xbase::Area& a = xbase::workspace().area(kArea);
        for (int i = 0; i < 20; ++i) {
          if (!a.append()) return false;
          a.put("KONTO", Value(tag + std::to_string(round * 20 + i)));
          a.put("KWOTA", Value(double(i)));
        }
        a.commit();
        xbase::workspace().close(kArea);
      }
      // Both upgrade once both have written their records.
      char c = 'x';
      if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) return false;
      ERASECHECKED();
      CatalogueEntry e = entry(v2);
      if (!DBFOPEN(&e, "P")) return false;
      xbase::workspace().close(kArea);
      return true;
    };
  };
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  pid_t pids[2];
  const char* tags[2] = {"A", "B"};
  for (int i = 0; i < 2; ++i) {
    pids[i] = ::fork();
    if (pids[i] == 0) {
      bool ok = false;
      try {
        ok = worker(tags[i])();
      } catch (...) {
      }
      ::_exit(ok ? 0 : 1);
    }
  }
  char c;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(::write(go[1], "xx", 2), 2);
  for (pid_t p : pids) {
    int status = 0;
    ::waitpid(p, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // One table with every record of both, upgraded once, its index whole.
  CatalogueEntry e = entry(v2);
  ASSERT_TRUE(DBFOPEN(&e, ""));
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(test::render(area().structure()), "KONTO C5|KWOTA N17.2|KWOTA2 N17.2");
  EXPECT_EQ(area().recCount(), 120u);
  EXPECT_TRUE(area().checkIndex(1).ok);
  for (area().goTop(); !area().eof(); area().skip())
    EXPECT_DOUBLE_EQ(area().get("KWOTA2").number(), area().get("KWOTA").number() * 2);
}

TEST_F(Open, UpgradeKilledHalfWayLeavesTheOldTableWhole) {
  Structure old{{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 15, 2}, {"OPIS", 'M', 10, 0}};
  std::vector<Row> rows;
  for (int i = 0; i < 400; ++i) rows.push_back({"K" + std::to_string(i), double(i), false, "memo " + std::to_string(i)});
  makeTable(old, rows);
  FieldTemplate tpl{{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 17, 2}, {"NOWE", 'C', 4, 0, "'X'"}};
  for (long killAt : {200L, 400L}) {
    int code = inChild([&] {
      setProgressHook([killAt](const std::string& what, long done, long) {
        if (what.rfind("Reorganizacja"_cp, 0) == 0 && done >= killAt) ::kill(::getpid(), SIGKILL);
      });
      CatalogueEntry e = entry(tpl);
      return DBFOPEN(&e, "P");
    });
    EXPECT_EQ(code, 128 + SIGKILL);
    // The old table, whole, under its name.
    CatalogueEntry e = entry({});
    ASSERT_TRUE(DBFOPEN(&e, "SN"));
    EXPECT_EQ(test::render(area().structure()), "KONTO C5|KWOTA N15.2|OPIS M10");
    EXPECT_EQ(area().recCount(), 400u);
    area().goTo(400);
    EXPECT_EQ(area().get("OPIS").text(), "memo 399");
    xbase::workspace().close(kArea);
  }
  // The killed rewrites left their files; a rewrite another process runs now
  // (its owner file held) and a work file of another program stay.
  auto workFiles = [&] {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(root / "DANE")) {
      const std::string n = f.path().filename().string();
      if (n[0] == '$' || n.find(".tmp-") != std::string::npos) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_FALSE(workFiles().empty());
  for (const char* f : {"$90001.DBF", "$90001.ZUX", "$90002.DBF"}) std::ofstream(root / "DANE" / f) << "x";
  testing::Holder live([&] { return testing::lockByte((root / "DANE" / "$90001.ZUX").string(), 5000000000LL); });
  ASSERT_TRUE(live.took());
  // The next open upgrades it.
  CatalogueEntry e = entry(tpl);
  ASSERT_TRUE(DBFOPEN(&e, "P"));
  EXPECT_EQ(test::render(area().structure()), "KONTO C5|KWOTA N17.2|OPIS M10|NOWE C4");
  EXPECT_EQ(area().recCount(), 400u);
  area().goTo(123);
  EXPECT_EQ(area().get("OPIS").text(), "memo 122");
  EXPECT_EQ(area().get("NOWE").text(), "X   ");
  EXPECT_EQ(workFiles(), (std::vector<std::string>{"$90001.DBF", "$90001.ZUX", "$90002.DBF"}));
}

}  // namespace
}  // namespace zux::data
