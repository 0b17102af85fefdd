// The screen preview and the text viewer.
#include <gtest/gtest.h>

#include "output/dispatcher.hpp"
#include "output/preview.hpp"
#include "output_fixture.hpp"

using namespace zux::literals;
using namespace zux::output;
using zux::eval::Args;
using zux::eval::Value;

namespace {

class Preview : public outtest::OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    zux::eval::publicVar("NT", Value("TST"));
    zux::eval::registerFunction("ENAGTST", [](Args&) {
      zux::console::say(4, 0, "KOD   NAZWA");
      return Value();
    });
    zux::eval::registerFunction("ELINTST", [](Args& a) {
      zux::xbase::Area& t = zux::xbase::workspace().area();
      zux::console::say(static_cast<int>(a[0].number()), 0, t.get("KOD").text() + " " + t.get("NAZWA").text());
      return Value();
    });
    zux::console::setInputEndedHandler([this]() -> int {
      seen.push_back(screen());
      return zux::console::K_ESC;
    });
  }
  void TearDown() override {
    zux::eval::registerFunction("ENAGTST", nullptr);
    zux::eval::registerFunction("ELINTST", nullptr);
    OutputTest::TearDown();
  }
  // Row r of the last picture.
  std::string shot(int r) const {
    std::string s = seen.back();
    for (int i = 0; i < r; ++i) s = s.substr(s.find('\n') + 1);
    return s.substr(0, s.find('\n'));
  }
};

TEST_F(Preview, TenRecordsOnOneScreenWithBothEndMarks) {
  outtest::table(10);
  EKRAN0();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(shot(4), "KOD   NAZWA");
  EXPECT_EQ(shot(5).substr(0, 13), "K0001 nazwa 1");
  EXPECT_EQ(shot(14).substr(0, 14), "K0010 nazwa 10");
  EXPECT_EQ(shot(5).substr(79), "\xB3");
  EXPECT_EQ(shot(22).substr(79), "\xB3");
  EXPECT_NE(shot(2).find("Następny_ekr"_cp), std::string::npos);
}

TEST_F(Preview, SearchRedrawsFromTheFoundRecord) {
  outtest::table(60);
  // "Szukaj" by its letter, the key value, Enter.
  keys("S{Ctrl+Y}K0042{Enter}");
  EKRAN0();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(shot(5).substr(0, 14), "K0042 nazwa 42");
  EXPECT_EQ(shot(5).substr(79), "\xAE");  // records before
  EXPECT_EQ(shot(22).substr(0, 14), "K0059 nazwa 59");
  EXPECT_EQ(shot(22).substr(79), "\xAF");  // records after
}

TEST_F(Preview, GroupTakesTheValueAsDataAndPutsTheFilterBack) {
  outtest::table(30);
  zux::xbase::Area& a = zux::xbase::workspace().area();
  a.setFilter("KOD <= \"K0020\"");
  // A value with a quote in it can only be compared, never run.
  keys("G{Ctrl+Y}K\"){Enter}");
  EKRAN0();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(shot(5), std::string(79, ' ') + "\xB3");  // nothing matches
  EXPECT_EQ(a.filterText(), "KOD <= \"K0020\"");
  seen.clear();
  keys("G{Ctrl+Y}K002{Enter}");
  EKRAN0();
  EXPECT_EQ(shot(5).substr(0, 14), "K0020 nazwa 20");
  EXPECT_EQ(shot(6).substr(0, 14), "K0021 nazwa 21");
  EXPECT_EQ(a.filterText(), "KOD <= \"K0020\"");
}

TEST_F(Preview, ViewerSearchesBothWaysAndStopsAtTheEdges) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "wiersz " + std::to_string(i) + " " + std::string(std::size_t(i), '.') + "\r\n";
  text += "OSTATNI WIERSZ RAPORTU\r\n";
  dir.write("R.PRN", text);
  // F2 with the text in lower case (no case sensitivity by default).
  keys("{F2}ostatni{PgDn}");
  VIEWTXT("R.PRN", 1, 0, 20, 79);
  EXPECT_EQ(seen.back().substr(seen.back().find('\n') + 1, 22), "OSTATNI WIERSZ RAPORTU");
  // F3 again: nothing after it, the position stays.
  seen.clear();
  keys("{F2}ostatni{PgDn}{F3}");
  VIEWTXT("R.PRN", 1, 0, 20, 79);
  bool brak = false;
  for (const std::string& s : seen) brak |= s.find("Brak: ostatni") != std::string::npos;
  EXPECT_TRUE(brak);
  EXPECT_EQ(seen.back().substr(seen.back().find('\n') + 1, 22), "OSTATNI WIERSZ RAPORTU");
  // Left stops at column 1; Right stops 10 before the longest shown line.
  seen.clear();
  keys("{Left}{End}{Right*9}");
  VIEWTXT("R.PRN", 1, 0, 20, 79);
  // The last screen holds "wiersz 22" to the last line; the longest is "wiersz 40 "
  // and 40 points (50 characters), so the view moves to column 31 and no further.
  std::string s = seen.back();
  for (int i = 0; i < 19; ++i) s = s.substr(s.find('\n') + 1);
  EXPECT_EQ(s.substr(0, s.find('\n')), std::string(20, '.'));
}

TEST_F(Preview, ViewerOfAMissingFile) {
  VIEWTXT("BRAK.PRN", 1, 0, 20, 79);
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(seen.front().find("Brak dostępu do zbioru: BRAK.PRN"_cp), std::string::npos);
}

}  // namespace
