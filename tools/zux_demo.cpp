// zux-demo: creates the demo installation under the root folder (ZUX_ROOT, see
// the README) for the current year, with the year's ledger ready for booking,
// the printer of the user who runs it, the folder "praca" the program runs in
// and the launcher's menu script. Refuses to touch an existing installation.
//
//   ZUX_ROOT=/srv/zux zux-demo
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "demo_install.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/error.hpp"
#include "platform/eval/text.hpp"

using namespace zux::literals;

namespace {

// The usage, for the terminal.
std::string usage() {
  return zux::text::toUtf8(
      "Użycie: zux-demo\n"_cp
      "Tworzy instalację demonstracyjną w katalogu $ZUX_ROOT (domyślnie /var/lib/zux):\n"_cp
      "firmę DEMO z rokiem bieżącym gotowym do księgowania, użytkowników ADMIN i\n"_cp
      "OPERATOR bez haseł, drukarkę wirtualną użytkownika, katalog \"praca\" i menu\n"_cp
      "programu zux-menu. Istniejącej instalacji nie zmienia.\n"_cp);
}

// The finance module the launcher's menu starts: the program built beside this
// tool (build/src/zux from build/tools), else the one installed beside it, else
// the one on PATH.
std::string zuxProgram() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec)
    for (const fs::path& p : {self.parent_path().parent_path() / "src" / "zux", self.parent_path() / "zux"})
      if (::access(p.c_str(), X_OK) == 0) return fs::weakly_canonical(p, ec).string();
  return "zux";
}

}  // namespace

int main(int argc, char** argv) {
  // Any word is a question or a mistake: the usage, and nothing is touched.
  if (argc > 1) {
    const std::string_view word = argv[1];
    const bool asked = word == "--help" || word == "-h";
    if (!asked) std::fprintf(stderr, "zux-demo: nieznany argument \"%s\"\n", argv[1]);
    std::fputs(usage().c_str(), asked ? stdout : stderr);
    return asked ? 0 : 2;
  }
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
      zux::tools::DemoResult menu = zux::tools::writeDemoMenu(zuxProgram());
      if (!menu.ok) r = menu;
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
