/*
 * Asks for the header of a document: month and package id, document number, then journal and
 * dates. READ_NAGL drives the sequence; a number already on file ends it early with the stored
 * header, and a new one goes on to GETDZDAT and is then stored by writeHeader. The dialogs
 * WEZ_NPACZ, GETNRDOW and GETDZDAT edit shared slots and copy them to the caller only after a read
 * that did not end with Esc. False from a step stops the whole sequence.
 */
#include "booking/entry/entry_headers.hpp"

#include "booking/entry/entry_helpers.hpp"
#include "booking/entry/form_internal.hpp"
#include "booking/entry/lines_internal.hpp"
#include "booking/packages/package.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/periods.hpp"
#include "fintools/lookups.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "session/login.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/support.hpp"

namespace zux::booking {

using eval::Args;
using eval::Value;
using namespace zux::literals;

namespace {

// These places must agree with the blanks in the label texts of drawHeaderBox. "Mc", ten blanks
// and "Id.pacz:" put from column 1 end at column 20, so the id starts at 21.
constexpr int kIdRow = 4, kDateRow = 5;
constexpr int kMonthCol = 3, kIdCol = 21, kNumberCol = 33, kJournalCol = 52;
constexpr int kBookedCol = 20, kDatedCol = 49, kUserCol = 64;

using Slot = entry::Cell;
using entry::variable;

std::string textOf(const Value& v) { return v.isText() ? v.text() : std::string(); }

// Looks at the last key pressed, so it has to be asked right after READMODAL, before anything else
// takes a key.
bool escaped() { return console::lastKey() == console::K_ESC; }

// A drop-down list of {label, value} at a place, its choice in `chosen`.
console::GetPtr dropDown(int row, int col, const std::vector<std::pair<std::string, Value>>& items, const Slot& chosen,
                         const std::string& help = {}) {
  Value dd = ui::DDARNEW();
  for (const auto& [label, value] : items) ui::DDARADD(dd, Value(label), value);
  auto var = variable(chosen);
  ui::ButtonSpec s;
  // The caption is a block, not a fixed text, so the button shows the current choice whenever it
  // is evaluated. Both blocks hold copies of `dd` and `var`, because they run after this function
  // has returned.
  s.caption = Value(eval::makeBlock([dd, var](Args&) { return Value(ui::DDARDISPLAY(dd, var)); }));
  s.kind = ui::BT_DROPDOWN;
  s.row = row;
  s.col = col;
  s.helpName = help;
  s.action = eval::makeBlock([dd, var](Args& a) {
    if (auto g = a[0].as<console::Get>()) return Value(ui::DDAREDIT(*g, dd, var));
    return Value(false);
  });
  return ui::BUTTONNEW(s);
}

// A drop-down of the offered months at a place; the chosen period into `chosen`.
console::GetPtr monthField(int row, int col, const Slot& chosen) {
  std::vector<std::pair<std::string, Value>> items;
  for (const auto& [p, label] : offeredMonths()) items.emplace_back(label, Value(p));
  return dropDown(row, col, items, chosen);
}

// A date field must not be empty.
bool dateFilled(console::Get& f) {
  // Serves as the whole rule of the document date and as the first test of the booking date.
  Value v = f.varGet();
  if (v.isDate() && !v.date().empty()) return true;
  data::alert("Data musi być wypeniona ! - Klawisz TAB - podpowiedź."_cp);
  return false;
}

std::string journalLabel(const std::string& code) { return code + " " + text::rtrim(WEZ_DZIENNIK(code)); }

}  // namespace

void drawHeaderBox(int month) {
  const std::string colour = ui::C_S();
  console::boxSingle(3, 0, 23, 79, colour);
  // One join, 78 dashes and one join make 80 characters, which fill columns 0 to 79 and meet both
  // sides of the frame.
  for (int row : {6, 18}) ui::put(row, 0, "\xc3" + std::string(78, '\xc4') + "\xb4", colour);
  // The label lines hold blanks where the values stand, so they must be drawn before the values or
  // they would wipe them.
  ui::put(kIdRow, 1, "Mc          Id.pacz:        Dow:          Dziennik:", colour);
  ui::put(kDateRow, 1, "Daty:księg./wystaw.:         dowodu/do zaksięg.:         Użytk.:"_cp, colour);
  ui::put(kIdRow, kMonthCol + 1, monthLabel(month), colour);
  ui::put(kIdRow, kIdCol, packageId(), colour);
  session::UserRecord u = session::currentUser();
  ui::put(kDateRow, kUserCol, u.number + " " + u.ident, colour);
}

void showHeader(const DocumentHeader& h) {
  const std::string colour = ui::C_S();
  // The padding covers what is left of a longer number or journal name shown before.
  ui::put(kIdRow, kNumberCol, text::padRight(h.nrdow, 9), colour);
  ui::put(kIdRow, kJournalCol, text::padRight(journalLabel(h.journal), 26), colour);
  ui::put(kDateRow, kBookedCol, eval::dtoc(h.dataK), colour);
  ui::put(kDateRow, kDatedCol, eval::dtoc(h.dataDow), colour);
}

// Asks for the booking month and, with `askId`, for the package id too. `period` and `id` stay as
// they were on Esc or when setPackageMonth refuses.
bool WEZ_NPACZ(const std::string& folder, int& period, std::string& id, bool askId) {
  std::vector<std::pair<int, std::string>> months = offeredMonths();
  // The first offered month is the default, so the list must not be empty.
  const int book = months.front().first;
  Slot chosen = std::make_shared<Value>(Value(period == book || period == 0 ? book : period));
  bool known = false;
  // A month that is not on offer falls back to the default: with 5 and 6 offered, 6 stays 6, while
  // 0 and 3 become 5.
  for (const auto& m : months) known = known || m.first == int(chosen->number());
  if (!known) *chosen = Value(book);
  Slot ident = std::make_shared<Value>(Value(text::padRight(id, 8)));
  std::vector<console::GetPtr> fields;
  std::string under = console::saveScreen(kIdRow, 0, kIdRow, 79);
  if (askId) {
    fields.push_back(monthField(kIdRow, kMonthCol, chosen));
    auto g = ui::GETNEW(kIdRow, kIdCol, variable(ident), "PACZ_NR", "@!");
    g->postBlock = entry::fieldRule([](console::Get& f) { return ui::NKONTRW(f); });
    fields.push_back(g);
  } else {
    ui::put(kIdRow, 1, "Miesiąc księgowania:"_cp, ui::C_S());
    fields.push_back(monthField(kIdRow, 22, chosen));
  }
  ui::READMODAL(fields);
  const bool cancelled = escaped();
  // Only the month-only form writes its prompt over the header row, so only then is the row put
  // back, also after Esc.
  if (!askId) console::restScreen(kIdRow, 0, kIdRow, 79, under);
  if (cancelled) return false;
  int p = int(chosen->number());
  std::optional<std::string> typedId;
  // Without `askId` the id stays unset, not empty, which tells setPackageMonth that none was
  // typed.
  if (askId) typedId = eval::upper(textOf(*ident));
  if (!setPackageMonth(folder, p, typedId)) return false;
  period = p;
  if (typedId) id = *typedId;
  return true;
}

// Reads the document number under the rules of `mode`. `offered` reports whether the accepted
// number is the proposed one.
bool GETNRDOW(HeaderContext& ctx, std::string& nrdow, HeaderMode mode, bool& offered) {
  xbase::Area& headers = *ctx.headers;
  const int width = entry::fieldWidth(headers, "NRDOW");
  const bool numerator = data::globals::logical("MEMGENDOW").value_or(false);
  std::string proposal;
  // A number already in `nrdow` is kept; a proposal is made only for a blank one, and only with
  // MEMGENDOW on.
  if (text::trim(nrdow).empty() && numerator) proposal = proposedNumber(width);
  Slot number = std::make_shared<Value>(Value(text::padRight(proposal.empty() ? nrdow : proposal, width)));
  auto g = ui::GETNEW(kIdRow, kNumberCol, variable(number), "NRDOW", "@K@!");
  g->postBlock = entry::fieldRule([&headers, mode](console::Get& f) {
    std::string n = text::trim(textOf(f.varGet()));
    // New refuses a number already on file and Change one that is not. First makes neither test,
    // so an existing number passes and READ_NAGL loads its header.
    if (mode == HeaderMode::New && !n.empty() && headerExists(headers, n)) {
      data::alert("Powtórzenie wartości pola!"_cp);
      return false;
    }
    if (mode == HeaderMode::Change && !headerExists(headers, n)) {
      data::alert("Brak dowodu: "_cp + n);
      return false;
    }
    if (n.empty()) {
      data::alert("Numer dowodu nie może być pusty."_cp);
      return false;
    }
    return true;
  });
  eval::BlockPtr lookup;
  // The field's look-up depends on the case: existing documents for Change, a freshly proposed
  // number when numbering is on, otherwise none.
  if (mode == HeaderMode::Change) {
    lookup = data::lookupInto(&data::TAB_DOW);
  } else if (numerator) {
    lookup = eval::makeBlock([number, width](Args&) {
      std::string next = proposedNumber(width);
      if (!next.empty()) *number = Value(next);
      return Value();
    });
  }
  ui::GETCARGOPREPARE(g, "FK_NRDOW", {}, {}, nullptr, lookup);
  ui::READMODAL({g});
  if (escaped()) return false;
  nrdow = text::rtrim(textOf(*number));
  // Compares the texts, not the keystrokes: with "12" proposed, retyping "12" still counts as
  // offered, "15" does not.
  offered = !proposal.empty() && nrdow == text::rtrim(proposal);
  return true;
}

bool GETDZDAT(HeaderContext& ctx, DocumentHeader& h) {
  std::vector<JournalEntry> journals = userJournals(session::currentUser().number);
  if (journals.empty()) return false;
  bool own = false;
  // Codes are compared at three characters, so "KA" matches "KA ". A journal the user does not
  // have is replaced by the first of the user's own.
  for (const JournalEntry& j : journals) own = own || j.code == text::padRight(h.journal, 3);
  Slot journal = std::make_shared<Value>(Value(own ? text::padRight(h.journal, 3) : journals.front().code));
  std::vector<std::pair<std::string, Value>> items;
  for (const JournalEntry& j : journals) items.emplace_back(j.code + " " + j.name, Value(j.code));
  auto jf = dropDown(kIdRow, kJournalCol, items, journal, "FKP_RDZN");

  Slot booked = std::make_shared<Value>(Value(h.dataK));
  Slot dated = std::make_shared<Value>(Value(h.dataDow));
  auto required = entry::fieldRule(dateFilled);
  auto bf = ui::GETNEW(kDateRow, kBookedCol, variable(booked), "DATA_K");
  // A booking date of another year would reach the ledger and every report
  // with that year: only the days of the data set's fiscal year are taken.
  bf->postBlock = entry::fieldRule([](console::Get& f) {
    if (!dateFilled(f)) return false;
    const data::FiscalDays year = data::fiscalYearDays(data::fiscalStart());
    const eval::Date d = f.varGet().date();
    // Both ends belong to the year: if it ends on 31 March, that day is accepted and 1 April
    // refused.
    if (d.jd >= year.first.jd && d.jd <= year.last.jd) return true;
    data::alert("Data księgowania spoza roku obrotowego;"_cp + eval::dtoc(year.first) + " - " + eval::dtoc(year.last) +
                ".");
    return false;
  });
  const int month = ctx.month;
  ui::GETCARGOPREPARE(bf, "FKP_DAT_K", {}, {}, nullptr, eval::makeBlock([booked, month](Args&) {
                        *booked = Value(data::WEZ_DATA(Value(month)));
                        return Value();
                      }));
  auto df = ui::GETNEW(kDateRow, kDatedCol, variable(dated), "DATA_DOW");
  df->postBlock = required;
  ui::GETCARGOPREPARE(df, "FKP_DAT_DO", {}, {}, nullptr, eval::makeBlock([booked, dated](Args&) {
                        *dated = *booked;
                        return Value();
                      }));
  ui::READMODAL({jf, bf, df});
  if (escaped()) return false;
  h.journal = textOf(*journal);
  h.dataK = booked->date();
  h.dataDow = dated->date();
  return true;
}

// Fills `h` with a stored header or a newly written one. On false `h` may already be partly
// changed, so the caller must not use it as a finished header.
bool READ_NAGL(HeaderContext& ctx, DocumentHeader& h, HeaderMode mode) {
  const session::UserRecord user = session::currentUser();
  if (userJournals(user.number).empty()) {
    data::alert("Nie masz uprawnień do żadnego dziennika."_cp);
    return false;
  }
  // The package is asked for only on first entry, and only while the document number or the
  // package id is still blank.
  if (mode == HeaderMode::First && (text::trim(h.nrdow).empty() || text::trim(packageId()).empty())) {
    h.user = user.number;
    std::string id = packageId();
    int month = ctx.month;
    if (!WEZ_NPACZ(ctx.folder, month, id, true)) return false;
    // The month must be in `ctx` before the redraw and the later steps, since the box, the default
    // dates and the date look-up all use it.
    ctx.month = month;
    drawHeaderBox(ctx.month);
  }
  // GETNRDOW proposes only for a blank number, so the previous document's number has to go first.
  if (mode == HeaderMode::New && data::globals::logical("MEMGENDOW").value_or(false)) h.nrdow.clear();
  bool offered = false;
  if (!GETNRDOW(ctx, h.nrdow, mode, offered)) return false;
  xbase::Area& headers = *ctx.headers;
  {
    entry::Place keep(headers);
    headers.setOrder(1);
    // A header found here is loaded with its own journal, dates and user, and returned at once:
    // GETDZDAT is not asked and nothing is written.
    if (headers.seek(Value(entry::docText(headers, h.nrdow)))) {
      h.journal = headers.get("DZIENNIK").text();
      h.dataK = headers.get("DATA_K").date();
      h.dataDow = headers.get("DATA_DOW").date();
      h.user = headers.get("NR_UZYTK").text();
      return true;
    }
  }
  eval::Date monthEnd = data::WEZ_DATA(Value(ctx.month));
  // Only empty dates get the default, so dates already in `h` carry over to the new document.
  if (h.dataK.empty()) h.dataK = monthEnd;
  if (h.dataDow.empty()) h.dataDow = monthEnd;
  h.user = user.number;
  eval::varSet("R_KONTOW", Value(""));
  eval::varSet("R_KONTOM", Value(""));
  if (!GETDZDAT(ctx, h)) return false;
  if (text::trim(h.journal).empty()) {
    data::alert("Nie masz uprawnień do żadnego dziennika."_cp);
    return false;
  }
  std::optional<std::string> written = writeHeader(headers, h, offered);
  if (!written) return false;
  // The number writeHeader returns is the one that counts from here on, not the one typed.
  h.nrdow = *written;
  return true;
}

}  // namespace zux::booking
