// The legacy register kernel: the questions of its table, the table opened
// under ALG, the register over it and the callbacks the type's functions and
// the booking generator's registers use.
#include "registers/legacy.hpp"

#include <algorithm>
#include <vector>

#include "data/areas.hpp"
#include "data/by_name.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/callback.hpp"
#include "registers/callback_internal.hpp"
#include "session/session.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/globals.hpp"
#include "ui/menu.hpp"
#include "ui/support.hpp"

namespace zux::registers {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace {

constexpr const char* kAlias = "ALG";

// A missing variable and one that holds no text both give an empty string.
std::string textVar(const char* name) {
  std::optional<Value> v = eval::varValue(name);
  return v && v->isText() ? v->text() : std::string();
}
// The type code of the running kernel.
std::string type() { return text::trim(textVar("ZBS")); }
bool errorFlagged() {
  std::optional<Value> v = eval::varValue("BLAD");
  return v && v->isNumber() && v->number() != 0;
}

// The file part of a name: drive and folder cut off.
std::string fileOnly(const std::string& name) {
  // Cuts after the last separator of either kind: "C:\DANE\KP.DBF" gives "KP.DBF", and "C:KP"
  // gives "KP".
  std::string t = text::trim(name);
  std::size_t cut = t.find_last_of("\\/:");
  return cut == std::string::npos ? t : t.substr(cut + 1);
}
bool hasExtension(const std::string& name) { return name.find('.') != std::string::npos; }
// Cuts at the first dot; a name without one comes back whole, because substr then gets npos as its
// length.
std::string baseName(const std::string& name) { return name.substr(0, name.find('.')); }
std::string tableFile(const std::string& name) { return hasExtension(name) ? name : name + ".DBF"; }
std::string indexFile(const std::string& name) { return hasExtension(name) ? name : name + ".NTX"; }

// The error signal at a fixed place.
void fail(int row, int col, const std::string& text) {
  con::say(row, col, text);
  ui::BLAD();
}
void waitKey() { con::inkeyWait(0); }

// An entry field at (row, col) over a text value, read alone; nothing on Esc.
std::optional<std::string> ask(int row, int col, const std::string& initial, const std::string& picture,
                               eval::BlockPtr valid = nullptr) {
  Value v(initial);
  // The block reads and writes the local v by reference: called with a value it stores it, without
  // one it returns the current value. That holds because READMODAL finishes before this function
  // returns.
  auto g = ui::GETNEW(row, col, eval::makeBlock([&v](Args& a) {
                        if (a.size() > 0) v = a[0];
                        return v;
                      }),
                      "cZb", picture);
  if (valid) g->postBlock = std::move(valid);
  ui::READMODAL({g});
  // Esc must be told from an empty entry: Esc gives nullopt, while a cleared field gives a text
  // that callers replace with their own default.
  if (con::lastKey() == con::K_ESC) return std::nullopt;
  return v.isText() ? v.text() : std::string();
}

// The kernel's table opened under ALG (a one-off entry) with the index file
// when one is given.
bool openTable(const KernelTable& t, bool withIndex) {
  data::AdHoc a;
  a.alias = kAlias;
  a.folder = ".\\";
  a.dbf = tableFile(t.file);
  std::optional<data::CatalogueEntry> e = data::TAVOFILE(kKernelArea, &a);
  if (!e || !data::DBFOPEN(&*e)) return false;
  xbase::Area* alg = xbase::workspace().find(kAlias);
  if (!alg) return false;
  xbase::workspace().select(alg->number());
  // IND passes false because it opens the table to build the index. The goTop comes after the
  // index is set, so the first record is the first in index order.
  if (withIndex) data::RESTIND({indexFile(t.index)});
  alg->goTop();
  return true;
}

// The booking generator's hooks of its registers: its start (the table
// opened), its end and its screen. Empty until the generator registers its own
// under the same names (whichever is set up first).
constexpr const char* kOpenHook = "EWIDUPK";
constexpr const char* kCloseHook = "KONEWID";
constexpr const char* kScreenHook = "EWIDEKR";
Value generatorHook(const std::string& name) { return data::callRequiredByText(name); }

// The type's own function, named by text.
Value typeFunction(const std::string& suffix, bool before = false) {
  // For type KP, "START" names KPSTART, while with before set "IND" names INDKP. type() reads ZBS,
  // so ZBS must be set before any call.
  return data::callRequiredByText(before ? suffix + type() : type() + suffix);
}

}  // namespace

KernelTable kernelTable(const std::string& spec) {
  std::vector<std::string> words;
  std::string cur;
  // The added blank closes the last word, and empty words are dropped, so repeated blanks do no
  // harm.
  for (char c : text::trim(spec) + " ") {
    if (c == ' ') {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  KernelTable t;
  if (!words.empty()) t.type = eval::upper(words[0]);
  // Missing words are derived from those before them: "kp" gives KP for type, file and index,
  // while "kp c:\dane\kp01.dbf" gives type KP, file KP01.DBF and index KP01. An empty spec gives
  // an empty type, which EWIDKER1 refuses.
  t.file = words.size() > 1 ? eval::upper(fileOnly(words[1])) : t.type;
  t.index = words.size() > 2 ? eval::upper(fileOnly(words[2])) : baseName(t.file);
  return t;
}

std::optional<KernelTable> CZYTZB(const std::string& allowedTypes, bool* missing) {
  if (missing) *missing = false;
  const std::string allowed = eval::upper(allowedTypes);
  // The first allowed type is offered as the answer.
  std::string first = text::trim(allowed.substr(0, allowed.find(' ')));
  KernelTable t;
  con::say(10, 10, "Podaj typ zbioru             ");
  data::uiCmt("Dopuszczalne typy zbiorów: "_cp + allowedTypes);
  std::string typed = text::padRight(first, 15);
  for (;;) {
    std::optional<std::string> answer = ask(10, 40, typed, "@!");
    if (!answer) return std::nullopt;
    typed = *answer;
    t.type = eval::upper(text::trim(typed));
    // A type is matched together with the blank behind it, so the last type in allowedTypes needs
    // a trailing blank too. A refused entry stays in the field to be corrected, and Esc is the way
    // out.
    if (!t.type.empty() && allowed.find(t.type + " ") != std::string::npos) break;
    ui::BELL();
  }
  data::uiCmt("");
  con::say(10, 40, text::padRight(t.type, 15));
  Value nsyst = eval::varValue("NSYST").value_or(Value());
  // NSYST, when it holds text, supplies the proposed table name; otherwise the type does.
  std::string file = nsyst.isText() ? text::trim(nsyst.text()) : t.type;
  con::say(12, 10, "Podaj nazwę zbioru lub Enter "_cp);
  std::optional<std::string> answer = ask(12, 40, text::padRight(file, 30), "@!");
  if (!answer) return std::nullopt;
  // A typed name keeps no drive or folder either: the table is the current folder's.
  t.file = eval::upper(fileOnly(*answer));
  if (t.file.empty()) t.file = t.type;
  con::say(12, 40, text::padRight(t.file, 30));
  t.index = baseName(t.file);
  if (!data::dataFileExists(tableFile(t.file))) {
    fail(15, 10, "Zbiór "_cp + t.file + " nie istnieje");
    // A missing table is not the same as Esc: the answers so far are returned and the flag tells
    // the caller that the message is already on the screen. The index is not asked for.
    if (missing) *missing = true;
    return t;
  }
  con::say(14, 10, "Podaj nazwę indeksu lub Enter"_cp);
  answer = ask(14, 40, text::padRight(t.index, 30), "@!");
  if (!answer) return std::nullopt;
  std::string index = eval::upper(fileOnly(*answer));
  // An empty answer keeps the index named after the table.
  if (!index.empty()) t.index = index;
  con::say(14, 40, text::padRight(t.index, 30));
  return t;
}

bool SPRZB(const std::string& file) {
  if (data::dataFileExists(tableFile(file))) return true;
  fail(15, 10, "Zbiór "_cp + file + " nie istnieje");
  return false;
}

bool IND(const KernelTable& t) {
  // An index file that exists is accepted as it is; the user is asked only when there is none.
  if (data::dataFileExists(indexFile(t.index))) return true;
  std::string choice = "I";
  int chosen = ui::MENUPION(15, 60, choice, "Indeksowanie Rezygnacja");
  if (chosen != 1) {
    fail(15, 10, "Rezygnacja!!!");
    return false;
  }
  // The index is built on the table opened without one, by the type's own IND function. The table
  // is then closed again, and EWIDKER1 opens it anew with the index. Success is judged by whether
  // the index file now exists, not by what the function returned.
  if (!openTable(t, false)) return false;
  data::uiCmt("Indeksowanie zbioru "_cp + t.file + "....");
  typeFunction("IND", true);
  data::uiCmt("Indeksowanie skończone"_cp);
  data::TAVOCLOSE(kKernelArea);
  return data::dataFileExists(indexFile(t.index));
}

void EWIDKER1(const std::optional<std::string>& spec, const std::string& allowedTypes) {
  eval::ProcFrame frame("EWIDKER1");
  eval::PrivateScope privates;
  // These must exist before the questions and the type's functions run: type() reads ZBS and
  // errorFlagged() reads BLAD. As privates they end with this call.
  privates.declare("ZBS", Value(""));
  privates.declare("ZZ", Value(""));
  privates.declare("BLAD", Value(0));
  for (const char* name : {"LP", "LS", "LW", "MAXW", "ZN"}) eval::publicVar(name, Value(0));
  const std::string name = session::GCFGNSS();
  // The start column is capped at 71, so a long name cannot push it past the right edge of the
  // cleared strip.
  con::scroll(2, std::min(int(name.size()), 71), 2, 71);
  con::scroll(4, 0, con::maxRow(), con::maxCol());
  con::boxSingle(3, 0, 23, 79, ui::C_S());

  KernelTable t;
  bool missing = false;
  if (spec) {
    t = kernelTable(*spec);
  } else {
    std::optional<KernelTable> asked = CZYTZB(allowedTypes, &missing);
    if (!asked) return;
    t = *asked;
  }
  eval::varSet("ZBS", Value(t.type));
  eval::varSet("ZZ", Value(t.file));
  // CZYTZB has already checked a typed answer, but a type from spec meets its first check here. An
  // empty type is refused separately, since a lone blank would be found in the list.
  if (t.type.empty() || eval::upper(allowedTypes).find(t.type + " ") == std::string::npos) {
    fail(10, 10, "Brak obsługi zbioru typu "_cp + t.type);
    waitKey();
    return;
  }
  // When USE exists, the hook takes over opening, and the kernel's own checks of table and index
  // are skipped. The hook reports failure through BLAD.
  if (eval::varExists("USE")) {
    // The generator's start hook opens the table.
    generatorHook(kOpenHook);
    if (errorFlagged()) return;
  } else {
    // If missing is set, CZYTZB has already shown the message, and the short circuit keeps SPRZB
    // from showing it again.
    if (missing || !SPRZB(t.file)) {
      waitKey();
      return;
    }
    if (!IND(t)) {
      waitKey();
      return;
    }
    if (!openTable(t, true)) {
      waitKey();
      return;
    }
  }
  // The type's START and KAS functions run with ALG open and before the register over it starts.
  typeFunction("START");
  typeFunction("KAS");
  EWIDKER2();
}

void EWIDKER2() {
  CallbackDefinition d;
  d.top = 22;
  d.left = 15;
  d.bottom = 22;
  d.right = 78;
  d.area = Value(kAlias);
  d.filter = Value(".t.");
  d.name = type();
  d.reuse = Value(true);
  d.rowsPerRecord = Value(1);
  // One help name per bar item. The seventh and ninth are empty, matching the two labels that
  // STR_FUN blanks.
  std::vector<Value> help;
  for (const char* h : {"EW_PSZUKAJ", "EW_PNASTEP", "EW_PPOPRZ", "EW_PDOPISZ", "EW_PAKTUAL", "EW_PKASUJ", "",
                        "EW_PWYDRUK", "", "EW_PZAKON"})
    help.emplace_back(h);
  d.help = Value::array(std::move(help));
  EWIDENGR(d);
  // The closing hook runs before the tables are closed, so it can still work with them.
  generatorHook(kCloseHook);
  data::DBCLOSEANY();
  data::TAVOCLOSE(kKernelArea);
}

// ---------------------------------------------------------------------------
// Callbacks.

namespace {
// The record a move stopped at with its end text: its redisplay keeps the
// flag (and so the text); any other record is shown afresh.
uint32_t flaggedAt = 0;
}  // namespace

void WYSWIETL() {
  xbase::Area* alg = xbase::workspace().find(kAlias);
  // Clears the flag unless this is the record where stepRecord stopped at an end. Without that
  // exception the redisplay would wipe the end message at once.
  if (!alg || alg->recno() != flaggedAt) {
    flaggedAt = 0;
    ui::globals::setBLAD(0);
  }
  // No open table is treated like the end of the table, and the deleted check further down repeats
  // both conditions before it looks at a record.
  if (!alg || alg->eof()) {
    con::say(4, 65, "Koniec zbioru");
    ui::BELL();
    ui::globals::setBLAD(1);
  } else if (alg->bof()) {
    con::say(4, 65, "Początek     "_cp);
    ui::BELL();
    ui::globals::setBLAD(1);
  }
  // Written at the same place as the end texts, so the deleted notice replaces them.
  if (alg && !alg->eof() && alg->deleted()) {
    con::say(4, 65, "Skasowany    ");
    typeFunction("ZGAS");
  } else if (errorFlagged()) {
    typeFunction("ZGAS");
  } else {
    // Thirteen blanks, the length of the texts this function writes there, such as "Koniec
    // zbioru".
    con::say(4, 65, std::string(13, ' '));
    typeFunction("UST");
    WYSW1();
  }
  if (eval::varExists("EKR")) generatorHook(kScreenHook);
}

void WYSW1() {
  const std::string standard = con::getColor();
  // The enhanced colour is the second item of the colour string: "W/B,N/W,B" gives "N/W", and
  // "N/W,N/W" is then set so that plain output uses it too. Without a comma the whole string is
  // used.
  std::string enhanced = standard;
  if (std::size_t comma = standard.find(','); comma != std::string::npos) {
    enhanced = standard.substr(comma + 1);
    enhanced = enhanced.substr(0, enhanced.find(','));
  }
  con::setColor(enhanced + "," + enhanced);
  // Puts the colour back on every way out, including an exception from the type's display
  // function.
  os::ScopeGuard back([&standard] { con::setColor(standard); });
  typeFunction("WYSW");
}

void STR_FUN() {
  Value labels = cb::AM_K();
  if (!labels.isArray()) return;
  // Works on a copy of the items and installs a new array, leaving the one AM_K held unchanged.
  // Indexes 6 and 8 are the seventh and ninth labels, and a shorter list is left as it is.
  std::vector<Value> items = labels.array()->items;
  // No groups and no special functions in the kernel's registers.
  for (std::size_t i : {6u, 8u})
    if (i < items.size()) items[i] = Value("");
  cb::AM_K.set(Value::array(std::move(items)));
}

bool NICF() { return true; }

bool SPFUN() { return con::lastKey() != con::K_ESC; }

namespace {

// One record on; past an end the record at that end with the message.
void stepRecord(int dir) {
  xbase::Area* alg = xbase::workspace().find(kAlias);
  if (!alg) return;
  // The old flag is dropped before the move, so a message from an earlier end does not stick to
  // the new record.
  flaggedAt = 0;
  ui::globals::setBLAD(0);
  alg->skip(dir);
  bool beyond = dir > 0 ? alg->eof() : alg->bof();
  if (beyond) {
    // The skip has gone past the last or first record, so the area is brought back to a real one.
    // flaggedAt is taken after that and before ODTW_STR, because WYSWIETL compares it with the
    // record then current.
    dir > 0 ? alg->goBottom() : alg->goTop();
    fail(4, 65, dir > 0 ? "Koniec zbioru" : "Początek zbioru"_cp);
    flaggedAt = alg->recno();
  }
  ODTW_STR();
}

}  // namespace

void NASTEPPK() { stepRecord(1); }
void POPRZEPK() { stepRecord(-1); }

void PGDU_PK(const std::string& letter) {
  std::string l = eval::upper(text::trim(letter));
  if (l == "N") NASTEPPK();
  else if (l == "P") POPRZEPK();
}

void STARTPK() {
  // The names in the list are positional. Those with the nt prefix are specific to the register:
  // an NT of "kp" gives "kpszuk", "kpekr" and so on, while the others are the shared callbacks of
  // this kernel, with "nicf" filling two places.
  const std::string nt = text::trim(cb::NT().isText() ? cb::NT().text() : std::string());
  std::vector<Value> names{Value("wyswietl"), Value(nt + "szuk"),  Value("nicf"),        Value(nt + "ekr"),
                           Value("Str_fun"),  Value(nt + "zapi"),  Value(nt + "ust"),     Value(nt + "wczyt"),
                           Value("Spfun"),    Value("nicf")};
  cb::AM_P.set(Value::array(std::move(names)));
}

FieldClause kontrwClause(const std::string& clause, const std::string& flag) {
  // The "!" flag overrides the clause: upper-case picture, no validation.
  if (text::trim(flag) == "!") return {"@!", ""};
  // Keywords are searched in an upper-cased copy, but the pieces are cut from the original, so
  // string literals keep their case.
  const std::string upper = eval::upper(clause);
  FieldClause c;
  std::size_t pict = upper.find("PICT");
  // Without PICT both parts stay empty, even if the clause has a VALID.
  if (pict == std::string::npos) return c;
  std::size_t from = pict + 4;
  if (from < clause.size() && clause[from] == ' ') ++from;
  std::size_t valid = upper.find("VALID", from);
  std::string pictureText = clause.substr(from, valid == std::string::npos ? std::string::npos : valid - from);
  // The picture is an expression to evaluate. In PICT "999" VALID r_ILE>0 the text between the
  // keywords is "999" with its quotes, which evaluates to 999, and the rest, r_ILE>0, is kept as
  // text for KONTRW to compile.
  Value p = eval::evaluate(text::trim(pictureText));
  c.picture = p.isText() ? p.text() : std::string();
  if (valid != std::string::npos) {
    std::size_t v = valid + 5;
    if (v < clause.size() && clause[v] == ' ') ++v;
    c.valid = text::trim(clause.substr(v));
  }
  return c;
}

bool KONTRW(const std::string& field, const std::string& clause, const std::string& flag, int row, int col) {
  const std::string name = "r_" + text::trim(field);
  // A variable that does not exist counts as empty. The check is repeated after each read, since
  // the field writes straight into that variable.
  auto empty = [&name] {
    std::optional<Value> v = eval::varValue(name);
    return !v || v->empty();
  };
  // After Esc the user is not asked again; the answer only says whether the field is filled.
  if (con::lastKey() == con::K_ESC) return !empty();
  const FieldClause c = kontrwClause(clause, flag);
  // Asks until the field is filled or BLAD is set. Esc inside the loop sets BLAD, which is what
  // ends it, and the result is then false if the field is still empty.
  while (empty() && !errorFlagged()) {
    ui::KOMENT("Pole nie wypełnione"_cp, std::nullopt, true);
    // The name is captured by value, so the block does not depend on this call's locals.
    auto g = ui::GETNEW(row, col, eval::makeBlock([name](Args& a) {
                          if (a.size() > 0) eval::varSet(name, a[0]);
                          return eval::varValue(name).value_or(Value(""));
                        }),
                        name, c.picture);
    if (!c.valid.empty()) g->postBlock = eval::compileBlock(c.valid);
    ui::READMODAL({g});
    if (con::lastKey() == con::K_ESC) ui::globals::setBLAD(1);
  }
  return !empty();
}

bool OKKROK(double start, double step) {
  xbase::Area* alg = xbase::workspace().find(kAlias);
  const double count = alg ? double(alg->recCount()) : 0;
  // Checks that the last number of a run over all records fits in six digits. From 999990 in steps
  // of 5, two records end at 999995 and pass; three would reach 1000000 and fail.
  return start + (count - 1) * step <= 999999;
}

// ---------------------------------------------------------------------------
// Registration.

namespace {

std::string textArg(const Args& a, std::size_t i) { return i < a.size() && a[i].isText() ? a[i].text() : std::string(); }
int intArg(const Args& a, std::size_t i) { return i < a.size() && a[i].isNumber() ? int(a[i].number()) : 0; }

Value ewidker1(Args& a) {
  std::optional<std::string> spec;
  // A first argument that is not text leaves spec empty, which makes EWIDKER1 ask for the table.
  // The allowed types are the fourth argument.
  if (a.size() > 0 && a[0].isText()) spec = a[0].text();
  EWIDKER1(spec, textArg(a, 3));
  return Value();
}

Value czytzb(Args& a) {
  std::optional<KernelTable> t = CZYTZB(textArg(a, 0));
  if (!t) return Value(false);
  // Set only after a completed dialogue; on Esc ZBS and the caller's variables stay as they were.
  // The file and index go back through the second and fourth arguments, and only when those came
  // by reference.
  eval::varSet("ZBS", Value(t->type));
  if (a.byRef(1)) a.set(1, Value(t->file));
  if (a.byRef(3)) a.set(3, Value(t->index));
  return Value(true);
}

Value unit(void (*fn)()) {
  fn();
  return Value();
}

const eval::FnRow kKernelFunctions[] = {
    {"EWIDKER1", ewidker1},
    {"EWIDKER2", [](Args&) { return unit(&EWIDKER2); }},
    {"CZYTZB", czytzb},
    {"SPRZB", [](Args& a) { return Value(SPRZB(textArg(a, 0))); }},
    {"IND", [](Args& a) { return Value(IND(kernelTable(type() + " " + textArg(a, 0)))); }},
    {"WYSW1", [](Args&) { return unit(&WYSW1); }},
    {"WYSWIETL", [](Args&) { return unit(&WYSWIETL); }},
    {"STR_FUN", [](Args&) { return unit(&STR_FUN); }},
    {"NICF", [](Args&) { return Value(NICF()); }},
    {"SPFUN", [](Args&) { return Value(SPFUN()); }},
    {"NASTEPPK", [](Args&) { return unit(&NASTEPPK); }},
    {"POPRZEPK", [](Args&) { return unit(&POPRZEPK); }},
    {"PGDU_PK",
     [](Args& a) {
       PGDU_PK(textArg(a, 0));
       return Value();
     }},
    {"STARTPK", [](Args&) { return unit(&STARTPK); }},
    {"KONTRW",
     [](Args& a) {
       // Row and column are the fifth and sixth arguments; the fourth is not read.
       return Value(KONTRW(textArg(a, 0), textArg(a, 1), textArg(a, 2), intArg(a, 4), intArg(a, 5)));
     }},
    {"OKKROK",
     [](Args& a) {
       auto n = [&a](std::size_t i) { return i < a.size() && a[i].isNumber() ? a[i].number() : 0.0; };
       return Value(OKKROK(n(0), n(1)));
     }},
};

}  // namespace

void setupLegacyKernel() {
  eval::registerFunctions(kKernelFunctions);
  static const eval::FnRow hooks[] = {{kOpenHook, [](Args&) { return Value(true); }},
                                      {kCloseHook, [](Args&) { return Value(true); }},
                                      {kScreenHook, [](Args&) { return Value(true); }}};
  // Each hook is checked and registered by itself, so a generator that has set up only some of the
  // three keeps those and gets placeholders returning true for the rest.
  for (const eval::FnRow& row : hooks)
    if (!data::canCallByText(row.name)) eval::registerFunctions(std::span<const eval::FnRow>(&row, 1));
}

}  // namespace zux::registers
