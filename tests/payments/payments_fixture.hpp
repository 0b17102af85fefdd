#pragma once
// Transfer orders over the output layer's headless screen: the payments
// library registered (over the network clients' fixture: the services'
// settings, a dot printer of the width a test asks for), records built by
// ARRTOPRZ as the suite's modules build them, and PRZZAPIS called by name with
// the keys of the output menu.
#include <string>
#include <vector>

#include "netclients/netclients_fixture.hpp"
#include "payments/functions.hpp"
#include "platform/eval/text.hpp"

namespace paytest {

using zux::eval::Args;
using zux::eval::Value;

inline Value texts(std::vector<std::string> lines) {
  return Value::array(std::vector<Value>(lines.begin(), lines.end()));
}

class PaymentsTest : public nettest::NetClientsTest {
 protected:
  void SetUp() override {
    NetClientsTest::SetUp();
    zux::payments::registerPaymentFunctions();
  }

  // PRZZAPIS by name; the output menu's "Zbiór" writes the print file WYNIK.PRN,
  // then the menu is left. The file's bytes.
  std::string printToFile(Args args) {
    keys("{Right*2}{Enter}{Ctrl+Y}WYNIK{Enter}");
    answerWith(zux::console::K_ESC);
    EXPECT_TRUE(call("PRZZAPIS", std::move(args)).logical());
    return zux::testing::readFile(dir.file("WYNIK.PRN"));
  }
};

}  // namespace paytest
