// The standalone reports mode of the real program (zux WY) on a fresh demo
// installation: the login, the top reports menu with its information box, the
// KEYB= word walking into a sub-menu, the rights of a user without access, and
// the end of the program when the top menu is left, without a second login.
#include "e2e/zux_fixture.hpp"

using namespace zux::literals;
using namespace e2e;

namespace {

TEST_F(Zux, ReportsModeExplore) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}", "WY"), 0) << errors();
  std::fprintf(stderr, "%s\n", dump().c_str());
  EXPECT_EQ(run("ADMIN{Enter}", "WY KEYB=4"), 0) << errors();
  std::fprintf(stderr, "%s\n", dump().c_str());
  EXPECT_EQ(run("ADMIN{Enter}0", "WY"), 0) << errors();
  std::fprintf(stderr, "%s\n", dump().c_str());
}

}  // namespace
