// The parameter dialogs of the administration menu on the entry-form toolkit:
// the processing parameters, the booking-document parameters, the two pages of
// the printout parameters, their list, the printout of all of them, the framed
// window with a shadow they share and the older grid of cost-sheet headings.
#include <memory>

#include "booking/closes/close_print.hpp"
#include "booking/parameters/old_codes.hpp"
#include "booking/parameters/parameters.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "output/nprint.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets_year.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/menu.hpp"
#include "ui/support.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace {

using Shared = std::shared_ptr<Value>;
// Each call makes a separate Value with shared ownership, so the block that edits it and the code
// that later reads the result hold the same one.
Shared shared(Value v) { return std::make_shared<Value>(std::move(v)); }

// Builds a get/set block over a shared value: called with an argument it stores it, and either way
// it returns the current value. The block owns a share, so the value lives at least as long as the
// field that uses it.
eval::BlockPtr variable(Shared v) {
  return eval::makeBlock([v = std::move(v)](Args& a) {
    if (a.size() > 0) *v = a[0];
    return *v;
  });
}
// Wraps a test on the field as a block that can be hung on a Get. If the block is called without a
// Get there is nothing to judge, so fn is not run and the answer is true, that is, accepted.
eval::BlockPtr rule(std::function<bool(con::Get&)> fn) {
  return eval::makeBlock([fn = std::move(fn)](Args& a) {
    auto g = a.size() > 0 ? a[0].as<con::Get>() : nullptr;
    return Value(g ? fn(*g) : true);
  });
}
// The block ignores whatever it is called with; it suits conditions that depend only on the
// parameters, such as whether a field may be entered.
eval::BlockPtr always(std::function<bool()> fn) {
  return eval::makeBlock([fn = std::move(fn)](Args&) { return Value(fn()); });
}

// The fields of one dialog, read together with their OK and Cancel buttons.
class Form {
 public:
  // A check box over a logical slot; `change` decides a toggle (true: let it).
  void check(int row, int col, Parameters& p, int slot, const std::string& label, const std::string& help = {},
             std::function<bool(bool to)> change = nullptr, std::function<bool()> when = nullptr) {
    ui::ButtonSpec b;
    // The button's blocks keep this raw pointer, not a copy, so that a toggle is seen at once by
    // the other fields and rules. The Parameters must therefore outlive the Form; the dialogs
    // ensure it by declaring theirs before the form.
    Parameters* at = &p;
    // The caption is a block rather than a text, so the mark is worked out from the slot whenever
    // the caption is evaluated and no separate state has to be kept in step with it.
    b.caption = Value(eval::makeBlock([at, slot, label](Args&) {
      return Value(std::string(at->flag(slot) ? "[X]" : "[ ]") + label);
    }));
    b.action = eval::makeBlock([at, slot, change](Args&) {
      // The new state is worked out first and offered to `change`, which may refuse it or adjust
      // other slots. On a refusal the slot is left alone, so the mark stays as it was.
      bool to = !at->flag(slot);
      if (!change || change(to)) (*at)[slot] = Value(to);
      return Value();
    });
    b.kind = ui::BT_CHECK;
    b.row = row;
    b.col = col;
    b.helpName = help;
    // Set only when a condition was given: an empty std::function wrapped in a block would throw
    // when called.
    if (when) b.when = always(std::move(when));
    gets_.push_back(ui::BUTTONNEW(b));
  }
  // A radio button that puts `value` into the slot.
  void radio(int row, int col, Parameters& p, int slot, const Value& value, const std::string& label) {
    ui::ButtonSpec b;
    Parameters* at = &p;
    // Decides the mark from the slot itself, so the buttons sharing a slot exclude one another
    // without knowing of each other. Text is compared trimmed: a slot holding "B " marks the
    // button for "B", and an empty slot marks the one for " ". A slot of another type than `value`
    // marks none.
    auto chosen = [at, slot, value] {
      const Value& v = (*at)[slot];
      if (value.isLogical()) return v.isLogical() && v.logical() == value.logical();
      return v.isText() && text::trim(v.text()) == text::trim(value.text());
    };
    b.caption = Value(eval::makeBlock([chosen, label](Args&) { return Value(std::string(chosen() ? "(*)" : "( )") + label); }));
    // Pressing a button that is already chosen stores the same value again; a radio group cannot
    // be cleared this way.
    b.action = eval::makeBlock([at, slot, value](Args&) {
      (*at)[slot] = value;
      return Value();
    });
    b.kind = ui::BT_RADIO;
    b.row = row;
    b.col = col;
    gets_.push_back(ui::BUTTONNEW(b));
  }
  // An entry field over a slot.
  ui::BGetPtr field(int row, int col, Parameters& p, int slot, const std::string& name, const std::string& picture,
                    const std::string& prompt = {}, const std::string& help = {}) {
    Parameters* at = &p;
    // The field edits the slot directly through this block, so a rule run after the entry can read
    // the new value from the Parameters. Cancelling undoes nothing here; the dialogs just drop
    // their own Parameters without saving.
    auto block = eval::makeBlock([at, slot](Args& a) {
      if (a.size() > 0) (*at)[slot] = a[0];
      return (*at)[slot];
    });
    auto g = ui::GETNEW(row, col, block, name, picture);
    ui::GETCARGOPREPARE(g, help, prompt);
    gets_.push_back(g);
    return g;
  }
  // For fields built outside this class, such as the amount picture. The order of adding is the
  // order of the fields in the read.
  void add(console::GetPtr g) { gets_.push_back(std::move(g)); }
  // An action button that ends the read (a page turn); `pressed` tells it did.
  void turn(int row, int col, const std::string& caption, std::shared_ptr<bool> pressed) {
    ui::ButtonSpec b;
    b.caption = Value(caption);
    // The flag is set before the read is ended, because after it the caller has no other way to
    // tell a page turn from OK.
    b.action = eval::makeBlock([pressed](Args& a) {
      *pressed = true;
      // GE_WRITE ends the whole read rather than moving on to the next field.
      if (auto g = a[0].as<con::Get>()) g->exitState = con::GE_WRITE;
      return Value();
    });
    b.row = row;
    b.col = col;
    gets_.push_back(ui::BUTTONNEW(b));
  }
  // Reads the fields with OK and Cancel at the row; true when confirmed.
  bool read(int row, int okCol, int cancelCol) {
    gets_.push_back(ui::BUTTONOK(nullptr, {}, row, okCol));
    gets_.push_back(ui::BUTTONCANCEL(nullptr, {}, row, cancelCol));
    ui::READMODAL(gets_, 0, 0, nullptr, true);
    // The result rests on the last key alone: anything but Esc counts as confirmed. A page turn
    // can therefore come back as confirmed too, which is why FKASETDR looks at its flag first.
    return con::lastKey() != con::K_ESC;
  }

 private:
  std::vector<console::GetPtr> gets_;
};

// A framed section inside a dialog, its title on the top line.
void section(int top, int left, int bottom, int right, const std::string& title) {
  con::boxSingle(top, left, bottom, right, ui::C_S());
  // Written after the box, as the title replaces part of the top line; the blanks on both sides
  // keep it clear of the line.
  ui::put(top, left + 2, " " + title + " ", ui::C_S());
}

// The window of a dialog: put back whichever way it ends.
struct Window {
  Window(const std::string& title, int top, int left, int bottom, int right, int frame)
      : saved(OKNO_CIEN(title, top, left, bottom, right, frame)) {}
  // Runs on each return from the dialog, early ones included. The dialogs declare the window
  // before the form, so the form is gone by the time the screen is restored.
  ~Window() { ui::RSCREEN(saved); }
  Value saved;
};

// Refuses a field's value with the message; the field keeps the cursor.
bool refuse(const std::string& message) {
  // An empty message means accepted, which lets the refusal functions be passed in directly as the
  // result of a rule.
  if (message.empty()) return true;
  data::alert(message);
  return false;
}

// Collects five consecutive slots from `first`: 2 gives slots 2 to 6 (the division ends), 7 gives
// slots 7 to 11 (the control levels).
std::array<int, 5> fiveOf(const Parameters& p, int first) {
  std::array<int, 5> v{};
  for (int i = 0; i < 5; ++i) v[std::size_t(i)] = p.number(first + i);
  return v;
}

}  // namespace

Value OKNO_CIEN(const std::string& title, int top, int left, int bottom, int right, int frame) {
  const int lastRow = con::maxRow(), lastCol = con::maxCol();
  // The saved area is one row and two columns larger than the window, to take in the shadow, and
  // is clipped at the screen's edge. For a window 3,1 to 20,76 on a 25 by 80 screen it covers 3,1
  // to 21,78. It has to be saved before anything is drawn, or restoring it would bring back parts
  // of the window.
  Value saved = ui::SSCREEN(top, left, std::min(bottom + 1, lastRow), std::min(right + 2, lastCol));
  {
    std::string colour = ui::C_S();
    // Clears the inside first, so that nothing of the screen below shows between the fields.
    con::scroll(top, left, bottom, right);
    if (frame == 1) con::boxSingle(top, left, bottom, right, colour);
    else con::boxDouble(top, left, bottom, right, colour);
    const int width = right - left - 1;
    // A title longer than the inner width is cut, which also keeps the centring offset below from
    // going negative.
    std::string t = title.substr(0, std::size_t(std::max(width, 0)));
    // With left 1 and right 76 the width is 74; a title of 23 characters gets the offset (74 - 23)
    // / 2 = 25 and starts in column 27. The length is counted in bytes, so the centring is right
    // for text of one byte per character.
    ui::put(top + 1, left + 1 + (width - int(t.size())) / 2, t, colour);
  }
  // The shadow: the cells below and to the right keep their characters, dimmed.
  auto dim = [](int r, int c) { ui::put(r, c, std::string(1, char(con::charAt(r, c))), "N+/N"); };
  // The shadow starts two columns in from the left and one row down from the top, so it looks cast
  // to the lower right. The bottom strip includes the corner; the loop after it stops at `bottom`
  // and dims no cell twice.
  if (bottom + 1 <= lastRow)
    for (int c = left + 2; c <= std::min(right + 2, lastCol); ++c) dim(bottom + 1, c);
  for (int r = top + 1; r <= bottom; ++r)
    for (int c = right + 1; c <= std::min(right + 2, lastCol); ++c) dim(r, c);
  return saved;
}

// Edits slots 2 to 11 and 14 to 19 in a local copy of the parameters; slots 1, 12, 13 and 20 are
// only shown. Cancel returns before ZAPISZ2_PAR, so the edits are lost with the copy. False also
// means that the settings file could not be loaded.
bool FKA_SET_INNE() {
  ZUX_PROCEDURE("FKA_SET_INNE");
  std::optional<Parameters> loaded = INIC_PAR();
  if (!loaded) return false;
  Parameters& p = *loaded;
  Window w("Parametry przetwarzania", 3, 1, 20, 76, 2);
  const std::string colour = ui::C_S();
  Form f;
  section(5, 3, 10, 74, "Struktura konta");
  ui::put(6, 5, "Długość konta syntetycznego: "_cp + std::to_string(p.number(1)), colour);
  ui::put(6, 38, "Początek roku finansowego "_cp + displayText(p, 12), colour);
  ui::put(7, 5, "Podział konta   :"_cp, colour);
  ui::put(8, 5, "Stopnie kontroli:", colour);
  ui::put(9, 5, "Rok i miesiąc księgowania "_cp + displayText(p, 13), colour);
  // Read once and copied into the rules, so all ten fields are judged against the same account
  // width.
  const int width = data::dlK();
  for (int i = 0; i < 5; ++i) {
    auto end = f.field(7, 24 + 4 * i, p, 2 + i, "nK" + std::to_string(i + 1), "99", {}, "PS_K");
    // The rule gets all five ends as they stand now, including the one just typed, together with
    // the number of the field being left. For i = 2 that is the field over slot 4, in column 32,
    // judged as field 3.
    end->postBlock = rule([&p, i, width](con::Get&) { return refuse(divisionRefusal(fiveOf(p, 2), i + 1, width)); });
  }
  for (int i = 0; i < 5; ++i) {
    auto level = f.field(8, 24 + 4 * i, p, 7 + i, "nSK" + std::to_string(i + 1), "99", {}, "PS_SK");
    level->postBlock = rule([&p, i, width](con::Get&) { return refuse(levelRefusal(fiveOf(p, 7), i + 1, width)); });
  }
  f.check(11, 3, p, 14, " Grosze w latach archiwalnych", "PS_GR");
  f.check(11, 38, p, 15, " Grosze w roku bieżącym"_cp, "PS_GRDEN");
  // Only switching off can be refused: turning the option on returns true without a look at the
  // postings. Since twoMonthsHeld answers true when the table is not available, switching off is
  // refused in that case as well.
  f.check(12, 3, p, 16, " Dwa miesiące księgowania"_cp, "PS_MC2", [](bool to) {
    if (to || !twoMonthsHeld()) return true;
    data::alert("W zbiorze obrotów miesięcznych znajdują się dane z dwóch miesięcy.;"_cp
                "Ograniczenie przetwarzania do jednego miesiąca nie jest możliwe!"_cp);
    return false;
  });
  section(13, 3, 16, 34, "Rozrachunki");
  f.radio(14, 5, p, 17, Value(false), " Konto i identyfikator");
  f.radio(15, 5, p, 17, Value(true), " Globalnie w ramach konta");
  section(13, 36, 16, 74, "Obsługa Bilansu Otwarcia"_cp);
  f.radio(14, 38, p, 18, Value(true), " Ewidencja z możliwością zmiany"_cp);
  f.radio(15, 38, p, 18, Value(false), " Tylko przeglądanie"_cp);
  ui::put(17, 3, "Numeracja dzienników:"_cp, colour);
  f.radio(17, 25, p, 19, Value(false), "  wg dat dowodów"_cp);
  f.radio(17, 48, p, 19, Value(true), "  wg dat księgowania"_cp);
  ui::put(18, 25, displayText(p, 20), colour);
  // Esc or Cancel leaves here, before anything is stored.
  if (!f.read(19, 30, 38)) return false;
  return ZAPISZ2_PAR(p);
}

// Edits the twelve switches, the last document number and the display choice in a local copy; only
// OK passes it on to ZAPISZ_PAR.
bool FKA_SET_PK(bool check) {
  ZUX_PROCEDURE("FKA_SET_PK");
  std::optional<Parameters> loaded = INIC_PAR();
  if (!loaded) return false;
  Parameters& p = *loaded;
  // The register letter of the administration while the dialog is open; the
  // caller's (or none) again after it.
  eval::PrivateScope privates;
  privates.declare("NS_R", Value("A"));
  // Nothing is written before OK: the dialog does not touch the grosze of the
  // current year (copying the archival years' switch over it turned the books'
  // grosze off for every later printout).

  Window w("Parametry związane z dowodami PK"_cp, 2, 10, 22, 69, 2);
  Form f;
  struct Box {
    int slot;
    std::string label;
    const char* help;
  };
  const Box boxes[] = {
      {30, " Kontrola kosztów w PK"_cp, "PS_KOSZ"},
      {31, " Kontrola numerów identyfikatorów dla rozrachunków "_cp, "PS_FAK"},
      {32, " Zachowanie kopii dowodów PK "_cp, "PS_RENAM"},
      {40, " Automatyczne generowanie nazw plików z dowodami "_cp, ""},
      {33, " Kontrola kont przeciwstawnych ", ""},
      {34, " Kontrola istnienia w planie kont ", ""},
      {35, " Aktywny automat kosztowy ", ""},
      {36, " Przepisywanie pozycji do dopisywanej pozycji ", ""},
      {37, " Dozwolone zerowe dekrety ", ""},
      {63, " Dozwolona pusta treść dekretów "_cp, ""},
      {39, " Sprawdzanie sumy kontrolnej paczki ", ""},
      {41, " Aktywny numerator dowodów "_cp, ""},
  };
  int row = 4;
  // The boxes take rows 4 to 15 in the order of the table, which is not the order of the slot
  // numbers. A new entry moves the last rows down, towards the fixed rows from 17 on.
  for (const Box& b : boxes) f.check(row++, 12, p, b.slot, b.label, b.help);
  // After the loop `row` is 16, so row - 1 puts the number on the line of the last box, the one
  // for slot 41. That box has to stay last in the table for the two to belong together.
  auto last = f.field(row - 1, 43, p, 42, "nLastNr", "999999", "Ostatni numer: ");
  // The number can be entered only while the box beside it is ticked; the block reads the slot at
  // the moment of entry, so a toggle in the same read counts.
  last->preBlock = always([&p] { return p.flag(41); });
  ui::put(17, 12, "   Sposób odświetlania dowodów:"_cp, ui::C_S());
  f.radio(18, 14, p, 38, Value(true), " Treść w linii bieżącej"_cp);
  f.radio(19, 14, p, 38, Value(false), " Data i identyfikator w linii bieżącej"_cp);
  if (!f.read(21, 30, 38)) return false;
  // The save runs while `privates` is still in force, so ZAPISZ_PAR too sees NS_R as "A"; the
  // caller's value returns only when this function has ended.
  return ZAPISZ_PAR(p, check);
}

namespace {

// The amount picture's keys: 9, ".", ",", blank, Backspace and Ctrl+G; and
// Esc, whose undoing of the typed picture must not be refused, or the dialog
// could not be left once the field was edited.
bool pictureKey(int key) {
  return key == '9' || key == '.' || key == ',' || key == ' ' || key == con::K_BS || key == con::K_CTRL_G ||
         key == con::K_ESC;
}

// Page 1 of the printout parameters.
void printoutPage1(Form& f, Parameters& p, std::shared_ptr<bool> turned) {
  const std::string colour = ui::C_S();
  Parameters* at = &p;
  // The field edits this padded copy rather than the slot, so that there is always room for 17
  // characters, the length of "99,999,999,999.99". The slot itself gets the trimmed text.
  auto picture = shared(Value(text::padLeft(text::trim(p.text(43)), 17)));
  // Storing updates both the padded copy and slot 43, while reading returns the copy. The rule
  // below depends on this, as it judges the slot.
  auto war = ui::GETNEW(4, 7, eval::makeBlock([at, picture](Args& a) {
                          if (a.size() > 0) {
                            *picture = a[0];
                            (*at)[43] = Value(text::trim(a[0].text()));
                          }
                          return *picture;
                        }),
                        "cWar");
  ui::GETCARGOPREPARE(war, {}, "Format wyświetlania kwoty: "_cp, {},
                      eval::makeBlock([](Args&) { return Value(pictureKey(con::lastKey())); }));
  // A picture too narrow for the amounts (or with no grosze) would cut every
  // amount column and entry field that follows it.
  war->postBlock = rule([at](con::Get&) { return refuse(amountPictureRefusal(at->text(43))); });
  f.add(war);
  f.check(5, 7, p, 44, " Pomijanie nagłówków na kolejnych stronach"_cp);
  f.check(6, 7, p, 45, " Tylko saldo wynikowe w wydrukach syntetycznych");
  // Printing accounts with no balance, turnover or opening balance includes those with just a zero
  // balance, so ticking this one ticks slot 61 as well. Unticking it leaves slot 61 as it is.
  f.check(7, 7, p, 46, " Wydruk kont z zerowym saldem, obrotami i BO", {}, [at](bool to) {
    if (to) (*at)[61] = Value(true);
    return true;
  });
  // Not enterable while slot 46 is on, so the option implied by it cannot be taken away on its
  // own.
  f.check(8, 7, p, 61, " Wydruk kont z zerowym saldem", {}, nullptr, [at] { return !at->flag(46); });
  f.check(9, 7, p, 47, " Pomijanie kont z zerowym saldem w rozrachunkach");
  ui::put(10, 7, "Wydruk Obroty i salda:", colour);
  f.radio(10, 30, p, 60, Value("K"), " księgowania"_cp);
  f.radio(10, 47, p, 60, Value("O"), " operacji");
  f.check(11, 30, p, 62, " konto przeciwstawne");
  f.check(12, 7, p, 49, " Wydruk wyrównujących pozycji w rozrachunkach"_cp);
  f.check(13, 7, p, 50, " Obroty narastające z BO"_cp);
  ui::put(14, 7, "Drukowane konta:", colour);
  // The choice of all accounts is stored as a blank, not as a letter; the trimmed comparison in
  // radio also marks this button for an empty slot.
  f.radio(15, 9, p, 51, Value(" "), " Drukować wszystkie konta"_cp);
  f.radio(16, 9, p, 51, Value("B"), " Drukować konta bilansowe"_cp);
  f.radio(17, 9, p, 51, Value("P"), " Drukować konta pozabilansowe"_cp);
  f.turn(21, 20, "Dalej", turned);
}

// The eight headings are slots 52 to 59 on rows 5 to 12: i = 0 is slot 52, i = 7 is slot 59.
void printoutPage2(Form& f, Parameters& p, std::shared_ptr<bool> turned) {
  ui::put(4, 7, "Nagłówki arkuszy kosztów:"_cp, ui::C_S());
  for (int i = 0; i < 8; ++i) {
    const int slot = 52 + i;
    auto g = f.field(5 + i, 7, p, slot, "cNag" + std::to_string(i + 1), "999/999/999/999/999/999/999/999/999",
                     "Zestaw " + std::to_string(i + 1) + " ");
    Parameters* at = &p;
    // Leaving a heading first closes it up and stores the result, then judges it. The user thus
    // sees the closed-up text even when it is refused, and the refusal speaks of the groups as
    // displayed.
    g->postBlock = rule([at, slot](con::Get& g) {
      std::string closed = closeUpHeading(at->text(slot));
      (*at)[slot] = Value(closed);
      // The field still holds the text as typed; reset makes it take the changed slot again, and
      // display shows it.
      g.reset();
      g.display();
      return refuse(headingRefusal(closed));
    });
  }
  f.radio(14, 7, p, 48, Value(false), " Arkusz kosztów w złotówkach"_cp);
  f.radio(15, 7, p, 48, Value(true), " Arkusz kosztów w setkach złotych"_cp);
  f.turn(21, 20, "Wstecz", turned);
}

}  // namespace

bool FKASETDR() {
  ZUX_PROCEDURE("FKASETDR");
  std::optional<Parameters> loaded = INIC_PAR();
  if (!loaded) return false;
  // Loaded once, outside the loop, so changes made on one page survive the turn to the other and
  // are saved together. Cancel on either page drops the changes of both.
  Parameters& p = *loaded;
  int page = 1;
  for (;;) {
    // Opened anew for each page: the old window is taken off the screen at the end of the pass,
    // and the fields of the previous page go with it.
    Window w("Parametry wydruków."_cp, 2, 5, 22, 74, 2);
    Form f;
    // A fresh flag for each pass, so an earlier page turn cannot be taken for a new one.
    auto turned = std::make_shared<bool>(false);
    if (page == 1) printoutPage1(f, p, turned);
    else printoutPage2(f, p, turned);
    bool confirmed = f.read(21, 34, 42);
    // Has to come before the test of `confirmed`, which does not tell a page turn from OK or
    // Cancel.
    if (*turned) {
      page = page == 1 ? 2 : 1;
      continue;
    }
    if (!confirmed) return false;
    // Done for all eight headings again, because the rule on page 2 runs only for fields the user
    // has left; headings never visited would otherwise be saved with their gaps.
    for (int n = 52; n <= 59; ++n) p[n] = Value(closeUpHeading(p.text(n)));
    return ZAPISZ3_PAR(p);
  }
}

// ---------------------------------------------------------------------------
// The printout.

namespace {

// Prints the prepared lines with a page heading and returns how many there were. The writer's
// callback adds each text item as one line. The heading's bar stands after 47 characters, where
// the state column begins.
double printParameters(const std::vector<std::string>& lines) {
  output::NPRINT writer([](output::NPRINT& w, const Value& item) {
    if (item.isText()) w.ADDLINE(item);
  });
  writer.NAME = "Wydruk parametrów systemu"_cp;
  writer.RHEADER("Parametry systemu", 1);
  writer.ADDPHEADER("");
  writer.ADDPHEADER(text::padRight("Parametr", 47) + "|Stan");
  writer.ADDPHEADER(std::string(82, '-'));
  std::vector<Value> items(lines.begin(), lines.end());
  writer.AREXECUTE(items);
  return double(lines.size());
}

}  // namespace

void FKA_DR_PAR() {
  ZUX_PROCEDURE("FKA_DR_PAR");
  std::optional<Parameters> p = INIC_PAR();
  if (!p) return;
  data::SavedArea caller = data::SAREA();
  // Remembered because the chart may already be open for the caller, and then it must stay open.
  const bool chartOpen = xbase::workspace().find("KSO") != nullptr;
  // Set up before the chart is opened, so the clean-up runs on every way out. The chart is closed
  // only if this function opened it, and the caller's work area is selected last, after the
  // closing.
  os::ScopeGuard back([&] {
    if (!chartOpen) data::TAVOCLOSE(131);
    data::RAREA(caller);
  });
  if (!chartOpen) data::OPENKSO();
  // The text is made here, while the chart is certainly meant to be open, and not at the time of
  // printing.
  const std::vector<std::string> lines = parameterLines(*p);
  // Holds its own copy of the lines, so the preview and the direct printout can each run it, more
  // than once if need be, and give the same text.
  auto print = [lines] { return printParameters(lines); };
  offerOutput("Wydruk parametrów systemu"_cp, [print] { previewPrintout(print); }, print);
}

void FKA_SET() {
  const std::vector<Value> items{Value("1 Parametry globalne modułu FK"_cp), Value("2 Parametry dowodów PK"_cp),
                                 Value("3 Parametry wydruków"_cp), Value("4 Wydruk parametrów"_cp),
                                 Value("Wyjście"_cp)};
  int pos = 1;
  for (;;) {
    // The last choice is passed back in, so the list opens again on the entry just used.
    pos = ui::VACHOICE(12, 25, Value::array(items), pos);
    switch (pos) {
      case 1: FKA_SET_INNE(); break;
      case 2: FKA_SET_PK(); break;
      case 3: FKASETDR(); break;
      case 4: FKA_DR_PAR(); break;
      // Takes in both the fifth entry and Esc, which gives none of the numbers above. The results
      // of the dialogs are ignored, so a cancelled one simply leads back to the list.
      default: return;
    }
  }
}

// ---------------------------------------------------------------------------
// The older grid of the cost-sheet headings.

bool OK_K(const std::vector<std::string>& cells, int i) {
  // `i` counts from 1; a number outside the cells is accepted, as is an empty cell below.
  // Otherwise the first character decides: "501" and "640" pass, "401" brings the message and
  // false.
  if (i < 1 || std::size_t(i) > cells.size()) return true;
  std::string c = text::trim(cells[std::size_t(i - 1)]);
  if (c.empty() || c[0] == '5' || c[0] == '6') return true;
  data::alert("Błędne konto kosztowe."_cp);
  return false;
}

bool PODST() { return true; }

namespace {

// INIC_NK's cells of every heading, 9 per row.
std::optional<std::vector<std::vector<std::string>>> headingCells() {
  std::vector<std::vector<std::string>> grid;
  for (int n = 1; n <= 8; ++n) {
    std::vector<std::string> cells;
    if (!INIC_NK(cells, n)) return std::nullopt;
    grid.push_back(std::move(cells));
  }
  return grid;
}

}  // namespace

bool FKA_SET_NK() {
  std::optional<std::vector<std::vector<std::string>>> grid = headingCells();
  if (!grid) return false;
  Window w("Nagłówki arkusza kosztów."_cp, 4, 14, 16, 63, 2);
  std::vector<std::vector<Shared>> cells(8);
  std::vector<console::GetPtr> gets;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 9; ++c) {
      // Each cell has its own shared value, held both by the field's block and by `cells`, so
      // after the read the typed texts are found there.
      Shared v = shared(Value((*grid)[std::size_t(r)][std::size_t(c)]));
      cells[std::size_t(r)].push_back(v);
      // Cells are 5 columns apart and 3 wide, in columns 17 to 57. The names run on through the
      // rows: the first cell of the second row is cK10.
      auto g = ui::GETNEW(6 + r, 17 + 5 * c, variable(v), "cK" + std::to_string(r * 9 + c + 1), "999");
      gets.push_back(g);
    }
  }
  gets.push_back(ui::BUTTONOK(nullptr, {}, 15, 30));
  gets.push_back(ui::BUTTONCANCEL(nullptr, {}, 15, 38));
  ui::READMODAL(gets);
  if (con::lastKey() == con::K_ESC) return false;
  const std::string file = session::settingsFileIn(data::SETARCH("01_BA1"));
  for (int r = 0; r < 8; ++r) {
    std::string heading;
    // Joins the filled cells with a slash after each and leaves out the empty ones: "501", blank,
    // "503" gives "501/503/". A row with no entries gives an empty heading.
    for (const Shared& v : cells[std::size_t(r)])
      if (!text::trim(v->text()).empty()) heading += v->text() + "/";
    const std::string name = "MEMKNAG" + std::to_string(r + 1);
    eval::varSet(name, Value(heading));
    // The first heading is kept under the name without a number too, so the two have to be set
    // together.
    if (r == 0) eval::varSet("MEMKNAG", Value(heading));
    if (!data::dataFileExists(file)) {
      data::alert("Brak zbioru "_cp + file + " !; Prawdopodobnie błędnie ustawiony rok !"_cp);
      return false;
    }
    session::FKVARSAVE(file, "mem*");
  }
  return true;
}

}  // namespace zux::booking

// ---------------------------------------------------------------------------
// Registration.

namespace zux::booking {

namespace {

// Gives the evaluator an array of value, label and printout text for each slot, or false if the
// settings did not load. The unused slots are included, so that element n is always slot n.
Value inicPar(Args&) {
  std::optional<Parameters> p = INIC_PAR();
  if (!p) return Value(false);
  std::vector<Value> slots;
  for (int n = 1; n <= Parameters::kSlots; ++n)
    slots.push_back(Value::array({(*p)[n], Value(p->slots[std::size_t(n)].label), Value(displayText(*p, n))}));
  return Value::array(std::move(slots));
}

// A missing or non-numeric argument gives the fallback; a fraction is cut off. `i` counts from 0.
int intArg(const Args& a, std::size_t i, int fallback = 0) {
  return i < a.size() && a[i].isNumber() ? int(a[i].number()) : fallback;
}

Value okK(Args& a) {
  std::vector<std::string> cells;
  // An element that is not text becomes an empty cell instead of being skipped, so the later cells
  // keep their positions for the index in the second argument.
  if (a.size() > 0 && a[0].isArray())
    for (const Value& v : a[0].array()->items) cells.push_back(v.isText() ? v.text() : std::string());
  return Value(OK_K(cells, intArg(a, 1)));
}

// Adapters between the evaluator's untyped arguments and the typed functions: a missing or wrongly
// typed argument falls back to a default, such as no check for FKA_SET_PK or a double frame (2)
// for OKNO_CIEN. Functions without a result return an empty Value.
const eval::FnRow kParameterFunctions[] = {
    {"INIC_PAR", inicPar},
    {"FKA_SET_INNE", [](Args&) { return Value(FKA_SET_INNE()); }},
    {"FKA_SET_PK", [](Args& a) { return Value(FKA_SET_PK(a.size() > 0 && a[0].isLogical() && a[0].logical())); }},
    {"FKASETDR", [](Args&) { return Value(FKASETDR()); }},
    {"FKA_DR_PAR",
     [](Args&) {
       FKA_DR_PAR();
       return Value();
     }},
    {"FKA_SET",
     [](Args&) {
       FKA_SET();
       return Value();
     }},
    {"OKNO_CIEN",
     [](Args& a) {
       return OKNO_CIEN(a.size() > 0 && a[0].isText() ? a[0].text() : std::string(), intArg(a, 1), intArg(a, 2),
                        intArg(a, 3), intArg(a, 4), intArg(a, 5, 2));
     }},
    {"FKA_SET_NK", [](Args&) { return Value(FKA_SET_NK()); }},
    {"OK_K", okK},
    {"PODST", [](Args&) { return Value(PODST()); }},
    {"DELKR", [](Args&) { return Value(DELKR()); }},
};

}  // namespace

void registerParameterFunctions() { eval::registerFunctions(kParameterFunctions); }

}  // namespace zux::booking
