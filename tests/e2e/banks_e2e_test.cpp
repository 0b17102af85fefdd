// The bank standards table at the start of the real zux binary: a valid, a
// damaged and a missing STDBANK.CFG of the install folder all let the user
// reach the main menu.
#include "zux_fixture.hpp"
#include "session/settings.hpp"

using namespace e2e;

namespace {

class BankStandardsInZux : public Zux {};

TEST_F(BankStandardsInZux, ValidDamagedOrMissingFileTheStartUpGoesOn) {
  ASSERT_FALSE(startUpMissing()) << errors();
  zux::os::setRoot(root_.str());
  const std::string cfg = zux::session::installFile("STDBANK.CFG");
  zux::os::setRoot("");
  fs::create_directories(fs::path(cfg).parent_path());
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file
  } cases[] = {
      {"valid", zux::eval::A2S(zux::eval::Value::array({zux::eval::Value::array(
                    {zux::eval::Value("102010"),
                     zux::eval::Value::array({zux::eval::Value("Multicash"), zux::eval::Value("")})})}))},
      {"damaged", "A9 \x01\x02garbage"},
      {"missing", ""},
  };
  for (const Case& c : cases) {
    fs::remove(cfg);
    if (!c.bytes.empty()) std::ofstream(cfg, std::ios::binary) << c.bytes;
    EXPECT_EQ(run("ADMIN{Enter}{Esc}{Esc}"), 0) << c.what << ": " << errors();
    EXPECT_TRUE(shows("1 Dowody księgowe"_cp)) << c.what << "\n" << dump();
  }
}

}  // namespace
