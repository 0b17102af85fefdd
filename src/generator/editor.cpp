// The algorithm editor: an algorithm chosen, or a new one named (and copied
// from another), its header edited in the header form and written into the
// list, then its rows in the rows register.
#include <algorithm>
#include <cctype>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "fintools/forms.hpp"
#include "generator/algorithm_internal.hpp"
#include "generator/editor.hpp"
#include "generator/generator.hpp"
#include "generator/internal.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/files.hpp"
#include "session/login.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/globals.hpp"
#include "ui/support.hpp"

namespace zux::generator {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;
using namespace detail;

// ---------------------------------------------------------------------------
// The name of a new algorithm and its copy.

bool validAlgorithmName(const std::string& name) {
  // Surrounding blanks are ignored, and what remains must be 1 to 8 letters, digits or
  // underscores: "PK_01" passes, while "PK-01" and the nine characters of "ALGORYTM1" do not.
  const std::string n = text::trim(name);
  if (n.empty() || n.size() > 8) return false;
  return std::all_of(n.begin(), n.end(), [](char c) {
    // isalnum is undefined for negative values, which a plain char above 127 can have, hence the
    // cast.
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_';
  });
}

bool LISTALG(const std::string& from, const std::string& to) {
  ZUX_PROCEDURE("LISTALG");
  const std::string folder = algorithmFolder();
  const std::string source = folder + text::asciiUpper(from), target = folder + text::asciiUpper(to);
  if (!copyOver(source + ".ALG", target + ".ALG")) return false;
  // The index goes with the rows (the same records in the same places); one
  // that cannot be copied is built again at the next opening.
  if (fileExists(source + ".NTX") && !copyOver(source + ".NTX", target + ".NTX")) removeFile(target + ".NTX");
  return true;
}

// Gives the upper-case name to edit, or nothing when the user leaves the form, chooses no source,
// or the copy fails. `copied` turns true only after a successful copy, and editHeader relies on it
// to decide what Esc means.
std::optional<std::string> FA1(bool& copied) {
  ZUX_PROCEDURE("FA1");
  copied = false;
  std::string name;
  for (;;) {
    // Wider than a name may be, so that a longer one is told, not cut.
    auto typed = data::forms::slot(Value(text::padRight(name, 12)));
    if (data::forms::ask("", {data::forms::entry(0, typed, "cNazwa",
                                                 "Nazwa zbioru z algorytmami (bez rozszerzenia) ", "@!")}) == 0)
      return std::nullopt;
    // The name is kept from one round to the next, so after a refusal the form shows what was
    // typed instead of starting blank.
    name = typed->isText() ? text::asciiUpper(text::trim(typed->text())) : std::string();
    if (validAlgorithmName(name)) break;
    data::alert("Błędna nazwa zbioru"_cp);
  }
  // An algorithm of that name is edited as it is: nothing is copied over it.
  if (fileExists(algorithmFolder() + name + ".ALG")) return name;
  if (data::alert("Czy skopiować istniejący algorytm pod podaną nazwę ?"_cp, {"TAK", "NIE"}) == 1) {
    std::optional<std::string> source = WYBOR(false);
    // An empty choice counts as giving up here, whereas PKALG reads an empty choice as a request
    // for a new algorithm.
    if (!source || source->empty()) return std::nullopt;
    if (!LISTALG(*source, name)) {
      data::alert("Błąd kopiowania "_cp);
      return std::nullopt;
    }
    copied = true;
  }
  return name;
}

// ---------------------------------------------------------------------------
// The header form.

namespace {

eval::BlockPtr always(std::function<bool()> fn) {
  return eval::makeBlock([fn = std::move(fn)](Args&) { return Value(fn()); });
}
eval::BlockPtr check(std::function<bool()> fn) { return always(std::move(fn)); }

// A file-name field (the variable `name`): completed with the extension, a
// missing file refused ("Brak zbioru ...") when it must exist.
bool fileField(const std::string& name, const char* extension, bool mustExist) {
  std::string value = textVar(name);
  const int code = session::checkFileName(value, int(value.size()), extension, false, mustExist ? 2 : 0);
  // The checked name is stored before the verdict is looked at, so the field shows it in the form
  // the check left it in even when it is refused.
  eval::varSet(name, Value(value));
  if (code == session::kFileAccepted) {
    data::uiCmt("");
    return true;
  }
  data::uiComment(session::validFileMessage(code, value));
  return false;
}
bool letterField(const std::string& name) {
  // Only a capital T or N is accepted; an empty field is refused too. The picture "!" of these
  // fields turns typed letters into capitals.
  std::string v = text::trim(textVar(name));
  return v == "T" || v == "N";
}

}  // namespace

// Edits the R_ variables in place and touches no table: the caller fills them beforehand and reads
// them back afterwards, as editHeader does with headerToVariables and headerFromVariables. Esc
// gives false but does not undo what was already entered.
bool GETPAR(const std::string& title) {
  ZUX_PROCEDURE("GETPAR");
  const bool edit = session::USER_RIGHT(4);
  const int bottom = std::min(24, con::maxRow());
  Value saved = ui::SSCREEN(3, 0, bottom, 79);
  // The guard puts back the same rectangle that is cleared below, on every way out of the form.
  os::ScopeGuard back([&] { ui::RSCREEN(saved); });
  const std::string colour = ui::C_S();
  con::scroll(3, 0, bottom, 79);
  con::boxSingle(3, 0, bottom, 79, colour);
  const std::string head = text::trim(title);
  // The two blanks around the title are counted in: a title of 30 characters starts at (80 - 30 -
  // 2) / 2 = 24. The lower bound of 1 keeps a long title off the corner of the box.
  ui::put(3, std::max(1, (80 - int(head.size()) - 2) / 2), " " + head + " ", colour);
  std::vector<con::GetPtr> gets;
  auto field = [&](int row, int col, const std::string& name, const std::string& picture,
                   std::function<bool()> valid = nullptr) {
    auto g = ui::GETNEW(row, col, variableBlock(name), name, picture);
    if (valid) g->postBlock = check(std::move(valid));
    // A pre-block that answers false keeps the cursor out of the field, so a user without the
    // right sees the values but cannot change them.
    if (!edit) g->preBlock = always([] { return false; });
    gets.push_back(g);
  };
  struct Line {
    int row;
    std::string label;
    const char* name;
    const char* picture;
  };
  const Line lines[] = {
      {5, "                         Opis algorytmu   ", "R_OPIS_M", "@KS30"},
      {6, " Zbiór wejściowy - dane do tworzenia PK  "_cp, "R_WEJ", "@!S30"},
      {7, "     Zbiór indeksowy zbioru wejściowego  "_cp, "R_WEJI", "@!S30"},
      {8, "        Pole do kontroli daty dokumentu  ", "R_POLKMIES", "@KS30"},
      {9, "    Pole do zapisu miesiąca księgowania  "_cp, "R_POLAMIES", "@KS30"},
      {10, "  Czy księgować tylko nowe pozycje(t,n)  "_cp, "R_PRZYROST", "!"},
      {11, "Zbiór wyjściowy - polecenia księgowania  "_cp, "R_WYJ", "@!S30"},
      {12, "Kompensacja poleceń księgowania? (t,n)?  "_cp, "R_KOM", "!"},
  };
  // Only the main input file must exist. Its index and the output may still be missing, since only
  // their names are checked. The lambda for the letter fields copies `name`, because it runs
  // during READMODAL, after this loop has ended.
  for (const Line& l : lines) {
    const std::string& label = l.label;
    ui::put(l.row, 1, label, colour);
    const std::string name = l.name;
    std::function<bool()> valid;
    if (name == "R_WEJ") valid = [] { return fileField("R_WEJ", "DBF", true); };
    else if (name == "R_WEJI") valid = [] { return fileField("R_WEJI", "NTX", false); };
    else if (name == "R_WYJ") valid = [] { return fileField("R_WYJ", "DBF", false); };
    else if (name == "R_PRZYROST" || name == "R_KOM") valid = [name] { return letterField(name); };
    field(l.row, 1 + int(label.size()), name, l.picture, std::move(valid));
  }
  // The bulk default.
  gets.push_back(checkBoxOver(13, 1, "R_DEF", "       Domyślny w operacjach zbiorczych   "_cp, edit));
  ui::put(15, 1, "Nr zb.pom.│Zbiór wejściowy      │Zbiór indeksowy      │Relacje do zb. głównego"_cp, colour);
  // The seven related tables take rows 16 to 22, with their variables numbered from 1. `nr` is
  // captured by value because the checks run long after the loop.
  for (int n = 1; n <= 7; ++n) {
    const int row = 15 + n;
    const std::string nr = std::to_string(n);
    ui::put(row, 1, "   " + nr + "      \xb3", colour);
    field(row, 12, "R_WEJ" + nr, "@!S21", [nr] { return fileField("R_WEJ" + nr, "DBF", false); });
    ui::put(row, 33, "\xb3", colour);
    field(row, 34, "R_IND" + nr, "@!S21", [nr] { return fileField("R_IND" + nr, "NTX", false); });
    ui::put(row, 55, "\xb3", colour);
    field(row, 56, "R_REL" + nr, "@KS22");
  }
  const int buttons = std::min(23, bottom);
  gets.push_back(ui::BUTTONOK(nullptr, {}, buttons, edit ? 30 : 36));
  if (edit) gets.push_back(ui::BUTTONCANCEL(nullptr, {}, buttons, 38));
  ui::READMODAL(gets, 0, 0, nullptr, true);
  return con::lastKey() != con::K_ESC;
}

// ---------------------------------------------------------------------------
// The editor.

namespace {

// The header of the list's current record, or the defaults of a new one.
Header defaults() {
  Header h;
  h.output.clear();
  h.compensation = "N";
  h.onlyNew = "T";
  return h;
}

bool worthKeeping(const Header& h) {
  // Only the file names and a compensation other than "N" count. A description alone does not, so
  // such a new algorithm gets no entry in the list, yet its rows can still be edited.
  if (!h.input.empty() || !h.output.empty() || text::asciiUpper(h.compensation) != "N") return true;
  return std::any_of(h.related.begin(), h.related.end(), [](const Related& r) { return !r.table.empty(); });
}

void putHeader(xbase::Area& a, const std::string& name, const Header& h) {
  // Fields the list lacks are skipped silently. The values go into the current record, so the
  // caller has to position the table first and commit afterwards.
  auto put = [&a](const std::string& f, const std::string& v) {
    if (a.fieldPos(f) > 0) a.put(f, Value(v));
  };
  put("OPIS_M", h.description);
  put("NAZWA", name);
  put("WEJ", h.input);
  put("WYJ", h.output);
  put("KOM", h.compensation);
  // The fields are numbered from 1 and the vector from 0: WEJ1, REL1 and IND1 come from
  // related[0].
  for (int n = 1; n <= 7; ++n) {
    const Related& r = h.related[std::size_t(n - 1)];
    put("WEJ" + std::to_string(n), r.table);
    put("REL" + std::to_string(n), r.relation);
    put("IND" + std::to_string(n), r.index);
  }
  put("POLKMIES", h.monthField);
  put("POLAMIES", h.markField);
  put("PRZYROST", h.onlyNew);
  put("WEJI", h.inputIndex);
  put("DEFAULT", h.preselected ? "T" : "");
}

// Rows without an ordinal get the next multiples of 10 after the highest one,
// each under its record lock. False (said) when the rows cannot be opened or
// a row is held elsewhere.
bool numberRows(const std::string& name) {
  const std::string file = algorithmFolder() + name + ".ALG";
  // A new algorithm that was not copied has no rows file yet, so there is nothing to number and
  // the editor goes on.
  if (!fileExists(file)) return true;
  data::SavedArea caller = data::SAREA();
  os::ScopeGuard back([&] {
    closeAlias("ALG");
    data::RAREA(caller);
  });
  eval::varSet("AZB", Value(name));
  if (!data::TAVOOPEN(kRowsNumber, "ALG", "HSE")) {
    data::alert("Błąd otwarcia "_cp + name + ".DBF. Przetwarzanie niemożliwe."_cp);
    return false;
  }
  xbase::Area& a = *xbase::workspace().find("ALG");
  xbase::workspace().select(a.number());
  const int lp = a.fieldPos("LP");
  if (lp == 0) return true;
  long highest = 0;
  // The blank rows are only noted during the scan, because the highest ordinal is not known before
  // its end. They are then numbered in the order the scan met them.
  std::vector<uint32_t> missing;
  for (a.goTop(); !a.eof(); a.skip()) {
    const std::string v = text::trim(a.raw(lp));
    if (v.empty()) missing.push_back(a.recno());
    else highest = std::max(highest, std::atol(v.c_str()));
  }
  const int width = a.structure()[std::size_t(lp - 1)].width;
  for (uint32_t recno : missing) {
    a.goTo(recno);
    if (!data::LOCKREC(false)) {
      data::alert("Brak dostępu do zbioru "_cp + name + ".DBF");
      return false;
    }
    // Rounds up to the next multiple of 10, strictly above the last number: after 37 come 40 and
    // 50, after 40 comes 50, and a table without ordinals starts at 10. Each row is committed
    // separately, so a lock refused midway leaves the earlier rows numbered.
    highest = (highest / 10 + 1) * 10;
    a.put(lp, Value(text::padLeft(std::to_string(highest), width)));
    a.commit();
    a.unlock();
  }
  return true;
}

// Steps of one algorithm: the list opened alone, its header, the form, the
// header written. False when the editor ends.
bool editHeader(const std::string& name, bool copied, bool& openRegister) {
  // Set to true only at the very end, so on every early return the caller does not open the rows
  // register.
  openRegister = false;
  data::SavedArea caller = data::SAREA();
  os::ScopeGuard back([&] {
    closeAlias("PAR");
    data::RAREA(caller);
  });
  if (!data::TAVOOPEN(kListNumber, "PAR", "XAP")) return false;
  xbase::Area& par = *xbase::workspace().find("PAR");
  const bool found = findName(par, name);
  Header h = found ? headerOf(par) : defaults();
  if (!numberRows(name)) return false;
  headerToVariables(name, h);
  // Esc ends the editor without writing the header, except after a copy: the rows file already
  // exists then, so the work continues with the header as the variables hold it.
  if (!GETPAR(" PARAMETRY ALGORYTMU  "_cp + name) && !copied) return false;
  h = headerFromVariables();
  if (worthKeeping(h)) {
    xbase::workspace().select(par.number());
    // A new record is appended only now, after the form, so giving up with Esc leaves no empty
    // entry in the list. An algorithm already listed is written into the record findName stood on.
    if (!found && !par.append()) {
      data::alert("Błąd zapisu do zbioru "_cp + "PAR.WZO");
      return false;
    }
    if (!found) par.goBottom();
    putHeader(par, name, h);
    par.commit();
  }
  openRegister = true;
  return true;
}

}  // namespace

void PKALG() {
  ZUX_PROCEDURE("PKALG");
  const std::string colour = ui::C_S();
  // Each round draws the frame again and offers the list. Leaving the list ends the editor, and so
  // does a false from editHeader, while giving up the name of a new algorithm returns to the list.
  for (;;) {
    con::scroll(3, 0, con::maxRow(), con::maxCol());
    con::boxSingle(3, 0, std::min(23, con::maxRow()), 79, colour);
    ui::put(3, 24, " ALGORYTMY TWORZENIA PACZKI PK ", colour);
    std::optional<std::string> chosen = WYBOR(session::USER_RIGHT(4));
    if (!chosen) return;
    std::string name = *chosen;
    bool copied = false;
    if (name.empty()) {
      std::optional<std::string> typed = FA1(copied);
      if (!typed) continue;
      name = *typed;
    }
    name = text::asciiUpper(text::trim(name));
    eval::varSet("AZB", Value(name));
    bool openRegister = false;
    if (!editHeader(name, copied, openRegister)) return;
    // By now editHeader has closed the list and selected the former area again, so the register
    // does not run with the list held open.
    if (openRegister) PKEWID1(name);
  }
}

namespace {

const eval::FnRow kEditorFunctions[] = {
    {"PKALG", [](Args&) {
       PKALG();
       return Value();
     }},
    {"GETPAR", [](Args& a) { return Value(GETPAR(a.size() > 0 && a[0].isText() ? a[0].text() : std::string())); }},
    {"FA1", [](Args& a) {
       // The flag reaches the calling expression only if its first argument was passed by
       // reference; the name is the result, and an empty Value stands for giving up.
       bool copied = false;
       std::optional<std::string> name = FA1(copied);
       if (a.byRef(0)) a.set(0, Value(copied));
       return name ? Value(*name) : Value();
     }},
    {"LISTALG", [](Args& a) {
       // A missing or non-text argument becomes an empty name instead of failing here.
       auto t = [&a](std::size_t i) { return i < a.size() && a[i].isText() ? a[i].text() : std::string(); };
       return Value(LISTALG(t(0), t(1)));
     }},
};

}  // namespace

void registerEditorFunctions() {
  eval::registerFunctions(kEditorFunctions);
  registerRowsFunctions();
}

}  // namespace zux::generator
