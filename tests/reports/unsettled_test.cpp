// The conversion of unsettled lines between the old and the new currency unit,
// reached by its name as the suite's other programs reach it, over a
// conversion register of the ledger year, printed to a print file.
#include "ledger/ledger_fixture.hpp"
#include <filesystem>
#include <regex>
#include <sstream>

#include "platform/os/paths.hpp"
#include "support/capture.hpp"

namespace zux::ledger::test {
namespace {

using zux::testing::readFile;

class ConversionListing : public LedgerTest {
 protected:
  struct Line {
    const char* account;
    const char* invoice;
    char side;
    double amount, old;
  };
  void conversionRegister(const std::vector<Line>& lines) {
    ASSERT_TRUE(data::OPENGROZ());
    xbase::Area& a = *xbase::workspace().find("GROSZROZ");
    for (const Line& l : lines) {
      ASSERT_TRUE(a.append());
      a.put("KONTO", Value(code(l.account)));
      a.put("FAKTURA", Value(std::string(l.invoice)));
      a.put("STR", Value(std::string(1, l.side)));
      a.put("WARTOSC", Value(l.amount));
      a.put("STWARTOSC", Value(l.old));
      a.put("RRMM", Value("199412"));
      a.put("NRDOW", Value("D1"));
      a.commit();
      a.unlock();
    }
    xbase::workspace().closeAll();
  }
  std::vector<std::string> having(const std::string& printed, const std::string& part) {
    std::vector<std::string> out;
    std::istringstream in(printed);
    for (std::string l; std::getline(in, l);)
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
};

// Every line its own item: the old units, the new ones and what the
// conversion lost (new × 10 000 − old); the account's sums; with the skip box
// on, an account whose lines net to zero in this register and whose chart
// balance is 0 is passed over. "RR/MM" comes from the register's RRMM.
TEST_F(ConversionListing, OldNewAndDifferencePerLineAndAccount) {
  ASSERT_NO_FATAL_FAILURE(conversionRegister({{"201", "FV/1", 'W', 150, 1500000},
                                              {"201", "FV/2", 'M', 30, 300010},
                                              {"100", "KP/1", 'W', 5, 50000},
                                              {"100", "KP/2", 'M', 5, 50000}}));
  // The print file the destination "Zbiór" offers goes into the current folder.
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(root.path());
  runWith("Z{Enter}{Enter}{Enter}{Enter}{Space}{PgDn}N", [] { data::callRequiredByText("ROB_WDENROZ"); });
  std::filesystem::current_path(here);
  const std::string printed = readFile(os::findNoCase(root.path().string() + "/WYDRUK.PRN"));
  ASSERT_FALSE(printed.empty()) << lastScreenText();
  EXPECT_TRUE(having(printed, "KP/1").empty()) << printed;
  const std::vector<std::string> fv1 = having(printed, "FV/1"), fv2 = having(printed, "FV/2");
  ASSERT_EQ(fv1.size(), 1u) << printed;
  ASSERT_EQ(fv2.size(), 1u) << printed;
  EXPECT_NE(fv1[0].find("94/12"), std::string::npos) << fv1[0];
  EXPECT_NE(fv2[0].find("-10.00"), std::string::npos) << fv2[0];
  const std::vector<std::string> total = having(printed, "RAZEM KONTO:");
  ASSERT_EQ(total.size(), 1u) << printed;
  EXPECT_NE(total[0].find("-10.00"), std::string::npos) << total[0];
  EXPECT_NE(total[0].find("150.00"), std::string::npos) << total[0];
  // Each sum ends where the amount column it adds up ends.
  auto ends = [](const std::string& line) {
    std::vector<std::size_t> out;
    const std::regex amount("-?[0-9][0-9,]*\\.[0-9]{2}(?![0-9])");
    for (std::sregex_iterator i(line.begin(), line.end(), amount), e; i != e; ++i)
      out.push_back(std::size_t(i->position() + i->length()));
    return out;
  };
  const std::vector<std::size_t> itemEnds = ends(fv1[0]);
  ASSERT_EQ(itemEnds.size(), 6u) << fv1[0];
  EXPECT_EQ(ends(total[0]), itemEnds) << fv1[0] << "\n" << total[0];
  EXPECT_EQ(ends(having(printed, "RAZEM ").back()), itemEnds) << printed;
}

}  // namespace
}  // namespace zux::ledger::test
