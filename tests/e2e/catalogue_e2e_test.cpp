// The customers of the suite's customer module in the real zux: "P Przeniesienie
// danych kontrahentów" of the administration menu on the demo installation whose
// data set has the customers' folder ("04_BA0"), with KLIENCI.DBF of an older
// installation: the table is upgraded when the user agrees, and the names and
// addresses of the customer whose number is the analytic part of a settlement
// account go to that account. Read back by Debian's python3-dbf.
#include "catalogue/providers.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;
using zux::eval::Value;

namespace {

const std::set<std::string> kAddedColumns = {"DOROZRACH", "KRAJ", "WALUTA", "CENAPOD", "EXPORT"};

const char* const kReader = R"PY(
import dbf, sys
t = dbf.Table(sys.argv[1], codepage='cp852')
t.open(dbf.READ_ONLY)
names = sys.argv[2].split(',')
key = names[0]
for r in t:
    if dbf.is_deleted(r) or not r[key].startswith(sys.argv[3]):
        continue
    vals = []
    for n in names:
        v = r[n]
        vals.append(repr(v.rstrip(' ') if isinstance(v, str) else v))
    print('|'.join(vals))
)PY";

class CustomersInZux : public Zux {
 protected:
  void SetUp() override {
    Zux::SetUp();
    year_ = demoYearFolder();
    ASSERT_FALSE(year_.empty());
    const int year = std::stoi(year_.filename().string());
    zux::os::setRoot(root_.str());
    zux::data::ERASECHECKED();
    zux::tools::setUpForDemo();
    ASSERT_TRUE(zux::tools::addDemoClass(year, "04_BA0", "\\RV\\KL\\"));
    ASSERT_TRUE(fs::is_directory(customers_));
    // A settlement account whose analytic part, without its trailing zeros, is
    // customer 00015's number.
    ASSERT_TRUE(zux::tools::chooseDemoSet(year));
    ASSERT_TRUE(zux::data::OPENKSO());
    ASSERT_TRUE(zux::data::ADDREC(false));
    zux::xbase::workspace().area().put("KONTO", Value("2010001500000"));
    zux::xbase::workspace().area().put("NAZWA", Value("Odbiorca 15"));
    zux::xbase::workspace().area().commit();
    zux::xbase::workspace().area().unlock();
    leaveDemo();
  }

  // KLIENCI.DBF as an older customer module left it: its base columns, the
  // columns of the template but the five added since, two customers.
  void olderCustomers() {
    zux::xbase::Structure s = {
        {"KLIENT", 'C', 15, 0}, {"NAZWA", 'C', 40, 0}, {"KOD_POCZ", 'C', 10, 0}, {"ULICA", 'C', 50, 0}};
    const auto entry = zux::catalogue::TA_KLIENCI(33, {});
    for (const auto& f : entry->fields)
      if (!kAddedColumns.count(f.name)) s.push_back({f.name, f.type, f.width.value, f.decimals.value});
    const std::string path = (customers_ / "KLIENCI.DBF").string();
    zux::xbase::Workspace::create(path, s);
    zux::xbase::Workspace ws;
    zux::xbase::Area& a = ws.use(path);
    auto add = [&](std::vector<std::pair<const char*, Value>> values) {
      ASSERT_TRUE(a.append());
      for (const auto& [f, v] : values) a.put(f, v);
      a.commit();
    };
    add({{"KLIENT", Value("FIRMA15")}, {"NUMER_K", Value("00015")}, {"NAZWA1", Value("Piętnaście Sp. z o.o."_cp)},
         {"NAZWA2", Value("Oddział Południe"_cp)}, {"NAZWA3", Value("")}, {"KOD_POCZ", Value("30-001")},
         {"MIASTO", Value("Kraków"_cp)}, {"ULICA", Value("ul. Długa 5"_cp)}, {"DNDLUG", Value(14)}});
    add({{"KLIENT", Value("FIRMA2")}, {"NUMER_K", Value("0002")}, {"NAZWA1", Value("Druga")},
         {"MIASTO", Value("Opole")}, {"DNDLUG", Value(7)}});
    ws.closeAll();
  }

  std::string read(const fs::path& table, const std::string& names, const std::string& prefix) {
    int rc = 0;
    zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
    if (rc != 0) return "no python3-dbf";
    std::string script = (root_.path() / "reader.py").string();
    std::ofstream(script) << kReader;
    std::string out = zux::testing::runCommand(
        "/usr/bin/python3 " + script + " '" + table.string() + "' " + names + " '" + prefix + "' 2>&1", &rc);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  fs::path year_;
  fs::path customers_ = root_.path() / "RV" / "KL";
};

TEST_F(CustomersInZux, OlderCustomersUpgradedAndCopiedToTheirAccounts) {
  olderCustomers();
  ASSERT_TRUE(zux::eval::writeMemFile((customers_ / "klmem.mem").string(), {{"MKLWAL", Value("EUR")}}));
  // "A Administracja", "P Przeniesienie danych kontrahentów", "Aktualizacja",
  // then the form limited to the synthetic account 201.
  EXPECT_EQ(run("ADMIN{Enter}AP{Enter}201{PgDn}"), 0) << errors();
  EXPECT_TRUE(shows("Wykonano przenoszenie danych dla "_cp)) << dump();
  EXPECT_TRUE(shows("1 kontrahentów."_cp)) << dump();
  if (read(customers_ / "KLIENCI.DBF", "klient", "F") == "no python3-dbf") GTEST_SKIP() << "python3-dbf is not installed";
  EXPECT_EQ(read(customers_ / "KLIENCI.DBF", "klient,numer_k,dorozrach,kraj,waluta,cenapod,export,miasto,dndlug", "F"),
            "'FIRMA15'|'00015'|True|'POLSKA'|'EUR'|'T'|'N'|'" + utf8("Kraków"_cp) +
                "'|14\n'FIRMA2'|'0002'|True|'POLSKA'|'EUR'|'T'|'N'|'Opole'|7");
  // The synthetic account itself names no customer: left as it was.
  EXPECT_EQ(read(year_ / "KSO.DBF", "konto,nazwa,nazwa1,nazwa2,nazwa3,kod_pocz,miasto,ulica", "201"),
            "'2010000000000'|'Rozrachunki z odbiorcami'|''|''|''|''|''|''\n'2010001500000'|'Odbiorca 15'|'" + utf8("Piętnaście Sp. z o.o."_cp) + "'|'" +
                utf8("Oddział Południe"_cp) + "'|''|'30-001'|'" + utf8("Kraków"_cp) + "'|'" +
                utf8("ul. Długa 5"_cp) + "'");
}

TEST_F(CustomersInZux, WithoutTheCustomersTableNothingIsCreated) {
  EXPECT_EQ(run("ADMIN{Enter}AP{Enter}"), 0) << errors();
  // The open's failure told, then the question whether to try again.
  EXPECT_TRUE(shows("Niepoprawne otwarcie zbiorów danych!"_cp)) << dump();
  EXPECT_EQ(findNoCase("KLIENCI.DBF"), "");
  EXPECT_TRUE(fs::is_empty(customers_));
}

}  // namespace
