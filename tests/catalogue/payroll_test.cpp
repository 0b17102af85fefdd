// The payroll module's tables through the catalogue: the insurance title
// widened from four characters to six and filled from the employee's
// retirement and disability, a negative component rate turned into a
// percentage, a month's payroll file opened under its own name, and upgrades
// that need the payroll module's own functions refused with the file left as
// it was (unless it holds no record to fill).
#include "catalogue/providers.hpp"
#include "suite_fixture.hpp"

namespace zux::catalogue::test {
namespace {

using namespace zux::literals;
using xbase::Structure;

class Payroll : public Suite {
 protected:
  // A table of an entry's template after the base columns given (a width that
  // names a column takes that column's), without some of the template's
  // columns, with others of another width.
  Structure templateTable(int number, Structure base, const std::set<std::string>& without = {},
                          const std::map<std::string, xbase::FieldDef>& other = {}) {
    auto entry = data::TAVOFILE(number);
    EXPECT_TRUE(entry);
    for (const auto& f : entry->fields) {
      if (without.count(f.name)) continue;
      if (auto o = other.find(f.name); o != other.end()) {
        base.push_back(o->second);
        continue;
      }
      xbase::FieldDef d{f.name, f.type, f.width.value, f.decimals.value};
      if (f.width.named())
        for (const auto& b : base)
          if (b.name == f.width.field) d.width = b.width, d.decimals = b.decimals;
      base.push_back(d);
    }
    return base;
  }
};

// The columns the payroll summaries and monthly files copy or compute from.
const Structure kPayrollBase = {{"NREWID", 'C', 6, 0},    {"NAZWISKO", 'C', 30, 0}, {"IMIE", 'C', 20, 0},
                                {"DZIAL", 'C', 5, 0},     {"STU", 'C', 1, 0},       {"RRMM", 'C', 4, 0},
                                {"SLP", 'C', 2, 0},       {"RMWYPL", 'C', 4, 0},    {"INWALIDA", 'N', 1, 0},
                                {"NADGODZ", 'N', 6, 2},   {"UZDROKW", 'N', 13, 2},  {"ZZDROKW", 'N', 13, 2},
                                {"WYCH", 'N', 13, 2},     {"UZDROPR", 'N', 5, 2},   {"ZZDROPR", 'N', 5, 2},
                                {"PODSTWYM", 'N', 13, 2}, {"ZLEC", 'N', 13, 2},     {"Z3FPODSTKW", 'N', 13, 2}};

// The employees' columns this program has no template for.
const Structure kEmployeeBase = {{"NREWID", 'C', 6, 0}, {"IMIE", 'C', 20, 0},   {"ZWOLN", 'C', 1, 0},
                                 {"DZIAL", 'C', 5, 0},  {"AKTYWNY", 'C', 1, 0}, {"EMERYT", 'C', 1, 0},
                                 {"INWALIDA", 'N', 1, 0}, {"URLOP", 'N', 4, 0}, {"LATAN", 'N', 2, 0},
                                 {"D_ST", 'D', 8, 0},   {"D_ZW", 'D', 8, 0},    {"OPIS", 'M', 10, 0}};

TEST_F(Payroll, TheInsuranceTitleWidenedTakesRetirementAndDisability) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  struct Case {
    const char* title;  // C4
    const char* retired;
    int disability;
    const char* want;  // C6
  } cases[] = {{"AB  ", "T", 1, "AB  13"}, {"0110", "N", 0, "011000"}, {"12", "T", 3, "12  11"}, {"", "N", 2, "    02"}};
  xbase::Area& a = makeTable("00_ZA2", "PERSONEL.DBF", templateTable(150, kEmployeeBase, {}, {{"TYTUB", {"TYTUB", 'C', 4, 0}}}));
  int nr = 0;
  for (const Case& c : cases) {
    append(a, {{"NREWID", Value(std::to_string(++nr))}, {"NAZWISKO", Value("Kowalski")}, {"TYTUB", Value(c.title)},
               {"EMERYT", Value(c.retired)}, {"INWALIDA", Value(c.disability)}, {"POZOSTAJE", Value(nr)},
               {"OPIS", Value("notatka " + std::to_string(nr))}});
  }
  xbase::workspace().close(900);
  answers = {1};  // "Aktualizacja"
  ASSERT_TRUE(data::TAVOOPEN(150)) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Nieaktualna struktura zbioru \\DANE\\00_ZA2\\PERSONEL.DBF");
  data::TAVOCLOSE(150);
  const std::string path = file("00_ZA2", "PERSONEL.DBF");
  std::string want;
  nr = 0;
  for (const Case& c : cases) {
    ++nr;
    want += (want.empty() ? "" : "\n") + std::string("'") + std::to_string(nr) + "'|'" + c.want + "'|" +
            std::to_string(nr) + "|'notatka " + std::to_string(nr) + "'";
  }
  EXPECT_EQ(pyRows(path, "nrewid,tytub,pozostaje,opis"), want);
  // Widened in its place.
  const std::string fields = pyFields(path);
  EXPECT_NE(fields.find("|ROCZPODST C1|TYTUB C6|WOJEWOD C20|"), std::string::npos) << fields;
}

TEST_F(Payroll, ANegativeComponentRateIsAPercentage) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  const Structure base = {{"WSK", 'C', 1, 0}, {"RODZAJ", 'C', 1, 0}, {"TYP", 'C', 3, 0}, {"P_I", 'C', 1, 0}};
  struct Case {
    const char* name;
    Structure extra;  // after the base columns
    std::vector<std::pair<double, double>> records;  // STAWKA, STAWKAPROC
    const char* columns;
    std::string want;
  } cases[] = {
      {"no percentage yet", {{"STAWKA", 'N', 10, 2}}, {{-7.5, 0}, {3, 0}}, "typ,stawka,stawkaproc,p_url,p_zdr",
       "'A'|0.0|7.5|'T'|'Z'\n'B'|3.0|0.0|'T'|'Z'"},
      {"no rate", {}, {{0, 0}, {0, 0}}, "typ,stawkaproc", "'A'|0.0\n'B'|0.0"},
      // A percentage column narrower than the template's keeps its percentages.
      {"percentage widened", {{"STAWKA", 'N', 10, 2}, {"STAWKAPROC", 'N', 4, 1}}, {{0, 7.5}, {-2, 0}},
       "typ,stawka,stawkaproc", "'A'|0.0|7.5\n'B'|0.0|2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Structure s = base;
    s.insert(s.end(), c.extra.begin(), c.extra.end());
    xbase::Area& a = makeTable("00_ZA2", "TYPY.DBF", s);
    char typ = 'A';
    for (const auto& [rate, percent] : c.records)
      append(a, {{"WSK", Value("+")}, {"RODZAJ", Value("N")}, {"TYP", Value(std::string(1, typ++))},
                 {"P_I", Value("Z")}, {"STAWKA", Value(rate)}, {"STAWKAPROC", Value(percent)}});
    xbase::workspace().close(900);
    data::ERASECHECKED();
    alerts.clear();
    ASSERT_TRUE(data::TAVOOPEN(160, "", "P")) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
    data::TAVOCLOSE(160);
    EXPECT_EQ(pyRows(file("00_ZA2", "TYPY.DBF"), c.columns), c.want);
  }
}

TEST_F(Payroll, UpgradesNeedingThePayrollModulesFunctionsAreRefused) {
  const data::PrepareFiles month{"L240301.DBF", {"L240301I.NTX", "L240301N.NTX", "L240301J.NTX", "L240301O.NTX"}};
  struct Case {
    int number;
    const char* dbf;
    const data::PrepareFiles* files;
    Structure base;
    const char* missing;
    const char* function;  // the one the missing column's fill calls first
  } cases[] = {
      {150, "PERSONEL.DBF", nullptr, kEmployeeBase, "POZOSTAJE", "LICZURLNAL"},
      {163, "PLASUM.DBF", nullptr, kPayrollBase, "PROC_POD", "PODMEM"},
      {162, "L240301.DBF", &month, kPayrollBase, "ZO_PODST", "ZASOPMEM"},
  };
  for (const Case& c : cases) {
    for (int records : {2, 0}) {
      SCOPED_TRACE(std::string(c.dbf) + " with " + std::to_string(records) + " records");
      for (const auto& e : fs::directory_iterator(folder("00_ZA2"))) fs::remove(e.path());
      xbase::Area& a = makeTable("00_ZA2", c.dbf, templateTable(c.number, c.base, {c.missing}));
      for (int i = 0; i < records; ++i)
        append(a, {{"NREWID", Value(std::to_string(i + 1))}, {"NAZWISKO", Value("Nowak")}, {"RMWYPL", Value("2403")}});
      xbase::workspace().close(900);
      const std::string path = file("00_ZA2", c.dbf);
      const std::string bytes = zux::testing::readFile(path);
      const std::set<std::string> before = files();
      alerts.clear();
      eval::varSet("BLAD", Value(0));
      data::ERASECHECKED();
      const bool opened = data::TAVOOPEN(c.number, "", "P", c.files);
      EXPECT_EQ(opened, records == 0);
      if (opened) {
        // Nothing to fill: the column is there.
        EXPECT_GT(xbase::workspace().area(c.number).fieldPos(c.missing), 0);
        data::TAVOCLOSE(c.number);
        continue;
      }
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_EQ(alerts[0].rfind("Błąd aktualizacj zbioru \\DANE\\00_ZA2\\"_cp + text::asciiUpper(c.dbf) + ";", 0), 0u)
          << text::toUtf8(alerts[0]);
      EXPECT_NE(alerts[0].find("Nieznana funkcja"), std::string::npos) << text::toUtf8(alerts[0]);
      EXPECT_NE(alerts[0].find(c.function), std::string::npos) << text::toUtf8(alerts[0]);
      EXPECT_EQ(blad(), 1);
      EXPECT_EQ(zux::testing::readFile(path), bytes);
      EXPECT_EQ(files(), before);
      EXPECT_FALSE(xbase::workspace().used(c.number));
    }
  }
}

TEST_F(Payroll, AMonthsPayrollOpensUnderItsOwnNames) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  const data::PrepareFiles march{"L240301.DBF", {"L240301I.NTX", "L240301N.NTX", "L240301J.NTX", "L240301O.NTX"}};
  xbase::Area& a = makeTable("00_ZA2", "L240301.DBF", templateTable(162, kPayrollBase));
  append(a, {{"NREWID", Value("000002")}, {"NAZWISKO", Value("Nowak")}, {"DZIAL", Value("D1")}});
  append(a, {{"NREWID", Value("000001")}, {"NAZWISKO", Value("Adamski")}, {"DZIAL", Value("D2")}});
  xbase::workspace().close(900);
  ASSERT_TRUE(data::TAVOOPEN(162, "", "", &march)) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
  EXPECT_TRUE(alerts.empty()) << text::toUtf8(alerts[0]);
  xbase::Area& mp = xbase::workspace().area(162);
  EXPECT_EQ(mp.alias(), "MP");
  // Its first order: by the employee's number.
  EXPECT_EQ(text::trim(mp.get("NAZWISKO").text()), "Adamski");
  data::TAVOCLOSE(162);
  EXPECT_EQ(pyIndex(file("00_ZA2", "L240301I.NTX")), "FIELD->NREWID|");
  EXPECT_EQ(pyIndex(file("00_ZA2", "L240301O.NTX")), "FIELD->DZIAL+FIELD->NAZWISKO|");
  // Nothing under the entry's own pattern of names.
  for (const std::string& f : files()) EXPECT_EQ(f.find("LRRMMSS"), std::string::npos) << f;
  // A month without its file: refused, nothing made.
  const data::PrepareFiles april{"L240401.DBF", {"L240401I.NTX", "L240401N.NTX", "L240401J.NTX", "L240401O.NTX"}};
  const std::set<std::string> before = files();
  alerts.clear();
  EXPECT_FALSE(data::TAVOOPEN(162, "", "AP", &april));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("Brak zbioru"), std::string::npos) << text::toUtf8(alerts[0]);
  EXPECT_NE(alerts[0].find("L240401.DBF"), std::string::npos) << text::toUtf8(alerts[0]);
  EXPECT_EQ(files(), before);
}

}  // namespace
}  // namespace zux::catalogue::test
