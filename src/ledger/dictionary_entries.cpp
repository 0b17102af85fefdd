// "Słowniki-ewidencja ": the entries of one dictionary on the form engine: the
// definition in the header part (SLOWDEF), its entries in the list below
// (SLOWNIKI, order 1 by identifier and code, scoped to the header's
// identifier). The list's columns are the code and the description columns in
// use, which change with the dictionary: paging the header rebuilds them and
// their headings. A new code is proposed after the dictionary's last one and
// tested again under SLOWNIKI's file lock, held until the write.
#include <memory>
#include <optional>

#include "accounts/entry.hpp"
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
#include "registers/windows.hpp"
#include "ui/frame.hpp"

namespace zux::ledger {

using namespace zux::literals;
using namespace registers::columns;
using namespace dictionaries;
using accounts::fieldText;
using eval::Args;
using eval::Value;

namespace {

constexpr int kDefinitionsTable = 148, kEntriesTable = 147;
constexpr int kHeaderTop = 3, kHeaderBottom = 4;
constexpr int kBoxTop = 6, kHeadingRow = 7, kListTop = 9, kListBottom = 22, kFirstDescription = 15;

enum EntryColumn { kCode = 0, kIdent = 1, kFirstText = 2 };


// The dictionary of the header: identifier and code length.
std::string shownIdent() {
  // With no current definition the identifier is ten blanks, a value of the usual width for the
  // scope and the keys built from it.
  xbase::Area* d = definitions();
  return d && !d->eof() ? key(fieldText(*d, "IDENT"), 10) : std::string(10, ' ');
}
int shownLength() {
  xbase::Area* d = definitions();
  // At least 1, since the length becomes the picture of the code and the number of digits in a
  // proposal; a stored 0 would give an empty picture.
  return d && !d->eof() ? std::max(int(d->get("DLUG").number()), 1) : 1;
}

// The description columns in use: the first, then each next one while its
// field is named; the first unnamed one ends them.
std::vector<int> usedColumns() {
  std::vector<int> used = {1};
  xbase::Area* d = definitions();
  if (!d || d->eof()) return used;
  // A gap cuts off what follows: with POLE2 and POLE4 named and POLE3 blank, the list shows
  // descriptions 1 and 2 only.
  for (int n = 2; n <= 5 && !text::trim(fieldText(*d, "POLE" + std::to_string(n))).empty(); ++n) used.push_back(n);
  return used;
}

// Built from SLOWDEF's current record, so it holds for that dictionary alone and has to be made
// anew when the header moves. The code and the identifier always take places 0 and 1, as
// EntryColumn expects; the number of descriptions after them varies.
Value listColumns() {
  const int length = shownLength();
  const std::vector<int> used = usedColumns();
  const accounts::ColumnWidths widths = accounts::UST_SZER(kFirstDescription, int(used.size()));
  // The picture has one 9 for each digit of the code: length 3 gives "999".
  std::vector<Value> cols = {column("SUBKONTO", 2, std::string(std::size_t(length), '9')), column("IDENT", 0)};
  for (std::size_t i = 0; i < used.size(); ++i)
    cols.push_back(column(("OPIS" + std::to_string(used[i])).c_str(), widths.starts[i],
                          "@S" + std::to_string(std::max(widths.width - 1, 1))));
  Value arr = Value::array(std::move(cols));
  // The identifier comes from the header at the write, so an entry goes into the dictionary on
  // screen, whatever its cell held.
  cellOf(arr, kIdent, kStore) = block([](Args&) { return Value(shownIdent()); });
  // Stored without leading blanks and padded to 10, the form in which SSUBKONTO looks for a code;
  // another padding would let the same code in twice.
  cellOf(arr, kCode, kStore) = block([](Args& a) { return Value(text::padRight(text::trim(textCell(a[0], kCode)), 10)); });
  // A new entry with no code yet gets the next one.
  cellOf(arr, kCode, kWhen) = block([](Args& a) {
    // Only a new entry whose code is still blank gets a proposal, so coming back to the field does
    // not overwrite what the user typed. The Get is reset and redrawn because its value is changed
    // behind the editing.
    auto g = std::dynamic_pointer_cast<console::Get>(a[0].object());
    if (g && editMode() == 1 && text::trim(textCell(a[1], kCode)).empty()) {
      const std::string proposed = UST_SUBK(shownIdent(), shownLength());
      if (!proposed.empty()) {
        g->varPut(Value(proposed));
        g->reset();
        g->display();
      }
    }
    return Value(true);
  });
  cellOf(arr, kCode, kValid) = block([](Args& a) {
    auto g = std::dynamic_pointer_cast<console::Get>(a[0].object());
    // The value in the Get comes first, as that is what is being validated; the column's cell
    // serves when there is no Get or it holds no text.
    const std::string code = g && g->varGet().isText() ? g->varGet().text() : textCell(a[1], kCode);
    return Value(SSUBKONTO(shownIdent(), code, editMode()));
  });
  return arr;
}

Value headerColumns() {
  Value name = column("NAZWAS", 26, "@X");
  Value ident = column("IDENT", 26);
  // Puts the identifier one row under the name: kHeaderTop + 1 is kHeaderBottom. Both start at
  // column 26, just past the labels of drawHeader.
  ident.array()->items[kRow] = Value(1);
  return Value::array({name, ident});
}

// WYS_NAGL: the box around the list and the headings of its columns.
void WYS_NAGL() {
  xbase::Area* d = definitions();
  console::boxSingle(kBoxTop, 0, kListBottom + 1, 79);
  // The heading row is cleared first; a shorter heading would otherwise leave the tail of the
  // previous dictionary's on screen.
  console::scroll(kHeadingRow, 1, kHeadingRow, 78);
  console::say(kListTop - 1, 1, std::string(78, '\xc4'));
  if (!d || d->eof()) return;
  const std::string nazsub = text::rtrim(fieldText(*d, "NAZSUB"));
  console::say(kHeadingRow, 2, text::rtrim(fieldText(*d, "NAZWAS")).empty() || nazsub.empty() ? "SUBKONTO " : nazsub);
  const std::vector<int> used = usedColumns();
  const accounts::ColumnWidths widths = accounts::UST_SZER(kFirstDescription, int(used.size()));
  for (std::size_t i = 0; i < used.size(); ++i) {
    std::string heading = text::rtrim(fieldText(*d, "NAGL" + std::to_string(used[i])));
    // Only the first description gets a default heading, because it is shown even when nothing is
    // defined for it. The later ones appear only when their field is named.
    if (i == 0 && heading.empty()) heading = "NAZWA SUBKONTA";
    // Cut to one less than the column's width, so that a blank always parts it from the next
    // heading.
    console::say(kHeadingRow, widths.starts[i], heading.substr(0, std::size_t(std::max(widths.width - 1, 1))));
  }
}

void drawHeader() {
  console::say(kHeaderTop, 1, "NAZWA SŁOWNIKA         :"_cp);
  console::say(kHeaderBottom, 1, "IDENTYFIKATOR SŁOWNIKA :"_cp);
}

// The list after the header moved to another dictionary: its columns and headings.
void followHeader() {
  // Called once SLOWDEF stands on its new record: the columns and the headings both take the
  // length and the used descriptions from it. Doing only one of them would put headings over the
  // wrong columns.
  registers::SETPCARGO(listColumns());
  WYS_NAGL();
}

bool findDictionary() {
  xbase::Area* d = definitions();
  if (!d || !accounts::searchByFields(d->number(), {{{"IDENT", "Identyfikator :", 1}, {"NAZWAS", "Nazwa         :", 0}},
                                                    {{"Identyfikator", 1}, {"Symbol słownika"_cp, 2}},
                                                    {{"Identyfikator", "IDENT"}, {"Nazwa", "NAZWAS"}}}))
    return false;
  // The search can run by symbol in order 2, while the header register works in order 1.
  d->setOrder(1);
  return true;
}

// Whether the header part is the active one (its table the selected area).
bool headerActive() { return xbase::workspace().current() == registers::GETNAREA(); }

void setSlots() {
  using registers::BLCHANGE;
  BLCHANGE(4, Value(), Value(), block([](Args&) {
             registers::SETSTDPRINT(true);
             registers::NMADISABLEMENU(7);
             registers::SETREFRESH(true);
             return Value();
           }));
  setPrintSlot([] { printThrough("", [](bool preview) { return Value(reports::WYDSLOW(preview)); }); });
  BLCHANGE(6, Value(), Value(), block([](Args&) {
             if (headerActive()) drawHeader();
             else WYS_NAGL();
             return Value();
           }));
  // A new entry starts empty: no code, no descriptions.
  BLCHANGE(9, block([](Args& a) {
             if (a.size() > 3 && a[2].isNumber() && int(a[2].number()) == 1 && a[3].isArray())
               for (std::size_t c = 0; c < a[3].array()->items.size(); ++c)
                 if (c != std::size_t(kIdent)) {
                   // The texts are blanked at their old size, so the fields keep their width. The
                   // identifier is left out, as its store block supplies it.
                   Value& v = cellOf(a[3], int(c), kValue);
                   if (v.isText()) v = Value(std::string(v.text().size(), ' '));
                 }
             return Value();
           }),
           Value(), Value());
  BLCHANGE(20, Value(), Value(), block([](Args&) {
             followHeader();
             return Value();
           }));
  // "Dopisz", "Aktualizuj" and "Kasuj" belong to the list.
  BLCHANGE(24, Value(), Value(), block([](Args&) {
             for (int item : {4, 5, 6}) {
               if (headerActive()) registers::NMADISABLEMENU(item);
               else registers::NMAENABLEMENU(item);
             }
             return Value();
           }));
  // The proposed code may have been taken by another station while the descriptions were typed, so
  // SSUBKONTO runs once more under the lock. Nothing has to follow the write here, hence no
  // `written`.
  setLockedWrite(&entries, [](const Value& cols, int mode) { return SSUBKONTO(shownIdent(), textCell(cols, kCode), mode); },
                 nullptr);
  BLCHANGE(27, block([](Args& a) {
             // With the list active argument 2 stays untouched; the search by dictionary belongs
             // to the header.
             if (!headerActive()) return Value();
             const bool found = findDictionary();
             if (found) followHeader();
             a.set(2, Value(found));
             return Value();
           }),
           Value(), Value());
}

}  // namespace

// Codes have leading zeros, so their order as text is their order as numbers and the last one is
// the largest. With length 3 and a last code "041" the result is "042"; after "999" the next would
// be 1000, four digits, and the result is empty. The caller then leaves the field blank.
std::string UST_SUBK(const std::string& ident, int length) {
  xbase::Area* s = entries();
  // SUBKONTO is handled at ten characters, so a longer code cannot be proposed.
  if (!s || length <= 0 || length > 10) return {};
  accounts::PlaceGuard place;
  place.keep(*s).setOrder(1);
  const std::string k = key(ident, 10);
  // Just past the dictionary's codes of the length: the largest of them is the record before.
  s->seek(Value(k + text::padRight(std::string(std::size_t(length), '9'), 10, '\xff')), true);
  // The seek passes the end when no later key exists, and the last record is then the candidate;
  // otherwise it is the one before. That record may belong to another dictionary, or there may be
  // none, so the identifier and bof() are tested before its code is used; failing that, numbering
  // starts at 1.
  if (s->eof()) s->goBottom();
  else s->skip(-1);
  long long next = 1;
  if (!s->eof() && !s->bof() && key(fieldText(*s, "IDENT"), 10) == k)
    next = std::atoll(text::trim(fieldText(*s, "SUBKONTO")).c_str()) + 1;
  std::string proposed = std::to_string(next);
  // Past the last code of its length there is nothing to propose.
  if (int(proposed.size()) > length) return {};
  return text::padLeft(proposed, std::size_t(length), '0');
}

// Called when the code is typed and again before the write. A code that is only blank is not
// refused for being empty. If SLOWNIKI cannot be opened the answer is false without a message.
bool SSUBKONTO(const std::string& ident, const std::string& code, int mode) {
  if (code.find_first_of("-+") != std::string::npos) {
    data::alert("Błędny znak !"_cp);
    return false;
  }
  xbase::Area* s = entries();
  if (!s) return false;
  // Read before the guard and the seek move the table. 0 matches no record, so a new entry is
  // compared with all that have its code.
  const uint32_t self = mode == 1 || s->eof() ? 0 : s->recno();
  accounts::PlaceGuard place;
  place.keep(*s).setOrder(1);
  // The same twenty characters as order 1: ten of identifier and ten of code, so an equal code in
  // another dictionary does not count.
  const std::string wanted = key(ident, 10) + text::padRight(text::trim(code), 10);
  for (s->seek(Value(wanted)); !s->eof() && key(fieldText(*s, "IDENT"), 10) + fieldText(*s, "SUBKONTO") == wanted; s->skip())
    if (s->recno() != self) {
      data::alert("To subkonto już istnieje !"_cp);
      return false;
    }
  return true;
}

// The header stands on `ident`, or on the first definition when it is not found. Columns and slots
// are set after that, because they are made from the header's record, and before the form starts.
bool EW_SLOW(const std::string& ident) {
  xbase::Area* d = definitions();
  xbase::Area* s = entries();
  if (!d || !s) return false;
  d->setOrder(1);
  if (!d->seek(Value(key(ident, 10)))) d->goTop();
  s->setOrder(1);
  const std::string remembered = std::to_string(kEntriesTable);
  // Returns to the entry last shown. The remembered key may be an identifier alone, as EW_SLOWDEF
  // leaves it, or point to an entry deleted since; the soft seek copes with both, and the top of
  // the table serves when nothing follows.
  if (!data::TR35EXIST(remembered) || !s->seek(data::TR35GET(remembered), true) || s->eof()) s->goTop();
  os::ScopeGuard back([] { releaseWriteLock(); });
  setSlots();
  registers::SETPCARGO(listColumns());
  registers::SETNCARGO(headerColumns());
  registers::FormDefinition def;
  def.top = kListTop, def.left = 1, def.bottom = kListBottom, def.right = 77;
  def.table = kEntriesTable;
  def.order = 1;
  // Evaluated while the form runs, so the list follows the header to another dictionary without a
  // new form.
  def.scope = block([](Args&) { return Value(shownIdent()); });
  def.rows = 1;
  def.nTop = kHeaderTop, def.nLeft = 1, def.nBottom = kHeaderBottom, def.nRight = 77;
  def.nTable = kDefinitionsTable;
  def.nOrder = 1;
  def.nRows = 0;
  registers::MTANFORM(def);
  if (xbase::Area* e = entries(); e && !e->eof())
    data::TR35SET(remembered, Value(fieldText(*e, "IDENT") + fieldText(*e, "SUBKONTO")));
  return true;
}

bool WPROW_SLOW(const std::string& ident) {
  const std::string screen = console::saveScreen(0, 0, console::maxRow(), console::maxCol());
  os::ScopeGuard restore([screen] { console::restScreen(0, 0, console::maxRow(), console::maxCol(), screen); });
  ui::RAMA(Value("SŁOWNIKI - EWIDENCJA "_cp), Value());
  const Borrowed words("SLOWNIKI", [] { return data::OPENSLOW(); });
  if (!words.get()) return false;
  const Borrowed defs("SLOWDEF", [] { return data::OPENSDEF(); });
  if (!defs.get()) return false;
  xbase::Area* d = defs.get();
  {
    // Looks whether there is a definition at all. Without this the loop below could not end:
    // WYB_SLOWDEF(false) gives an empty answer for an empty table without waiting for a key, so
    // Esc would never be seen. The guard puts SLOWDEF back afterwards.
    accounts::PlaceGuard place;
    place.keep(*d).setOrder(1);
    d->goTop();
    if (d->eof()) {
      data::alert("Brak słowników.; Należy najpierw zdefiniować słownik; w funkcji Definicja słowników !"_cp);
      return false;
    }
  }
  std::string chosen = text::trim(ident);
  // Skipped when the caller named a dictionary. An empty choice without Esc shows the list again;
  // Esc ends with true, since nothing failed.
  while (chosen.empty()) {
    chosen = WYB_SLOWDEF(false);
    if (chosen.empty() && console::lastKey() == console::K_ESC) return true;
  }
  return EW_SLOW(chosen);
}

}  // namespace zux::ledger
