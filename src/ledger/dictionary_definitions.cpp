// "Definicje słowników": one definition at a time on the form engine over
// SLOWDEF (order 1 by the identifier, the scope the definition shown). The
// identifier is the symbol. Name and symbol are tested when typed and again
// under SLOWDEF's file lock, held until the write, so two stations never give
// one name or symbol twice; a dictionary with entries or segment rows keeps
// its symbol and length, which the entries and the account structures hang
// on. A definition with entries is not deleted; one attached to accounts is
// detached first, when the user agrees.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "accounts/places.hpp"
#include "accounts/plan_changes.hpp"
#include "accounts/searches.hpp"
#include "data/frontend.hpp"
#include "data/openers.hpp"
#include "data/trace.hpp"
#include "ledger/chart_form.hpp"
#include "ledger/chart_rules.hpp"
#include "ledger/dictionaries.hpp"
#include "ledger/dictionary_internal.hpp"
#include "reports/account_prints.hpp"
#include "reports/register_prints.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/columns.hpp"
#include "registers/form.hpp"
#include "registers/stack.hpp"
#include "registers/windows.hpp"
#include "ui/browse.hpp"
#include "ui/colours.hpp"
#include "ui/frame.hpp"
#include "ui/support.hpp"

namespace zux::ledger {

using namespace zux::literals;
using namespace registers::columns;
using accounts::fieldText;
using eval::Args;
using eval::Value;

namespace dictionaries {

// openTable may give null, so the callers here test the result before they touch a record.
xbase::Area* definitions() { return accounts::openTable("SLOWDEF"); }
xbase::Area* entries() { return accounts::openTable("SLOWNIKI"); }

// The form in which names, symbols and identifiers are compared and sought: trailing blanks off,
// upper case, padded to the field's width. "kasa " with width 10 becomes "KASA" and six blanks, so
// letter case and padding never make two values differ.
std::string key(const std::string& text, std::size_t width) { return text::padRight(eval::upper(text::rtrim(text)), width); }

// Reads the evaluator's variable F: the text "D" gives 1, a new record. Another value, or no
// variable at all, gives 2, so the checks then leave the current record out of their search.
int editMode() {
  std::optional<Value> f = eval::varValue("F");
  return f && f->isText() && f->text() == "D" ? 1 : 2;
}

// A cell that holds no text gives an empty string, so callers can trim and compare without testing
// the type first.
std::string textCell(const Value& columns, int col) {
  const Value& v = cellOf(columns, col, kValue);
  return v.isText() ? v.text() : std::string();
}

// The soft seek stops at the first entry whose key is not below the identifier, which may belong
// to the next dictionary, so the identifier is compared again after it. The guard puts SLOWNIKI
// back on its order and record, which the form may be showing.
bool hasEntries(const std::string& ident) {
  xbase::Area* s = entries();
  if (!s) return false;
  accounts::PlaceGuard place;
  place.keep(*s).setOrder(1);
  const std::string k = key(ident, 10);
  s->seek(Value(k), true);
  return !s->eof() && key(fieldText(*s, "IDENT"), 10) == k;
}

// Works like hasEntries, over order 2 of the segment table and eight characters of symbol. JESTS
// is not looked at, so a row that is detached but still names the symbol counts here, while ROB_OD
// passes over it.
bool hasSegmentRows(const std::string& symbol) {
  xbase::Area* s = accounts::segmentTable();
  if (!s) return false;
  accounts::PlaceGuard place;
  place.keep(*s).setOrder(2);
  const std::string k = key(symbol, 8);
  s->seek(Value(k), true);
  return !s->eof() && key(fieldText(*s, "SLOWNIK"), 8) == k;
}

namespace {
// The table's file lock, from the last test of a record to its write.
thread_local std::unique_ptr<accounts::TableFileLock> t_lock;
}  // namespace

// Ties a register's write to the file lock of its table. The first block runs before the write: it
// takes the lock, runs `check` and sets argument 3 to false to refuse. The second runs after it:
// it drops the lock and calls `written` when argument 3 says the write succeeded. `table` is a
// function and not a pointer, so the area is looked up at the time of each write.
void setLockedWrite(xbase::Area* (*table)(), std::function<bool(const Value& columns, int mode)> check,
                    std::function<void()> written) {
  registers::BLCHANGE(14,
                      block([table, check](Args& a) {
                        xbase::Area* t = table();
                        const int mode = a[1].isNumber() ? int(a[1].number()) : 2;
                        // The lock stays in a local until the check has passed. On a refusal it is
                        // released on return, and the other stations are not held up while the
                        // user corrects the form.
                        auto lock = t ? std::make_unique<accounts::TableFileLock>(*t) : nullptr;
                        if (!lock || !lock->held() || !check(a[2], mode)) {
                          a.set(3, Value(false));
                          return Value();
                        }
                        // From here the lock outlives this block. Without the move it would end at
                        // the return, and another station could write the same name or code
                        // between the test and the write.
                        t_lock = std::move(lock);
                        return Value();
                      }),
                      Value(), block([written](Args& a) {
                        // Released before `written` runs, whether or not the record was written.
                        t_lock.reset();
                        if (written && a.size() > 3 && a[3].isLogical() && a[3].logical()) written();
                        return Value();
                      }));
}

// For the registers' exit guards: a form left between the two blocks would otherwise keep the
// lock. With no lock held it does nothing.
void releaseWriteLock() { t_lock.reset(); }

}  // namespace dictionaries

using namespace dictionaries;

namespace {

constexpr int kDefinitionsTable = 148, kEntriesTable = 147;
constexpr int kTop = 6, kBottom = 22, kLeft = 2, kRight = 77;

enum DefColumn { kName = 0, kSymbol, kCodeHeading, kLength, kHeading1, kIdent = kHeading1 + 5, kField1 };

// The definition the register shows (its scope), per thread.
thread_local std::string t_shown;

// Record 0 stands for no record: for a new definition nothing is left out of the search, while a
// changed one must not collide with itself. It has to be read before the search moves the table.
uint32_t editedRecord(xbase::Area& d, int mode) { return mode == 1 || d.eof() ? 0 : d.recno(); }

// Whether a definition other than `self` holds the value in the field, looked
// for in the order `order` (0: every record from the top).
bool heldElsewhere(xbase::Area& d, const char* field, const std::string& value, int order, uint32_t self) {
  // The guard restores order and record on each return, which the callers rely on: mayWrite
  // compares the current record's fields after these searches.
  accounts::PlaceGuard place;
  place.keep(d);
  // The width comes from the field itself, so the sought value and the stored ones are padded
  // alike.
  const std::size_t width = fieldText(d, field).size();
  const std::string wanted = key(value, width);
  if (order > 0) {
    d.setOrder(order);
    // An exact seek, then a walk over the records with the same key. The first one found may be
    // `self`, so the walk goes on to the next before the value is called free.
    for (d.seek(Value(wanted)); !d.eof() && key(fieldText(d, field), width) == wanted; d.skip())
      if (d.recno() != self) return true;
    return false;
  }
  d.setOrder(0);
  for (d.goTop(); !d.eof(); d.skip())
    if (d.recno() != self && key(fieldText(d, field), width) == wanted) return true;
  return false;
}

// Rows are given as screen rows and stored relative to the form's top: row 8 becomes 8 - 6 = 2.
// Moving the form means changing kTop together with the rows here and in drawScreen.
Value column(const char* field, int row, int col, const std::string& picture) {
  Value c = registers::columns::column(field, col, picture);
  c.array()->items[kRow] = Value(row - kTop);
  return c;
}

// The cells must stand in the order of DefColumn, since the blocks find them by index: four fields
// at 0 to 3, the headings at 4 to 8, the identifier at 9, the description fields at 10 to 14. A
// column put in between needs its place in the enum too.
Value columns() {
  std::vector<Value> cols = {column("NAZWAS", 8, 3, "@!X"), column("SLOWNIK", 8, 50, "@!X"),
                             column("NAZSUB", 12, 36, "XXXXXXXXX"), column("DLUG", 13, 36, "99")};
  for (int n = 1; n <= 5; ++n) cols.push_back(column(("NAGL" + std::to_string(n)).c_str(), 16 + n, 36, "@!X"));
  // The identifier and the description fields, not shown: written from the symbol and the headings.
  cols.push_back(registers::columns::column("IDENT", 0));
  for (int n = 1; n <= 5; ++n) cols.push_back(registers::columns::column(("POLE" + std::to_string(n)).c_str(), 0));
  Value arr = Value::array(std::move(cols));
  // The identifier is never typed: it is made from the symbol at the write, so the two cannot
  // drift apart when the symbol of an unused dictionary changes.
  cellOf(arr, kIdent, kStore) = block([](Args& a) { return Value(key(textCell(a[0], kSymbol), 10)); });
  for (int n = 1; n <= 5; ++n)
    cellOf(arr, kField1 + n - 1, kStore) = block([n](Args& a) {
      // A heading that is filled in turns its description on: with heading 3 given, POLE3 becomes
      // "SLOWNIKI->OPIS3", padded to 30, and a blank heading leaves it blank. The entries' list
      // reads these fields to decide which columns it shows.
      const bool used = !text::trim(textCell(a[0], kHeading1 + n - 1)).empty();
      return Value(text::padRight(used ? "SLOWNIKI->OPIS" + std::to_string(n) : std::string(), 30));
    });
  cellOf(arr, kName, kValid) = block([](Args& a) { return Value(SNAZWAS(textCell(a[1], kName), editMode())); });
  cellOf(arr, kSymbol, kValid) = block([](Args& a) {
    // SSLDSL has to have somewhere to put the identifier; the value is dropped here because the
    // store block of IDENT derives it again.
    std::string ident;
    return Value(SSLDSL(editMode(), textCell(a[1], kSymbol), ident));
  });
  return arr;
}

void drawScreen() {
  ui::RAMA(Value("Definicje Słowników"_cp), Value());
  console::boxDouble(kTop, kLeft - 1, kBottom, kRight + 1);
  const std::string rule(std::size_t(kRight - kLeft + 1), '\xc4');
  console::say(14, kLeft, rule);
  console::say(16, kLeft, rule);
  // Drawn after the two rules: row 16 is both a rule and part of this line, so it gets a different
  // character there. In the other order the rule would run over it.
  for (int r = 15; r <= 21; ++r) console::say(r, 35, r == 16 ? "\xc5" : "\xb3");
  console::say(7, 3, "NAZWA SŁOWNIKA"_cp);
  console::say(7, 50, "SYMBOL SŁOWNIKA"_cp);
  console::say(12, 3, "NAGŁÓWEK SUBKONTA"_cp);
  console::say(13, 3, "DŁUGOŚĆ SUBKONTA"_cp);
  console::say(15, 3, "NR KOLUMNY");
  console::say(15, 37, "NAZWA OPISUJĄCA SUBKONTO"_cp);
  // The numbers stand on rows 17 to 21, the rows columns() gives to the headings.
  for (int n = 1; n <= 5; ++n) console::say(16 + n, 2, std::to_string(n));
}

// The checks of a definition that is written: name and symbol unique, and a
// used dictionary's symbol and length as they were.
bool mayWrite(const Value& cols, int mode) {
  // Runs under the file lock through setLockedWrite. The typed values were tested before, but
  // another station may have taken the name or symbol since.
  xbase::Area* d = definitions();
  if (!d) return false;
  std::string ident;
  // The name is tested first, and a refusal there skips the symbol, so the user sees one message
  // at a time.
  if (!SNAZWAS(textCell(cols, kName), mode) || !SSLDSL(mode, textCell(cols, kSymbol), ident)) return false;
  if (mode == 1 || d->eof()) return true;
  const Value& length = cellOf(cols, kLength, kValue);
  // The stored fields are compared with the form's cells while SLOWDEF still stands on the edited
  // record. Both symbols go through key(), so a difference in letter case alone is no change.
  const bool symbolChanged = key(fieldText(*d, "SLOWNIK"), 8) != key(textCell(cols, kSymbol), 8);
  const bool lengthChanged = length.isNumber() && int(length.number()) != int(d->get("DLUG").number());
  // The two tables are searched only when something fixed has changed: a new heading on a used
  // dictionary passes at once, while a length going from 3 to 4 is refused when entries or segment
  // rows exist.
  if ((symbolChanged || lengthChanged) && definitionInUse(fieldText(*d, "IDENT"), fieldText(*d, "SLOWNIK"))) {
    data::alert("Słownik jest używany.;Nie można zmienić symbolu ani długości subkonta."_cp);
    return false;
  }
  return true;
}

// Whether the current definition may go: no entries; attached to accounts,
// only when the user agrees and the detach succeeds.
bool mayDelete() {
  xbase::Area* d = definitions();
  if (!d || d->eof()) return false;
  // hasEntries also answers false when SLOWNIKI cannot be opened, which would read as an empty
  // dictionary. The table is tested first so that such a failure refuses the deletion; the segment
  // table gets the same test below.
  if (!entries()) return false;
  const std::string ident = text::rtrim(fieldText(*d, "IDENT"));
  if (hasEntries(ident)) {
    data::alert("Słownik "_cp + ident + " nie jest pusty.; Nie można go skasować !"_cp);
    return false;
  }
  if (!accounts::segmentTable()) return false;
  if (!hasSegmentRows(fieldText(*d, "SLOWNIK"))) return true;
  const int answer = data::alert(
      "Czy skasować tą definicję ? ; Słownik ten jest pusty , ale jest przypisany do kont.; Po skasowaniu nie będzie przypisany do żadnego konta."_cp,
      {"NIE", "TAK"});
  // Only the second button, "TAK", goes on. SPEC_ODLSLOW then asks its own question, and "NIE"
  // there keeps the definition too. When the rows naming the symbol are all detached already, it
  // reports that nothing is attached and returns true, so the deletion continues.
  return answer == 2 && SPEC_ODLSLOW(true);
}

// The search offers IDENT in order 1, the name without an order, and the list by identifier or by
// symbol. A cancelled search leaves the shown definition as it was.
bool findDefinition() {
  xbase::Area* d = definitions();
  if (!d || !accounts::searchByFields(d->number(), {{{"IDENT", "Identyfikator :", 1}, {"NAZWAS", "Nazwa         :", 0}},
                                                    {{"Identyfikator", 1}, {"Symbol słownika"_cp, 2}},
                                                    {{"Identyfikator", "IDENT"}, {"Nazwa", "NAZWAS"}}}))
    return false;
  // The register's scope is one identifier, so the scope has to follow the record found; otherwise
  // that record would lie outside it. The search may have used another order, hence the return to
  // order 1.
  t_shown = key(fieldText(*d, "IDENT"), 10);
  d->setOrder(1);
  registers::SETPOSITION(0);
  return true;
}

void setSlots() {
  using registers::BLCHANGE;
  setOpenedTableSlot("SLOWDEF");
  BLCHANGE(4, Value(), Value(), block([](Args&) {
             registers::SETSTDPRINT(true);
             registers::NMADISABLEMENU(7);
             return Value();
           }));
  setPrintSlot([] { printThrough("", [](bool preview) { return Value(reports::DRUKSLDEF(preview)); }); });
  BLCHANGE(6, Value(), Value(), block([](Args&) {
             drawScreen();
             return Value();
           }));
  // The length starts from the stored one (0 for a new definition) each time
  // the form is entered.
  BLCHANGE(9, block([](Args& a) {
             // The table is read again each time, so a length left in the cell by an earlier edit
             // does not carry over to the next record.
             xbase::Area* d = definitions();
             const bool append = a.size() > 3 && a[2].isNumber() && int(a[2].number()) == 1;
             const double stored = append || !d || d->eof() ? 0.0 : d->get("DLUG").number();
             if (a.size() > 3 && a[3].isArray()) cellOf(a[3], kLength, kValue) = Value(stored, 2, 0);
             return Value();
           }),
           Value(), Value());
  // Name and symbol tested again under SLOWDEF's lock; the definition written
  // is the one shown.
  setLockedWrite(&definitions, &mayWrite, [] {
    // A new definition, or one whose symbol changed, has an identifier other than t_shown. Without
    // this step the scope would still name the old one and the record just written would drop out
    // of view.
    xbase::Area* d = definitions();
    if (!d || d->eof()) return;
    t_shown = key(fieldText(*d, "IDENT"), 10);
    registers::SETPOSITION(0);
  });
  // Argument 2 set to false refuses the deletion; otherwise it is left alone.
  BLCHANGE(15, block([](Args& a) {
             if (!mayDelete()) a.set(2, Value(false));
             return Value();
           }),
           Value(), Value());
  BLCHANGE(27, block([](Args& a) {
             a.set(2, Value(findDefinition()));
             return Value();
           }),
           Value(), Value());
}

}  // namespace

// The search uses order 0 and so reads the whole table. If SLOWDEF cannot be opened the name is
// refused without a message.
bool SNAZWAS(const std::string& name, int mode) {
  xbase::Area* d = definitions();
  if (!d) return false;
  if (!heldElsewhere(*d, "NAZWAS", name, 0, editedRecord(*d, mode))) return true;
  data::alert("Ta nazwa już istnieje !"_cp);
  return false;
}

// `ident` is filled before anything can fail, so the caller has it after a refusal too. The search
// goes by order 2 and stops at the first other holder.
bool SSLDSL(int mode, const std::string& symbol, std::string& ident) {
  ident = key(symbol, 10);
  xbase::Area* d = definitions();
  if (!d) return false;
  if (!heldElsewhere(*d, "SLOWNIK", symbol, 2, editedRecord(*d, mode))) return true;
  data::alert("Ten symbol już istnieje !"_cp);
  return false;
}

// The entries are asked first; the segment table is searched only when there are none.
bool definitionInUse(const std::string& ident, const std::string& symbol) {
  return hasEntries(ident) || hasSegmentRows(symbol);
}

std::string WYB_SLOWDEF(bool withNew) {
  xbase::Area* d = definitions();
  if (!d) return {};
  struct Row {
    std::string name, ident;
  };
  std::vector<Row> rows;
  {
    accounts::PlaceGuard place;
    // The names and identifiers are copied out first and the guard closes with this block, so
    // SLOWDEF is back in its place before the user starts choosing.
    place.keep(*d).setOrder(1);
    for (d->goTop(); !d->eof(); d->skip()) rows.push_back({fieldText(*d, "NAZWAS"), fieldText(*d, "IDENT")});
  }
  // The sentinel is ten characters long, the width of an identifier, and this row keeps the list
  // from being empty when `withNew` is set.
  if (withNew) rows.push_back({"<< NOWA DEFINICJA SŁOWNIKA >> "_cp, kNewDefinition});
  if (rows.empty()) return {};
  std::vector<Value> items;
  for (const Row& r : rows) items.push_back(Value::array({Value(r.name)}));
  Value aRows = Value::array(std::move(items));
  const Value cols = Value::array({Value::array({Value("Nazwa słownika"_cp), Value("1")})});
  const long chosen = ui::TAVOABROWSE(Value(), Value(), Value(), Value(), cols, Value(), Value("WYBIERZ SŁOWNIK"_cp), aRows);
  // The browse counts rows from 1 and gives 0 or less for no choice, hence the - 1 below.
  if (chosen <= 0 || std::size_t(chosen) > rows.size()) return {};
  return rows[std::size_t(chosen - 1)].ident;
}

// Positions both tables, sets the scope, fills the register's slots and then runs the form. The
// slots, the hot key and the columns have to be in place before MTANFORM starts.
bool EW_SLOWDEF(const std::string& ident, bool append) {
  xbase::Area* d = definitions();
  xbase::Area* s = entries();
  if (!d || !s) return false;
  const std::string shown = key(ident, 10);
  data::TR35SET(std::to_string(kEntriesTable), Value(shown));
  data::TR35SET(std::to_string(kDefinitionsTable), Value(shown));
  s->setOrder(1);
  // A soft seek, because a dictionary may have no entries yet; past the last entry it goes back to
  // the top.
  if (!s->seek(Value(shown), true) || s->eof()) s->goTop();
  d->setOrder(1);
  if (!d->seek(Value(shown))) d->goTop();
  // t_shown is shared by the whole thread, so the outer value is kept and put back on every way
  // out, which lets one register be opened from within another.
  const std::string outer = t_shown;
  t_shown = shown;
  os::ScopeGuard back([outer] {
    t_shown = outer;
    releaseWriteLock();
  });
  setSlots();
  registers::HKEYADD(console::K_SH_F2, block([](Args&) {
                       SPEC_ODLSLOW(true);
                       return Value();
                     }),
                     Value("Słowniki-odłączenie od kont"_cp), 4, Value(), std::nullopt);
  registers::SETPCARGO(columns());
  registers::FormDefinition def;
  def.top = kTop, def.left = kLeft, def.bottom = kBottom, def.right = kRight;
  def.table = kDefinitionsTable;
  def.order = 1;
  // A block and not a fixed value: t_shown changes while the form runs, after a search or a write.
  // For a new definition it starts as the sentinel, so the scope is empty until the record is
  // written.
  def.scope = block([](Args&) { return Value(t_shown); });
  def.rows = 0;
  // A new definition: "Dopisz" is pressed for the user.
  if (append) console::pushKeys({'D'});
  registers::MTANFORM(def);
  // The places are saved again on leaving, since the user may have moved to another definition.
  // For the entries only the identifier is kept, which EW_SLOW later finds with a soft seek.
  if (xbase::Area* e = entries(); e && !e->eof())
    data::TR35SET(std::to_string(kEntriesTable), Value(fieldText(*e, "IDENT")));
  if (xbase::Area* dd = definitions(); dd && !dd->eof())
    data::TR35SET(std::to_string(kDefinitionsTable), Value(fieldText(*dd, "IDENT")));
  return true;
}

// Returns false when either table cannot be opened, SLOWNIKI included: the register needs the
// entries to tell whether a definition may be changed or deleted. Leaving the list with Esc counts
// as success.
bool DEF_SLOW() {
  const std::string screen = console::saveScreen(0, 0, console::maxRow(), console::maxCol());
  os::ScopeGuard restore([screen] { console::restScreen(0, 0, console::maxRow(), console::maxCol(), screen); });
  ui::RAMA(Value("DEFINIOWANIE SŁOWNIKÓW "_cp), Value());
  const Borrowed defs("SLOWDEF", [] { return data::OPENSDEF(); });
  if (!defs.get()) return false;
  const Borrowed words("SLOWNIKI", [] { return data::OPENSLOW(); });
  if (!words.get()) return false;
  // An empty choice asks again; Esc ends.
  std::string ident;
  while ((ident = WYB_SLOWDEF(true)).empty())
    if (console::lastKey() == console::K_ESC) return true;
  EW_SLOWDEF(ident, ident == kNewDefinition);
  return true;
}

}  // namespace zux::ledger
