// The look-up lists: the settlement keys of a package picked from a list built in
// this process's own folder, with the package's own index files untouched even
// when its folder is the current one; the header dates of a document.
#include "fintools/lookups.hpp"

#include <fstream>
#include <sstream>

#include "data/creation.hpp"
#include "data/openers.hpp"
#include "fintools/packages.hpp"
#include "fintools/searches.hpp"
#include "fixture.hpp"
#include "platform/eval/format.hpp"
#include "ui/form.hpp"
#include "ui/screen_rows.hpp"

namespace zux::data {
namespace {

using eval::Value;
namespace fs = std::filesystem;

std::string bytes(const fs::path& p) { return zux::testing::readFile(p); }

class Lookups : public fintest::Tools {
 protected:
  void SetUp() override {
    Tools::SetUp();
    fs::current_path(dir.path() / "DANE/PACZ");
    PUTDIRPACZ("\\DANE\\PACZ\\");
    eval::varSet("MEMFAK", Value(true));
    ASSERT_TRUE(OPENPACZ());
    int n = 0;
    for (const char* key : {"F2", "F1", "", "F3", "F1", "F2"})
      add({{"NRDOW", Value("D1")}, {"NR_POZ", Value(++n)}, {"FAKTURA", Value(key)}, {"KONTO", Value("201")}});
    xbase::workspace().commitAll();
  }
  void TearDown() override {
    PUTDIRPACZ("");
    Tools::TearDown();
  }
};

TEST_F(Lookups, SettlementKeysOfThePackageWithItsIndexesUntouched) {
  std::map<std::string, std::string> before;
  for (const char* f : {"PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"})
    before[f] = bytes(os::findNoCase((dir.path() / "DANE/PACZ" / f).string()));
  auto& p = *xbase::workspace().find("PACZKA");
  p.setOrder(2);
  p.goTo(4);
  keys("{Down}{Down}{Enter}");
  EXPECT_EQ(text::trim(SZUKIDEN(Value(), Value()).text()), "F3");
  for (auto& [f, b] : before) EXPECT_EQ(bytes(os::findNoCase((dir.path() / "DANE/PACZ" / f).string())), b) << f;
  EXPECT_EQ(p.order(), 2);
  EXPECT_EQ(p.recno(), 4u);
  // Nothing of the work table is left behind, in the folder or beside it.
  for (const auto& e : fs::directory_iterator(dir.path() / "DANE/PACZ")) {
    std::string n = eval::upper(e.path().filename().string());
    EXPECT_TRUE(n.rfind("PACZKA", 0) == 0 || n.rfind("DOW_PK", 0) == 0) << n;
  }
  keys("{Esc}");
  EXPECT_EQ(SZUKIDEN(Value(), Value()).text(), "");

  eval::varSet("MEMFAK", Value(false));
  EXPECT_EQ(SZUKIDEN(Value(), Value()).text(), "");  // no list: the key script is empty
}

TEST_F(Lookups, DistinctKeysAndAnEmptyPackage) {
  auto keysOf = packageSettlementKeys();
  ASSERT_EQ(keysOf.size(), 3u);
  EXPECT_EQ(text::trim(*keysOf.begin()), "F1");
  ASSERT_TRUE(buildIdfak(keysOf));
  auto* idfak = xbase::workspace().find("IDFAK");
  ASSERT_NE(idfak, nullptr);
  EXPECT_EQ(idfak->recCount(), 3u);
  std::string folder = idfakFolder();
  EXPECT_TRUE(fs::exists(folder));
  dropIdfak();
  EXPECT_FALSE(fs::exists(folder));
  ASSERT_TRUE(buildIdfak({}));
  EXPECT_EQ(xbase::workspace().find("IDFAK")->recCount(), 0u);
  dropIdfak();
}

TEST_F(Lookups, SearchInThePackageByDocumentAccountAndSettlementKey) {
  add({{"NRDOW", Value("D2")}, {"NR_POZ", Value(1)}, {"FAKTURA", Value("F9")}, {"KONTO", Value("301")}});
  auto& p = *xbase::workspace().find("PACZKA");
  p.setOrder(3);
  p.goTo(2);
  struct Case {
    const char *account, *settlement, *document;
    bool found;
    const char* konto;     // of the line found
    const char* faktura;
  } cases[] = {
      {"301", "", "", true, "301", "F9"},   {"", "F3", "", true, "201", "F3"},  {"20", "F1", "D1", true, "201", "F1"},
      {"", "F9", "D1", false, "", ""},      {"", "", "D9", false, "", ""},      {"", "", "", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.account) + "/" + c.settlement + "/" + c.document);
    EXPECT_EQ(findPackageLine(c.account, c.settlement, c.document), c.found);
    if (c.found) {
      EXPECT_EQ(text::trim(p.get("KONTO").text()), c.konto);
      EXPECT_EQ(text::trim(p.get("FAKTURA").text()), c.faktura);
      p.setOrder(3);
      p.goTo(2);
    } else {
      EXPECT_EQ(p.order(), 3);  // the lines as they were
      EXPECT_EQ(p.recno(), 2u);
    }
  }
}

// The package search ("Szukaj" of the entry form) asked with keys: the look-up
// key of its settlement-key or document field lists the package's keys or
// documents; the pick stands in the field and the search finds its line.
TEST_F(Lookups, APickInTheSearchFormFillsItsFieldAndTheSearchFindsIt) {
  add({{"NRDOW", Value("D2")}, {"NR_POZ", Value(1)}, {"FAKTURA", Value("F9")}, {"KONTO", Value("301")}});
  add({{"NRDOW", Value("D2")}, {"NR_POZ", Value(2)}, {"FAKTURA", Value("F8")}, {"KONTO", Value("2010100000000")}});
  ASSERT_TRUE(CREATE_PKDOW());
  ASSERT_TRUE(OPENDOW_PK());
  for (const char* nr : {"D1", "D2"}) add({{"NRDOW", Value(nr)}});
  ui::test::Snapshots snaps;
  snaps.install();
  struct Case {
    const char* what;
    std::string keys;   // the snapshot is taken with the pick in the field
    const char* shown;  // the field's row in the form
    const char *nrdow, *faktura;  // of the line found
  } cases[] = {
      {"settlement key", "{Down}{Tab}{Down}{Enter}", "i/lub identyf.rozr.: F2", "D1", "F2"},
      {"document", "{Down}{Down}{Tab}{Down}{Enter}", "i/lub symbol dowodu: D2", "D2", "F9"},
      // An account typed with its structure's separators.
      {"account", "201-01{Enter}", "Podaj numer konta: 201-01", "D2", "F8"},
  };
  auto& p = *xbase::workspace().find("PACZKA");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    snaps.shots.clear();
    p.setOrder(3);
    p.goTo(3);
    keys(c.keys + ui::test::kSnap + "{Enter}{Enter}");
    EXPECT_TRUE(eval::evaluate("SZUK_EWP()").logical());
    std::string form;
    for (const std::string& row : snaps.rows(0, 24)) form += row + "\n";
    EXPECT_NE(form.find(c.shown), std::string::npos) << text::toUtf8(form);
    EXPECT_EQ(text::trim(p.get("NRDOW").text()), c.nrdow);
    EXPECT_EQ(text::trim(p.get("FAKTURA").text()), c.faktura);
    EXPECT_EQ(text::trim(xbase::workspace().find("DOWOD")->get("NRDOW").text()), c.nrdow);
  }
}

// A field over an element of a register's field array PA whose look-up, as a
// stored definition gives it, names TAB_DOW: the array's document number takes
// the pick while it is empty.
TEST_F(Lookups, TheFieldArraysEmptyDocumentNumberTakesThePick) {
  ASSERT_TRUE(CREATE_PKDOW());
  ASSERT_TRUE(OPENDOW_PK());
  for (const char* nr : {"D1", "D2"}) add({{"NRDOW", Value(nr)}});
  struct Case {
    const char* number;  // PA[1] before
    const char* after;
  } cases[] = {{"  ", "D2"}, {"D1", "D1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    eval::varSet("PA", Value::array({Value(c.number), Value("  ")}));
    console::setPos(5, 10);
    auto g = ui::NORMALGET(eval::compileBlock("{|x| IIF(x == NIL, PA[2], PA[2] := x)}"), "PA[2]");
    ui::GETCARGOPREPARE(g, {}, {}, {}, nullptr, eval::compileBlock("{|oGet| TAB_DOW(oGet)}"));
    keys("{Tab}{Down}{Enter}{Enter}");
    ui::READMODAL({g});
    EXPECT_EQ(text::trim(eval::evaluate("PA[1]").text()), c.after);
  }
}

// The account look-up of a field (a stored definition names TAB_KONT): the
// accounts beginning with the typed text, or the message that there are none.
TEST_F(Lookups, TheAccountLookUpListsTheChartOrSaysThereIsNone) {
  ASSERT_TRUE(CREATE_KSO());
  ASSERT_TRUE(OPENKSO());
  for (const char* k : {"201001", "202001", "301"}) add({{"KONTO", Value(k)}});
  struct Case {
    const char* typed;
    std::string keys;  // after the typed text
    const char* after;  // the field's value after the form
    std::vector<std::string> alerts;
  } cases[] = {
      {"20", "{Tab}{Down}{Enter}{Enter}", "202001", {}},
      {"99", "{Tab}{Enter}", "", {"Brak konta w KSO"}},  // the field as it was before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    alerts.clear();
    auto value = std::make_shared<Value>(Value(std::string(10, ' ')));
    auto g = ui::GETNEW(5, 10, eval::makeBlock([value](eval::Args& a) {
                          if (a.size() > 0 && !a[0].isNil()) *value = a[0];
                          return *value;
                        }),
                        "cKonto");
    ui::GETCARGOPREPARE(g, {}, {}, {}, nullptr, eval::compileBlock("{|oGet| TAB_KONT(oGet)}"));
    keys(c.typed + c.keys);
    ui::READMODAL({g});
    EXPECT_EQ(text::trim(value->text()), c.after);
    EXPECT_EQ(alerts, c.alerts);
    EXPECT_EQ(xbase::workspace().find("KSO")->order(), 1);
  }
}

TEST_F(Lookups, HeaderDatesOfAnUnknownDocumentAreTheEndOfTheBookingMonth) {
  ASSERT_TRUE(CREATE_PKDOW());
  ASSERT_TRUE(OPENDOW_PK());
  add({{"NRDOW", Value("D1")}, {"DATA_K", Value(eval::makeDate(2025, 3, 5))}, {"DZIENNIK", Value("ABC")}});
  Value fields = Value::newArray(10);
  ASSERT_TRUE(POB_NAG(fields, "D1"));
  EXPECT_EQ(fields.array()->items[6].date(), eval::makeDate(2025, 3, 5));
  EXPECT_EQ(fields.array()->items[9].text(), "ABC");
  ASSERT_TRUE(POB_NAG(fields, "NIEMA"));
  EXPECT_EQ(fields.array()->items[6].date(), eval::makeDate(2025, 3, 31));
  EXPECT_EQ(fields.array()->items[8].date(), eval::makeDate(2025, 3, 31));
}

}  // namespace
}  // namespace zux::data
