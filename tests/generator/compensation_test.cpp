// Compensation, renumbering and the cost automat of generated packages: the
// lines alike summed in grosze (a document's lines in their order), the
// positions per document, the automat's two lines per cost line; appending to
// an existing package; the menu's compensation of a package; the plain copy.
#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "data/structures.hpp"
#include "generator/compensation.hpp"
#include "generator_fixture.hpp"
#include "platform/os/files.hpp"
#include "support/fork_child.hpp"

namespace zux::generator::test {
namespace {

using Compensation = GeneratorTest;

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The edge cases of compensation and numbering, one algorithm each over one invoice.
TEST_F(Compensation, SumsAndPositionsAsTable) {
  invoices({{"FV/1", "K1", 100, 23, day(5), "2601", ""}});
  customers({{"K1", "2010000000001", "Alfa"}});
  auto line = [](const char* side, const char* account, const char* amount, const char* number = "\"D\"") {
    AlgRow r = row(side, account, amount);
    r.columns[1] = number;
    return r;
  };
  AlgRow cost = line("W", "\"5010000000000\"", "7", "\"B\"");
  cost.columns[7] = "\"4010000000000\"";
  AlgRow kp = line("W", "\"1000000000000\"", "5");
  kp.columns[11] = "\"KP\"";
  struct Case {
    const char* name;
    const char* compensation;
    bool zeroAllowed;
    std::vector<AlgRow> rows;
    std::vector<std::string> lines;
  } cases[] = {
      // 10 + 20 - 30 on one key is one line of 0.00, dropped unless zero lines are allowed.
      {"K0", "T", false,
       {line("W", "\"1000000000000\"", "10"), line("W", "\"1000000000000\"", "20"),
        line("W", "\"1000000000000\"", "-30"), line("M", "\"7000000000000\"", "5")},
       {"D|1|1|M|7000000000000|5.00||"}},
      {"K1", "T", true,
       {line("W", "\"1000000000000\"", "10"), line("W", "\"1000000000000\"", "20"),
        line("W", "\"1000000000000\"", "-30"), line("M", "\"7000000000000\"", "5")},
       {"D|1|1|W|1000000000000|0.00||", "D|2|1|M|7000000000000|5.00||"}},
      // The side is part of the key.
      {"K2", "T", false, {line("W", "\"1000000000000\"", "10"), line("M", "\"1000000000000\"", "4")},
       {"D|1|1|W|1000000000000|10.00||", "D|2|1|M|1000000000000|4.00||"}},
      // A document's lines keep their order: a later key first seen earlier stays earlier.
      {"K3", "T", false,
       {line("M", "\"7000000000000\"", "1"), line("W", "\"1000000000000\"", "2"), line("M", "\"7000000000000\"", "3")},
       {"D|1|1|M|7000000000000|4.00||", "D|2|1|W|1000000000000|2.00||"}},
      // Documents A (three lines) and B (two, the first a cost line).
      {"K4", "N", false,
       {line("W", "\"1000000000000\"", "1", "\"A\""), line("W", "\"1000000000001\"", "2", "\"A\""), cost,
        line("W", "\"1000000000002\"", "3", "\"A\""), line("M", "\"7000000000000\"", "4", "\"B\"")},
       {"A|1|1|W|1000000000000|1.00||", "A|2|1|W|1000000000001|2.00||", "A|3|1|W|1000000000002|3.00||",
        "B|1|1|W|5010000000000|7.00|K|4010000000000", "B|1|2|W|4010000000000|7.00|K|",
        "B|1|3|M|4900000000000|7.00|K|", "B|2|1|M|7000000000000|4.00||"}},
      // Sums past the amount field: the package is made without compensation.
      {"K5", "T", false,
       {line("W", "\"1000000000000\"", "90000000000000"), line("W", "\"1000000000000\"", "90000000000000")},
       {"D|1|1|W|1000000000000|90000000000000.00||", "D|2|1|W|1000000000000|90000000000000.00||"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings({{"MEMDEKR0", Value(c.zeroAllowed)}, {"MEMAUTO", Value(true)}});
    AlgHeader h = invoiceHeader();
    h.compensation = c.compensation;
    algorithm(c.name, h, c.rows);
    std::string error;
    EXPECT_TRUE(batch(c.name, error, day(1), day(31))) << text::toUtf8(error);
    EXPECT_EQ(packageLines(), c.lines);
    EXPECT_FALSE(has("\\PACZKI\\GEN\\", "PKROB.DBF"));
  }
  // Two journals of one key: the line is the first's.
  AlgHeader h = invoiceHeader();
  h.compensation = "T";
  algorithm("K6", h, {line("W", "\"1000000000000\"", "5"), kp});
  std::string error;
  ASSERT_TRUE(batch("K6", error, day(1), day(31))) << text::toUtf8(error);
  EXPECT_EQ(packageLines(), (std::vector<std::string>{"D|1|1|W|1000000000000|10.00||"}));
  EXPECT_EQ(column("DZIENNIK"), (std::vector<std::string>{"DZ"}));
}

// The overflow is told in the box of an interactive run.
TEST_F(Compensation, AnOverflowIsToldAndThePackageMadeUncompensated) {
  invoices({{"FV/1", "K1", 100, 23, day(5), "2601", ""}});
  customers({{"K1", "2010000000001", "Alfa"}});
  AlgHeader h = invoiceHeader();
  h.compensation = "T";
  algorithm("OV", h, {row("W", "\"1000000000000\"", "90000000000000"), row("W", "\"1000000000000\"", "90000000000000")});
  console::headless()->script(console::parseKeyScript("{Enter}"));
  std::string error;
  ASSERT_TRUE(PKTWORZ("OV", false, error));
  bool told = false;
  for (const std::string& a : alerts)
    told |= a == "Podczas kompensacji nastąpiło przekroczenie maksymalnej;lub minimalnej wartości. Paczka zostanie utworzona bez kompensacji."_cp;
  EXPECT_TRUE(told);
  EXPECT_EQ(packageLines().size(), 2u);
}

// "Dopisanie": a run that fails leaves the package as it was, byte for byte;
// one that succeeds joins its lines to it, each cost line with its automat
// lines once.
TEST_F(Compensation, AppendingKeepsThePackageUntilItSucceeds) {
  invoiceData();
  settings({{"MEMAUTO", Value(true)}});
  AlgRow cost = row("W", "\"5010000000000\"", "NETTO");
  cost.columns[7] = "\"4010000000000\"";
  AlgHeader h = invoiceHeader();
  h.input = "F:\\RV\\SOT\\PIERWSZE.DBF";
  algorithm("PIERW", h, {cost, row("M", "\"7000000000000\"", "NETTO")});
  invoices({{"FV/1", "K1", 100, 23, day(5), "2601", ""}}, "PIERWSZE.DBF");
  std::string error;
  ASSERT_TRUE(batch("PIERW", error, day(1), day(31))) << text::toUtf8(error);
  const std::vector<std::string> first = {"FV/1|1|1|W|5010000000000|100.00|K|4010000000000",
                                          "FV/1|1|2|W|4010000000000|100.00|K|", "FV/1|1|3|M|4900000000000|100.00|K|",
                                          "FV/1|2|1|M|7000000000000|100.00||"};
  ASSERT_EQ(packageLines(), first);
  const std::string package = file("\\PACZKI\\GEN\\", "PACZKA.DBF");
  const std::string before = bytesOf(package);

  // A run that fails on its second record.
  AlgRow bad = row("W", "\"5010000000000\"", "IIF(NUMER=\"FV/2\", \"x\", NETTO)");
  bad.columns[7] = "\"4010000000000\"";
  algorithm("ZLY", invoiceHeader(), {bad});
  answers = {2};  // "Dopisanie"
  console::headless()->script(console::parseKeyScript("{Enter}"));
  EXPECT_FALSE(PKTWORZ("ZLY", false, error));
  EXPECT_EQ(bytesOf(package), before);
  for (const char* work : {"PKROB.DBF", "FKTMP0.$$$", "PKKOMP.DBF"}) EXPECT_FALSE(has("\\PACZKI\\GEN\\", work)) << work;

  // A run that succeeds: the new lines joined, renumbered per document, the
  // automat's lines once for each cost line.
  algorithm("DOBRY", invoiceHeader(), {cost, row("M", "\"7000000000000\"", "NETTO")});
  alerts.clear();
  answers = {2};
  console::headless()->script(console::parseKeyScript("{Enter}"));
  ASSERT_TRUE(PKTWORZ("DOBRY", false, error)) << text::toUtf8(error);
  EXPECT_EQ(packageLines(),
            (std::vector<std::string>{
                "FV/1|1|1|W|5010000000000|100.00|K|4010000000000", "FV/1|1|2|W|4010000000000|100.00|K|",
                "FV/1|1|3|M|4900000000000|100.00|K|", "FV/1|2|1|M|7000000000000|100.00||",
                "FV/1|3|1|W|5010000000000|100.00|K|4010000000000", "FV/1|3|2|W|4010000000000|100.00|K|",
                "FV/1|3|3|M|4900000000000|100.00|K|", "FV/1|4|1|M|7000000000000|100.00||",
                "FV/2|1|1|W|5010000000000|50.00|K|4010000000000", "FV/2|1|2|W|4010000000000|50.00|K|",
                "FV/2|1|3|M|4900000000000|50.00|K|", "FV/2|2|1|M|7000000000000|50.00||"}));
  for (const char* work : {"PKROB.DBF", "FKTMP0.$$$", "FKTMP2.$$$", "PKKOMP.DBF"})
    EXPECT_FALSE(has("\\PACZKI\\GEN\\", work)) << work;
}

// Compensating a generated package from the menu: its automat lines are taken
// out first and added again once, its identifier and month kept.
TEST_F(Compensation, TheMenusCompensationAddsTheAutomatLinesOnce) {
  invoiceData();
  settings({{"MEMAUTO", Value(true)}});
  AlgRow cost = row("W", "\"5010000000000\"", "NETTO");
  cost.columns[7] = "\"4010000000000\"";
  algorithm("KOSZT", invoiceHeader(), {cost, cost, row("M", "\"7000000000000\"", "NETTO*2")});
  std::string error;
  ASSERT_TRUE(batch("KOSZT", error, day(1), day(31))) << text::toUtf8(error);
  ASSERT_EQ(packageLines().size(), 14u);
  // "3 Kompensacja paczki": the package compensated in place ("Skasowanie starego zbioru").
  answers = {3};
  console::headless()->script(console::parseKeyScript("3\\PACZKI\\GEN\\PACZKA.DBF{Enter}{Ctrl+Y}\\PACZKI\\GEN\\PACZKA.DBF{Enter}{Esc}"));
  try {
    MENUPK(false, 0, 0, 0);
  } catch (const KeysRanOut&) {
  }
  EXPECT_EQ(packageLines(),
            (std::vector<std::string>{"FV/1|1|1|W|5010000000000|200.00|K|4010000000000",
                                      "FV/1|1|2|W|4010000000000|200.00|K|", "FV/1|1|3|M|4900000000000|200.00|K|",
                                      "FV/1|2|1|M|7000000000000|200.00||",
                                      "FV/2|1|1|W|5010000000000|100.00|K|4010000000000",
                                      "FV/2|1|2|W|4010000000000|100.00|K|", "FV/2|1|3|M|4900000000000|100.00|K|",
                                      "FV/2|2|1|M|7000000000000|100.00||"}));
  auto stored = eval::readMemFile(file("\\PACZKI\\GEN\\", "PACZKA.MEM"));
  ASSERT_TRUE(stored);
  std::map<std::string, Value> held;
  for (const auto& e : *stored) held[text::asciiUpper(e.name)] = e.value;
  EXPECT_EQ(held["PACZ_NR"].text(), "KOSZT   ");
  EXPECT_EQ(held["PACZ_MCKS"].text(), "01");
  for (const char* work : {"FKTMP0.$$$", "FKTMP1.$$$", "FKTMP2.$$$"}) EXPECT_FALSE(has("\\PACZKI\\GEN\\", work)) << work;
}

// A work file a killed run left behind is not taken into the next package.
TEST_F(Compensation, AWorkFileLeftByAKilledRunIsDropped) {
  invoiceData();
  AlgHeader h = invoiceHeader();
  h.compensation = "T";
  algorithm("ZOST", h, {row("W", "\"1000000000000\"", "NETTO")});
  // What a killed run left: its work file full of lines.
  ASSERT_TRUE(data::createDataTable("\\PACZKI\\GEN\\PKROB.DBF", data::STRUC_PACZ(true)));
  {
    xbase::Workspace ws;
    xbase::Area& a = ws.use(file("\\PACZKI\\GEN\\", "PKROB.DBF"), {.share = xbase::Share::Exclusive});
    for (int i = 0; i < 3; ++i) {
      a.append();
      a.put("NRDOW", Value("STARY"));
      a.put("KONTO", Value("1000000000000"));
      a.put("STR", Value("W"));
      a.put("WARTOSC", Value(999.0));
    }
    ws.closeAll();
  }
  std::string error;
  ASSERT_TRUE(batch("ZOST", error, day(1), day(31))) << text::toUtf8(error);
  EXPECT_EQ(column("NRDOW"), (std::vector<std::string>{"FV/1", "FV/2"}));
  EXPECT_FALSE(has("\\PACZKI\\GEN\\", "PKROB.DBF"));
}

// The plain copy with both names: byte for byte, the output's settings made;
// a copy that cannot be finished leaves nothing under the output's name.
TEST_F(Compensation, APlainCopyIsWholeOrNothing) {
  invoiceData();
  algorithm("KOP", invoiceHeader(), {row("W", "\"1000000000000\"", "NETTO"), row("M", "\"7000000000000\"", "NETTO")});
  std::string error;
  ASSERT_TRUE(batch("KOP", error, day(1), day(31))) << text::toUtf8(error);
  const std::string from = file("\\PACZKI\\GEN\\", "PACZKA.DBF");
  fs::create_directories(host("\\PACZKI\\KOPIA\\"));
  ASSERT_TRUE(PKKOP("\\PACZKI\\GEN\\PACZKA.DBF", "\\PACZKI\\KOPIA\\PACZKA", true, &error)) << text::toUtf8(error);
  EXPECT_EQ(bytesOf(file("\\PACZKI\\KOPIA\\", "PACZKA.DBF")), bytesOf(from));
  EXPECT_TRUE(has("\\PACZKI\\KOPIA\\", "PACZKA.MEM"));
  // A copy cut off by the file size limit: no half package under the name.
  fs::remove(file("\\PACZKI\\KOPIA\\", "PACZKA.DBF"));
  const long size = long(fs::file_size(from));
  const std::string target = host("\\PACZKI\\KOPIA\\");
  bool refused = testing::inProcesses(1, [&](int) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{rlim_t(size / 2), rlim_t(size / 2)};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    std::string e;
    if (PKKOP("\\PACZKI\\GEN\\PACZKA.DBF", "\\PACZKI\\KOPIA\\PACZKA", true, &e)) throw std::runtime_error("copied");
    if (e != "Błąd kopiowania \\PACZKI\\GEN\\PACZKA.DBF"_cp) throw std::runtime_error(text::toUtf8(e));
  });
  EXPECT_TRUE(refused);
  EXPECT_FALSE(has("\\PACZKI\\KOPIA\\", "PACZKA.DBF"));
  for (const auto& e : fs::directory_iterator(target)) EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos);
}

}  // namespace
}  // namespace zux::generator::test
