// The plan register in the real zux on a demo installation: the administration
// menu opens it, a code appended twice is refused the second time, and the
// off-balance flag reaches the chart; the tables are read back from the disk.
#include "data/creation.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "support/frontend.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class PlanInZux : public Zux {
 protected:
  fs::path year_;
  void SetUp() override {
    Zux::SetUp();
    year_ = demoYearFolder();
    ASSERT_FALSE(year_.empty());
    // The plan tables are made as a new data set's are, by their creation routines.
    zux::os::setRoot(root_.str());
    zux::data::ERASECHECKED();  // the tables of an earlier test's root are not these
    zux::testing::TestFrontend<> frontend;
    const std::string folder = "\\" + fs::relative(year_, root_.path()).generic_string() + "\\";
    std::string dos = folder;
    for (char& c : dos)
      if (c == '/') c = '\\';
    frontend.onClassFolder = [dos](std::string_view) -> std::optional<std::string> { return dos; };
    zux::testing::FrontendScope scope(frontend);
    zux::eval::clearVariables();
    zux::xbase::bindEvaluator();
    zux::data::registerDataFunctions();
    zux::data::installOpenService();
    zux::eval::varSet("FKARCHIWUM", zux::eval::Value(false));
    ASSERT_TRUE(zux::data::LOAD_DL_X(true, dos));
    ASSERT_TRUE(zux::data::CREATE_DEFP() && zux::data::CREATE_KSO() && zux::data::CREATE_OM() &&
                zux::data::CREATE_OR() && zux::data::CREATE_SS() && zux::data::CREATE_FS() &&
                zux::data::CREATE_SLOW());
    // Their first open brings them up to the catalogue's structures.
    ASSERT_TRUE(zux::data::OPENDEFP(false, "P") && zux::data::OPENKSO(false, std::nullopt, "P") &&
                zux::data::OPENOM(std::nullopt, "P") && zux::data::OPENOR(std::nullopt, "P") &&
                zux::data::OPENSSPE(false, "P") && zux::data::OPENSDEF(false, "P") && zux::data::OPENSLOW(false, "P"));
    // Two chart accounts: one under 201, one not.
    zux::xbase::Area& chart = *zux::xbase::workspace().find("KSO");
    for (const char* code : {"2010100000000", "2020000000000"}) {
      ASSERT_TRUE(chart.append());
      chart.put("KONTO", zux::eval::Value(code));
      chart.commit();
      chart.unlock();
    }
    zux::xbase::workspace().closeAll();
    zux::os::setRoot("");
  }
  // "code|field" per record of a table of the year's folder, in record order.
  std::vector<std::string> rows(const std::string& file, const char* fieldName) {
    std::vector<std::string> out;
    zux::xbase::Workspace ws;
    zux::xbase::Area& a = ws.use((year_ / file).string(), {.share = zux::xbase::Share::Shared, .readOnly = true});
    for (a.goTop(); !a.eof(); a.skip())
      out.push_back(zux::text::trim(a.get("KONTO").text()) + "|" + zux::text::trim(a.get(fieldName).text()));
    return out;
  }
};

}  // namespace

TEST_F(PlanInZux, AppendedTwiceIsADuplicateAndOffBalanceReachesTheChart) {
  // Administracja, "9 Obsługa kodów", "1 Definicja planu kont"; "Dopisz" 201 with
  // its name and the off-balance box (the program confirms each field with
  // Enter), then 201 again.
  EXPECT_EQ(run("ADMIN{Enter}A91D201{Enter}Rozrachunki{Enter}{Enter}X{Enter}{Enter}{Enter}201{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Duplikat!!!  201")) << dump();
  EXPECT_EQ(rows("DEFPLK.DBF", "NAZWA"), std::vector<std::string>{"201|Rozrachunki"});
  EXPECT_EQ(rows("DEFPLK.DBF", "POZABILANS"), std::vector<std::string>{"201|T"});
  EXPECT_EQ(rows("KSO.DBF", "POZABILANS"), (std::vector<std::string>{"2010100000000|T", "2020000000000|"}));
}
