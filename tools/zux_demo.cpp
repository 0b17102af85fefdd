// zux-demo: creates the demo installation under the root folder (ZUX_ROOT, see
// the README) for the current year, with the year's ledger ready for booking,
// and the printer of the user who runs it. Refuses to touch an existing installation.
//
//   ZUX_ROOT=/srv/zux zux-demo
#include <cstdio>
#include <ctime>

#include "demo_install.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/error.hpp"
#include "platform/eval/text.hpp"

int main() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  zux::tools::DemoResult r;
  try {
    zux::tools::setUpForDemo();
    r = zux::tools::createDemoInstallation(local.tm_year + 1900);
    if (r.ok) {
      zux::tools::DemoResult ledger = zux::tools::createDemoLedger(local.tm_year + 1900);
      if (!ledger.ok) r = ledger;
    }
    if (r.ok) {
      zux::tools::DemoResult printer = zux::tools::defineDemoPrinter();
      r.ok = printer.ok;
      r.message += "\nzux-demo: " + printer.message;
    }
  } catch (const zux::eval::RuntimeError& e) {
    r.message = e.what();
  }
  zux::console::closeConsole();
  std::fprintf(r.ok ? stdout : stderr, "zux-demo: %s\n", zux::text::toUtf8(r.message).c_str());
  return r.ok ? 0 : 1;
}
