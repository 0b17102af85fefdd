/*
 * Runs the data entry of one statement kind as a menu loop, with the kind's table open as SFIN for
 * the whole loop. Each section reads the stored entries afresh, and its forms and browses work on
 * copies held in memory. These copies reach the table through storeEntries only after a
 * confirmation, so leaving a form drops them. The company section differs: it shows stored values
 * only, and writes either what it fetches from the firm's record or the PKD codes typed. Amount
 * sections take their rows from a template file and their figures from the entries, matched by
 * section and key.
 */
#include "statutory/statement_entry.hpp"

#include <algorithm>
#include <map>
#include <memory>

#include "data/areas.hpp"
#include "data/frontend.hpp"
#include "data/periods.hpp"
#include "fintools/packages.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "statutory/jpk_header.hpp"
#include "statutory/pkd_codes.hpp"
#include "statutory/text_editor.hpp"
#include "ui/alert.hpp"
#include "ui/browse.hpp"
#include "ui/form.hpp"
#include "ui/menu.hpp"
#include "ui/menu_loop.hpp"

namespace zux::statutory {

using eval::Args;
using eval::Value;
using xbase::Money;
using namespace zux::literals;
namespace con = zux::console;

namespace {

// The longest company name the entry keeps.
constexpr std::size_t kLongestName = 200;
// The browse's description column.
constexpr int kDescriptionWidth = 46;

// Option lists hold plain values, so a get or button goes in as its Object base; the shared
// pointer keeps it alive while the form runs.
Value item(const ui::BGetPtr& g) { return Value(std::static_pointer_cast<eval::Object>(g)); }

// The whole screen, put back when the guard goes.
class SavedScreen {
 public:
  // Guards nest: FKE_SPR holds one for the whole data entry and one for each menu choice. Copying
  // is disabled because a second destructor would paint the old image over whatever was drawn
  // since.
  SavedScreen() : image_(con::saveScreen(0, 0, con::maxRow(), con::maxCol())) {}
  ~SavedScreen() { con::restScreen(0, 0, con::maxRow(), con::maxCol(), image_); }
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;

 private:
  std::string image_;
};

// ---------------------------------------------------------------------------
// Section 1: the company data.

std::string companyText(const Entries& e, const std::string& key) {
  // A missing entry reads as an empty text, so the window of a table not yet filled shows bare
  // labels.
  const Entry* x = findEntry(e, kCompanySection, key);
  return x ? x->text : std::string();
}

// What the window shows: the stored values, the name in lines of 40.
std::string companyWindow(const StatementKind& kind, const Entries& e) {
  std::string t = "Dane firmy zapisane w E-sprawozdaniu; edycja możliwa w module Administrator-> Zarządzanie systemem"_cp;
  t += ";;NazwaFirmy:";
  const std::string name = companyText(e, "NazwaFirmy");
  // At most 120 bytes of the name are shown although 200 may be stored. A name of 95 bytes gives
  // pieces from 0, 40 and 80, the last 15 long; an empty name adds no line.
  for (std::size_t at = 0; at < std::min<std::size_t>(name.size(), 120); at += 40) t += ";" + name.substr(at, 40);
  const std::pair<std::string, const char*> shown[] = {
      {"Województwo: "_cp, "Wojewodztwo"}, {"Powiat: ", "Powiat"},   {"Miejscowość : "_cp, "Miejscowosc"},
      {"Ulica: ", "Ulica"},                {"NrDomu: ", "NrDomu"},   {"NrLokalu: ", "NrLokalu"},
      {"KodPocztowy: ", "KodPocztowy"},    {"Poczta: ", "Poczta"},   {"NIP: ", "NIP"},
      {"KRS: ", "KRS"}};
  for (const auto& [label, key] : shown) t += ";" + label + companyText(e, key);
  if (kind.other()) t += ";Kody PKD: " + companyText(e, "KodPKD");
  return t;
}

// The firm's record of the data set into the 13 company-data entries.
bool fetchCompanyData() {
  const FirmData f = readFirm();
  // The order must follow companyRows() exactly, since the loop below pairs value and key by
  // position alone. A new fetched row needs its value here, its row there and a higher
  // kFetchedCompanyRows.
  const std::string values[kFetchedCompanyRows] = {
      firmName(f).substr(0, kLongestName), f.wojewodztwo, f.powiat, f.gmina,   f.miejscowosc,
      "PL",                                 f.ulica,       f.nrDomu, f.nrLokalu, f.kodPocztowy,
      f.poczta,                             f.nip,         f.krs};
  std::vector<Entry> entries;
  for (int i = 0; i < kFetchedCompanyRows; ++i) {
    Entry e;
    e.section = kCompanySection;
    e.nr = i + 1;
    e.key = companyRows()[std::size_t(i)].key;
    e.text = text::trim(values[i]);
    entries.push_back(std::move(e));
  }
  // Records of the same section and key are replaced, so fetching again refreshes the 13 rows and
  // leaves the typed KodPKD entry as it was. A refused lock gives false, and the caller then omits
  // its success message.
  return storeEntries(entries);
}

// The message that refuses the PKD codes typed, or "".
std::string pkdProblem(const std::string& typed) {
  std::string code;
  // The loop runs one step past the end, where a virtual blank closes the last code. In "69.20z,
  // 6201Z" the dot is dropped and the comma closes "69.20z" as 6920z, looked up as 6920Z. The
  // blank after the comma finds no code and is skipped. The first unknown code ends the check; an
  // empty text passes.
  for (std::size_t i = 0; i <= typed.size(); ++i) {
    const char c = i < typed.size() ? typed[i] : ' ';
    if (c == ' ' || c == ',' || c == ';') {
      if (!code.empty() && !knownPkdCode(text::asciiUpper(code))) return "Nieznany kod PKD: " + code + ".";
      code.clear();
    } else if (c != '.') {
      code += c;
    }
  }
  return {};
}

// The other units' PKD codes, typed by the user.
void pkdForm(const Entries& e) {
  // The string is shared by the get's block, its check and this function, which reads the final
  // text from it after the form closes.
  auto typed = std::make_shared<std::string>(text::padRight(companyText(e, "KodPKD"), 60));
  auto g = ui::GETNEW(0, 0, eval::makeBlock([typed](Args& a) {
                        if (a.size() > 0 && a[0].isText()) *typed = a[0].text();
                        return Value(*typed);
                      }),
                      "KODPKD", "@!");
  ui::GETCARGOPREPARE(g, {}, "Kody PKD: ");
  // Checks the shared string rather than an argument. A false result refuses the field's value
  // after the message has named the unknown code.
  g->postBlock = eval::makeBlock([typed](Args&) {
    const std::string problem = pkdProblem(text::trim(*typed));
    if (!problem.empty()) data::alert(problem);
    return Value(problem.empty());
  });
  ui::AlertRequest q;
  q.text = "Podstawowa działalność jednostki (kody PKD, np. 6920Z)"_cp;
  q.options = Value::array({item(g)});
  q.align = 2;
  // Nothing has been written yet, so a cancelled form leaves the stored codes alone.
  if (ui::alertBox(q) == 0) return;
  Entry x;
  x.section = kCompanySection;
  // The codes take the number of the last built-in row, after the fetched rows 1 to 13. The text
  // is stored as typed, with its dots and separators; pkdProblem normalises the codes only for its
  // lookup.
  x.nr = int(companyRows().size());
  x.key = "KodPKD";
  x.text = text::trim(*typed);
  storeEntries({x});
}

void companySection(const StatementKind& kind) {
  const Entries e = readEntries();
  std::vector<std::string> buttons = {"OK", "Pobierz dane z Administratora"};
  if (kind.other()) buttons.push_back("Kody PKD");
  // The window is built from entries read before the choice and is not redrawn after a fetch,
  // hence the message asking to open it again. Answer 3 can come only from the other units, as
  // only they get the third button.
  switch (data::alert(companyWindow(kind, e), buttons)) {
    case 2:
      if (fetchCompanyData()) data::alert("Dane pobrano, wyświetl okno ponownie"_cp);
      break;
    case 3:
      pkdForm(e);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Section 2: the introduction.

class Introduction {
 public:
  // Gives every keyed row its own shared slot, in the map that matches its type. Dates without a
  // stored value start at the first day of the fiscal year's first period, flags at false and
  // texts empty. The last step needs NIP and KRS to be flag rows and makes them opposites: if both
  // were stored as true, KRS wins and NIP is cleared.
  Introduction(const StatementKind& kind, const Entries& e) : kind_(kind) {
    int y = 0, m = 0;
    data::periodMonth(1, data::fiscalStart(), y, m);
    const eval::Date yearStart = eval::makeDate(y, m, 1);
    for (const BuiltInRow& r : introductionRows(kind)) {
      if (r.key.empty()) continue;
      const Entry* x = findEntry(e, kIntroductionSection, r.key);
      if (r.type == 'D') dates_[r.key] = std::make_shared<eval::Date>(x && !x->date.empty() ? x->date : yearStart);
      else if (r.type == 'L') flags_[r.key] = std::make_shared<bool>(x && x->flag);
      else texts_[r.key] = std::make_shared<std::string>(x ? x->text : std::string());
    }
    // One identifier is always chosen: the NIP unless the KRS is.
    if (!*flags_["KRS"]) *flags_["NIP"] = true;
    else *flags_["NIP"] = false;
  }

  // The form; true when it was confirmed.
  bool edit() {
    // The controls write straight into the slots, even when the form is cancelled afterwards. The
    // false result is what keeps such changes out of the table, since the caller then drops the
    // whole object.
    std::vector<Value> f;
    label(f, 0, "Wstęp"_cp);
    f.push_back(date(0, 7, "OkresOd", "Za okres od: "));
    f.push_back(date(0, 30, "OkresDo", "do: "));
    f.push_back(date(0, 44, "DataSporzadzenia", "Data sporządzenia: "_cp));
    label(f, 1, "P-1");
    f.push_back(text(1, 7, "Dane identyfikujące:"_cp, ui::BT_LABEL, nullptr));
    f.push_back(identifier(1, 30, "NIP", true));
    f.push_back(identifier(1, 40, "KRS", false));
    label(f, 2, "P-3");
    f.push_back(date(2, 7, "DataOd", "Data od: "));
    f.push_back(date(2, 26, "DataDo", "Data do: "));
    label(f, 3, "P-4");
    // The control must match the row's type in introductionRows: check looks the key up in flags_,
    // editor in texts_, and at() throws for a key kept in another map.
    if (kind_.other()) f.push_back(check(3, 7, "P_4"));
    else f.push_back(editor(3, 7, "P_4"));
    label(f, 4, "P-5");
    f.push_back(check(4, 7, "P_5A"));
    f.push_back(check(5, 7, "P_5B"));
    f.push_back(editor(6, 7, "P_5C", "Opis"));
    label(f, 7, "P-6");
    f.push_back(check(7, 7, "P_6A"));
    f.push_back(editor(8, 7, "P_6B"));
    label(f, 9, "P-7");
    f.push_back(editor(9, 7, "P_7A"));
    f.push_back(editor(9, 31, "P_7B"));
    f.push_back(editor(10, 7, "P_7C"));
    f.push_back(editor(10, 31, "P_7D"));
    f.push_back(editor(11, 7, "DodatkoweInformacje"));
    f.push_back(item(ui::BUTTONOK(nullptr, {}, 13, 25)));
    f.push_back(item(ui::BUTTONCANCEL(nullptr, {}, 13, 35)));
    ui::AlertRequest q;
    q.text = kind_.sectionName(kIntroductionSection);
    q.options = Value::array(std::move(f));
    q.align = 2;
    return ui::alertBox(q) != 0;
  }

  // Builds an entry for each keyed row, changed or not. Only the field of the row's type is
  // filled; the others keep their defaults.
  std::vector<Entry> entries() const {
    std::vector<Entry> out;
    const std::vector<BuiltInRow>& rows = introductionRows(kind_);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const BuiltInRow& r = rows[i];
      if (r.key.empty()) continue;
      Entry x;
      x.section = kIntroductionSection;
      // Headings count although they are not stored: with a heading as the first row, the keyed
      // row after it gets number 2.
      x.nr = int(i) + 1;
      x.key = r.key;
      if (r.type == 'D') x.date = *dates_.at(r.key);
      else if (r.type == 'L') x.flag = *flags_.at(r.key);
      else x.text = *texts_.at(r.key);
      out.push_back(std::move(x));
    }
    return out;
  }

 private:
  // A key without a built-in row serves as its own label.
  std::string labelOf(const std::string& key) const {
    for (const BuiltInRow& r : introductionRows(kind_))
      if (r.key == key) return text::trim(r.label);
    return key;
  }
  static Value text(int row, int col, const std::string& caption, int kind, eval::BlockPtr action) {
    ui::ButtonSpec b;
    b.caption = Value(eval::makeBlock([caption](Args&) { return Value(caption); }));
    b.kind = kind;
    b.row = row;
    b.col = col;
    b.action = std::move(action);
    return item(ui::BUTTONNEW(b));
  }
  static void label(std::vector<Value>& f, int row, const std::string& caption) {
    f.push_back(text(row, 0, caption, ui::BT_LABEL, nullptr));
  }
  Value date(int row, int col, const std::string& key, const std::string& prompt) {
    // The block holds the slot by shared pointer, so it stays valid independently of this call.
    // Called with a date it stores it; called without one it only returns the current value.
    auto slot = dates_.at(key);
    auto g = ui::GETNEW(row, col, eval::makeBlock([slot](Args& a) {
                          if (a.size() > 0 && a[0].isDate()) *slot = a[0].date();
                          return Value(*slot);
                        }),
                        key);
    ui::GETCARGOPREPARE(g, {}, prompt);
    return item(g);
  }
  Value check(int row, int col, const std::string& key) {
    auto flag = flags_.at(key);
    const std::string caption = labelOf(key);
    ui::ButtonSpec b;
    // The caption is a block, not a fixed text, so that the mark follows the flag each time it is
    // evaluated.
    b.caption = Value(eval::makeBlock([flag, caption](Args&) { return Value((*flag ? "[X] " : "[ ] ") + caption); }));
    b.kind = ui::BT_CHECK;
    b.row = row;
    b.col = col;
    b.action = eval::makeBlock([flag](Args&) {
      *flag = !*flag;
      return Value(true);
    });
    return item(ui::BUTTONNEW(b));
  }
  // The radio button of the identifier the statement names: one of NIP and KRS.
  Value identifier(int row, int col, const std::string& key, bool nip) {
    // Both buttons compare their own side with the NIP flag, so exactly one is marked. Choosing
    // KRS (nip false) sets NIP to false and KRS to true; the NIP button then compares false with
    // true and is blank, while the KRS button compares false with false and is marked.
    auto chosen = flags_.at("NIP"), other = flags_.at("KRS");
    ui::ButtonSpec b;
    b.caption = Value(eval::makeBlock([chosen, nip, key](Args&) {
      return Value((*chosen == nip ? "(\xfe) " : "( ) ") + key);
    }));
    b.kind = ui::BT_RADIO;
    b.row = row;
    b.col = col;
    b.action = eval::makeBlock([chosen, other, nip](Args&) {
      *chosen = nip;
      *other = !nip;
      return Value(true);
    });
    return item(ui::BUTTONNEW(b));
  }
  Value editor(int row, int col, const std::string& key, const std::string& caption = {}) {
    auto slot = texts_.at(key);
    const std::string title = labelOf(key);
    ui::ButtonSpec b;
    b.caption = Value(caption.empty() ? title : caption);
    b.row = row;
    b.col = col;
    // When editText returns nothing, the slot keeps its former text. The editor's title stays the
    // row's label even if the button has a shorter caption.
    b.action = eval::makeBlock([slot, title](Args&) {
      if (std::optional<std::string> edited = editText(title, *slot)) *slot = *edited;
      return Value(true);
    });
    return item(ui::BUTTONNEW(b));
  }

  // Held by reference, so the kind must outlive the form.
  const StatementKind& kind_;
  std::map<std::string, std::shared_ptr<eval::Date>> dates_;
  std::map<std::string, std::shared_ptr<bool>> flags_;
  std::map<std::string, std::shared_ptr<std::string>> texts_;
};

void introductionSection(const StatementKind& kind) {
  Introduction form(kind, readEntries());
  if (form.edit()) storeEntries(form.entries());
}

// ---------------------------------------------------------------------------
// Sections 3 to 8: the amounts.

Value rowValue(const SectionRow& r) {
  // The positions are a contract: editRow changes items 1 and 2, browseRows reads them back, and
  // the browse's columns count the same items from 1. The key comes last and has no column.
  return Value::array({Value(r.description), Value(r.a.number(), -1, 2), Value(r.b.number(), -1, 2), Value(r.key)});
}

// Anything that is not a number becomes a zero amount.
Money moneyOf(const Value& v) { return v.isNumber() ? Money::fromNumber(v.number()) : Money(); }

// The Ins form over a row {description, this year, last year, key}.
void editRow(const eval::ArrayPtr& row) {
  auto& items = row->items;
  // Each get writes directly into the row's array at position 1 or 2. The blocks refer to that
  // array, so the row must stay alive until the form closes.
  auto amount = [&items](std::size_t at, int line, const std::string& prompt) {
    auto g = ui::GETNEW(line, 0, eval::makeBlock([&items, at](Args& a) {
                          if (a.size() > 0 && a[0].isNumber()) items[at] = Value(a[0].number(), -1, 2);
                          return items[at];
                        }),
                        at == 1 ? "KWOTAA" : "KWOTAB", data::amountPicture());
    ui::GETCARGOPREPARE(g, {}, prompt);
    return item(g);
  };
  // Taken before the form opens because the gets change the row in place; a cancel restores both
  // amounts from here.
  const Value before1 = items[1], before2 = items[2];
  ui::AlertRequest q;
  q.text = text::trim(items[0].text());
  q.options = Value::array({amount(1, 0, "  Kwota na dzień kończący bieżący rok obrotowy: "_cp),
                            amount(2, 1, "Kwota na dzień kończący poprzedni rok obrotowy: "_cp)});
  q.align = 2;
  if (ui::alertBox(q) == 0) {
    items[1] = before1;
    items[2] = before2;
  }
}

// The browse of the rows; true when it was left with Enter (the rows edited).
bool browseRows(const std::string& title, std::vector<SectionRow>& rows) {
  std::vector<Value> list;
  for (const SectionRow& r : rows) list.push_back(rowValue(r));
  Value aRows = Value::array(std::move(list));
  const char* picture = "999999,999.99";
  Value cols = Value::array({Value::array({Value("Opis"), Value("1"), Value("@X"), Value(false), Value(false),
                                           Value(kDescriptionWidth)}),
                             Value::array({Value("Rok bieżący"_cp), Value("2"), Value(picture)}),
                             Value::array({Value("Rok poprzedni"), Value("3"), Value(picture)})});
  Value titles = Value::array({Value(title), Value(""), Value("Ins-edycja pozycji Enter-Wyjście z zapisem Esc-Rezygnacja"_cp)});
  // The rows of the browse's own copy are the same arrays: the form edits them in place.
  auto shown = aRows.array();
  Value ins = Value(eval::makeBlock([shown](Args& a) {
    // The browse passes the row number counted from 1. A missing or out-of-range number, as with
    // an empty list, does nothing.
    const long at = a.size() > 0 && a[0].isNumber() ? long(a[0].number()) : 0;
    if (at >= 1 && at <= long(shown->items.size())) editRow(shown->items[std::size_t(at - 1)].array());
    return Value();
  }));
  Value keys = Value::array({Value::array({Value(con::K_INS), ins})});
  const long chosen = ui::TAVOABROWSE(Value(), Value(), Value(), Value(), cols, Value(), titles, aRows, 0, Value(), keys);
  // Leaving without Enter returns before the copy back, so all edits made with Ins are lost and
  // the caller's rows stay untouched.
  if (chosen <= 0) return false;
  // Pairs by position, which holds because the list was built from these rows in this order.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].a = moneyOf(shown->items[i].array()->items[1]);
    rows[i].b = moneyOf(shown->items[i].array()->items[2]);
  }
  return true;
}

// The entries of the rows: in the tax section each row is two, its RB key with
// this year's amount and its RP key with last year's.
std::vector<Entry> rowEntries(const StatementKind& kind, int section, const std::vector<SectionRow>& rows) {
  std::vector<Entry> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SectionRow& r = rows[i];
    // Rows without a key are not stored but still count in the numbering.
    if (r.key.empty()) continue;
    Entry x;
    x.section = section;
    x.nr = int(i) + 1;
    x.key = r.key;
    x.a = r.a;
    if (section != kind.taxSection) {
      x.b = r.b;
      out.push_back(std::move(x));
      continue;
    }
    // Pushed as a copy because x is reused for the second entry. A third row with 100.00 and 80.00
    // gives two entries numbered 3: the RB key with a = 100.00 and the RP key with a = 80.00, b
    // staying zero in both.
    out.push_back(x);
    x.key = previousYearKey(r.key);
    x.a = r.b;
    out.push_back(std::move(x));
  }
  return out;
}

// Only one variant of the profit and loss is kept: entering one while the
// other holds entries offers to delete them; false when the user keeps them.
bool otherVariantGone(const StatementKind& kind, int section) {
  // Kinds without two variants, and sections other than 5 and 6, have nothing to exclude.
  if (!kind.twoProfitVariants() || (section != 5 && section != 6)) return true;
  const int other = section == 5 ? 6 : 5;
  if (!holdsSection(readEntries(), other)) return true;
  const std::string question = "Zapamiętane są dane dotyczące wersji "_cp +
                               (section == 5 ? "porównawczej,;"_cp : "kalkulacyjnej,;"_cp) + "czy je usunąć ?"_cp;
  // The deletion happens at once, before the browse opens, and is not undone if the browse is then
  // left with Esc. Any answer but the first, or a deletion that reports false, stops the entry.
  return data::alert(question, {"Tak", "Nie"}) == 1 && deleteSection(other);
}

void amountSection(const StatementKind& kind, int section) {
  // Checked before the question about the other variant, so that a missing template never leads to
  // deleting entries for a section that cannot be opened.
  if (!readTemplate(kind, section)) {
    data::alert("Brak pliku "_cp + templatePath(kind, section));
    return;
  }
  if (!otherVariantGone(kind, section)) return;
  // The entries are read only now, after any deletion of the other variant.
  std::optional<std::vector<SectionRow>> rows = openSection(kind, section, readEntries());
  if (!rows || !browseRows(kind.sectionName(section), *rows)) return;
  storeEntries(rowEntries(kind, section, *rows));
}

}  // namespace

std::optional<std::vector<SectionRow>> openSection(const StatementKind& kind, int section, const Entries& entries) {
  std::optional<std::string> text = readTemplate(kind, section);
  if (!text) return std::nullopt;
  std::vector<SectionRow> rows = templateRows(*text, kind, section);
  for (SectionRow& r : rows) {
    // Template rows decide what is shown: a row without an entry keeps the template's amounts, and
    // an entry without a row is left out.
    if (const Entry* x = findEntry(entries, section, r.key)) {
      r.a = x->a;
      r.b = x->b;
    }
    if (section != kind.taxSection) continue;
    // Reverses the split made by rowEntries: with 100.00 under the RB key and 80.00 under the RP
    // key, the row gets a = 100.00 and b = 80.00. Without an RP entry, last year's amount is zero.
    const Entry* previous = findEntry(entries, section, previousYearKey(r.key));
    r.b = previous ? previous->a : Money();
  }
  return rows;
}

bool FKE_SPR(int table) {
  eval::ProcFrame frame("FKE_SPR");
  const StatementKind* kind = statementKind(table);
  if (!kind) {
    data::alert("Błędny typ sprawozdania."_cp);
    return false;
  }
  if (!openStatementTable(table)) return false;
  // Declared before the saved screen, so on every way out the screen is restored first and the
  // table closed after it.
  os::ScopeGuard close([table] { data::TAVOCLOSE(table); });
  SavedScreen screen;
  ui::MenuPlace place = ui::menuPlace();
  int row = place.row, col = place.col;
  ui::MENUDATA(row, col, 1);
  std::vector<Value> items;
  for (const std::string& s : kind->sections) items.emplace_back(s);
  const Value menu = Value::array(std::move(items));
  int last = 1;
  for (;;) {
    // A result of zero or less leaves the menu and counts as success. Otherwise the choice is kept
    // in last and passed to the next call.
    const int section = ui::VACHOICE(row, col, menu, last, kind->title);
    if (section <= 0) return true;
    last = section;
    // Taken once the menu is drawn and released at the end of each pass, so the menu reappears as
    // it was before the section's windows.
    SavedScreen under;
    if (section == kCompanySection) companySection(*kind);
    else if (section == kIntroductionSection) introductionSection(*kind);
    else amountSection(*kind, section);
  }
}

}  // namespace zux::statutory
