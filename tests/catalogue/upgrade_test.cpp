// Suite tables of an older installation opened through the catalogue: the
// columns their templates add are filled by the fill rules (the customers'
// default currency from the customer module's settings, the discounts per price
// kind, the empty document identifiers, values read from the record being
// copied); an upgrade the user refuses, one that needs a function of a part not
// in this program, a column of another type and a table another process holds
// leave the file as it was.
#include <fcntl.h>

#include <fstream>

#include "catalogue/providers.hpp"
#include "platform/xbase/dbf.hpp"
#include "support/fork_child.hpp"
#include "suite_fixture.hpp"

namespace zux::catalogue::test {
namespace {

using namespace zux::literals;
using xbase::Structure;

// olderCustomers leaves these columns out of the table it writes, so opening entry 33 has to add
// them. The names are compared with the template's as they stand: one spelt otherwise would stay
// in the table and its fill rule would go untested.
const std::set<std::string> kAddedCustomerColumns = {"DOROZRACH", "KRAJ", "WALUTA", "CENAPOD", "EXPORT"};

// The tests here share one pattern: write a table in work area 900, close it, then open it by
// number through the catalogue, so that the upgrade works from the file on disk.
class Upgrade : public Suite {
 protected:
  // KLIENCI.DBF of an installation older than the template: the base columns,
  // then the template without the five columns added since, two customers.
  std::string olderCustomers(const std::optional<std::string>& kraj = std::nullopt) {
    Structure s = {{"KLIENT", 'C', 15, 0}, {"NAZWA", 'C', 40, 0}, {"KOD_POCZ", 'C', 10, 0}, {"ULICA", 'C', 50, 0}};
    const auto entry = TA_KLIENCI(33, {});
    for (const auto& f : entry->fields)
      if (!kAddedCustomerColumns.count(f.name)) s.push_back({f.name, f.type, f.width.value, f.decimals.value});
    // Only the presence of kraj counts, its text is not used. The column becomes N5 where the
    // template has C20, which gives the type mismatch.
    if (kraj) s.push_back({"KRAJ", 'N', 5, 0});
    // Tables and indexes of an earlier round must go, or the next open would meet them. The .mem
    // settings stay because the currency test changes them in one round and needs them in the
    // next.
    for (const auto& e : fs::directory_iterator(folder("04_BA0")))
      if (e.path().extension() != ".mem") fs::remove(e.path());
    xbase::Area& a = makeTable("04_BA0", "KLIENCI.DBF", s);
    append(a, {{"KLIENT", Value("FIRMA1")}, {"NUMER_K", Value("00015")}, {"NIP", Value("123-456-78-90")},
               {"MIASTO", Value("Kraków"_cp)}, {"DNDLUG", Value(30)}, {"DNDLUGK", Value(5)},
               {"CENAM", Value(0)}, {"DOSTAWCA", Value(true)}});
    // This customer has no NIP or MIASTO, so the reader shows '' for both, and its zeros and false
    // differ from the first customer's values. A mix-up of the two records would therefore show.
    append(a, {{"KLIENT", Value("FIRMA2")}, {"NUMER_K", Value("0002")}, {"NAZWA1", Value("Druga Sp. z o.o.")},
               {"DNDLUG", Value(0)}, {"DNDLUGK", Value(0)}, {"CENAM", Value(3)}, {"DOSTAWCA", Value(false)}});
    // makeTable opens the table exclusively, so it has to be closed before the catalogue opens it
    // or a test reads its bytes.
    xbase::workspace().close(900);
    return file("04_BA0", "KLIENCI.DBF");
  }
  // Takes raw bytes, so the file need not be a valid settings file. The overload below goes
  // through writeMemFile and gives a readable one.
  void currencySettings(const std::string& content) {
    std::ofstream(file("04_BA0", "klmem.mem"), std::ios::binary) << content;
  }
  void currencySettings(const std::vector<eval::MemEntry>& vars) {
    ASSERT_TRUE(eval::writeMemFile(file("04_BA0", "klmem.mem"), vars));
  }
};

TEST_F(Upgrade, OlderCustomersGetTheAddedColumnsFilled) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  struct Case {
    const char* settings;  // "EUR": klmem.mem with MKLWAL "EUR"; "none"; "damaged"
    const char* currency;
  } cases[] = {{"EUR", "EUR"}, {"none", ""}, {"damaged", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    const std::string path = olderCustomers();
    // olderCustomers keeps .mem files, so without this the "none" round would still find the EUR
    // settings of the round before.
    fs::remove(file("04_BA0", "klmem.mem"));
    if (c.settings == std::string("EUR")) currencySettings({{"MKLWAL", Value("EUR")}, {"MKLINNE", Value("X")}});
    // The length is given explicitly: two control bytes and seven letters make 9. Passing a
    // std::string also picks the overload that writes raw bytes.
    if (c.settings == std::string("damaged")) currencySettings(std::string("\x01\x02garbage", 9));
    // The program's own variables are not the customer module's settings.
    eval::varSet("MKLWAL", Value("USD"));
    alerts.clear();
    // One button number is queued and onAlert takes it from the front. Once the queue is empty, a
    // further alert is answered with 0.
    answers = {1};  // "Aktualizacja"
    data::ERASECHECKED();
    ASSERT_TRUE(data::TAVOOPEN(33)) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Nieaktualna struktura zbioru \\DANE\\04_BA0\\KLIENCI.DBF");
    // Reading the settings file must not touch the program's variables: MKLWAL keeps the USD set
    // above, and MKLINNE, which only the EUR file holds, is not created.
    EXPECT_EQ(eval::varGet("MKLWAL").text(), "USD");
    EXPECT_FALSE(eval::varExists("MKLINNE"));
    data::TAVOCLOSE(33);
    EXPECT_EQ(pyRows(path, "klient,dorozrach,kraj,waluta,cenapod,export,nip,miasto,numer_k,dndlugk,cenam,dostawca"),
              std::string("'FIRMA1'|True|'POLSKA'|'") + c.currency + "'|'T'|'N'|'123-456-78-90'|'" +
                  text::toUtf8("Kraków"_cp) + "'|'00015'|5|0|True\n'FIRMA2'|True|'POLSKA'|'" + c.currency +
                  "'|'T'|'N'|''|''|'0002'|0|3|False");
    // The added columns come last, in the template's order.
    std::string fields = pyFields(path);
    // JPK_TP was in the older table already. Matching it in one string with the five added columns
    // shows that they follow it directly, with their types and widths.
    EXPECT_NE(fields.find("JPK_TP L1|DOROZRACH L1|KRAJ C20|WALUTA C3|CENAPOD C1|EXPORT C1"), std::string::npos)
        << fields;
  }
}

TEST_F(Upgrade, TheCurrencyIsReadOncePerUpgrade) {
  // The settings change while the first upgrade runs (after its first record):
  // that upgrade keeps what it read, the next one reads them again.
  currencySettings({{"MKLWAL", Value("EUR")}});
  bool changed = false;
  // This takes the place of the fixture's hook, so indexing collects nothing in this test.
  data::setProgressHook([&](const std::string& what, long done, long) {
    // With two customers, done == 1 falls between the first record and the second. If the settings
    // were read per record, the second customer would get USD in the first round and the check for
    // EUR would fail.
    if (what.rfind("Reorganizacja", 0) == 0 && done == 1 && !changed) {
      changed = true;
      currencySettings({{"MKLWAL", Value("USD")}});
    }
  });
  for (const char* want : {"EUR", "USD"}) {
    SCOPED_TRACE(want);
    olderCustomers();
    data::ERASECHECKED();
    // With "P" the upgrade goes ahead although no answer is queued.
    ASSERT_TRUE(data::TAVOOPEN(33, "", "P"));
    xbase::Area& kl = xbase::workspace().area(33);
    // Order 0 walks the records in the order of the file, so no index key or condition decides
    // which ones are checked.
    kl.setOrder(0);
    for (kl.goTop(); !kl.eof(); kl.skip()) EXPECT_EQ(kl.get("WALUTA").text(), want);
    data::TAVOCLOSE(33);
  }
  EXPECT_TRUE(changed);
}

TEST_F(Upgrade, RefusedUpgradeAndAColumnOfAnotherTypeLeaveTheFile) {
  struct Case {
    bool numericKraj;
    // The mismatch case queues 1, the button that accepts an upgrade, so it is the type check and
    // not a refusal that keeps the file as it was.
    int answer;
    std::string alert;
  } cases[] = {
      {false, 2, "Nieaktualna struktura zbioru \\DANE\\04_BA0\\KLIENCI.DBF"},
      {true, 1, "Błąd kontroli struktury zbioru \\DANE\\04_BA0\\KLIENCI.DBF;Niezgodność typu pola KRAJ z wzorcem"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text::toUtf8(c.alert));
    const std::string path = olderCustomers(c.numericKraj ? std::optional<std::string>("N") : std::nullopt);
    const std::string bytes = zux::testing::readFile(path);
    const std::set<std::string> before = files();
    alerts.clear();
    answers = {c.answer};
    eval::varSet("BLAD", Value(0));
    data::ERASECHECKED();
    EXPECT_FALSE(data::TAVOOPEN(33));
    ASSERT_FALSE(alerts.empty());
    // Only the start of the alert is compared, so more text may follow it.
    EXPECT_EQ(alerts[0].rfind(c.alert, 0), 0u) << text::toUtf8(alerts[0]);
    // A refusal is no failure; a type mismatch is.
    EXPECT_EQ(blad(), c.numericKraj ? 1 : 0);
    EXPECT_EQ(zux::testing::readFile(path), bytes);
    // Comparing the set of paths as well as the bytes shows that no copy, temporary file or index
    // was left behind or removed.
    EXPECT_EQ(files(), before);
    EXPECT_FALSE(xbase::workspace().used(33));
  }
}

TEST_F(Upgrade, ASecondOpenRebuildsNoIndex) {
  olderCustomers();
  answers = {1};
  ASSERT_TRUE(data::TAVOOPEN(33));
  // indexing is a set of progress texts, so a text reported many times while one index is built
  // counts once.
  EXPECT_EQ(indexing.size(), 11u);  // every index of the customers, built once
  data::TAVOCLOSE(33);
  for (bool newRun : {false, true}) {
    SCOPED_TRACE(newRun ? "next run" : "same run");
    if (newRun) data::ERASECHECKED();
    indexing.clear();
    alerts.clear();
    ASSERT_TRUE(data::TAVOOPEN(33));
    // The message is evaluated only when the check fails, so begin() is read only from a set that
    // has an element.
    EXPECT_TRUE(indexing.empty()) << *indexing.begin();
    EXPECT_TRUE(alerts.empty());
    // The counterparty copy's order: the customer's number.
    xbase::Area& kl = xbase::workspace().area(33);
    // Finding FIRMA2 by its number shows that the index left alone still serves its order.
    kl.setOrder(7);
    EXPECT_TRUE(kl.seek(Value(std::string("0002"))));
    EXPECT_EQ(text::trim(kl.get("KLIENT").text()), "FIRMA2");
    data::TAVOCLOSE(33);
  }
}

// DOKZAPLA.DBF without some of its template's columns, with the links given.
class Links : public Upgrade {
 protected:
  // append skips values whose column the table lacks, so the same records serve whichever columns
  // are left out.
  std::string olderLinks(const std::set<std::string>& without, int records) {
    Structure s;
    const auto entry = TA_ZAPLATY(66, {});
    for (const auto& f : entry->fields)
      if (!without.count(f.name)) s.push_back({f.name, f.type, f.width.value, f.decimals.value});
    xbase::Area& a = makeTable("06_BA6", "DOKZAPLA.DBF", s);
    // The identifier is built with an explicit length because it starts with code 0 characters. It
    // ends in "A" for the first record and "B" for the second, and the rates and numbers differ
    // too, so a value taken from the wrong record shows.
    for (int i = 0; i < records; ++i)
      append(a, {{"DOKIDOD", Value(std::string("\0\0\0\1", 4) + char('A' + i))},
                 {"DATA", Value(eval::makeDate(2024, 5, 10 + i))},
                 {"WARTOSC", Value(100.0 * (i + 1))},
                 {"RODZAJ", Value("K")},
                 {"KURSOD", Value(i ? 4.3125 : 1.5)},
                 {"KURSDO", Value(i ? 0.25 : 3.75)},
                 {"NDOKIDOD", Value(7.0 + i)}});
    xbase::workspace().close(900);
    return file("06_BA6", "DOKZAPLA.DBF");
  }
};

TEST_F(Links, EmptyIdentifiersAndValuesOfTheRecordCopied) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  // The two KURS_ columns are to be copied from KURSOD and KURSDO: 1.5 and 3.75 for the first
  // record, 4.3125 and 0.25 for the second. NDOKIDOD is present here and must keep its 7 and 8.
  const std::string path = olderLinks({"DOKIDNOTY", "DOKIDZAPL", "KURS_ROZOD", "KURS_ROZDO"}, 2);
  ASSERT_TRUE(data::TAVOOPEN(66, "", "P")) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
  data::TAVOCLOSE(66);
  // Five characters of code 0 in each identifier; the rates each record's own.
  EXPECT_EQ(pyRows(path, "dokidnoty,dokidzapl,kurs_rozod,kurs_rozdo,kursod,ndokidod"),
            "'\\x00\\x00\\x00\\x00\\x00'|'\\x00\\x00\\x00\\x00\\x00'|1.5|3.75|1.5|7\n"
            "'\\x00\\x00\\x00\\x00\\x00'|'\\x00\\x00\\x00\\x00\\x00'|4.3125|0.25|4.3125|8");
}

TEST_F(Links, TheNumericIdentifiersAreFilledByTheirFunction) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  // Without the column, the 7 and 8 that olderLinks offers are dropped, so the numbers read back
  // can only come from the fill. The second identifier ends in "B" (66): 128 + 66 = 194.
  const std::string path = olderLinks({"NDOKIDOD"}, 2);
  ASSERT_TRUE(data::TAVOOPEN(66, "", "P")) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
  data::TAVOCLOSE(66);
  // 0, 0, 0, 1 and "A" (65): 128 + 65.
  EXPECT_EQ(pyRows(path, "ndokidod"), "193\n194");
  EXPECT_EQ(blad(), 0);
}

TEST_F(Upgrade, CashReportsGetTheirPayoutRate) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  Structure desks;
  const auto deskEntry = TA_ZAPLATY(58, {});
  // The desks get every column of their template, so only the reports lack one.
  for (const auto& f : deskEntry->fields) desks.push_back({f.name, f.type, f.width.value, f.decimals.value});
  xbase::Area& k = makeTable("06_KAS", "KASY.DBF", desks);
  append(k, {{"KASA", Value("K01")}, {"WALUTA", Value("ZLN")}, {"CZYBANK", Value(false)}});
  xbase::workspace().close(900);
  Structure s;
  const auto entry = TA_ZAPLATY(67, {});
  for (const auto& f : entry->fields)
    if (f.name != "KURS_WYPL") s.push_back({f.name, f.type, f.width.value, f.decimals.value});
  // The first three characters of IDENT lead to the desk: K01001 belongs to K01, while X99001 has
  // none. The first record closes at 100 + 50 - 30 = 120 and converted at 200 + 100 - 60 = 240, so
  // its rate is 240 / 120 = 2.
  xbase::Area& a = makeTable("06_BA6", "RKASOWY.DBF", s);
  // Closing 120 and 240 converted: 2; closing 0 at a desk of złoty: 1; at an unknown desk: 0.
  append(a, {{"IDENT", Value("K01001")}, {"ODDATY", Value(eval::makeDate(2024, 1, 2))}, {"BILANS", Value(100.0)},
             {"WINIEN", Value(50.0)}, {"MA", Value(30.0)}, {"BILANSS", Value(200.0)}, {"WINIENS", Value(100.0)},
             {"MAS", Value(60.0)}});
  append(a, {{"IDENT", Value("K01002")}, {"ODDATY", Value(eval::makeDate(2024, 1, 3))}});
  append(a, {{"IDENT", Value("X99001")}, {"ODDATY", Value(eval::makeDate(2024, 1, 3))}});
  xbase::workspace().close(900);
  ASSERT_TRUE(data::TAVOOPEN(67, "", "P")) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
  data::TAVOCLOSE(67);
  EXPECT_EQ(pyRows(file("06_BA6", "RKASOWY.DBF"), "ident,kurs_wypl"), "'K01001'|2.0\n'K01002'|1.0\n'X99001'|0.0");
}

TEST_F(Upgrade, CashReportsNumberedFromTheirOwnIdentifier) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  Structure s;
  const auto entry = TA_ZAPLATY(67, {});
  // KURS_WYPL stays in this table, so no desk table is needed for its rate.
  for (const auto& f : entry->fields)
    if (f.name != "ORYG_NR") s.push_back({f.name, f.type, f.width.value, f.decimals.value});
  xbase::Area& a = makeTable("06_BA6", "RKASOWY.DBF", s);
  // The number is the identifier's last three characters, as in BK2017 giving 017. The identifiers
  // are not in sorted order, which shows that each record is numbered from its own.
  for (const char* ident : {"KA1001", "BK2017", "KA1002"})
    append(a, {{"IDENT", Value(ident)}, {"ODDATY", Value(eval::makeDate(2024, 1, 2))}});
  xbase::workspace().close(900);
  ASSERT_TRUE(data::TAVOOPEN(67, "", "P")) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
  data::TAVOCLOSE(67);
  EXPECT_EQ(pyRows(file("06_BA6", "RKASOWY.DBF"), "ident,oryg_nr"), "'KA1001'|'001'\n'BK2017'|'017'\n'KA1002'|'002'");
}

TEST_F(Upgrade, DiscountsGoToTheColumnOfTheirPriceKind) {
  struct Case {
    // The text only labels the case and tells whether a file is written. With the file, "A" takes
    // the place of "Z" and "B" that of "D", while "U" and "M" keep their columns.
    const char* settings;  // "": no kcmem.mem
    std::vector<std::pair<const char*, const char*>> kinds;  // CENA -> the column holding the discount ("" none)
  } cases[] = {
      {"", {{"Z", "CENAZA"}, {"H", "CENAHB"}, {"P", "CENAH"}, {"D", "CENAD"}, {"U", "CENAD"}, {"M", "CENAM"},
            {"X", ""}}},
      {"A B", {{"A", "CENAZA"}, {"Z", ""}, {"B", "CENAD"}, {"D", ""}, {"U", "CENAD"}, {"M", "CENAM"}}},
  };
  const char* const columns[] = {"CENAZA", "CENAHB", "CENAH", "CENAD", "CENAM"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    fs::remove(folder("00_MAG") / "kcmem.mem");
    if (*c.settings) {
      ASSERT_TRUE(eval::writeMemFile((folder("00_MAG") / "kcmem.mem").string(),
                                     {{"MKCSC1", Value("A")}, {"MKCSC4", Value("B")}}));
    }
    xbase::Area& a = makeTable("06_DO1", "KL_RAB.DBF",
                               {{"KLIENT", 'C', 15, 0}, {"INDEKS", 'C', 20, 0}, {"CENA", 'C', 1, 0},
                                {"RABAT", 'N', 6, 2}});
    // Each record gets a discount of its own, 1.5 for the first, 2.5 for the second and so on, so
    // a value from another record cannot pass.
    double rabat = 1.5;
    for (const auto& k : c.kinds) {
      append(a, {{"KLIENT", Value("K")}, {"CENA", Value(k.first)}, {"RABAT", Value(rabat)}});
      rabat += 1;
    }
    xbase::workspace().close(900);
    data::ERASECHECKED();
    ASSERT_TRUE(data::TAVOOPEN(28, "", "P")) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
    xbase::Area& t = xbase::workspace().area(28);
    // The records must come in the order they were appended, because the loop below pairs them
    // with c.kinds one by one.
    t.setOrder(0);
    t.goTop();
    for (const auto& k : c.kinds) {
      SCOPED_TRACE(k.first);
      ASSERT_FALSE(t.eof());
      // The discount may stand in one column only and the others must be 0. A kind paired with ""
      // matches no column name, so all five must be 0.
      for (const char* col : columns)
        EXPECT_EQ(t.get(col).number(), col == std::string(k.second) ? t.get("RABAT").number() : 0.0) << col;
      t.skip();
    }
    data::TAVOCLOSE(28);
  }
}

TEST_F(Upgrade, ATableAnotherProcessHoldsIsWaitedForThenLeft) {
  xbase::Area& a = makeTable("06_KAS", "KASY.DBF", {{"KASA", 'C', 3, 0}, {"CZYBANK", 'L', 1, 0}});
  append(a, {{"KASA", Value("K01")}});
  xbase::workspace().close(900);
  const std::string path = file("06_KAS", "KASY.DBF");
  const std::string bytes = zux::testing::readFile(path);
  // The child process keeps the table open exclusively until end(), so the first open below meets
  // a table in use and the later one a free table.
  zux::testing::Child other({holdExclusively(path)});
  ASSERT_TRUE(other.step());
  EXPECT_FALSE(data::TAVOOPEN(58, "", "P"));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("używany"_cp), std::string::npos) << text::toUtf8(alerts[0]);
  EXPECT_EQ(blad(), 1);
  other.end();
  EXPECT_EQ(zux::testing::readFile(path), bytes);
  // Free again: the desks get the columns they lack.
  alerts.clear();
  ASSERT_TRUE(data::TAVOOPEN(58, "", "P")) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
  xbase::Area& k = xbase::workspace().area(58);
  // The desk was written with KASA alone, so these three values come from the upgrade.
  EXPECT_EQ(k.get("WALUTA").text(), "ZLN");
  EXPECT_TRUE(k.get("AKTYWNY").logical());
  EXPECT_FALSE(k.get("VAT").logical());
}

}  // namespace
}  // namespace zux::catalogue::test
