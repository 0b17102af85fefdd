// The algorithm rows register: the rows file of an algorithm run as the legacy
// kernel's register "PKK". The kernel finds every callback by name (the type
// "PKK" with "START", "KAS", "UST", "WYSW", "ZGAS", and the generator's fixed
// names); the row's working values are the variables R_LP, R_GRPOZ, R_ZERO,
// R_WAR1..R_WAR3, R_UWAGI and R_A1..R_A12.
#include <algorithm>
#include <map>

#include "booking/entry/entry_helpers.hpp"
#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "generator/algorithm_internal.hpp"
#include "generator/editor.hpp"
#include "generator/internal.hpp"
#include "output/nodata.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/legacy.hpp"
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

namespace {

constexpr int kWidth = 255;

// The area is looked up afresh at each call and is null while the table is not open, which is why
// the callers test the result.
xbase::Area* rowsArea() { return xbase::workspace().find("ALG"); }

// Pads the value to at least the given width and never cuts it, so a form field gets room to type
// in while a longer stored value survives.
void setText(const std::string& name, const std::string& value, int width = kWidth) {
  eval::varSet(name, Value(text::padRight(value, std::max(width, int(value.size())))));
}

// The screen rows of the expressions, in the order of the form: the label,
// the field A<n>.
struct Expression {
  int row;
  std::string label;
  // Not a screen column: it is the n of field A<n> and variable R_A<n>. On the screen the values
  // all start at kValueCol.
  int column;
};
// The screen order differs from the field numbers: row 14 holds A8 and row 15 holds A5. The
// labels, the display and the form all walk this list, so a change here moves all three together.
const std::vector<Expression>& expressions() {
  static const std::vector<Expression> e = {
      {10, "Strona", 1},           {11, "Nr dowodu", 2},          {12, "Ident.rozrach.", 3},
      {13, "Konto", 4},            {14, "Konto zesp.4", 8},       {15, "Wartość"_cp, 5},
      {16, "Data księg. "_cp, 11}, {17, "Data dowodu ", 10},      {18, "Data operacji ", 9},
      {19, "Dziennik ", 12},       {20, "Treść"_cp, 6},           {21, "Nazwa", 7},
  };
  return e;
}
constexpr int kValueCol = 15;
// Fewer characters are shown than the kWidth a variable holds: from column 15, 64 of them end at
// column 78, the last one inside the frame. The form's "@S64" pictures repeat this number and must
// change with it.
constexpr int kShown = 64;

// Also false when the table is not open. It decides whether the A7 row appears, since a rows file
// may lack that field.
bool hasField(const std::string& name) {
  xbase::Area* a = rowsArea();
  return a && a->fieldPos(name) > 0;
}

// An absent field and one that is not text both give an empty string, so a caller cannot tell them
// from a blank field.
std::string rowText(xbase::Area& a, const std::string& field) {
  int pos = a.fieldPos(field);
  if (pos == 0) return {};
  Value v = a.get(pos);
  return v.isText() ? text::trim(v.text()) : std::string();
}
// The ordinal is kept as text: "  20" gives 20, while a blank or non-numeric one gives 0.
long ordinalOf(xbase::Area& a) {
  const std::string lp = rowText(a, "LP");
  return lp.empty() ? 0 : std::atol(lp.c_str());
}

// The numbers of the rows in their index order.
std::vector<uint32_t> rowsInOrder(xbase::Area& a) {
  // The record numbers are gathered first and the position is put back, so a caller can then
  // change index keys without disturbing its own walk.
  std::vector<uint32_t> out;
  const uint32_t here = a.recno();
  for (a.goTop(); !a.eof(); a.skip())
    if (!a.deleted()) out.push_back(a.recno());
  a.goTo(here);
  return out;
}

// Another row with the ordinal (the current one left out when `self`).
bool ordinalTaken(long ordinal, bool self) {
  xbase::Area* a = rowsArea();
  if (!a) return false;
  const uint32_t here = a->recno();
  // When row 20 is edited and keeps its number, the row itself is passed over and the answer is
  // false; entering 30 while another row has it gives true. The position is restored either way,
  // as the caller is still working on that row.
  bool taken = false;
  for (a->goTop(); !a->eof() && !taken; a->skip())
    if (!a->deleted() && ordinalOf(*a) == ordinal && !(self && a->recno() == here)) taken = true;
  a->goTo(here);
  return taken;
}

// ---------------------------------------------------------------------------
// The screen.

void PKKEKR() {
  // Draws only the fixed texts; PKKWYSW fills in the values. The clearing stops at columns 1 and
  // 78, so the frame at the sides stays.
  const std::string colour = ui::C_S();
  const std::string name = text::trim(textVar("AZB"));
  con::scroll(4, 1, 21, 78);
  ui::put(3, 2, " OBSŁUGA ALGORYTMU "_cp + name + " ", colour);
  ui::put(4, 1, "Numer rekordu :", colour);
  ui::put(4, 22, "Poziom:", colour);
  ui::put(4, 32, "[ ] Dopuszczalne dekrety z zerową wartością"_cp, colour);
  for (int i = 1; i <= 3; ++i) ui::put(4 + i, 1, "Warunek " + std::to_string(i) + ":", colour);
  ui::put(8, 1, "Uwagi:", colour);
  ui::put(9, 0, "├───────────────────────── ALGORYTMY WYPEŁNIANIA PÓL ──────────────────────────┤"_cp, colour);
  // Without the field A7 its screen row stays blank, and the display and the form skip it by the
  // same test.
  const bool named = hasField("A7");
  for (const Expression& e : expressions())
    if (e.column != 7 || named) ui::put(e.row, 1, e.label, colour);
}

void PKKZGAS() {
  for (int r = 5; r <= 8; ++r) con::scroll(r, 12, r, 78);
  // Row 4 mixes labels and values, so only the places of the ordinal, the group and the mark
  // between the brackets are blanked.
  con::scroll(4, 16, 4, 20);
  con::scroll(4, 29, 4, 30);
  ui::put(4, 33, " ", ui::C_S());
  for (int r = 10; r <= 21; ++r) con::scroll(r, kValueCol, r, 78);
}

void PKKWYSW() {
  const std::string colour = con::getColor();
  // The value is cut to the width and then padded to it, so a short value wipes out what a longer
  // one left on the screen.
  auto show = [&](int row, int col, const std::string& value, int width) {
    ui::put(row, col, text::padRight(value.substr(0, std::size_t(width)), width), colour);
  };
  std::optional<Value> lp = eval::varValue("R_LP");
  show(4, 16, lp && lp->isNumber() ? text::padLeft(std::to_string(long(lp->number())), 4) : "", 4);
  show(4, 30, textVar("R_GRPOZ"), 1);
  std::optional<Value> zero = eval::varValue("R_ZERO");
  ui::put(4, 33, zero && zero->isLogical() && zero->logical() ? "X" : " ", ui::C_S());
  // The conditions stand on rows 5 to 7, hence 4 + i.
  for (int i = 1; i <= 3; ++i) show(4 + i, 12, textVar("R_WAR" + std::to_string(i)), kShown);
  show(8, 8, textVar("R_UWAGI"), 68);
  const bool named = hasField("A7");
  for (const Expression& e : expressions())
    if (e.column != 7 || named) show(e.row, kValueCol, textVar("R_A" + std::to_string(e.column)), kShown);
}

// ---------------------------------------------------------------------------
// The working values.

void PKKKAS() {
  // Resets the working values without touching the table. The texts become runs of blanks rather
  // than empty strings, which leaves the form's fields their full width.
  eval::varSet("R_LP", Value(0));
  setText("R_GRPOZ", "", 1);
  eval::varSet("R_ZERO", Value(false));
  for (int i = 1; i <= 3; ++i) setText("R_WAR" + std::to_string(i), "");
  setText("R_UWAGI", "");
  for (int i = 1; i <= 12; ++i) setText("R_A" + std::to_string(i), "");
}

// Creates the working variables as public ones, so they outlive this call and the other callbacks
// can reach them by name. PKKKAS then replaces the empty texts by padded ones.
void PKKSTART() {
  eval::publicVar("R_LP", Value(0));
  eval::publicVar("R_GRPOZ", Value(""));
  eval::publicVar("R_ZERO", Value(false));
  eval::publicVar("R_UWAGI", Value(""));
  for (int i = 1; i <= 3; ++i) eval::publicVar("R_WAR" + std::to_string(i), Value(""));
  for (int i = 1; i <= 12; ++i) eval::publicVar("R_A" + std::to_string(i), Value(""));
  PKKKAS();
}

// Loads the working values: on append the next ordinal, else the current row.
void PKKUST(const std::string& mode) {
  xbase::Area* a = rowsArea();
  if (!a) return;
  if (text::trim(mode) == "D") {
    PKKKAS();
    long last = 0;
    const uint32_t here = a->recno();
    // The last row in index order gives the highest ordinal to continue from. In an empty table
    // the area is at its end and last stays 0.
    a->goBottom();
    if (!a->eof()) last = ordinalOf(*a);
    a->goTo(here);
    // The integer division moves on to the next full ten: 25 gives (2 + 1) * 10 = 30, 30 gives 40,
    // and an empty table gives 10. The gaps leave numbers free for rows put in between.
    eval::varSet("R_LP", Value(double((last / 10 + 1) * 10), 4, 0));
    setText("R_GRPOZ", "1", 1);
    return;
  }
  // Past the last row there is nothing to read, so the form is given blank values.
  if (a->eof()) {
    PKKKAS();
    return;
  }
  eval::varSet("R_LP", Value(double(ordinalOf(*a)), 4, 0));
  setText("R_GRPOZ", rowText(*a, "GR"), 1);
  for (int i = 1; i <= 3; ++i) setText("R_WAR" + std::to_string(i), rowText(*a, "WAR" + std::to_string(i)));
  setText("R_UWAGI", rowText(*a, "UWAGI"));
  for (int i = 1; i <= 12; ++i) setText("R_A" + std::to_string(i), rowText(*a, "A" + std::to_string(i)));
  // The flag may be stored as a logical or as the text "T"; a file without the field reads as off.
  // PKKZAPI writes either form back by the field's type.
  int zero = a->fieldPos("ZERO");
  bool on = false;
  if (zero > 0) {
    Value v = a->get(zero);
    on = v.isLogical() ? v.logical() : (v.isText() && text::trim(v.text()) == "T");
  }
  eval::varSet("R_ZERO", Value(on));
}

// Writes the working values into the row the area stands on. It neither appends, locks nor
// commits, so the caller has to see to these.
void PKKZAPI() {
  xbase::Area* a = rowsArea();
  if (!a) return;
  // A field the file lacks is passed over, so files of differing structure can be saved. Trimming
  // takes off the blanks that setText added.
  auto put = [a](const std::string& field, const std::string& value) {
    if (a->fieldPos(field) > 0) a->put(field, Value(text::trim(value)));
  };
  put("GR", textVar("R_GRPOZ"));
  for (int i = 1; i <= 3; ++i) put("WAR" + std::to_string(i), textVar("R_WAR" + std::to_string(i)));
  put("UWAGI", textVar("R_UWAGI"));
  // The booking and document dates left empty stand for the last day of the booking month.
  for (int c : {10, 11})
    if (text::trim(textVar("R_A" + std::to_string(c))).empty()) setText("R_A" + std::to_string(c), "#DATA_OST");
  // Has to come after the date defaults above, so that A10 and A11 receive the directive and not
  // the blank.
  for (int i = 1; i <= 12; ++i) put("A" + std::to_string(i), textVar("R_A" + std::to_string(i)));
  if (int lp = a->fieldPos("LP"); lp > 0) {
    std::optional<Value> v = eval::varValue("R_LP");
    // The number is right-aligned to the field's width so that text order agrees with number
    // order: "  20" sorts before " 100", whereas "20" would sort after "100". Field positions
    // count from 1 and the structure from 0, hence lp - 1.
    const long n = v && v->isNumber() ? long(v->number()) : 0;
    a->put(lp, Value(text::padLeft(std::to_string(n), a->structure()[std::size_t(lp - 1)].width)));
  }
  if (int zero = a->fieldPos("ZERO"); zero > 0) {
    std::optional<Value> v = eval::varValue("R_ZERO");
    const bool on = v && v->isLogical() && v->logical();
    // A character field takes "T" or "N", and PKKUST reads "T" back as on.
    if (a->structure()[std::size_t(zero - 1)].type == 'C') a->put(zero, Value(on ? "T" : "N"));
    else a->put(zero, Value(on));
  }
}

// ---------------------------------------------------------------------------
// The row form.

eval::BlockPtr check(std::function<bool()> fn) {
  // Wraps a plain test as a block, the form in which a field's postBlock takes its validation.
  return eval::makeBlock([fn = std::move(fn)](Args&) { return Value(fn()); });
}

const std::string& gendow() {
  static const std::string g = "#GENDOW";
  return g;
}

// The document number: a directive must be "#GENDOW" (put there when not).
bool numberValid() {
  const std::string v = text::trim(textVar("R_A2"));
  // Text without a leading "#" is accepted unread, and "#gendow" passes in any letter case. Every
  // path returns true: a wrong directive such as "#ABC" is replaced after the alert instead of
  // holding the user in the field.
  if (v.empty() || v[0] != '#' || text::asciiUpper(v) == gendow()) return true;
  data::alert("Błędna dyrektywa: "_cp + v + ";Dozwolona forma to: " + gendow());
  setText("R_A2", gendow());
  return true;
}

// A date field: a directive must be one of the three.
std::string dateMessage() {
  // Semicolons break the alert's lines; the blanks before them pad the lines of options.
  return "  Dla  pól  zawierających  daty można określić sposób ich;automatycznego wypełniania poprzez podanie jednej z opcji;#DATA_AKT - dla aktualnej daty systemowej                ;#DATA_OST - dla ostatniego dnia miesiąca księgowego      ;#DATA=    - dla daty wprowadzanej podczas generowania PK"_cp;
}
// Returns false only for an unknown directive, after showing the permitted ones. Text without "#"
// passes unread, and "#data_akt" passes though the variable keeps its small letters. The form asks
// for the default in columns 10 and 11 but lets column 9 stay empty.
bool dateValid(int column, bool fillEmpty) {
  const std::string name = "R_A" + std::to_string(column);
  const std::string v = text::asciiUpper(text::trim(textVar(name)));
  if (v.empty()) {
    if (fillEmpty) setText(name, "#DATA_OST");
    return true;
  }
  if (v[0] != '#' || v == "#DATA_AKT" || v == "#DATA_OST" || v == "#DATA=") return true;
  data::alert(dateMessage());
  return false;
}

// The list keys of the row form: a block that puts a value chosen into the
// field's variable (the field shows it again).
eval::BlockPtr listKey(std::function<void()> choose) {
  return eval::makeBlock([choose = std::move(choose)](Args&) {
    choose();
    return Value(true);
  });
}
void chooseDate(const std::string& name) {
  static const char* directives[] = {"#DATA_AKT", "#DATA_OST", "#DATA="};
  // The choice counts from 1 and picks the directive at the same place, so both lists must keep
  // one order. Any answer outside 1 to 3 leaves the field as it was.
  const int pick = data::uiChoose("", {"Data generowania PK", "Ostatni dzień miesiąca księgowego"_cp,
                                       "Data wprowadzona podczas generowania PK"},
                                  1);
  if (pick >= 1 && pick <= 3) setText(name, directives[pick - 1]);
}
void chooseJournal(const std::string& name) {
  Value code = booking::WEZ_RDZ();
  const std::string c = code.isText() ? text::trim(code.text()) : std::string();
  // The field holds an expression, so the chosen code goes in as a quoted text constant: KP
  // becomes "KP" with its quotes. With no code chosen the field is unchanged.
  if (!c.empty()) setText(name, "\"" + c + "\"");
}

// Edits the working variables in two readings, first the whole form and then the group, and
// returns false if Esc ends either. Nothing reaches the table here; PKKZAPI does the storing, so a
// refused form leaves the row as it was.
bool PKKWCZYT(const std::string& mode) {
  // The list keys are the fields' own here, not the register's.
  const Value keys = ui::SAVESETKEY(
      Value::array({Value(con::K_TAB), Value(con::K_CTRL_F1), Value(con::K_ALT_F1)}), Value());
  // The guard restores the saved key settings on every way out, including the early return after
  // Esc.
  os::ScopeGuard keysBack([&keys] { ui::RESTSETKEY(keys); });
  xbase::Area* a = rowsArea();
  const bool adding = text::trim(mode) == "D";
  if (adding && a) {
    // The heading shows the place of the new row, counted from the undeleted ones, not its
    // ordinal: with rows 10, 20 and 30 it says 4 while PKKUST proposes 40.
    long count = 0;
    for (uint32_t r : rowsInOrder(*a)) (void)r, ++count;
    ui::put(3, 2, " DOPISYWANIE   POZYCJI  nr " + text::padLeft(std::to_string(count + 1), 3) + " . ", ui::C_S());
  }
  std::vector<con::GetPtr> gets;
  // Builds a field bound to its variable, attaches the test if there is one and queues it for the
  // reading. It returns the field so that a list key can still be added.
  auto field = [&](int row, int col, const std::string& name, const std::string& picture,
                   std::function<bool()> valid = nullptr) {
    auto g = ui::GETNEW(row, col, variableBlock(name), name, picture);
    if (valid) g->postBlock = check(std::move(valid));
    gets.push_back(g);
    return g;
  };
  field(4, 16, "R_LP", "9999", [adding] {
    std::optional<Value> v = eval::varValue("R_LP");
    const long n = v && v->isNumber() ? long(v->number()) : 0;
    // On append the row under the pointer is an existing one and has to count; on edit it is the
    // row itself and is left out.
    if (!ordinalTaken(n, !adding)) return true;
    data::alert("Istnieje rekord z wprowadzonym numerem porządkowym."_cp);
    return false;
  });
  gets.push_back(checkBoxOver(4, 32, "R_ZERO", " Dopuszczalne dekrety z zerową wartością"_cp));
  // "@S64" shows a window of 64 characters that scrolls over the longer value.
  for (int i = 1; i <= 3; ++i) field(4 + i, 12, "R_WAR" + std::to_string(i), "@S64");
  field(8, 8, "R_UWAGI", "@S68");
  const bool named = hasField("A7");
  for (const Expression& e : expressions()) {
    if (e.column == 7 && !named) continue;
    const std::string name = "R_A" + std::to_string(e.column);
    std::function<bool()> valid;
    if (e.column == 2) valid = numberValid;
    else if (e.column == 11 || e.column == 10) valid = [c = e.column] { return dateValid(c, true); };
    else if (e.column == 9) valid = [] { return dateValid(9, false); };
    // The journal field, A12, also has "!" in its picture, which turns typed letters into
    // capitals.
    auto g = field(e.row, kValueCol, name, e.column == 12 ? "@!S64" : "@S64", std::move(valid));
    eval::BlockPtr list;
    // The document number has a single directive, so its key puts that in at once; the dates and
    // the journal offer a choice. Fields with no list get no key.
    if (e.column == 2) list = listKey([] { setText("R_A2", gendow()); });
    else if (e.column >= 9 && e.column <= 11) list = listKey([name] { chooseDate(name); });
    else if (e.column == 12) list = listKey([name] { chooseJournal(name); });
    if (list) ui::GETCARGOPREPARE(g, {}, {}, {}, nullptr, list);
  }
  ui::READMODAL(gets);
  // The last key must be tested before the next reading replaces it; Esc here skips the group
  // question.
  if (con::lastKey() == con::K_ESC) return false;
  // The group after the form.
  std::vector<con::GetPtr> group{ui::GETNEW(4, 30, variableBlock("R_GRPOZ"), "R_GRPOZ", "9")};
  ui::READMODAL(group);
  return con::lastKey() != con::K_ESC;
}

// ---------------------------------------------------------------------------
// Search.

std::optional<long> PKKGET0() {
  // The value is shared between this function and the block, so what the user types is still there
  // after the form has been read.
  auto wanted = std::make_shared<Value>(Value(0.0, 4, 0));
  std::vector<con::GetPtr> gets{ui::GETNEW(con::maxRow(), 30, eval::makeBlock([wanted](Args& a) {
                                             if (a.size() > 0) *wanted = a[0];
                                             return *wanted;
                                           }),
                                           "nLp", "9999")};
  ui::put(con::maxRow(), 2, "Numer porządkowy pozycji:"_cp, ui::C_S());
  ui::READMODAL(gets);
  // The prompt row is wiped before the answer is looked at, so Esc leaves no text behind either.
  con::scroll(con::maxRow(), 0, con::maxRow(), con::maxCol());
  if (con::lastKey() == con::K_ESC || !wanted->isNumber()) return std::nullopt;
  return long(wanted->number());
}

void PKKSZUK() {
  xbase::Area* a = rowsArea();
  if (!a) return;
  std::optional<long> wanted = PKKGET0();
  if (!wanted) return;
  const uint32_t here = a->recno();
  // A match returns at once and leaves the area on the found row, which is the result of the
  // search. Without one the area goes back to where it was and the user is told.
  for (a->goTop(); !a->eof(); a->skip())
    if (!a->deleted() && ordinalOf(*a) == *wanted) return;
  a->goTo(here);
  data::alert("Brak szukanego elementu");
}

}  // namespace

// ---------------------------------------------------------------------------
// The start and end hooks and the register.

namespace {

// EWIDUPK: the rows file created when missing (the structure of the template
// ALG.WZO when the folder has one, else the rows' own) and opened with its index.
bool EWIDUPK() {
  const std::string name = text::trim(textVar("AZB"));
  const std::string folder = algorithmFolder();
  const std::string rows = folder + name + ".ALG", model = folder + "ALG.WZO";
  // The template is used only when the rows file is absent and the template exists; in all other
  // cases control goes straight to the opening below.
  if (!fileExists(rows) && fileExists(model)) {
    try {
      // A workspace of its own keeps the template out of the program's open areas. The structure
      // is held by value in s, so it is still there for the create call after the template is
      // closed.
      xbase::Workspace ws;
      xbase::Structure s = ws.use(localPath(model), {.share = xbase::Share::Shared, .readOnly = true}).structure();
      ws.closeAll();
      xbase::Workspace::create(localPath(rows), s);
    } catch (const eval::RuntimeError&) {
      ui::globals::setBLAD(1);
      return false;
    }
  }
  if (!data::TAVOOPEN(kRowsNumber, "ALG", "APH")) {
    // Failure is reported twice over, in the global BLAD and in the result.
    ui::globals::setBLAD(1);
    return false;
  }
  xbase::workspace().select(rowsArea()->number());
  rowsArea()->goTop();
  eval::publicVar("R_GRPOZP", Value(""));
  for (int i = 1; i <= 3; ++i) eval::publicVar("R_WARP" + std::to_string(i), Value(""));
  return true;
}

}  // namespace

// Renumbers the undeleted rows 10, 20, 30 and so on in their index order, so 10, 15, 20 become 10,
// 20, 30. Returns false if some row could not be locked; with no table or no LP field there is
// nothing to do and it returns true.
bool KONEWID() {
  ZUX_PROCEDURE("KONEWID");
  xbase::Area* a = rowsArea();
  if (!a) return true;
  xbase::workspace().select(a->number());
  const int lp = a->fieldPos("LP");
  if (lp == 0) return true;
  const int width = a->structure()[std::size_t(lp - 1)].width;
  // The order is fixed before any write, since a changed LP could move a row within the index
  // during the walk.
  const std::vector<uint32_t> order = rowsInOrder(*a);
  long next = 10;
  bool whole = true;
  for (uint32_t r : order) {
    a->goTo(r);
    const std::string want = text::padLeft(std::to_string(next), width);
    // The number moves on even when a row is skipped or cannot be locked, so the rows after it
    // still get the number of their place.
    next += 10;
    // The raw field is compared with its padding, so rows already right are neither locked nor
    // written, while a left-aligned "10" is rewritten as "  10".
    if (std::string(a->raw(lp)) == want) continue;
    if (!data::LOCKREC(false, false, true)) {
      whole = false;
      continue;
    }
    a->put(lp, Value(want));
  }
  // The changes are written out before the locks are given up.
  a->commit();
  a->unlock();
  a->goTop();
  if (!whole) data::alert("Brak dostępu do zbioru "_cp + text::trim(textVar("AZB")) + ".DBF");
  return whole;
}

// Opens the register for one algorithm. The name goes into the variable AZB, from which the
// heading and EWIDUPK take it, and the settings for the kernel are made before the call that runs
// it.
void PKEWID1(const std::string& name) {
  ZUX_PROCEDURE("PKEWID1");
  eval::PrivateScope scope;
  // The kernel leaves the opening of the table to EWIDUPK.
  scope.declare("USE", Value(true));
  eval::varSet("AZB", Value(text::asciiUpper(text::trim(name))));
  // The earlier value is read before it is overwritten, and the guard puts it back when the
  // register closes. STARTEWID relies on "PK" being set in between.
  std::optional<Value> mode = eval::varValue("NS_R");
  eval::publicVar("NS_R", Value("PK"));
  eval::varSet("NS_R", Value("PK"));
  os::ScopeGuard back([&] {
    if (mode) eval::varSet("NS_R", *mode);
  });
  // The register's printout is the algorithm's.
  scope.declare("CZYM_DRUK", Value(eval::makeBlock([](Args&) {
                  // A result of 0 from the printout brings up the no-data message; the number is
                  // handed on in either case.
                  const double n = DRUKPKK();
                  if (n == 0) output::tellNoData();
                  return Value(n);
                })));
  // The private variables and the guard last until this call returns, so the kernel's callbacks
  // run with them in force.
  registers::EWIDKER1(std::string("PKK ") + text::asciiUpper(text::trim(name)) + ".ALG", "PKK ");
}

namespace {

// Serves the hooks for which this register has nothing to do and which simply answer true.
Value truthHook(Args&) { return Value(true); }
// A missing argument and one that is not text both give an empty string, so the callbacks can be
// called with fewer arguments.
std::string textArg(const Args& a, std::size_t i) { return i < a.size() && a[i].isText() ? a[i].text() : std::string(); }

// The names are matched at run time, so renaming one here cuts the kernel off from its function.
// PKKWCZYT takes the mode from its second argument when there are at least two, otherwise from the
// first.
const eval::FnRow kRowsFunctions[] = {
    {"PKEWID1", [](Args& a) {
       // Called without a name, it opens the algorithm already held in AZB.
       PKEWID1(textArg(a, 0).empty() ? textVar("AZB") : textArg(a, 0));
       return Value();
     }},
    {"PKKSTART", [](Args&) { PKKSTART(); return Value(true); }},
    {"PKKEKR", [](Args&) { PKKEKR(); return Value(true); }},
    {"PKKWYSW", [](Args&) { PKKWYSW(); return Value(true); }},
    {"PKKUST", [](Args& a) { PKKUST(textArg(a, 0)); return Value(true); }},
    {"PKKZGAS", [](Args&) { PKKZGAS(); return Value(true); }},
    {"PKKKAS", [](Args&) { PKKKAS(); return Value(true); }},
    {"PKKWCZYT", [](Args& a) { return Value(PKKWCZYT(a.size() > 1 ? textArg(a, 1) : textArg(a, 0))); }},
    {"PKKZAPI", [](Args&) { PKKZAPI(); return Value(true); }},
    {"PKKGET0", [](Args&) {
       std::optional<long> n = PKKGET0();
       // A cancelled search gives an empty value rather than 0, which could be an ordinal.
       return n ? Value(double(*n), 4, 0) : Value();
     }},
    {"PKKSZUK", [](Args&) { PKKSZUK(); return Value(true); }},
    {"EWIDSZUK", [](Args&) { PKKSZUK(); return Value(true); }},
    {"EWIDUPK", [](Args&) { return Value(EWIDUPK()); }},
    {"KONEWID", [](Args&) { return Value(KONEWID()); }},
    {"DRUKPKK", [](Args&) { return Value(DRUKPKK()); }},
    {"EWIDEKR", truthHook},
    {"EWIDESZU", truthHook},
    {"PRZEGGRUPA", truthHook},
    {"GRUPA", truthHook},
    {"INDPARPKK", [](Args&) {
       data::uiCmt("");
       return Value(true);
     }},
    {"STARTEWID", [](Args&) {
       std::optional<Value> m = eval::varValue("NS_R");
       // The start is run only while NS_R is "PK", the value PKEWID1 sets; under any other value
       // the hook just answers true.
       if (m && m->isText() && text::trim(m->text()) == "PK") registers::STARTPK();
       return Value(true);
     }},
    {"LOCALSET", truthHook},
    {"LOCALUNSET", truthHook},
    {"ENDFUN", truthHook},
};

}  // namespace

// Has to run before the register is opened, because the kernel reaches the callbacks through these
// registered names.
void registerRowsFunctions() { eval::registerFunctions(kRowsFunctions); }

}  // namespace zux::generator
