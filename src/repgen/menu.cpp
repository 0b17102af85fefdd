/*
 * Runs the report generator's menu and the steps behind it: choosing a definition, computing its
 * rows against the chart table, printing and editing. GR_WYBIERZ leaves its choice in the open
 * tables and in TYT_RIF; the loaded rows and the trial flag live in a Generator that FKGRA keeps
 * on its stack and the other steps reach through a thread-local pointer. NALICZ leaves the
 * definition open so that WYNIKI can print it without asking again, and WYNIKI closes it. The
 * small functions at the end adapt these steps to calls by name, filling in arguments that were
 * left out.
 */
#include "repgen/menu.hpp"

#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "repgen/chart.hpp"
#include "repgen/computation.hpp"
#include "repgen/definition.hpp"
#include "repgen/editor.hpp"
#include "repgen/list.hpp"
#include "repgen/rows.hpp"
#include "repgen/internal.hpp"
#include "repgen/language.hpp"
#include "repgen/printing.hpp"
#include "session/login.hpp"
#include "session/session.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"
#include "ui/menu_loop.hpp"

namespace zux::repgen {

using namespace zux::literals;
using eval::Value;

namespace {

// The generator's state while its menu runs (per thread: a register window
// runs its own).
struct Generator {
  Loaded rows;
  bool trial = false;
};
// Points at the Generator on the stack of the running FKGRA; null while no menu runs on this
// thread.
thread_local Generator* t_generator = nullptr;

Generator& generator() {
  // Functions called by name without the menu share this one, so rows loaded by one call are there
  // for the next on the same thread.
  static thread_local Generator outside;
  return t_generator ? *t_generator : outside;
}

void closeChart() {
  xbase::Workspace& ws = xbase::workspace();
  if (xbase::Area* kso = ws.find("KSO")) ws.close(kso->number());
}

std::string dataFolder(bool trial) {
  std::string year = data::SETARCH("01_BA1");
  return trial ? year + "PROBA\\" : year;
}

bool openChart(bool trial) {
  if (data::OPENKSO(false, std::nullopt, {}, trial)) return true;
  data::alert("Nie można otworzyć zbioru \""_cp + dataFolder(trial) + "KSO.DBF\".");
  return false;
}

// The page image must be there for a definition of more than its header.
bool pageImageReady() {
  xbase::Area* d = definitionArea();
  if (!d) return false;
  xbase::Area* image = pageImageArea();
  // The header takes one record, so a definition of one record needs no page image; from two on,
  // an image that is absent or has no records stops the caller with the reviewDefinition message.
  if (d->recCount() > 1 && (!image || image->recCount() == 0)) {
    data::alert(reviewDefinition());
    return false;
  }
  return true;
}

// Whether the printout would hold anything: a line of the page image with text
// on it, or a row placed on a page. A definition of its title alone has only
// the blank line the editor keeps, and its printout would be empty.
bool anythingToPrint() {
  if (xbase::Area* image = pageImageArea()) {
    KeptPlace kept(*image, image->order());
    for (image->goTop(); !image->eof(); image->skip(1))
      if (!text::trim(image->get("LINIA").text()).empty()) return true;
  }
  xbase::Area* d = definitionArea();
  if (!d) return false;
  KeptPlace kept(*d, 1);
  for (d->goTop(); !d->eof(); d->skip(1)) {
    const std::string kind = text::trim(d->get("TYP").text());
    const int page = static_cast<int>(d->get("STRONA").number());
    // Pages 1 to 998 count as on the printout, the same range as PageImage::Placement::placed; 0
    // and 999 do not. The kind is tested for being empty before its first letter is looked at.
    if (!kind.empty() && (kind[0] == 'W' || kind[0] == 'T') && page > 0 && page < 999) return true;
  }
  return false;
}

// The last formula row (in computation order) holds a result.
bool computed() {
  xbase::Area* d = definitionArea();
  if (!d) return false;
  KeptPlace kept(*d, 1);
  // Goes backwards because the rows are computed in this order: a result in the last W row means
  // the computation got to its end. With rows W, W, T the T is passed over and the second W
  // decides; without a W row the answer is false.
  for (d->goBottom(); !d->bof() && !d->eof(); d->skip(-1)) {
    std::string kind = text::trim(d->get("TYP").text());
    if (kind.empty() || kind[0] != 'W') continue;
    return !text::trim(d->get("KWOTA").text()).empty();
  }
  return false;
}

bool compute(Generator& g, int period) {
  std::optional<Value> name = eval::varValue("TYT_RIF");
  // Taken before the loading and kept until the return, so that loading and computing run under
  // one lock. Nothing is computed when it is not held or when LOADDM fails.
  DefinitionLock lock;
  if (!lock.held()) return false;
  return LOADDM(name && name->isText() ? name->text() : std::string(), g.rows) && GR_NALICZ(g.rows, period);
}

}  // namespace

std::string GR_CHOICE(bool printFiles, int) {
  if (printFiles) return WYBLIST();
  return CHOICELIST(true, "Wybierz definicję raportu."_cp);
}

std::string GR_WYBIERZ(int start, bool trial) {
  // The chart stays open on return, also when the choice fails; NALICZ, WYNIKI and DEF_RAP each
  // hold a guard that closes it.
  if (!openChart(trial)) return {};
  std::string name = GR_CHOICE(false, start);
  if (name.empty()) {
    data::alert("Definicja raportu nie została wybrana."_cp);
    return {};
  }
  // One being edited elsewhere keeps its editor's backups and results.
  if (definitionBusy(name)) return {};
  data::uiCmt("Trwa wczytywanie definicji \"" + name + ".RIF\".");
  UST_ZBIOR(name, "0");
  if (!OPENGRAP(name)) {
    data::alert("Nie można otworzyć zbioru z definicją raportu \""_cp + name + ".RIF\".");
    return {};
  }
  // Set once the definition is open, since compute and DEF_RAP take the name from here.
  eval::varSet("TYT_RIF", Value(name));
  openPageImage(name);
  return name;
}

bool NALICZ(bool trial) {
  eval::ProcFrame frame("NALICZ");
  Generator& g = generator();
  // The period is the computation's own: MEMMM stays as it is.
  int period = bookingPeriod();
  if (data::globals::logical("MEMMC2").value_or(false) && text::trim(data::memmm()) != "13") {
    int k = data::uiChoose("Wybierz miesiąc:"_cp, {"bieżący"_cp, "następny"_cp});
    // Leaving the question returns before anything is closed, so a definition and rows from an
    // earlier computation remain for printing.
    if (k <= 0) return false;
    if (k == 2) ++period;
  }
  closeDefinition();
  g.rows.clear();
  // Closes the chart alone, on each return below; the definition and g.rows stay for WYNIKI.
  os::ScopeGuard chart([] { closeChart(); });
  if (GR_WYBIERZ(1, trial).empty()) return false;
  if (!pageImageReady()) return false;
  if (compute(g, period)) ui::alertWait("Obliczenia zostały wykonane. "_cp, 4);
  else data::alert("Brak obliczeń ! "_cp);
  return true;
}

void WYNIKI() {
  eval::ProcFrame frame("WYNIKI");
  Generator& g = generator();
  // Runs on each return: the rows go with the definition they were loaded from, and the next
  // printing asks for a definition again.
  os::ScopeGuard close([&g] {
    closeChart();
    closeDefinition();
    g.rows.clear();
  });
  if (!definitionArea()) {
    if (GR_WYBIERZ(1, g.trial).empty()) return;
    if (!pageImageReady()) return;
  }
  if (!anythingToPrint()) {
    data::alert("Brak danych do wydruku");
    return;
  }
  if (!computed()) {
    if (data::alert(" UWAGA. Brak obliczeń. Czy obliczać ?"_cp, {"TAK", "NIE"}) != 1) return;
    // After NALICZ the definition is still open but the chart has been closed by its guard, so it
    // is opened again here; when the definition was chosen just above, the chart is open already.
    if (!xbase::workspace().find("KSO") && !openChart(g.trial)) return;
    if (!compute(g, bookingPeriod())) {
      data::alert("Brak obliczeń ! "_cp);
      return;
    }
  }
  GR_WYDRUK(g.rows);
}

void DEF_RAP() {
  std::optional<Value> name = eval::varValue("TYT_RIF");
  std::string chosen = name && name->isText() ? text::trim(name->text()) : std::string();
  os::ScopeGuard chart([] { closeChart(); });
  if (chosen.empty() || !definitionArea()) {
    chosen = GR_WYBIERZ(1, generator().trial);
    if (chosen.empty()) return;
  }
  // Cleared first, so that a true value found after GR_EWID comes from this editing and not from
  // an earlier one.
  eval::varSet("KASUJORA", Value(false));
  GR_EWID(chosen);
  closeDefinition();
  generator().rows.clear();
  // The list reads a changed title again.
  if (eval::varValue("KASUJORA").value_or(Value(false)).isLogical() &&
      eval::varValue("KASUJORA")->logical())
    deleteTitleCache(chosen);
  eval::varSet("TYT_RIF", Value(""));
}

// ---------------------------------------------------------------------------
// The menus.

namespace {

// The trial flag reaches NALICZ by capture, while WYNIKI, which takes no arguments, reads it from
// the Generator.
ui::MenuEntry computing(bool trial) {
  return ui::entry("1 Naliczanie raportu", "GR_NALICZ", ui::run([trial] { NALICZ(trial); }));
}
ui::MenuEntry printing(const char* text) { return ui::entry(text, "GR_WYDRUK", ui::run(&WYNIKI)); }

int printingMenu(bool info, int pos, int row, int col) {
  return ui::runMenu(info, pos, row, col, [] {
    return ui::withBack("WYDRUK RAPORTU", {computing(false), printing("2 Wydruk raportu")});
  });
}

}  // namespace

int FKGRA(bool info, int pos, int row, int col, bool trial) {
  eval::ProcFrame frame("FKGRA");
  // The trial posting's copies must be there and of the booking month.
  if (trial && !data::PROBAOK()) return 0;
  eval::PrivateScope vars;
  declareLanguage(vars);
  vars.declare("DMMAIN", Value::array({}));
  vars.declare("LENWYR", Value(kFormulaWidthStep));
  vars.declare("KASUJORA", Value(false));
  vars.declare("NS_R", Value("GR"));
  vars.declare("TYT_RIF", Value(""));
  vars.declare("KMAX", Value(140));
  Generator g;
  g.trial = trial;
  Generator* outer = t_generator;
  t_generator = &g;
  data::RAMKA("GENERATOR RAPORTÓW"_cp);
  // Declared after g and so destroyed before it: the pointer goes back to the outer menu's state,
  // or to null, while g still exists.
  os::ScopeGuard leave([outer] {
    t_generator = outer;
    data::DBCLOSEANY();
    data::RAMKA(session::longTitle());
  });
  return ui::runMenu(info, pos, row, col, [trial] {
    if (trial)
      return ui::withBack("GENERATOR RAPORTÓW"_cp, {computing(true), printing("2 Wydruk raportu")});
    // The module's users, or the administrator; defining needs right 4 too.
    const bool access = session::USER_RIGHT(5) || session::USER_STR() == " 0";
    return ui::withBack("GENERATOR RAPORTÓW"_cp,
                        {ui::onlyIf(access, ui::entry("1 Wydruk raportu", "GR_WYDRUK", ui::sub(&printingMenu))),
                         ui::onlyIf(access && session::USER_RIGHT(4),
                                    ui::entry("2 Definiowanie raportu", "GR_DEF", ui::run(&DEF_RAP)))});
  });
}

// ---------------------------------------------------------------------------
// The functions by their names.

namespace {

// Arguments left out in a call by name arrive as empty optionals and get their defaults here.
int fkgraFn(std::optional<bool> info, std::optional<int> pos, std::optional<int> row, std::optional<int> col,
            std::optional<bool> trial) {
  return FKGRA(info.value_or(false), pos.value_or(0), row.value_or(0), col.value_or(0), trial.value_or(false));
}
std::string grChoiceFn(std::optional<bool> printFiles, std::optional<int> start) {
  return GR_CHOICE(printFiles.value_or(false), start.value_or(1));
}
std::string grWybierzFn(std::optional<int> start, std::optional<bool> trial) {
  return GR_WYBIERZ(start.value_or(1), trial.value_or(false));
}
bool ustZbiorFn(const std::string& name, const std::string& mode) { return UST_ZBIOR(name, mode); }
bool naliczFn(std::optional<bool> trial) { return NALICZ(trial.value_or(false)); }
void textViewerFn(std::optional<std::string> name) { TEXTVIEWER(name.value_or("")); }
int mcnumfinFn(int month) { return MCNUMFIN(month, data::fiscalStart().month); }
std::string tablanFn(const std::string& stored) {
  // Text that does not parse as a stored value gives an empty string, and TABLAN is not called.
  std::optional<Value> parsed = fromStoredForm(stored);
  return parsed ? TABLAN(*parsed, LENWYR()) : std::string();
}

void grEwidFn(const std::string& name) { GR_EWID(name); }

constexpr eval::FnRow kGeneratorFunctions[] = {
    {"FKGRA", eval::typed<&fkgraFn>},
    {"GR_CHOICE", eval::typed<&grChoiceFn>},
    {"GR_WYBIERZ", eval::typed<&grWybierzFn>},
    {"UST_ZBIOR", eval::typed<&ustZbiorFn>},
    {"NALICZ", eval::typed<&naliczFn>},
    {"WYNIKI", eval::typed<&WYNIKI>},
    {"DEF_RAP", eval::typed<&DEF_RAP>},
    {"TEXTVIEWER", eval::typed<&textViewerFn>},
    {"MCNUMFIN", eval::typed<&mcnumfinFn>},
    {"TABLAN", eval::typed<&tablanFn>},
    {"GR_EWID", eval::typed<&grEwidFn>},
    {"WYBLIST", eval::typed<&WYBLIST>},
    {"OLDGR_EWID", eval::typed<&OLDGR_EWID>},
    {"OLDGRPUS", eval::typed<&OLDGRPUS>},
};

}  // namespace

void registerGeneratorFunctions() {
  eval::registerFunctions(kGeneratorFunctions);
  registerRowCallbacks();
}

}  // namespace zux::repgen
