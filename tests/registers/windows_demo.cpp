// Two register windows side by side in a real terminal, for the tmux test: a
// small table of lines in a temporary root, two callback registers over it
// (their rows begin "A:" and "B:"), both opened in windows of their own; the
// program ends when both are closed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>
#include <tuple>

#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "output/setup.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "registers/application.hpp"
#include "registers/callback.hpp"
#include "registers/form.hpp"
#include "registers/stack.hpp"
#include "registers/windows.hpp"
#include "session/login.hpp"
#include "ui/register.hpp"
#include "ui/setup.hpp"

using namespace zux;
using eval::Value;

namespace {

// Writes a five-record table, sets up the toolkit around it and opens two registers that draw the
// same records under different marks. A register finds its drawing functions by name:
// `registerNamed` registers them with the register's name as ending, and the same name goes into
// the CallbackDefinition. This number ties the table together, since TAVOOPEN asks for it and the
// provider answers with file, alias and index. The main thread then only waits for the windows and
// takes everything down in order.
constexpr int kLines = 241;

void lines(const std::string& dir) {
  // A workspace of its own, closed at the end, so the exclusive hold on the table is gone before
  // the program opens it.
  xbase::Workspace ws;
  xbase::Workspace::create(dir + "POZ.DBF", {{"LP", 'N', 3, 0}, {"TRESC", 'C', 20, 0}});
  xbase::Area& p = ws.use(dir + "POZ.DBF", {.alias = "POZ", .share = xbase::Share::Exclusive});
  for (int i = 1; i <= 5; ++i) {
    p.append();
    p.put("LP", Value(i, 3, 0));
    p.put("TRESC", Value("pozycja " + std::to_string(i)));
  }
  // STR pads to three places, so text order equals number order: "  2" sorts before " 10". The
  // provider in the main function repeats this key expression.
  p.createIndex(dir + "POZ.NTX", {.key = xbase::compileExpression("STR(LP,3)")});
  ws.closeAll();
}

void registerNamed(const char* name, const char* mark) {
  std::string nt(name);
  std::string shown(mark);
  // Argument 0 is the screen row. For TA on record 2 the line reads "A: 2 pozycja 2". The mark is
  // captured by value because the function outlives this call.
  eval::registerFunction("Ds_" + nt, [shown](eval::Args& a) {
    xbase::Area& p = xbase::workspace().area();
    console::say(int(a[0].number()), 2,
                 shown + " " + std::to_string(int(p.get("LP").number())) + " " + text::rtrim(p.get("TRESC").text()));
    return Value();
  });
  // These callbacks are registered under the same ending but do nothing and return nil.
  for (const char* prefix : {"nag", "Str_"})
    eval::registerFunction(std::string(prefix) + nt, [](eval::Args&) { return Value(); });
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  // The process id keeps two runs at the same time out of each other's folder.
  fs::path root = fs::temp_directory_path() / ("zux-windows-demo-" + std::to_string(::getpid()));
  fs::create_directories(root / "DANE");
  os::setRoot(root.string());
  lines((root / "DANE").string() + "/");
  std::string error;
  if (!console::openFromEnvironment(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  data::installOpenService();
  data::registerDataFunctions();
  ui::setupUi();
  ui::registerMenuFormBrowseFunctions();
  output::setupOutput();
  registers::setupRegisters();
  // The toolkit's bar row and clicks are the register engine's, as in the program.
  registers::RegisterApplication application;
  // The application is a local object, so it is detached again below before it goes out of scope.
  ui::setApplication(&application);
  session::UserRecord u;
  u.rights = std::string(25, '0');
  session::setCurrentUser(u);
  session::USER_SYSTEM(4);
  data::registerProvider("TA_ST", [](int number, const data::LookupNames&) -> std::optional<data::CatalogueEntry> {
    if (number != kLines) return std::nullopt;
    data::CatalogueEntry e;
    e.number = number;
    e.defaultFolder = "\\DANE\\";
    e.alias = "POZ";
    e.dbf = "POZ.DBF";
    e.indexes = {{"POZ.NTX", "STR(LP,3)"}};
    return e;
  });
  eval::varSet("FLAGMTEWID", Value(true));
  // Counts down with each registration: TA gets -11 and TB -12, the keys MTEWGRDO is given below.
  int id = -11;
  for (const auto& [name, mark, title] : {std::tuple{"TA", "A:", "Pierwsza"}, std::tuple{"TB", "B:", "Druga"}}) {
    registerNamed(name, mark);
    std::string nt = name;
    // The name is copied into the block, which runs only after this loop has ended.
    registers::EWGRADD(id--, Value(eval::makeBlock([nt](eval::Args&) {
                         xbase::workspace().select("POZ");
                         registers::CallbackDefinition d;
                         d.top = 4, d.left = 1, d.bottom = 10, d.right = 60;
                         d.area = Value("POZ");
                         d.name = nt;
                         registers::MTEWIDENGR(d);
                         return Value();
                       })),
                       Value(title), std::nullopt, Value(), std::nullopt);
  }
  data::TAVOOPEN(kLines);
  console::say(0, 0, "Okno programu");
  registers::MTEWGRDO(-11);
  registers::MTEWGRDO(-12);
  // The program waits for its windows, as its end of work would.
  while (!registers::CHECKMTEWID().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Joined before the application is detached and the tables and console are closed, since the
  // window code uses them.
  registers::joinRegisterWindows();
  ui::setApplication(nullptr);
  xbase::workspace().closeAll();
  console::closeConsole();
  // Comes after closeAll, when the table and index files are no longer open.
  fs::remove_all(root);
  return 0;
}
