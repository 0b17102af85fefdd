// Totals under their columns, in the real zux on a demo installation: each
// report of a small ledger (postings of January and settlement items) printed
// to a print file through the reports mode's menus, and every amount of its
// total lines measured against the amount columns of its item lines.
#include <set>

#include "data/openers.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/xbase/area.hpp"

using namespace zux::literals;
using namespace e2e;
using zux::eval::Value;

namespace {

// The columns (in characters) where the amounts of a line begin and end.
std::vector<std::pair<std::size_t, std::size_t>> amountSpans(const std::string& utf8Line) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::regex money("(-?[0-9][0-9.,]*[.,][0-9]{2})(?![0-9])");
  for (std::sregex_iterator i(utf8Line.begin(), utf8Line.end(), money), e; i != e; ++i) {
    // A balance told after "Saldo:" stands in a text column: no column total.
    std::string before = utf8Line.substr(0, std::size_t(i->position(1)));
    while (!before.empty() && before.back() == ' ') before.pop_back();
    if (before.ends_with("Saldo:")) continue;
    const std::size_t end = std::size_t(i->position(1) + i->length(1));
    std::size_t chars = 0;
    for (std::size_t b = 0; b < end; ++b)
      if ((static_cast<unsigned char>(utf8Line[b]) & 0xC0) != 0x80) ++chars;
    out.emplace_back(chars - std::size_t(i->length(1)), chars);
  }
  return out;
}

// The columns where the amounts of a line end.
std::vector<std::size_t> amountEnds(const std::string& utf8Line) {
  std::vector<std::size_t> out;
  for (const auto& span : amountSpans(utf8Line)) out.push_back(span.second);
  return out;
}

class TotalsInZux : public Zux {
 protected:
  // Settlement items of the register on the demo's settlement accounts:
  // {account, identifier, side, amount, day of January}.
  struct Item {
    const char* account;
    const char* invoice;
    char side;
    double amount;
    int day;
  };
  void items(const std::vector<Item>& lines) {
    ASSERT_NO_FATAL_FAILURE(enterDemoYear());
    const int year = std::stoi(demoYearFolder().filename().string());
    [&] {
      ASSERT_TRUE(zux::data::OPENROZL(false, false, "P"));
      zux::xbase::Area& r = *zux::xbase::workspace().find("ROZLICZ");
      for (const Item& l : lines) {
        ASSERT_TRUE(r.append());
        r.put("KONTO", Value(chartCode(l.account)));
        r.put("FAKTURA", Value(std::string(l.invoice)));
        r.put("NRDOW", Value("FV/1"));
        r.put("STR", Value(std::string(1, l.side)));
        r.put("WARTOSC", Value(l.amount));
        r.put("RRMM", Value(std::to_string(year) + "01"));
        r.put("DATA_OP", Value(zux::eval::makeDate(year, 1, l.day)));
        r.put("DATA_DOW", Value(zux::eval::makeDate(year, 1, l.day)));
        r.put("DATA_K", Value(zux::eval::makeDate(year, 1, l.day)));
        r.put("TRESC", Value("Pozycja"));
        r.commit();
        r.unlock();
      }
    }();
    leaveDemo();
  }
  // Cost rows of January: {cost account, amount} on the demo's 401.
  void costs(const std::vector<std::pair<const char*, double>>& rows) {
    ASSERT_NO_FATAL_FAILURE(enterDemoYear());
    [&] {
      ASSERT_TRUE(zux::data::OPENKOSZ(false, "P"));
      zux::xbase::Area& k = *zux::xbase::workspace().find("KOSZTY");
      int lp = 0;
      for (const auto& [account, amount] : rows) {
        ASSERT_TRUE(k.append());
        k.put("KONTO4", Value(chartCode("401")));
        k.put("KONTO5", Value(chartCode(account)));
        k.put("WARTOSC", Value(amount));
        k.put("MM", Value("01"));
        k.put("DZIENNIK", Value("DZ"));
        k.put("LP", Value(std::to_string(++lp)));
        k.commit();
        k.unlock();
      }
    }();
    leaveDemo();
  }
};

bool isTotal(const std::string& line) {
  for (const std::string& mark :
       {std::string("RAZEM"), std::string("Razem"), std::string("razem"), utf8("OGÓŁEM"_cp), std::string("SUMA SALD"),
        std::string("strony"), std::string("przeniesienia"), std::string("POPRZEDNI"), utf8("NARASTAJĄCE"_cp),
        utf8("POZOSTAŁE"_cp)})
    if (line.find(mark) != std::string::npos) return true;
  return false;
}

// Each report to the print file offered: every amount of a total line ends
// where an amount column of its item lines ends.
TEST_F(TotalsInZux, EveryTotalStandsUnderTheColumnItAddsUp) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ledger("01", {{"01", "100", "700", 1234.57}, {"01", "201", "700", 61100.1}, {"01", "131", "201", 600}}, {});
  ASSERT_NO_FATAL_FAILURE(items({{"201", "FV/1", 'W', 61100.1, 10}, {"201", "FV/1", 'M', 600, 20},
                                 {"202", "FZ/7", 'M', 99.99, 5}}));
  ASSERT_NO_FATAL_FAILURE(costs({{"501", 1234.57}, {"501", 61100.1}}));
  struct Case {
    const char* report;
    const char* words;
    const char* keys;
    bool everyColumnItemized = true;  // every amount column has item amounts
  } const cases[] = {
      {"wydruk zbioru rozrachunkow", "WY KEYB=5", "5Z{Enter}{PgDn}"},
      {"rozrachunki nierozliczone", "WY KEYB=5", "1Z{Enter}{PgDn}"},
      {"wiek naleznosci", "WY KEYB=5", "3Z{Enter}{Enter}{PgDn}"},
      {"obroty i salda - pelne", "WY KEYB=4", "52Z{Enter}{Enter}{PgDn}N"},
      {"obroty i salda - skrocone", "WY KEYB=4", "51Z{Enter}{Enter}{PgDn}N"},
      {"bilans zamkniecia", "WY KEYB=4", "7Z{Enter}{Enter}{PgDn}N"},
      {"obroty i salda kont analitycznych", "WY KEYB=4", "6Z{Enter}{Enter}{PgDn}{PgDn}N"},
      {"salda kont analitycznych", "WY KEYB=4", "3Z{Enter}{Enter}{PgDn}N"},
      {"dziennik", "WY KEYB=12", "1{PgDn}Z{Enter}{Down}{Enter}RN"},
      {"obroty konta", "WY KEYB=1", "3Z{Enter}{PgDn}N"},
      {"zestawienie obrotow i sald", "WY KEYB=1", "4Z{Enter}{PgDn}{PgDn}N"},
      {"wydruk zbioru kosztow", "WY KEYB=6", "5Z{Enter}{PgDn}{Enter}"},
      {"obroty i salda dla grup kont", "WY KEYB=1", "4Z{Enter}{PgDn}{PgDn}N"},
      {"obroty roczne konta", "WY KEYB=3", "1Z{Enter}{PgDn}"},
      {"zestawienie obrotow dziennikow", "WY KEYB=12", "2{PgDn}Z{Enter}N"},
      {"rejestr dowodow", "WY KEYB=11", "11{PgDn}Z{Enter}{PgDn}N"},
      // Totals of columns its item lines leave empty (the earlier and the
      // cumulative turnovers, the balance): each amount of a total that lies
      // over an item's amount ends with it.
      {"rozliczenie obrotow biezacych", "WY KEYB=1", "63Z{Enter}{PgDn}{PgDn}", false},
      {"rozliczenie obrotow poprzednich", "WY KEYB=1", "61Z{Enter}{PgDn}{PgDn}", false},
      {"arkusz kosztow szczegolowy narastajaco", "WY KEYB=6", "3501{Enter}{PgDn}Z{Enter}", false},
  };
  for (const Case& c : cases) {
    removeNoCase(root_.path(), "WYDRUK.PRN");
    EXPECT_EQ(run(std::string("ADMIN{Enter}") + c.keys, c.words), 0) << c.report << errors();
    const std::vector<std::string> p = printed();
    std::set<std::size_t> columns;
    std::set<std::pair<std::size_t, std::size_t>> itemSpans;
    std::vector<std::string> totals;
    for (const std::string& l : p) {
      if (amountEnds(l).empty() || l.rfind("DATA ", 0) == 0 || l.rfind("KONIEC", 0) == 0) continue;
      if (isTotal(l)) totals.push_back(l);
      else
        for (const auto& span : amountSpans(l)) {
          columns.insert(span.second);
          itemSpans.insert(span);
        }
    }
    EXPECT_FALSE(totals.empty()) << c.report << "\n" << joined(p) << dump();
    EXPECT_FALSE(columns.empty()) << c.report << "\n" << joined(p);
    for (const std::string& t : totals)
      for (const auto& [from, to] : amountSpans(t)) {
        if (c.everyColumnItemized) {
          EXPECT_TRUE(columns.count(to)) << c.report << ": " << t << "\n" << joined(p);
          continue;
        }
        for (const auto& item : itemSpans) {
          if (item.first < to && from < item.second) {
            EXPECT_EQ(item.second, to) << c.report << ": " << t << "\n" << joined(p);
          }
        }
      }
  }
}

}  // namespace
