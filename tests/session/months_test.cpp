/*
 * Checks month arithmetic on "yyyymm" texts and the fiscal-year lists built from archive folder
 * names. The routines take their folder, year list and limits as arguments, so the tests need no
 * session variables or frontend, only a temporary folder where directories are read. A year list
 * runs from the newest start month to the oldest, and the labels, the last month and the choice
 * are all worked out from such a list. The range check gets its period conversion as a callback.
 */
#include "session/months.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/eval/text.hpp"
#include "support/temp_dir.hpp"

using namespace zux::session;
using namespace zux::literals;
using zux::testing::TempDir;
namespace fs = std::filesystem;

// The result is the position, counted from 1, of the first character that is not a digit. Text
// made only of digits gives its length plus one, so "2024" gives 5 and empty text gives 1.
TEST(Months, WhereChar) {
  EXPECT_EQ(WHERE_CHAR("2024"), 5);
  EXPECT_EQ(WHERE_CHAR("20a4"), 3);
  EXPECT_EQ(WHERE_CHAR(""), 1);
  EXPECT_EQ(WHERE_CHAR(" 1"), 1);
}

TEST(Months, Date2RrrrMm) { EXPECT_EQ(DATE2RRRRMM(zux::eval::makeDate(2026, 12, 14)), "202601"); }

// The two directions are not mirror images around the new year. Going forward, December leads to
// the closing period 13 and only then to January; going back from January leads straight to
// December, so 202401 gives 202312 and not 202313.
TEST(Months, PreviousAndNext) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      // month, previous, next
      {"202405", "202404", "202406"},
      {"202401", "202312", "202402"},
      {"202412", "202411", "202413"},  // the closing period follows December
      {"202413", "202412", "202501"},
      {"200001", "199912", "200002"},
      {"202409", "202408", "202410"},
  };
  for (const auto& [m, prev, next] : cases) {
    EXPECT_EQ(POPRZEDNIMC(m), prev) << m;
    EXPECT_EQ(NASTMC(m), next) << m;
  }
}

TEST(YearList, ArchiveFoldersNewestFirst) {
  TempDir dir;
  for (auto name : {"202204", "202304", ".hidden"}) fs::create_directory(dir.path() / name);
  // WEZ_KAT still lists this plain file and leaves out only the dotted name. yearList must drop
  // it, because an archived year has to be a folder.
  std::ofstream(dir.path() / "202104") << "a file, not a folder";
  EXPECT_EQ(WEZ_KAT(dir.str()), (std::vector<std::string>{"202104", "202204", "202304"}));

  auto tt = yearList(std::string("202404"), dir.str());
  EXPECT_EQ(tt, (std::vector<std::string>{"202404", "202304", "202204"}));
  EXPECT_EQ(yearList(std::nullopt, dir.str()), (std::vector<std::string>{"202304", "202204"}));
  EXPECT_EQ(yearList(std::string("202404"), dir.file("missing")), (std::vector<std::string>{"202404"}));
  EXPECT_TRUE(WEZ_KAT(dir.file("missing")).empty());

  EXPECT_EQ(yearLabels(tt), (std::vector<std::string>{"od 2024/04", " od 2023/04 do 2024/03", " od 2022/04 do 2023/03"}));
}

// The month before a January start must roll back into the old year: 2024/01 gives 2023/12, never
// month 00.
TEST(YearList, JanuaryYears) {
  EXPECT_EQ(yearLabels({"202401", "202301", "202201"}),
            (std::vector<std::string>{"od 2024/01", " od 2023/01 do 2023/12", " od 2022/01 do 2022/12"}));
}

// The years here differ in length, so an end month cannot be had by adding eleven months. 202404
// stops after nine months because 202501 follows it, and 202301 runs for fifteen, up to 2024/03.
TEST(YearList, LastMonthOfAYear) {
  const std::vector<std::string> tt = {"202501", "202404", "202301"};
  EXPECT_EQ(lastMonthOf(tt, "202501", "2025/07"), "2025/07");  // the current year: its booking month
  EXPECT_EQ(lastMonthOf(tt, "202404", "2025/07"), "2024/12");  // the month before the newer year
  EXPECT_EQ(lastMonthOf(tt, "202301", "2025/07"), "2024/03");
  EXPECT_EQ(lastMonthOf(tt, "201901", "2025/07"), std::nullopt);
}

// Choices count from 1, so 0 and 4 fall outside a list of three. For the current year mc13From is
// the month before its own start; for an older one it is the month before the next newer year
// starts. Only the second entry counts as the previous year.
TEST(YearList, Choice) {
  const std::vector<std::string> tt = {"202501", "202404", "202301"};
  EXPECT_FALSE(yearChoice(tt, 0));
  EXPECT_FALSE(yearChoice(tt, 4));
  auto first = yearChoice(tt, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->start, "202501");
  EXPECT_EQ(first->mc13From, "202412");
  EXPECT_FALSE(first->previous);
  auto second = yearChoice(tt, 2);
  EXPECT_EQ(second->start, "202404");
  EXPECT_EQ(second->mc13From, "202412");
  EXPECT_TRUE(second->previous);
  auto third = yearChoice(tt, 3);
  EXPECT_EQ(third->mc13From, "202403");
  EXPECT_FALSE(third->previous);
}

TEST(MonthRange, Messages) {
  // Fiscal year from 2024/04: the period of a "yyyy/mm" text as the period conversion gives it.
  auto period = [](const std::string& ym) {
    // std::stoi throws on blank text, so blank months have to be recognised before this conversion
    // is reached.
    int y = std::stoi(ym.substr(0, 4)), m = std::stoi(ym.substr(5, 2));
    if (m > 12) return m;
    // 2024/04 becomes period 1, 2024/08 becomes 5 and 2024/03 becomes 0, which is how a month
    // before the year's start is noticed.
    return (y - 2024) * 12 + (m - 4) + 1;
  };
  struct Case {
    std::string from, to;
    int which, limit;
    bool equal;
    std::optional<std::string> message;
  };
  const std::string later = "Miesiąc końcowy większy"_cp;
  const std::string tail = ";od bieżącego miesiąca księgowego"_cp;
  const std::vector<Case> cases = {
      {"", "2024/05", 1, 5, false, "Wypełnij miesiąc początkowy."_cp},
      {"    /  ", "2024/05", 1, 5, false, "Wypełnij miesiąc początkowy."_cp},
      {"2024/04", "", 2, 5, false, "Wypełnij miesiąc końcowy."_cp},
      {"2024/03", "2024/05", 1, 5, false, "Miesiąc początkowy mniejszy;od początku roku księgowego."_cp},
      {"2024/04", "2024/05", 1, 5, false, std::nullopt},
      {"2024/04", "2024/08", 2, 5, false, later + " lub równy"_cp + tail},  // period 5 = L
      {"2024/04", "2024/08", 2, 5, true, std::nullopt},                // allowed when equal
      {"2024/04", "2024/09", 2, 5, true, later + tail},
      {"2024/04", "2024/07", 2, 5, false, std::nullopt},
      {"2024/04", "2024/13", 2, 5, false, std::nullopt},  // the closing period is never too late
      {"2024/03", "2024/09", 2, 5, true, later + tail},   // which = 2 checks only the end
  };
  for (const auto& c : cases)
    EXPECT_EQ(monthRangeMessage(c.from, c.to, c.which, c.limit, c.equal, period), c.message) << c.from << "-" << c.to;
}

TEST(FinalClose, Message) {
  EXPECT_EQ(finalCloseMessage("2024/04"),
            "Rok rozpoczynający się w 2024/04 został;ostatecznie zamknięty. Nie można już dopisać obrotów."_cp);
}
