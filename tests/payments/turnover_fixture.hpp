#pragma once
// The document turnover's tables in a data set of the program's own set-up: the
// catalogue's entries 64 to 67 and 245, the turnover holding the fields its
// operations read and write (the suite's full list is not given), opened through
// the catalogue with its keys.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/suite_fixture.hpp"
#include "data/audit.hpp"
#include "data/areas.hpp"
#include "payments/turnover.hpp"
#include "platform/xbase/area.hpp"

namespace paytest {

namespace ct = zux::catalogue::test;
using zux::eval::Value;
namespace xbase = zux::xbase;

inline xbase::Structure turnoverStructure() {
  return {{"DOKID", 'C', 5, 0},      {"NDOKID", 'N', 13, 0},    {"IDENT", 'C', 6, 0},       {"DOKUMENT", 'C', 20, 0},
          {"ORYGINAL", 'C', 40, 0},  {"ORYGDATA", 'D', 8, 0},   {"KLIENT", 'C', 15, 0},     {"PLATNIK", 'C', 15, 0},
          {"RODZAJ", 'C', 2, 0},     {"DATA", 'D', 8, 0},       {"TERMIN", 'D', 8, 0},      {"WARTOSC", 'N', 17, 2},
          {"WALUTA", 'C', 3, 0},     {"KURS", 'N', 15, 8},      {"TRESC", 'C', 40, 0},      {"NAZWA", 'C', 40, 0},
          {"RODZOP", 'C', 2, 0},     {"KONTO_P", 'C', 13, 0},   {"KONTO_4", 'C', 13, 0},    {"DOKIDZAL", 'C', 5, 0},
          {"NDOKIDZAL", 'N', 13, 0}, {"UMOWA", 'C', 20, 0},     {"NRZAMOW", 'C', 20, 0},    {"R_ODS", 'C', 1, 0},
          {"NIP", 'C', 14, 0},       {"VAT", 'N', 17, 2},       {"VAT_MPP", 'N', 17, 2},    {"DATA_WPL", 'D', 8, 0},
          {"RAPORTLP", 'N', 5, 0},   {"ROZLICZONE", 'N', 17, 2}, {"D_CARGO", 'C', 20, 0},   {"UZ_ZMIANA", 'C', 2, 0},
          {"DAT_ZMIANA", 'D', 8, 0}, {"UZ_EMISJA", 'C', 2, 0},  {"UZ_ZAMYK", 'C', 2, 0},    {"DOFIFO", 'N', 17, 2}};
}

class TurnoverTest : public ct::Suite {
 protected:
  void SetUp() override {
    Suite::SetUp();
    zux::payments::EMPTYDRDLIST();
    makeTable("06_BA6", "DOKOBROT.DBF", turnoverStructure());
    xbase::workspace().close(900);
  }
  void TearDown() override {
    zux::payments::EMPTYDRDLIST();
    zux::data::resetAudit();
    Suite::TearDown();
  }

  // The tables of the numbers opened as the catalogue has them (created when
  // missing); false with the alert shown when one failed.
  bool open(std::initializer_list<int> numbers) {
    for (int n : numbers)
      if (!zux::data::TAVOOPEN(n, "", "PA")) {
        ADD_FAILURE() << n << ": " << (alerts.empty() ? "" : zux::text::toUtf8(alerts.back()));
        return false;
      }
    return true;
  }
  xbase::Area& area(const char* alias) { return *xbase::workspace().find(alias); }

  // A record appended to the open table of the alias.
  uint32_t add(const char* alias, const std::vector<std::pair<const char*, Value>>& values) {
    xbase::Area& a = area(alias);
    EXPECT_TRUE(a.append());
    for (const auto& [f, v] : values) a.put(f, v);
    a.commit();
    a.unlock();
    return a.recno();
  }

  std::string path(const char* name) { return file("06_BA6", name); }

  // The change log of the installation, watching the tables of the list file
  // ("listaZbD.txt" additions, "listaZbK.txt" deletions); its rows as table,
  // field and record.
  void changeLog(const char* listFile, const char* tables) {
    const std::filesystem::path instal = root.path() / "RV" / "INSTAL";
    if (!std::filesystem::exists(instal / "REJZMIA.dbf"))
      xbase::Workspace::create((instal / "REJZMIA.dbf").string(), zux::data::auditTableStructure());
    std::ofstream(instal / listFile, std::ios::binary) << tables << "\r\n";
    zux::data::ZMIAINI();
  }
  std::vector<std::string> trail() {
    std::vector<std::string> out;
    std::istringstream in(pyRows((root.path() / "RV" / "INSTAL" / "REJZMIA.dbf").string(), "nazwazb,pole,nrrek"));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

inline Value date(int y, int m, int d) { return Value(zux::eval::makeDate(y, m, d)); }

inline constexpr int kDesks = 58;
inline constexpr int kLedgerEntries = 69;

inline std::vector<std::string> linesOf(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Desk "K01" (cash, złoty) with three reports of 2024 and one of 2025; desk
// "K02" with one of 2024; bank account "B01".
class CashReports : public TurnoverTest {
 protected:
  void SetUp() override {
    TurnoverTest::SetUp();
    ASSERT_TRUE(open({kDesks, zux::payments::kCashReportsNumber, zux::payments::kTurnoverNumber, zux::payments::kIdentifiersNumber}));
    add("KA", {{"KASA", Value("K01")}, {"CZYBANK", Value(false)}, {"WALUTA", Value("ZLN")}});
    add("KA", {{"KASA", Value("K02")}, {"CZYBANK", Value(false)}, {"WALUTA", Value("ZLN")}});
    add("KA", {{"KASA", Value("B01")}, {"CZYBANK", Value(true)}, {"WALUTA", Value("ZLN")}});
    report("K01001", date(2024, 1, 1), date(2024, 1, 31), 0, 1000, 0);
    report("K01002", date(2024, 2, 1), date(2024, 2, 29), 1000, 0, 200);
    report("K01003", date(2024, 3, 1), date(2024, 3, 31), 800, 50, 0);
    report("K01001", date(2025, 1, 1), date(2025, 1, 31), 850, 0, 0);
    report("K02001", date(2024, 1, 1), date(2024, 1, 31), 0, 70, 0);
    xbase::workspace().select(area("RKASOWY").number());
  }

  void report(const char* ident, Value from, Value to, double bilans, double winien, double ma) {
    add("RKASOWY", {{"IDENT", Value(ident)},
                    {"ODDATY", from},
                    {"DODATY", to},
                    {"BILANS", Value(bilans, 17, 2)},
                    {"WINIEN", Value(winien, 17, 2)},
                    {"MA", Value(ma, 17, 2)},
                    {"BILANSS", Value(bilans, 17, 2)},
                    {"WINIENS", Value(winien, 17, 2)},
                    {"MAS", Value(ma, 17, 2)}});
  }
  void setField(const char* alias, uint32_t rec, const char* field, const Value& v) {
    xbase::Area& a = area(alias);
    a.goTo(rec);
    ASSERT_TRUE(a.lockRecord());
    a.put(field, v);
    a.commit();
    a.unlock();
  }

  // The reports as the file holds them: identifier, first and last date,
  // balance, debit, credit and the converted balance.
  std::vector<std::string> reports() {
    return linesOf(pyRows(path("RKASOWY.DBF"), "ident,oddaty,dodaty,bilans,winien,ma,bilanss"));
  }

  // A call by name, as a cash module makes it, with cId by reference.
  Value call(const std::string& expr) {
    zux::eval::publicVar("cId");
    zux::eval::varSet("cId", Value(""));
    return zux::eval::evaluate(expr);
  }
};


}  // namespace paytest
