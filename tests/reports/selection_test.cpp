// The shared pieces of the reports' selection forms over a chart of accounts
// built by code: account masks as conditions (typed texts matched literally),
// money pictures by the fiscal year, control levels, month bounds, opening
// balances written from a signed amount (nothing on a refused lock), account
// names and the older group walk over a mask.
#include "reports/selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "data/locks.hpp"
#include "reports/document_lines.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/screen.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "reports_fixture.hpp"
#include "support/fork_child.hpp"

using namespace zux::literals;
using namespace reptest;
namespace reports = zux::reports;
namespace xbase = zux::xbase;

namespace {

class Selection : public ReportsTest {
 protected:
  // The chart of accounts with the given accounts (name "Konto " + account),
  // open as KSO in order 1.
  xbase::Area& chart(const std::vector<std::string>& accounts) {
    createYearTables();
    EXPECT_TRUE(zux::data::OPENKSO());
    xbase::Area& a = *xbase::workspace().find("KSO");
    for (const std::string& k : accounts) {
      EXPECT_TRUE(a.append());
      a.put("KONTO", Value(k));
      a.put("NAZWA", Value("Konto " + k));
    }
    a.commit();
    a.unlock();
    a.setOrder(1);
    return a;
  }
  static bool matches(const std::string& condition, const std::string& account) {
    zux::eval::CompileOptions o;
    o.params = {{"KONTO", Value(zux::text::padRight(account, std::max(12, int(account.size()))))}};
    return zux::eval::evaluate(condition, o).logical();
  }
  static std::vector<std::string> walked(bool (*top)(), bool (*next)()) {
    std::vector<std::string> out;
    xbase::Area& a = xbase::workspace().area();
    for (bool ok = top(); ok; ok = next()) out.push_back(zux::text::trim(a.get("KONTO").text()));
    return out;
  }
};

TEST_F(Selection, AnAccountMaskMatchesItsCharactersAtTheirOwnPositions) {
  const std::string injection = "x\")+FERASE(\"a\")+(\"";
  struct Case {
    std::string mask, account;
    bool match;
  } cases[] = {
      {"???1", "2021", true},   {"???1", "2022", false}, {"???1", "201", false},
      {"4", "401-01", true},    {"4", "540", false},     {"", "999", true},
      {"   ", "1", true},       {"20?-1", "201-10", true}, {"20?-1", "209-15", true},
      {"20?-1", "211-10", false}, {"20?-1", "201-20", false}, {"O'Brien", "O'Brien", true},
      {"O'Brien", "O'Brie", false}, {injection, injection, true}, {injection, "x", false},
  };
  std::ofstream("a") << "keep";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask + " / " + c.account);
    EXPECT_EQ(matches(reports::maskCondition(c.mask), c.account), c.match);
  }
  EXPECT_TRUE(std::filesystem::exists("a"));
  EXPECT_EQ(reports::maskCondition(""), ".T.");
  reports::accountRange().group = std::string("4") + std::string(11, ' ');
  EXPECT_EQ(reports::GRUPAKONT(), reports::maskCondition("4"));
}

TEST_F(Selection, MoneyPicturesFollowTheFiscalYearsSetting) {
  zux::eval::varSet("MEMGR", Value("N"));
  zux::eval::varSet("MEMGRDEN", Value("t"));
  struct Case {
    const char* memmc;
    bool grosze;
  } years[] = {{"199401", false}, {"202501", true}};
  for (const Case& y : years) {
    SCOPED_TRACE(y.memmc);
    zux::eval::varSet("MEMMC", Value(y.memmc));
    EXPECT_EQ(reports::withGrosze(), y.grosze);
    std::string zero = reports::N2STR(0);
    EXPECT_EQ(zero.size(), 18u);
    EXPECT_TRUE(zero.ends_with(y.grosze ? "0.00" : " 0")) << zero;
    EXPECT_EQ(reports::UST_PICT(), y.grosze ? "999,999,999,999.99" : " 99999,999,999,999");
    EXPECT_EQ(reports::UST_PICT(8, "@", true), reports::UST_PICT());
    EXPECT_EQ(reports::UST_PICT(8, "@"), y.grosze ? "@@@@9.99" : "@@@@@@@9");
    EXPECT_EQ(reports::UST_PICT(13), y.grosze ? "9999999999.99" : "9999999999999");
    EXPECT_EQ(reports::N2STR_KROT(1234568), y.grosze ? "     1,234,568.00" : "        1,234,568");
    // An amount with grosze keeps them in a year of whole units too: the
    // journal's figure.
    EXPECT_EQ(reports::N2STR_KROT(1234567.5), "     1,234,567.50");
    EXPECT_EQ(reports::N2STR(-0.01), "             -0.01");
    EXPECT_EQ(reports::amountPictureFor(xbase::Money::grosze(123400), 13), y.grosze ? "9999999999.99" : "9999999999999");
    EXPECT_EQ(reports::amountPictureFor(xbase::Money::grosze(123457), 13), "9999999999.99");
    EXPECT_EQ(reports::N2DEN(1234.5), "        1,234.50");
  }
  // The widest N17.2 amount does not fit: asterisks, never a cut number.
  std::string widest = reports::N2STR(99999999999999.99);
  EXPECT_EQ(widest.find_first_not_of('*'), std::string::npos) << widest;
}

// The boundary of the standard picture: what fits prints the same in both forms;
// beyond it the fixed-width form is asterisks and the reports' form grows by the
// thousands it needs, with the year's grosze rule and the same rounding.
TEST_F(Selection, AnAmountWiderThanTheMoneyPictureIsAsterisksOrWidenedNeverCut) {
  struct Case {
    const char* memmc;
    double amount;
    const char* fixed;  // N2STR
    const char* wide;   // the reports' form
  } cases[] = {
      {"202501", 999999999999.99, "999,999,999,999.99", "999,999,999,999.99"},
      {"202501", 1000000000000.0, "******************", "1,000,000,000,000.00"},
      {"202501", -99999999999.99, "-99,999,999,999.99", "-99,999,999,999.99"},
      {"202501", -999999999999.99, "******************", "-999,999,999,999.99"},
      // The widest amounts a double holds to the grosz.
      {"202501", 9999999999999.99, "******************", "9,999,999,999,999.99"},
      {"202501", -9999999999999.99, "******************", "-9,999,999,999,999.99"},
      {"202501", 1e15 + 0.5, "******************", "1,000,000,000,000,000.50"},
      {"202501", -1234.5, "         -1,234.50", "         -1,234.50"},
      {"199401", 99999999999999.0, " 99999,999,999,999", " 99999,999,999,999"},
      {"199401", 100000000000000.0, " *****************", "100,000,000,000,000"},
      {"199401", -1234568.0, "        -1,234,568", "        -1,234,568"},
      {"199401", 9999999999999.0, "  9999,999,999,999", "  9999,999,999,999"},
      {"199401", -999999999999.0, "  -999,999,999,999", "  -999,999,999,999"},
      {"199401", 0.0, "                 0", "                 0"},
      // Whole units print an amount with grosze with them, as wide.
      {"199401", -1234567.5, "     -1,234,567.50", "     -1,234,567.50"},
      {"199401", 1000000000000.5, "******************", "1,000,000,000,000.50"},
  };
  zux::eval::varSet("MEMGR", Value("N"));
  zux::eval::varSet("MEMGRDEN", Value("T"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.memmc) + " " + c.wide);
    zux::eval::varSet("MEMMC", Value(c.memmc));
    EXPECT_EQ(reports::N2STR(c.amount), c.fixed);
    EXPECT_EQ(reports::moneyText(c.amount), c.wide);
    // The same from grosze, laid without the picture where it fits (below
    // 10^15 grosze: the amounts a double holds to the grosz).
    if (std::fabs(c.amount) < 1e13) {
      EXPECT_EQ(reports::moneyText(xbase::Money::fromNumber(c.amount)), c.wide);
    }
  }
}

// A printout's amounts in the user's amount picture (MEMWAR), one line after
// another through one format, are exactly what TRANSFORM makes of them where
// they fit, and widened as the plain path widens them where they do not:
// pictures with and without separators, European or not, blank-when-zero,
// left-aligned, and pictures the format does not work out itself.
TEST_F(Selection, AmountsOfAPrintoutAreLaidAsTransformLaysThem) {
  const char* pictures[] = {"@E 99,999,999,999.99", "99,999,999,999.99", "@E 9999999.99", "@EZ 9,999.99",
                            "@ZE 999,999.99",        "@EB 99,999.99",     ",999.99",        "@E 9,9,9.99",
                            "@E 999,999.9",          "@E 999999",         "@E 9999.999",    "@E# 9,999.99",
                            "@(E 99,999.99",         "@EC 9,999.99",      "@E $,$$9.99",    "@E   9,999.99",
                            // Whole units: the standard one with its leading blank, and others.
                            " 99999,999,999,999",    "99999,999,999,999", "@E 999,999",     "@Z 9,999",
                            "@B  999,999",           "  999999",          "9",              "@E  9,999,999.99"};
  const int64_t grosze[] = {0,         1,          -1,         50,          -50,          99,           100,
                            -100,      70900,      -70900,     99999,       -99999,       100000,       -100000,
                            123456,    -123456,    999999,     -999999,     1000000,      -1000000,     12345678,
                            -12345678, 999999999,  -999999999, 10000000000, -10000000000, 999999999999, -99999999999,
                            1234567890123, -1234567890123, 999999999999999, -999999999999999, 1000000000000000,
                            -1000000000000000, 123456789012345678};
  std::string line;
  for (const char* picture : pictures) {
    zux::eval::varSet("MEMWAR", Value(picture));
    const reports::AmountFormat format = reports::AmountFormat::full();
    for (int64_t g : grosze) {
      SCOPED_TRACE(std::string(picture) + " " + std::to_string(g));
      const xbase::Money amount = xbase::Money::grosze(g);
      const std::string plain = reports::amountIn(amount, picture);
      EXPECT_EQ(format(amount), plain);
      format.put(line, amount);
      EXPECT_EQ(line, plain);
      // Below 10^13 grosze TRANSFORM is exact; what fits it is taken as it is.
      if (g > -10000000000000 && g < 10000000000000) {
        const std::string t = zux::eval::transform(Value(amount.number()), picture);
        if (t.find('*') == std::string::npos) {
          EXPECT_EQ(line, t);
        }
      }
    }
  }
  // The negative just under a thousand keeps the picture's own layout.
  zux::eval::varSet("MEMWAR", Value("@E 99,999,999,999.99"));
  EXPECT_EQ(reports::AmountFormat::full()(xbase::Money::grosze(-70900)), "         - 709,00");
}

TEST_F(Selection, ControlLevelsAreCheckedAndSorted) {
  reports::Levels levels{3, 0, 5, 0, 0};
  reports::SORTPROC(levels);
  EXPECT_EQ(levels, (reports::Levels{5, 3, 0, 0, 0}));
  const std::string bad = "Błędnie podane stopnie kontroli!"_cp;
  struct Case {
    reports::Levels levels;
    int index, group;
    bool names;
    std::optional<std::string> message;
  } cases[] = {
      {{5, 3, 3, 0, 0}, 2, 0, false, "Stopień kontroli pokrywa się ze stopniem 3"_cp},
      {{5, 3, 0, 0, 3}, 2, 0, false, std::nullopt},
      {{5, 3, 0, 0, 3}, 2, 0, true, "Stopień kontroli pokrywa się ze stopniem 5"_cp},
      {{13, 0, 0, 0, 0}, 1, 0, false, bad},
      {{-1, 0, 0, 0, 0}, 1, 0, false, bad},
      {{12, 0, 0, 0, 0}, 1, 0, false, std::nullopt},
      {{2, 0, 0, 0, 0}, 1, 3, false, "Ilość znaków stopni kontroli;jest mniejsza od ilości znaków grupy kont"_cp},
      {{0, 0, 0, 0, 0}, 1, 3, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(reports::levelError(c.levels, c.index, c.group, c.names), c.message);
  }
  EXPECT_EQ(reports::levelsError({0, 0, 0, 0, 0}), bad);
  EXPECT_EQ(reports::levelsError({0, 0, 0, 0, 1}), std::nullopt);
  EXPECT_EQ(reports::RETSTOPNIE("XXX-XX-XXXXX"), (reports::Levels{3, 5, 0, 0, 0}));
}

TEST_F(Selection, MonthBoundsOfAForm) {
  EXPECT_EQ(reports::padMonth("2025/3"), "2025/03");
  EXPECT_EQ(reports::ODMIES("2024/12", 1), "2025/01");
  EXPECT_EQ(reports::ODMIES("2025/01", -1), "2024/12");
  EXPECT_EQ(reports::fromMonthCondition("2025/3"), "FIELD->mm>='03'");
  EXPECT_EQ(reports::fromMonthCondition("2025/01/13"), "FIELD->mm>='13'");
  EXPECT_EQ(reports::DORRMM("2025/01", "2025/11"), "FIELD->mm<='11'");
  EXPECT_EQ(reports::DORRMM("2025/01/13", "2025/01/13"), "(FIELD->mm<='13' .or. FIELD->mm=='13')");
  zux::eval::varSet("MEMMC", Value("202404"));
  EXPECT_EQ(reports::fromMonthCondition("2025/02"), "FIELD->mm>='11'");
}

TEST_F(Selection, AnOpeningBalanceIsWrittenFromASignedAmountUnlessTheLockIsRefused) {
  xbase::Area& kso = chart({"201-01"});
  kso.goTop();
  xbase::workspace().select(1);
  struct Case {
    double balance;
    double wn, ma;
  } cases[] = {{150.5, 150.5, 0}, {-20.25, 0, 20.25}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.balance);
    ASSERT_TRUE(kso.lockRecord());
    kso.put("BOWN", Value(7.0));
    kso.put("BOMA", Value(9.0));
    reports::OpeningBalanceWrite w = reports::ROB_BO(c.balance);
    EXPECT_TRUE(w.written);
    EXPECT_EQ(w.previousArea, 1);
    EXPECT_EQ(xbase::workspace().current(), 1);
    EXPECT_DOUBLE_EQ(kso.get("BOWN").number(), c.wn);
    EXPECT_DOUBLE_EQ(kso.get("BOMA").number(), c.ma);
  }
  // Without clearing, the other side stays.
  xbase::workspace().select("KSO");
  EXPECT_TRUE(reports::PISZ_BO(-5, false));
  EXPECT_DOUBLE_EQ(kso.get("BOMA").number(), 5);
  EXPECT_DOUBLE_EQ(kso.get("BOWN").number(), 0);

  // Another program holds the table: nothing is written and the call says so.
  const std::string path = kso.path();
  zux::testing::Holder other([path] {
    try {
      xbase::workspace().select(300);
      return xbase::workspace().use(path, {.alias = "INNY", .share = xbase::Share::Shared}).lockFile();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
      return false;
    }
  });
  ASSERT_TRUE(other.took());
  zux::eval::varSet("PRNTF", Value(0));
  answerWith(zux::console::K_ESC);
  reports::OpeningBalanceWrite w = reports::ROB_BO(300);
  EXPECT_FALSE(w.written);
  kso.goTop();
  EXPECT_DOUBLE_EQ(kso.get("BOWN").number(), 0);
  EXPECT_DOUBLE_EQ(kso.get("BOMA").number(), 5);
}

TEST_F(Selection, AccountNamesAndTheirPictures) {
  chart({"201", "201-01", "202"});
  EXPECT_EQ(reports::SKOK_NKSO("201", "brak"), "Konto 201");
  EXPECT_EQ(reports::SKOK_NKSO("201-01  ", "brak"), "Konto 201-01");
  EXPECT_EQ(reports::SKOK_NKSO("20", "brak"), "brak");
  EXPECT_EQ(reports::SKOK_NKSO("", "brak"), "brak");
  EXPECT_EQ(reports::K2S("202").size(), 16u);
}

TEST_F(Selection, TheOlderGroupWalkFollowsItsMaskAndRange) {
  reports::GroupMask m = reports::groupMask("20?-1?? ", "KONTO");
  EXPECT_EQ(m.group, "20?-1");
  EXPECT_EQ(m.prefix, "20");
  EXPECT_EQ(m.condition, "substr (KONTO,1,2)  = \"20\".and.substr (KONTO,4,2)  = \"-1\"");
  EXPECT_EQ(reports::groupMask("???", "KONTO").condition, ".t.");
  EXPECT_EQ(reports::groupMask("", "KONTO").condition, ".t.");

  xbase::Area& a = chart({"101-10", "201-10", "201-20", "202-11", "209-15", "211-10", "301-10"});
  a.setFilter("KONTO<>'202'");
  xbase::workspace().select("KSO");
  reports::setGroupWalk({"KONTO", m.group, m.prefix, m.condition, "", ""});
  EXPECT_EQ(walked(&reports::TOP_GRUP, &reports::SKIP_GRUP), (std::vector<std::string>{"201-10", "209-15"}));
  EXPECT_TRUE(a.eof());
  reports::setGroupWalk({"KONTO", "", "", ".t.", "201", "209"});
  EXPECT_EQ(walked(&reports::TOP_GR_Z, &reports::SKIP_GR_Z),
            (std::vector<std::string>{"201-10", "201-20", "202-11", "209-15"}));
  EXPECT_TRUE(a.filterText().empty());
  reports::KON_GRUP();
  reports::GroupWalk g = reports::groupWalk();
  EXPECT_EQ(g.condition, ".T.");
  EXPECT_TRUE(g.field.empty() && g.prefix.empty() && g.from.empty() && g.to.empty());
}

}  // namespace

namespace {

class ControlLevels : public Selection {
 protected:
  void defaults(reports::Levels l) {
    for (std::size_t i = 0; i < 5; ++i) zux::eval::varSet("MEMSK" + std::to_string(i + 1), Value(double(l[i]), 2, 0));
  }
};

TEST_F(ControlLevels, TheDialogSortsTheAcceptedLevelsAndShowsThem) {
  defaults({3, 0, 5, 0, 0});
  keys("{PgDn}");
  bool names = false;
  EXPECT_EQ(reports::SPRSTK0(&names), (reports::Levels{5, 3, 0, 0, 0}));
  EXPECT_EQ(row(22, 40, 63), "WYBRANE STOPNIE KONTROLI");
  EXPECT_EQ(row(21, 41, 62), " 5    3    0    0    0");
}

TEST_F(ControlLevels, RefusedLevelsKeepTheDialogOpen) {
  struct Case {
    reports::Levels levels;
    std::string message;
  } cases[] = {
      {{5, 5, 0, 0, 0}, "Stopień kontroli pokrywa się ze stopniem 2"_cp},
      {{0, 0, 0, 0, 0}, "Błędnie podane stopnie kontroli!"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    defaults(c.levels);
    seen.clear();
    keys("{PgDn}");
    answerWith(zux::console::K_ESC);
    EXPECT_EQ(reports::SPRSTK0(), std::nullopt);
    EXPECT_TRUE(saw(c.message));
  }
}

}  // namespace
