/*
 * Lets the user find an account code and hands it back to an input field, edits one value at a
 * screen position, and builds search forms over a table. The list searches prepare a line block
 * and titles, then share one loop that runs the list, changes its order or drops the prefix, and
 * reports whether a record was taken. The code is read from the table's current record after that
 * loop, while the place guard is still in scope. The form searches turn a plain description of
 * fields, orders and columns into the arrays of a query request and run it.
 */
#include "accounts/searches.hpp"

#include <algorithm>
#include <memory>

#include "accounts/places.hpp"
#include "accounts/settings.hpp"
#include "data/account_code.hpp"
#include "fintools/balances.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "ui/form.hpp"
#include "ui/lookups.hpp"
#include "ui/query.hpp"

namespace zux::accounts {

using namespace zux::literals;
using eval::Value;
using text::padRight;
using text::rtrim;
using text::trim;

namespace {

// A null field is accepted, so a search can run for its answer alone. The variable is written
// first, then the field's buffer is reloaded from it and redrawn; without the last two steps the
// screen would keep the old text.
void putInto(console::Get* field, const std::string& code) {
  if (!field) return;
  field->varPut(Value(code));
  field->reset();
  field->display();
}

// The text variable MEMWAR overrides the built-in picture; one that is absent or holds another
// type is ignored.
std::string amountPicture() {
  if (eval::varExists("MEMWAR") && eval::varGet("MEMWAR").isText()) return eval::varGet("MEMWAR").text();
  return "@E 99,999,999,999.99";
}

// One list over a table of the plan of accounts in code or name order; Tab
// switches the order when `tabSwitches`. The chosen record is current; false for
// Esc or an empty range.
bool chooseFrom(xbase::Area& table, ui::DbList l, std::string prefix, bool& byName, bool tabSwitches,
                const std::string& baseTitle) {
  // The list settings are set afresh on each pass, because Tab and an empty range both lead back
  // to the top. `byName` is the caller's variable, so the order reached by Tab is still there on
  // return.
  xbase::workspace().select(table.number());
  for (;;) {
    l.order = Value(byName ? 2 : 1);
    // The prefix is a beginning of a code, so it does not limit the name order. It stays in
    // `prefix` meanwhile and applies again when Tab returns to the code order.
    l.prefix = byName ? std::string() : prefix;
    l.title = baseTitle + (tabSwitches ? (byName ? ";»Nazwa«"_cp : ";»Konto«"_cp) : "");
    l.tabEnds = tabSwitches;
    l.alwaysAsk = true;
    const int r = ui::MYDBLIST(l);
    if (r == 4) {
      byName = !byName;
      continue;
    }
    // The test on the prefix ends the loop: once the whole list has been tried and is empty too,
    // the answer is false.
    if (r == 3 && !l.prefix.empty()) {
      // Nothing begins with the prefix: the whole list.
      prefix.clear();
      continue;
    }
    return r == 1 || r == 2;
  }
}

}  // namespace

// Without the chart the field still receives the trimmed prefix, though the answer is false. After
// Esc the field is left untouched.
bool SZUKKONTO(console::Get* field, const std::string& prefixIn, bool byName) {
  xbase::Area* chart = openTable("KSO");
  const std::string prefix = trim(prefixIn);
  if (!chart) {
    putInto(field, prefix);
    return false;
  }
  PlaceGuard guard;
  guard.keep(*chart);
  const std::string picture = amountPicture();
  const int codeWidth = settings::DL_K();
  // The balance column is as wide as a formatted zero: 17 characters with the built-in picture.
  // With a code width of 12 the name gets 63 - 12 - 17 = 34, and at least 1 remains however wide
  // the other two are.
  const int pictureWidth = int(console::transform(Value(0.0), picture).size());
  const int nameWidth = std::max(1, 63 - codeWidth - pictureWidth);
  const eval::BlockPtr balance = data::DAJ_SALDO();
  ui::DbList l;
  // Reads whatever record is current when a line is drawn, so the block holds the table pointer
  // and not a record's values.
  l.bLine = Value(eval::makeBlock([chart, codeWidth, nameWidth, picture, balance](eval::Args&) {
    const std::string name = fieldText(*chart, "NAZWA");
    return Value(padRight(fieldText(*chart, "KONTO"), codeWidth) + " " +
                 padRight(name.substr(0, std::min(name.size(), std::size_t(nameWidth))), nameWidth) + " " +
                 console::transform(eval::evalValue(Value(balance)), picture));
  }));
  l.header = padRight("Konto", codeWidth) + padRight(" NAZWA", nameWidth + 1) + " " +
             text::padLeft("SALDO", pictureWidth);
  // Taken before the call, since the loop may flip `byName`. A search that starts by name offers
  // no Tab.
  const bool tab = !byName;
  if (!chooseFrom(*chart, l, prefix, byName, tab,
                  tab ? "Konta analityczne z KSO - Tab zmiana uporządkowania"_cp : "Konta analityczne z KSO"))
    return false;
  putInto(field, fieldText(*chart, "KONTO"));
  return true;
}

bool SZUKNKONTO(console::Get* field, const std::string& prefix) { return SZUKKONTO(field, prefix, true); }

// Takes its prefix from what is typed in the field and returns the chosen code trimmed; a table
// that cannot be opened and a list left without a choice both give an empty string.
std::string SZUKKSYNT(console::Get* field, int width, bool picture, bool byName) {
  xbase::Area* plan = openTable("DEFPLK");
  if (!plan) return {};
  PlaceGuard guard;
  guard.keep(*plan);
  ui::DbList l;
  l.bLine = Value(eval::makeBlock([plan, width, picture](eval::Args&) {
    // With `picture` set, a code shorter than `width` is filled with dots before the structure is
    // applied: "201" at width 5 becomes "201..". A longer code is not cut.
    std::string code = rtrim(fieldText(*plan, "KONTO"));
    if (picture) code = console::transform(Value(padRight(code, std::max(width, int(code.size())), '.')),
                                           "@R " + trim(fieldText(*plan, "STRUKT")));
    return Value(code + " " + rtrim(fieldText(*plan, "NAZWA")));
  }));
  const std::string prefix = field ? trim(field->buffer()) : std::string();
  if (!chooseFrom(*plan, l, prefix, byName, false,
                  byName ? "Konta syntetyczne - porządek wg nazwy konta"_cp : "Konta syntetyczne - porządek wg konta"_cp))
    return {};
  const std::string code = trim(fieldText(*plan, "KONTO"));
  putInto(field, code);
  return code;
}

std::string SZUKNSYNT(console::Get* field, int width, bool picture) { return SZUKKSYNT(field, width, picture, true); }

// Runs a single field in its own key loop. The block shares `slot` with this function: called with
// an argument it stores it, and either way it returns the current value. Esc returns the value
// passed in; the other closing keys return the edited one.
Value VALEDIT(int row, int col, const Value& value, const std::string& picture, const std::string& colour) {
  auto slot = std::make_shared<Value>(value);
  auto g = ui::GETNEW(row, col, eval::makeBlock([slot](eval::Args& a) {
                        if (a.size() > 0) *slot = a[0];
                        return *slot;
                      }),
                      "xVal", picture, colour);
  const int cursor = console::cursorShape();
  g->setFocus();
  bool keep = false;
  while (!keep) {
    // Set on every pass because Ins may have changed the mode.
    console::setCursor(g->insertMode() ? console::SC_INSERT : console::SC_NORMAL);
    int k = console::inkeyWait(0);
    switch (k) {
      case console::K_UP:
      case console::K_DOWN:
      case console::K_PGUP:
      case console::K_PGDN:
      case console::K_CTRL_W:
      case console::K_CTRL_HOME:  // Ctrl+]
      case console::K_ENTER: keep = true; break;
      case console::K_ESC:
        g->killFocus();
        console::setCursor(cursor);
        return value;
      case console::K_CTRL_U: g->undo(); break;
      case console::K_INS: console::Get::setInsertMode(!g->insertMode()); break;
      case console::K_CTRL_T: g->delWordRight(); break;
      case console::K_CTRL_Y: g->delEnd(); break;
      // In a number the comma jumps to the decimal part; in other values it is an ordinary
      // character.
      case ',':
        if (value.isNumber()) g->toDecPos();
        else g->applyKey(k);
        break;
      default: g->applyKey(k); break;
    }
    g->display();
  }
  // Moves the edited buffer into `slot`, which is read below; without it the typed text would be
  // lost.
  g->assign();
  g->killFocus();
  console::setCursor(cursor);
  return *slot;
}

// Rewrites the typed account in its plain or mask form and never refuses it. The result is padded
// to the former length, so a shorter code does not shrink the field's value.
eval::BlockPtr typedAccountField(bool mask) {
  return eval::makeBlock([mask](eval::Args& a) {
    if (auto f = a.size() > 0 ? a[0].as<console::Get>() : nullptr) {
      const Value v = f->varGet();
      if (v.isText()) {
        const std::string code =
            mask ? data::accountGroupMask(v.text()) : data::AccountCode::given(v.text()).characters();
        f->varPut(Value(text::padRight(code, int(v.text().size()))));
      }
    }
    return Value(true);
  });
}

namespace {

// A field of the query form over a field of the table, with its prompt; an
// account is sought as typed in any of its forms.
Value queryField(xbase::Area& a, const char* fieldName, const std::string& prompt, int row) {
  // The blank entry is as wide as the table field's text, or 10 characters when the table has no
  // such field.
  const int pos = a.fieldPos(fieldName);
  auto slot = std::make_shared<Value>(Value(std::string(pos ? a.get(pos).text().size() : 10, ' ')));
  ui::BGetPtr g = ui::GETNEW(row, 0, eval::makeBlock([slot](eval::Args& x) {
                               if (x.size() > 0) *slot = x[0];
                               return *slot;
                             }),
                             fieldName, "@!");
  ui::GETCARGOPREPARE(g, {}, prompt);
  if (std::string_view(fieldName).starts_with("KONTO")) g->postBlock = typedAccountField();
  return g->self();
}

Value descriptor(const char* column, int order) {
  return Value::array({Value(column), Value(double(order), -1, 0), Value(false), Value(1.0, -1, 0)});
}

}  // namespace

// Expects order 1 of the table to be by code and order 2 by name.
bool searchCodeOrName(int area, const CodeOrName& texts) {
  return searchByFields(area, {{{"KONTO", texts.codePrompt, 1}, {"NAZWA", texts.namePrompt, 2}},
                               {{texts.codeOrder, 1}, {texts.nameOrder, 2}},
                               {{"Konto", "KONTO"}, {"Nazwa", "NAZWA"}}});
}

// Answers false for an area that is not in use, before anything is read from it. Fields and
// descriptors are filled in step, as are captions and keys, so entries at the same index belong
// together.
bool searchByFields(int area, const SearchForm& form) {
  xbase::Workspace& ws = xbase::workspace();
  if (area <= 0 || !ws.used(area)) return false;
  xbase::Area& a = ws.area(area);
  ui::QueryRequest q;
  q.area = area;
  std::vector<Value> fields, descriptors, captions, keys, cols;
  for (std::size_t i = 0; i < form.fields.size(); ++i) {
    const SearchField& f = form.fields[i];
    fields.push_back(queryField(a, f.field.c_str(), f.prompt, int(i)));
    // An upper-cased name is looked up by its upper-cased index.
    const std::string column = f.field == "NAZWA" ? "UPPER(FIELD->NAZWA)" : "FIELD->" + f.field;
    descriptors.push_back(descriptor(column.c_str(), f.order));
  }
  for (const auto& [caption, order] : form.orders) {
    captions.emplace_back(caption);
    keys.emplace_back(a.orderKey(order));
  }
  for (const auto& [caption, field] : form.columns) cols.push_back(Value::array({Value(caption), Value(field)}));
  q.fields = Value::array(std::move(fields));
  q.descriptors = Value::array(std::move(descriptors));
  q.captions = Value::array(std::move(captions));
  q.keys = Value::array(std::move(keys));
  q.cols = Value::array(std::move(cols));
  const bool taken = ui::SZUKAJ_OG(q);
  // The table's area is selected again whether or not a record was taken.
  ws.select(area);
  return taken;
}

}  // namespace zux::accounts
