/*
 * Prints two registers of accounting documents, a full one line by line and a summary by account
 * prefix, over the open months, the year's closed months or the package being entered. An entry
 * opens the tables and settles the month set, then the register routine asks for the selection,
 * builds a work index of the matching lines and hands a grouped report to runGrouped. Its source
 * steps the lines table and fills one shared Line, which the sums and the detail then read, so the
 * three depend on being called in that order for a record. A Stage around each register puts back
 * the table's orders, the screen and the caller's area. The last part offers the entries to the
 * evaluator by name and hooks the package print into the session.
 */
#include "reports/documents.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "data/account_code.hpp"
#include "data/areas.hpp"
#include "data/globals.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "fintools/forms.hpp"
#include "fintools/lookups.hpp"
#include "fintools/packages.hpp"
#include "output/dispatcher.hpp"
#include "output/myprint.hpp"
#include "output/nodata.hpp"
#include "output/services.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "reports/document_lines.hpp"
#include "reports/kernel.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection_forms.hpp"
#include "reports/work_index.hpp"
#include "session/reporting.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using output::RecordValues;
namespace forms = data::forms;

namespace {

// A table number other than the two posted ones falls through to the package.
const char* aliasOf(int table) {
  return table == kMonthLines ? "OBRMC" : table == kYearLines ? "OBRROCZ" : "PACZKA";
}
// Null while the table is not open. OTWORZ may use the result unchecked because it has just opened
// the table; Stage and WYS_DOW test it.
xbase::Area* linesArea(int table) { return xbase::workspace().find(aliasOf(table)); }

// The fallback serves both for a variable that does not exist and for one that holds something
// other than text.
std::string textVariable(const char* name, const std::string& fallback) {
  std::optional<Value> v = eval::varValue(name);
  return v && v->isText() ? v->text() : fallback;
}
// The package's month and identifier as its settings file gave them.
std::string packageMonth() { return textVariable("PACZ_MCKS", data::memmm()); }
std::string packageId() { return textVariable("PACZ_NR", std::string(8, ' ')); }

// Each row is {ident, number}. wezIdentFn reads the rows back from XTAB by these positions, so the
// order here and there must change together.
Value userListValue(const UserList& users) {
  std::vector<Value> rows;
  for (const ListedUser& u : users) rows.push_back(Value::array({Value(u.ident), Value(u.number)}));
  return Value::array(std::move(rows));
}

// ---------------------------------------------------------------------------
// The tables and the months of a run (the register's own OTWORZ, not the
// journal printout's).

bool OTWORZ(bool trial, int table, std::string& months) {
  xbase::Workspace& ws = xbase::workspace();
  // The year's folder is the default. The package has its own, and a trial run changes the folder
  // for the open months alone: a trial run of the yearly table still reads the year's folder.
  std::string folder = yearFolder();
  if (table == kPackageLines) {
    folder = data::GETDIRPACZ();
  } else if (trial && table == kMonthLines) {
    if (!trialFolderReady(true)) return false;
    folder = dataFolder(true);
  }
  // A table already open is used as it stands, so the folder worked out above matters only for one
  // opened here. A refusal leaves the tables opened so far as they are; registerEntry closes them
  // through its guard.
  if (!ws.find("DEFPLK") && !data::OPENDEFP()) return false;
  // The package skips the chart of accounts here because packageForm opens it for the time its
  // form is up.
  if (table != kPackageLines && !ws.find("KSO") && !data::OPENKSO(false, std::nullopt, {}, trial && table == kMonthLines))
    return false;
  if (!ws.find(aliasOf(table))) {
    bool opened = table == kMonthLines    ? data::OPENOM(std::nullopt, {}, folder)
                  : table == kYearLines ? data::TAVOOPEN(kYearLines, {}, {}, nullptr, folder)
                                        : data::OPENPACZ(false, std::nullopt, {}, folder);
    if (!opened) return false;
  }
  // The month answers below count from the booking month: with booking month 5, answer 2 gives
  // June, answer 3 the set "05 06", and the rest, bar 0, May alone.
  const int booking = std::atoi(data::memmm().c_str());
  if (table == kMonthLines) {
    switch (data::CZYT_MC(Value(), "Określ zakres wydruku"_cp)) {
      case 0: return false;
      case 2: months = data::STRMCFIN(booking + 1); break;
      case 3: months = data::STRMCFIN(booking) + " " + data::STRMCFIN(booking + 1); break;
      default: months = data::STRMCFIN(booking); break;
    }
    return true;
  }
  if (table == kYearLines) {
    // The user may choose several months, but none later than the last one found to hold lines.
    // Both an empty choice and "00" end the run.
    std::optional<int> last = lastYearlyMonth(*linesArea(table));
    if (!last) return false;
    months = WYB_MC_MULTI(*last);
    return !months.empty() && months != "00";
  }
  // The package's lines have no month field, so this month goes into titles and is not a
  // condition: selectedBy skips the month test when the field position is 0.
  months = packageMonth();
  return true;
}

// ---------------------------------------------------------------------------
// The selection.

// The typed values as the conditions take them: texts trimmed, the text
// prefix in upper case, the users as a set.
struct Conditions {
  std::string fromDocument, toDocument, group, fromAccount, toAccount, fromIdent, toIdent, text;
  eval::Date fromDate, toDate;
  ChosenUsers users;
  std::string document;  // one document, at its stored width
};

// The single document is left empty here; WYDDOW fills it itself when it is given one. Trimming
// matters because the length of a bound decides how many characters are compared, so trailing
// blanks from a form field would narrow the range.
Conditions conditionsOf(const RegisterChoice& c) {
  Conditions k;
  k.fromDocument = text::trim(c.fromDocument);
  k.toDocument = text::trim(c.toDocument);
  k.group = text::trim(c.group);
  k.fromAccount = text::trim(c.fromAccount);
  k.toAccount = text::trim(c.toAccount);
  k.fromIdent = text::trim(c.fromIdent);
  k.toIdent = text::trim(c.toIdent);
  k.text = eval::upper(text::trim(c.text));
  k.fromDate = c.fromDate;
  k.toDate = c.toDate;
  k.users = ChosenUsers::parse(c.users);
  return k;
}

// Whether a line is one the run prints; `raw` gives its fields' stored bytes
// by their positions.
template <class Raw>
bool selectedBy(const Raw& raw, const LineFields& f, const std::vector<std::string>& months, const Conditions& k) {
  // The month is matched whole against the set, so a set "03 05" refuses a line of "04" even
  // though the index build reads past it.
  if (f.mm > 0 && std::find(months.begin(), months.end(), raw(f.mm)) == months.end()) return false;
  std::string_view nr = raw(f.nrdow);
  // With one document given, the number alone decides after the month, and the remaining
  // conditions are not looked at. The comparison is exact, trailing blanks included, hence the
  // padding to stored width in WYS_DOW.
  if (!k.document.empty()) return nr == k.document;
  // Bounds compare as many characters as they have. With the range "FV2" to "FV2", the number
  // "FV200" passes, since its first three characters equal the bound, while "FV10" fails the lower
  // one, "FV1" being below "FV2".
  if (!atOrAbove(nr, k.fromDocument) || !atOrBelow(nr, k.toDocument) || !startsWith(nr, k.group)) return false;
  if (!k.users.empty() && !k.users.contains(std::string(raw(f.user)))) return false;
  std::string_view konto = raw(f.konto);
  if (!atOrAbove(konto, k.fromAccount) || !atOrBelow(konto, k.toAccount)) return false;
  std::string_view ident = raw(f.faktura);
  if (!atOrAbove(ident, k.fromIdent) || !atOrBelow(ident, k.toIdent)) return false;
  // Dates are compared as stored text, year first, so text order is date order: "20240131" is
  // below "20240201". The text made by dtos lives until the end of its comparison, which is as
  // long as the view on it is needed. An empty bound leaves its side open.
  if (!k.fromDate.empty() || !k.toDate.empty()) {
    std::string_view booked = raw(f.dataK);
    if (!k.fromDate.empty() && booked < std::string_view(eval::dtos(k.fromDate))) return false;
    if (!k.toDate.empty() && booked > std::string_view(eval::dtos(k.toDate))) return false;
  }
  // The description must begin with the typed text; finding it further on does not count. Both
  // sides are in upper case, the typed one since conditionsOf.
  if (!k.text.empty() && !startsWith(eval::upper(raw(f.tresc)), k.text)) return false;
  return true;
}

// Reads the area's current record, where the keyed walk passes a record's bytes instead. Both go
// through selectedBy, so a rule changed there holds for both kinds of index.
bool selected(xbase::Area& a, const LineFields& f, const std::vector<std::string>& months, const Conditions& k) {
  return selectedBy([&a](int pos) { return rawField(a, pos); }, f, months, k);
}

// The condition's text as the work index keeps it: typed values as literals.
std::string conditionText(const std::vector<std::string>& months, const Conditions& k) {
  std::string t;
  auto add = [&](const std::string& part) { t += (t.empty() ? "" : ".and.") + part; };
  // Writes the same prefix comparison selectedBy makes: a to-bound "FV2" on NRDOW becomes
  // LEFT(FIELD->NRDOW,3)<= followed by the literal. An empty bound adds nothing.
  auto bound = [&](const char* field, const std::string& value, const char* op) {
    if (!value.empty())
      add(std::string("LEFT(FIELD->") + field + "," + std::to_string(value.size()) + ")" + op + eval::literal(value));
  };
  // The $ operator looks for the line's month inside the joined set, such as "01 02". The blank
  // between months keeps the digits of two neighbours from reading as a third month.
  if (!months.empty()) {
    std::string set;
    for (const std::string& m : months) set += (set.empty() ? "" : " ") + m;
    add("FIELD->MM$" + eval::literal(set));
  }
  if (!k.document.empty()) add("FIELD->NRDOW==" + eval::literal(k.document));
  bound("NRDOW", k.fromDocument, ">=");
  bound("NRDOW", k.toDocument, "<=");
  bound("NRDOW", k.group, "==");
  bound("KONTO", k.fromAccount, ">=");
  bound("KONTO", k.toAccount, "<=");
  bound("FAKTURA", k.fromIdent, ">=");
  bound("FAKTURA", k.toIdent, "<=");
  if (!k.fromDate.empty()) add("DTOS(FIELD->DATA_K)>=" + eval::literal(eval::dtos(k.fromDate)));
  if (!k.toDate.empty()) add("DTOS(FIELD->DATA_K)<=" + eval::literal(eval::dtos(k.toDate)));
  bound("UPPER(FIELD->TRESC)", k.text, "==");
  if (!k.users.empty()) add("FIELD->NR_UZYTK$" + eval::literal(usersTitle(k.users)));
  // An index keeps at most 255 characters of its condition; the run's own
  // predicate is what takes the lines.
  return t.empty() || t.size() > 250 ? std::string(".T.") : t;
}

// An account look-up over the chart of accounts.
eval::BlockPtr accountPick() {
  // The block expects the field being edited as its first argument and answers false when called
  // without one.
  return eval::makeBlock([](Args& a) {
    auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr;
    return Value(g ? PODPKONTO(*g) : false);
  });
}

// The control levels of the run's summary form: the settings MEMSK1..MEMSK5 the
// first time.
std::shared_ptr<Levels> levelsOf(RegisterChoice& c) {
  // The settings are read once; later forms of the same run start from the levels accepted before.
  // A missing setting counts as 0, a level not used. The caller gets a copy, so levels typed in a
  // form that is then left with Esc do not reach the choice.
  if (!c.levelsSet) {
    for (int i = 0; i < 5; ++i)
      c.levels[std::size_t(i)] = int(data::globals::number("MEMSK" + std::to_string(i + 1)).value_or(0));
    c.levelsSet = true;
  }
  return std::make_shared<Levels>(c.levels);
}

// Shows a form (with the level fields when given) until it is accepted with
// valid levels; false on Esc.
bool askForm(const std::vector<forms::Field>& fields, std::shared_ptr<Levels> levels, int levelsRow, int levelsCol) {
  // The gets are made anew on each turn over the same slots and levels, so what was typed is still
  // there when the form comes back after a message about the levels.
  for (;;) {
    Value form = forms::fieldGets(fields);
    if (levels) GETSPRSTK0(form, levelsRow, levelsCol, levels);
    ui::AlertRequest q;
    q.text = "Podaj zakres wydruku:";
    q.options = form;
    // Esc returns before SORTPROC and before the caller copies its slots, so the earlier choice
    // stays whole.
    if (ui::alertBox(q) == 0) return false;
    if (!levels) return true;
    if (std::optional<std::string> message = levelsError(*levels)) {
      ui::alert(*message);
      continue;
    }
    SORTPROC(*levels);
    return true;
  }
}

// The posted tables' form: documents, group, users (and the levels).
bool postedForm(RegisterRun& run, std::shared_ptr<Levels> levels) {
  // The slots are shared between the form's fields, the range check and the lines that read them
  // back. The choice is written only after acceptance, and the next form of the same run is filled
  // from it.
  RegisterChoice& c = run.choice;
  const int dlD = data::dlD();
  forms::Slot from = textSlot(c.fromDocument, dlD), to = textSlot(c.toDocument, dlD);
  forms::Slot group = textSlot(c.group, dlD), users = textSlot(c.users, kChosenUsersWidth);
  std::vector<forms::Field> fields = {
      at(0, 7, from, "cOdDow", "Od dowodu: "),
      at(0, 32, to, "cDoDow", "Do dowodu: ", {}, {}, nullptr, textRange(from, to)),
      at(1, 3, group, "cGrupa", "Grupa dowodów: "_cp),
      at(3, 2, users, "cNrUzytk", "Nr użytkownika: "_cp, "@S45@9", {}, usersLookup(run.users), usersCheck(run.users)),
  };
  if (!askForm(fields, levels, 5, 0)) return false;
  c.fromDocument = slotText(from);
  c.toDocument = slotText(to);
  c.group = slotText(group);
  c.users = slotText(users);
  if (levels) c.levels = *levels;
  return true;
}

// The package's form of the full register (nine fields) or of the summary
// (documents, accounts and the levels).
bool packageForm(RegisterRun& run, std::shared_ptr<Levels> levels) {
  // The levels pointer also picks the form: null means the full register with nine fields,
  // otherwise four fields are shown with the levels from row 3 on.
  RegisterChoice& c = run.choice;
  const int dlD = data::dlD(), dlK = data::dlK(), dlF = data::dlF();
  forms::Slot fromDoc = textSlot(c.fromDocument, dlD), toDoc = textSlot(c.toDocument, dlD);
  forms::Slot fromAcc = textSlot(c.fromAccount, dlK), toAcc = textSlot(c.toAccount, dlK);
  forms::Slot fromId = textSlot(c.fromIdent, dlF), toId = textSlot(c.toIdent, dlF);
  forms::Slot fromDate = forms::slot(Value(c.fromDate)), toDate = forms::slot(Value(c.toDate));
  forms::Slot text = textSlot(c.text, 30);
  // The chart of accounts serves the account look-ups while the form is up.
  xbase::Workspace& ws = xbase::workspace();
  // The area is noted before the chart may be opened and selected again after it, so the form runs
  // with the lines table current.
  const int caller = ws.current();
  const bool chartHere = !ws.find("KSO") && data::OPENKSO();
  ws.select(caller);
  // Closes the chart only if this call opened it, on the way out by Esc as well as by acceptance.
  // The area current at that moment is selected again afterwards.
  os::ScopeGuard closeChart([chartHere] {
    if (!chartHere) return;
    xbase::Workspace& w = xbase::workspace();
    const int current = w.current();
    if (xbase::Area* kso = w.find("KSO")) w.close(kso->number());
    w.select(current);
  });
  // The documents and the accounts: the summary's at columns 1 and 27, the
  // full register's at 0 and 25, the accounts one column further.
  const int left = levels ? 1 : 0, right = levels ? 27 : 25;
  std::vector<forms::Field> fields = {
      at(0, left, fromDoc, "cOdDow", "Od dowodu: ", {}, "FK_DOWOD", data::lookupInto(&data::TAB_DOW)),
      at(0, right, toDoc, "cDoDow", "Do dowodu: ", {}, "FK_DOWDO", data::lookupInto(&data::TAB_DOW),
         textRange(fromDoc, toDoc)),
      at(1, left + 1, fromAcc, "cOdKonta", "Od konta: ", {}, "FK_KONTOD", accountPick()),
      at(1, right + 1, toAcc, "cDoKonta", "Do konta: ", {}, "FK_KONTDO", accountPick(), textRange(fromAcc, toAcc)),
  };
  if (!levels) {
    // The date look-ups offer the first and the last day of the package's month, for the from-date
    // and the to-date.
    const std::string month = packageMonth();
    fields.insert(fields.end(), {
        at(2, 1, fromId, "cOdIdent", "Od ident: ", {}, "FK_IDENTOD", data::lookupInto(&data::SZUKIDEN)),
        at(2, 26, toId, "cDoIdent", "Do ident: ", {}, "FK_IDENTDO", data::lookupInto(&data::SZUKIDEN),
           textRange(fromId, toId)),
        at(3, 2, fromDate, "dOdDaty", "Od daty: ", {}, "FK_DATAOD", dateLookup(firstDay(month))),
        at(3, 27, toDate, "dDoDaty", "Do daty: ", {}, "FK_DATADO", dateLookup(lastDay(month)),
           dateRange(fromDate, toDate)),
        at(4, 4, text, "cTresc", "Treść: "_cp, {}, "FK_CTRESC"),
    });
  }
  if (!askForm(fields, levels, 3, 0)) return false;
  c.fromDocument = slotText(fromDoc);
  c.toDocument = slotText(toDoc);
  // Bounds typed as the books show them compare in the stored code's positions.
  c.fromAccount = data::AccountCode::given(slotText(fromAcc)).characters();
  c.toAccount = data::AccountCode::given(slotText(toAcc)).characters();
  // The summary's form does not show the identifiers, dates and text, so these are left as the
  // choice had them. conditionsOf still reads them.
  if (!levels) {
    c.fromIdent = slotText(fromId);
    c.toIdent = slotText(toId);
    c.fromDate = slotDate(fromDate);
    c.toDate = slotDate(toDate);
    c.text = slotText(text);
  } else {
    c.levels = *levels;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Titles.

// "Dowody: wszystkie", or the bounds given.
std::string documentsTitle(const Conditions& k) {
  // With the bounds "FV1" and "FV2" the text is "Od dowodu: FV1   Do dowodu: FV2"; a single bound
  // is shown without the three blanks.
  if (k.fromDocument.empty() && k.toDocument.empty()) return "Dowody: wszystkie";
  std::string t;
  if (!k.fromDocument.empty()) t += "Od dowodu: " + k.fromDocument;
  if (!k.toDocument.empty()) t += (t.empty() ? "" : "   ") + std::string("Do dowodu: ") + k.toDocument;
  return t;
}
std::string groupTitle(const Conditions& k) { return "Grupa dowodów: "_cp + k.group + "   " + documentsTitle(k); }

// ---------------------------------------------------------------------------
// The walk.

// The line being printed, as the sums take it.
struct Line {
  xbase::Money amount;
  bool debit = false;
  bool counts = false;   // enters the sums (not an opening-balance correction)
  bool balance = false;  // a balance-sheet account
};

// Sums in grosze kept in the accumulator itself, added to in place:
// {Wn, Ma, Wn of balance-sheet accounts, Ma of balance-sheet accounts}.
Value addLine(const Value& acc, const Line& l) {
  // The copied value still refers to the same sums object, so adding through the pointer changes
  // the accumulator in place. The first line of a group finds no sums and creates four zeros.
  Value out = acc;
  std::shared_ptr<MoneySums> s = out.as<MoneySums>();
  if (!s) {
    out = moneySumsValue(std::vector<xbase::Money>(4));
    s = out.as<MoneySums>();
  }
  // Returning the sums even for a line that does not count means a group made up of corrections
  // alone still has four zeros to print.
  if (!l.counts) return out;
  // A debit of 100.00 on a balance-sheet account adds 10000 to places 0 and 2; a credit of 25.00
  // on an off-balance account adds 2500 to place 1 alone. Places 0 and 1 therefore include the
  // balance-sheet amounts.
  s->sums[l.debit ? 0 : 1] += l.amount;
  if (l.balance) s->sums[l.debit ? 2 : 3] += l.amount;
  return out;
}

// The work index of a run: the current key, the run's lines only; the posted
// tables are read from the first month (or the document) on while the key
// can still hold a line of the run.
// `keyed`: the run only steps through it (no seek), so the lines may be
// sorted in memory instead (KeyedWalk).
struct RunIndex {
  // One of the two is set, depending on how buildIndex was asked. WYDDOW steps through walk;
  // WYDSUMDOW moves the area itself under index.
  std::unique_ptr<WorkIndex> index;
  std::unique_ptr<KeyedWalk> walk;
  bool built() const { return walk ? walk->built() : index && index->built(); }
};

RunIndex buildIndex(xbase::Area& a, const LineFields& f, const std::vector<std::string>& months,
                    const Conditions& k, bool keyed = false) {
  xbase::IndexOptions io;
  // The key is that of the order current now, so the caller must set the order first. Without an
  // order the lines go by record number.
  io.key = xbase::compileExpression(a.orderKey().empty() ? "RECNO()" : a.orderKey());
  xbase::Area* area = &a;
  io.forCond.text = conditionText(f.mm > 0 ? months : std::vector<std::string>{}, k);
  // The fields, months and conditions are captured by copy, so the block does not depend on the
  // caller's variables. The area is held by pointer and must stay open as long as the block is
  // used.
  io.forCond.fn = [area, f, months, k] { return Value(selected(*area, f, months, k)); };
  // Other cases read the whole table: the package has no month, and order 1, which the summary
  // sets for the posted tables, does not start with one.
  if (f.mm > 0 && !months.empty() && a.order() == 2) {
    // Order 2 begins with the month (and the document): the lines of the run
    // stand together from the seek on.
    if (!k.document.empty()) {
      // Month and number make one key, for instance "03" followed by the padded number. Only the
      // first month of the set is used; WYS_DOW gives exactly one, that of the line it stands on.
      // The block below splits the key again after the month's two characters.
      const std::string scope = months.front() + k.document;
      a.seek(Value(scope));
      io.whileCond.text = "FIELD->MM+FIELD->NRDOW==" + eval::literal(scope);
      io.whileCond.fn = [area, f, scope] {
        return Value(rawField(*area, f.mm) == std::string_view(scope).substr(0, 2) &&
                     rawField(*area, f.nrdow) == std::string_view(scope).substr(2));
      };
    } else {
      // For the set "03 05" reading starts at March, or at the next later line when March has
      // none, and goes on while the month is at most "05". April's lines lie in between and are
      // turned down by the for-condition.
      const std::string first = *std::min_element(months.begin(), months.end());
      const std::string last = *std::max_element(months.begin(), months.end());
      a.seek(Value(first), true);
      io.whileCond.text = "FIELD->MM<=" + eval::literal(last);
      io.whileCond.fn = [area, f, last] { return Value(rawField(*area, f.mm) <= std::string_view(last)); };
    }
    // Building goes on from the record the seek found instead of the top, so both seeks above must
    // come before it.
    io.rest = true;
  }
  RunIndex r;
  if (keyed) {
    // The while-condition of one document keeps it to the first month.
    const std::string onlyMonth = io.rest && !k.document.empty() ? months.front() : std::string();
    // The field offsets are worked out once for the walk. This object and the other locals are
    // captured by reference below, so the predicate may be called only while the walk is being
    // constructed, not after this function returns.
    const StoredFields stored(a);
    r.walk = std::make_unique<KeyedWalk>(a, "szukrob", io, [&](const char* rec) {
      auto raw = [&](int pos) { return stored(rec, pos); };
      return (onlyMonth.empty() || raw(f.mm) == onlyMonth) && selectedBy(raw, f, months, k);
    });
  } else {
    r.index = std::make_unique<WorkIndex>(a, "szukrob", io);
  }
  // The user is told here; both callers test built() and return 0 without a further message.
  if (!r.built()) ui::alert("Nie można utworzyć indeksu roboczego."_cp);
  return r;
}

// The stage of a register's run: its lines table selected, with its index
// list, order and record, the caller's area and the screen put back at the
// end; the frame "WYDRUK " + the run's word drawn.
class Stage {
 public:
  // Members are initialised in the order they are declared, so the caller's area, the screen and
  // the table's orders are saved before the body selects the lines table and draws the frame.
  explicit Stage(const RegisterRun& run)
      : area(linesArea(run.table)),
        package(run.table == kPackageLines),
        caller_(xbase::workspace().current()),
        screen_(console::saveScreen(0, 0, console::maxRow(), console::maxCol())),
        keep_(area) {
    // Without the table nothing is selected or drawn, and the register routines test area straight
    // away.
    if (!area) return;
    xbase::workspace().select(area->number());
    ui::RAMA0(Value("WYDRUK "_cp + run.word), Value());
  }
  // Both registers declare their Stage before the work index, so the index is destroyed first and
  // the saved orders come back after it. The caller's area is selected last, whatever the earlier
  // steps left current.
  ~Stage() {
    keep_.restore();
    console::restScreen(0, 0, console::maxRow(), console::maxCol(), screen_);
    xbase::workspace().select(caller_);
  }
  // A copy would restore the screen and the area a second time when it went out of scope.
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
  xbase::Area* const area;
  const bool package;

 private:
  int caller_;
  std::string screen_;
  SavedOrders keep_;
};

// Reads the current line into `l`.
void readLine(Line& l, xbase::Area& a, const LineFields& f, LineAccounts& accounts, bool package) {
  // Package lines all enter the sums, since that table has no TRANS field to mark a correction.
  // The account's text as stored is the key under which LineAccounts remembers the off-balance
  // answer.
  l.amount = a.money(f.wartosc);
  l.debit = debitLine(a, f);
  l.counts = package || !correctionLine(a, f);
  l.balance = !accounts.offBalance(rawField(a, f.konto));
}

std::string equals(int width) { return std::string(std::size_t(width), '='); }

}  // namespace

// ---------------------------------------------------------------------------
// The full register.

double WYDDOW(RegisterRun& run, bool preview) {
  // Returns 0 when the table is not open, the form is left or the index fails, otherwise what
  // runGrouped returns.
  eval::ProcFrame frame("WYDDOW");
  Stage stage(run);
  xbase::Area* a = stage.area;
  if (!a) return 0;
  const bool package = stage.package;
  // Order 2 puts the posted lines by month and document, as the groups below need, and lets
  // buildIndex read just the stretch of the chosen months. It must be set before the index takes
  // its key.
  if (!package) a->setOrder(2);

  Conditions k;
  // A document given by WYS_DOW skips the form, and the other conditions stay empty.
  if (run.document) {
    k.document = *run.document;
  } else {
    if (!(package ? packageForm(run, nullptr) : postedForm(run, nullptr))) return 0;
    k = conditionsOf(run.choice);
  }
  const LineFields f(*a);
  const std::vector<std::string> months = monthsOf(run.months);
  // The keyed form is required, because the source below calls walk directly. The shared pointer
  // lets the source hold the walk for as long as the report does.
  auto index = std::make_shared<RunIndex>(buildIndex(*a, f, months, k, true));
  if (!index->built()) return 0;

  const AmountFormat money = AmountFormat::full();
  const int w = money.width();
  // The first column fits the entry number exactly: six digits, a slash and four digits make 11.
  // The amount columns take the width of the amount picture, so they follow it when the setting
  // changes.
  const std::vector<int> widths{-11, 3, 22, -w, -w, 10, 8, 14, 30};
  // The first three columns are joined for the label, so a sum row has three cells where a detail
  // row has nine.
  const std::vector<int> footer = spanned(widths, 3);
  const int width = totalWidth(widths);
  auto line = std::make_shared<Line>();
  auto accounts = std::make_shared<LineAccounts>();
  const UserList users = run.users;

  output::GroupedReport r;
  // Values: 0 the month, 1 the month and the document.
  r.source = [a, f, line, accounts, package, index](bool first, RecordValues& v) {
    // The step comes first because readLine and the key values read the area's current record.
    if (!index->walk->step(first)) return false;
    readLine(*line, *a, f, *accounts, package);
    std::string mm(rawField(*a, f.mm));
    v[0] = Value(mm);
    // The month is part of the document's key, so the same number in two months makes two groups.
    // For the package the month is empty and the number alone is the key.
    v[1] = Value(mm + std::string(rawField(*a, f.nrdow)));
    return true;
  };
  auto add = [line](const Value& acc, RecordValues&) { return addLine(acc, *line); };
  r.accumulate = add;
  r.detail = [a, f, line, widths, package, money, accounts](const Value&, RecordValues&) {
    // The amount goes into one of the two amount columns, by the line's side, and the other stays
    // empty. "(P)" marks an off-balance account. A posted line shows the journal with its number
    // after a slash, a package line the journal alone.
    const std::string amount = money(line->amount);
    std::string journal = std::string(rawField(*a, f.dziennik));
    journal += package ? " " : "/" + text::trim(std::string(rawField(*a, f.lp)));
    return columns(widths, {entryNumber(*a, f), line->balance ? "" : "(P)", accounts->shown(rawField(*a, f.konto)),
                            line->debit ? amount : "", line->debit ? "" : amount, journal, dateText(*a, f.dataOp),
                            std::string(rawField(*a, f.faktura)), std::string(rawField(*a, f.tresc))});
  };
  // The position picks a pair of sums: 0 for all the lines, 2 for the balance-sheet accounts.
  auto sums = [footer, money](const std::string& label, const Value& acc, std::size_t at) {
    std::vector<xbase::Money> s = moneySums(acc, 4);
    return columns(footer, {label, money(s[at]), money(s[at + 1])});
  };
  auto periods = std::make_shared<PeriodNames>();

  output::GroupLevel whole;
  // A constant key makes the whole run one group, so its footer is the grand total. Levels are
  // added from the outermost inwards: the run, the month for posted tables, the document.
  whole.key = [](const Value&, RecordValues&) { return Value("*"); };
  whole.footer = [sums, width](const Value&, const Value& acc, RecordValues&) {
    return lines({sums("RAZEM KONTA BILANSOWE:", acc, 2), sums("OGÓŁEM:"_cp, acc, 0), Value(equals(width))});
  };
  r.levels.push_back(std::move(whole));
  if (!package) {
    output::GroupLevel month;
    month.key = [](const Value&, RecordValues& v) { return v[0]; };
    month.accumulate = add;
    month.footer = [sums, width, periods](const Value& key, const Value& acc, RecordValues&) {
      return lines({sums("RAZEM " + (*periods)(key.text()) + ":", acc, 0), Value(dashes(width))});
    };
    r.levels.push_back(std::move(month));
  }
  output::GroupLevel document;
  document.key = [](const Value&, RecordValues& v) { return v[1]; };
  document.accumulate = add;
  document.header = [a, f, users, package, periods](const Value&, RecordValues& v) {
    // The ten blanks take the place of "Mc " and a period such as "2024/03", three characters and
    // seven, so the rest of the heading starts in the same column. The fields are read from the
    // current record, which must be a line of the document being headed.
    std::string head = package ? std::string(10, ' ') : "Mc " + (*periods)(v[0].text());
    return Value(head + " Dowód "_cp + std::string(rawField(*a, f.nrdow)) + " Data księgowania "_cp +
                 dateText(*a, f.dataK) + "  Data dowodu " + dateText(*a, f.dataDow) + "  Użytk. "_cp +
                 WEZ_IDENT(users, std::string(rawField(*a, f.user)), true));
  };
  document.footer = [sums, width](const Value&, const Value& acc, RecordValues&) {
    return lines({sums("Razem dowód:"_cp, acc, 0), Value(dashes(width))});
  };
  r.levels.push_back(std::move(document));

  const Conditions shown = k;
  const std::string title = "REJESTR "_cp + run.word;
  const bool trial = run.trial;
  const std::string mce = MCE(run.months);
  r.titles = [title, shown, package, trial, mce](RecordValues&) {
    std::vector<Value> t;
    if (package) {
      t.emplace_back(title);
      // "wszystkie" appears only when both bounds are empty; a single bound prints alone. Accounts
      // go through K2S because the conditions hold them in stored form.
      std::string accounts = shown.fromAccount.empty() && shown.toAccount.empty() ? "   Konta: wszystkie" : "";
      if (!shown.fromAccount.empty()) accounts += "   Od konta: " + K2S(shown.fromAccount);
      if (!shown.toAccount.empty()) accounts += "   Do konta: " + K2S(shown.toAccount);
      t.emplace_back(documentsTitle(shown) + accounts + "   Treść: "_cp + shown.text);
      std::string idents = shown.fromIdent.empty() && shown.toIdent.empty() ? "Ident: wszystkie" : "";
      if (!shown.fromIdent.empty()) idents += "Od ident: " + shown.fromIdent;
      if (!shown.toIdent.empty()) idents += "   Do ident: " + shown.toIdent;
      std::string dates = shown.fromDate.empty() && shown.toDate.empty() ? "   Daty: wszystkie" : "";
      if (!shown.fromDate.empty()) dates += "   Od daty: " + eval::dtoc(shown.fromDate);
      if (!shown.toDate.empty()) dates += "   Do daty: " + eval::dtoc(shown.toDate);
      t.emplace_back(idents + dates);
      t.emplace_back("    Identyfikator: " + packageId());
      return lines(std::move(t));
    }
    // A period "MM/RRRR" and its comma take eight characters, so the first title line holds nine
    // periods and the cut falls after a comma. Twelve periods make 95 characters: 72 here and 23
    // on the next line.
    t.emplace_back(title + " za mc: " + mce.substr(0, 72));
    if (mce.size() > 72) t.emplace_back(mce.substr(72));
    t.emplace_back(groupTitle(shown));
    t.emplace_back("Nr użytkownika: "_cp + usersTitle(shown.users));
    if (trial) t.emplace_back("    Próbne księgowanie"_cp);
    return lines(std::move(t));
  };
  r.columnHeader = [widths, width](int, RecordValues&) {
    return lines({columns(widths, {"Nr poz", "", "Konto", "Wartość WN"_cp, "Wartość MA"_cp, "Dziennik", "Data op.",
                                   "Identyfikator", "Treść"_cp}),
                  Value(equals(width))});
  };
  if (package)
    r.closing = [](const Value&, RecordValues&) {
      return lines({Value(""), Value(""),
                    Value("      Sporządził: ................................."_cp + std::string(35, ' ') +
                          "Zatwierdził: ................................."_cp),
                    Value(""), Value("KONIEC RAPORTU   dnia " + eval::dtoc(output::now().date))});
    };
  r.width = width;
  xbase::Area::Scan scan(*a);
  return runGrouped(r, preview);
}

// ---------------------------------------------------------------------------
// The summary register.

double WYDSUMDOW(RegisterRun& run, bool preview) {
  // Prints no detail lines: what appears is the footer of each account prefix and the totals. It
  // returns 0 in the same cases as WYDDOW.
  eval::ProcFrame frame("WYDSUMDOW");
  Stage stage(run);
  xbase::Area* a = stage.area;
  if (!a) return 0;
  const bool package = stage.package;
  // The chosen order must run by account, because the source seeks the from-account in it and
  // stops at the first account past the to-bound.
  a->setOrder(package ? 2 : 1);

  std::shared_ptr<Levels> levels = levelsOf(run.choice);
  if (!(package ? packageForm(run, levels) : postedForm(run, levels))) return 0;
  Conditions k = conditionsOf(run.choice);
  // The account range bounds the walk, not the index.
  const std::string fromAccount = k.fromAccount, toAccount = k.toAccount;
  k.fromAccount.clear();
  k.toAccount.clear();
  const LineFields f(*a);
  const std::vector<std::string> months = monthsOf(run.months);
  // Built as a real index and not a keyed walk, because the source seeks in it.
  RunIndex index = buildIndex(*a, f, months, k);
  if (!index.built()) return 0;

  const int dlK = data::dlK();
  const AmountFormat money = AmountFormat::full();
  const int w = money.width();
  // The account column is at least as wide as its heading "Konto", five characters, and otherwise
  // three wider than an account.
  const std::vector<int> widths{std::max(dlK + 3, 5), 50, -std::max(w, 17), -std::max(w, 17)};
  const std::vector<int> footer = spanned(widths, 2);
  const int width = totalWidth(widths);
  auto line = std::make_shared<Line>();
  auto accounts = std::make_shared<LineAccounts>();

  output::GroupedReport r;
  // Values: 0 the account.
  r.source = [a, f, line, accounts, package, fromAccount, toAccount](bool first, RecordValues& v) {
    // With a from-account the seek goes to the first account at or above it, so the bound need not
    // exist itself; without one the run starts at the top of the index.
    if (first) {
      if (fromAccount.empty()) a->goTop();
      else a->seek(Value(fromAccount), true);
    } else {
      a->skip();
    }
    if (a->eof()) return false;
    std::string_view konto = rawField(*a, f.konto);
    // The bound compares its own length, so a to-account "201" still takes "20105". The first
    // account beyond it ends the whole run, which is right only because the lines stand in account
    // order.
    if (!atOrBelow(konto, toAccount)) return false;
    readLine(*line, *a, f, *accounts, package);
    v[0] = Value(std::string(konto));
    return true;
  };
  auto add = [line](const Value& acc, RecordValues&) { return addLine(acc, *line); };
  r.accumulate = add;
  r.levels.push_back(output::GroupLevel{});
  r.levels.back().key = [](const Value&, RecordValues&) { return Value("*"); };
  r.levels.back().footer = [footer, width, money](const Value&, const Value& acc, RecordValues&) {
    std::vector<xbase::Money> s = moneySums(acc, 4);
    return lines({Value(equals(width)), columns(footer, {"RAZEM KONTA BILANSOWE:", money(s[2]), money(s[3])}),
                  columns(footer, {"OGÓŁEM:"_cp, money(s[0]), money(s[1])}), Value(equals(width))});
  };
  // One group per level, the shortest prefix outermost.
  std::vector<int> chosen;
  // Levels of 0 are not used. From 5, 3, 0, 0, 0 the groups become 3 and 5, with 5 as the longest;
  // with no level at all only the totals are printed.
  for (int n : *levels)
    if (n > 0) chosen.push_back(n);
  std::sort(chosen.begin(), chosen.end());
  const int longest = chosen.empty() ? 0 : chosen.back();
  for (int n : chosen) {
    output::GroupLevel level;
    // At level 3 the account "20105" belongs to the group "201". An account shorter than the level
    // gives its whole text.
    level.key = [n](const Value&, RecordValues& v) { return Value(v[0].text().substr(0, std::size_t(n))); };
    level.accumulate = add;
    level.footer = [n, longest, widths, width, money](const Value& key, const Value& acc, RecordValues& v) {
      std::vector<xbase::Money> s = moneySums(acc, 4);
      const std::string prefix = key.text();
      const std::string account = text::rtrim(v[0].text());
      // The chart's name of a whole account, else the plan's name of exactly this prefix.
      std::string name;
      // The marker is a text no real name would equal, so the lookup's "not found" can be told
      // from a name and the plan is asked instead.
      const std::string missing(1, '\x01');
      // For the account "20105" the prefix "201" is shorter, so the chart is not asked and the
      // name comes from the plan; at level 5 the prefix is the whole account and the chart comes
      // first.
      if (text::rtrim(prefix).size() >= account.size()) name = SKOK_NKSO(account, missing);
      if (name.empty() || name == missing) name = SKOK_NAZ(text::rtrim(prefix), "");
      Value l = columns(widths, {K2S(prefix), name, money(s[0]), money(s[1])});
      // The deepest level prints one plain row per account prefix. Higher levels are subtotals,
      // set off by dashes above and an empty line below.
      if (n == longest) return l;
      return lines({Value(dashes(width)), l, Value("")});
    };
    r.levels.push_back(std::move(level));
  }

  const std::string title = "REJESTR "_cp + run.word;
  const bool trial = run.trial;
  const std::string mce = MCE(run.months);
  // The account bounds are already cleared in this copy, so the titles take them from fromAccount
  // and toAccount.
  const Conditions shown = k;
  const Levels picked = *levels;
  r.titles = [=](RecordValues&) {
    std::vector<Value> t{Value(title)};
    // Each line takes 32 characters, four periods with their commas; twelve periods, 95
    // characters, fill three lines of 32, 32 and 31. The test for 0 makes the first line appear
    // even when there are no months.
    for (std::size_t at = 0; at < mce.size() || at == 0; at += 32) {
      t.emplace_back((at == 0 ? "za mc " : "") + mce.substr(at, 32));
      if (mce.empty()) break;
    }
    if (package) {
      std::string accounts = fromAccount.empty() && toAccount.empty() ? "Konta: wszystkie" : "";
      if (!fromAccount.empty()) accounts += " Od konta: " + fromAccount + "   ";
      if (!toAccount.empty()) accounts += " Do konta: " + toAccount;
      t.emplace_back(documentsTitle(shown) + "   " + accounts);
    } else {
      t.emplace_back(groupTitle(shown));
      t.emplace_back("Nr użytkownika: "_cp + usersTitle(shown.users));
    }
    // The first level is printed even when it is 0, the others only when used.
    std::string levelsText = "Stopnie kontroli: " + std::to_string(picked[0]);
    for (std::size_t i = 1; i < picked.size(); ++i)
      if (picked[i] != 0) levelsText += " " + std::to_string(picked[i]);
    t.emplace_back(levelsText);
    if (package) t.emplace_back("Identyfikator: " + packageId());
    else if (trial) t.emplace_back("Próbne księgowanie"_cp);
    return lines(std::move(t));
  };
  r.columnHeader = [widths, width](int, RecordValues&) {
    return lines({columns(widths, {"Konto", "Nazwa", "Wartość WN"_cp, "Wartość MA"_cp}), Value(equals(width))});
  };
  r.width = width;
  xbase::Area::Scan scan(*a);
  return runGrouped(r, preview);
}

// ---------------------------------------------------------------------------
// The entries.

namespace {

bool registerEntry(bool trial, int table, const std::string& word, bool summary) {
  ui::RAMA0(Value("WYDRUK "_cp + word), Value());
  // Set before anything is opened, so the tables are closed on a refusal in OTWORZ as well as
  // after the printout.
  os::ScopeGuard closeAll([] { data::DBCLOSEANY(); });
  auto run = std::make_shared<RegisterRun>();
  run->word = word;
  run->table = table;
  run->trial = trial;
  run->users = TWORZ_TUZYT();
  // XTAB lives as long as this scope, which covers the whole run, so WEZ_IDENT called by name
  // finds the user list while the report is printed.
  eval::PrivateScope vars;
  vars.declare("XTAB", userListValue(run->users));
  if (!OTWORZ(trial, table, run->months)) return false;
  // One run object serves each call of the block, so a printout after a preview starts from the
  // selection accepted before.
  runContract([run, summary](bool preview) { return summary ? WYDSUMDOW(*run, preview) : WYDDOW(*run, preview); });
  return true;
}

}  // namespace

bool WYDR_DOW(bool trial, int table) {
  eval::ProcFrame frame("WYDR_DOW");
  return registerEntry(trial, table, "DOWODÓW"_cp, false);
}

bool DOWODY_WYD(bool trial, int table) {
  eval::ProcFrame frame("DOWODY_WYD");
  return registerEntry(trial, table, "SUM. DOWODÓW"_cp, true);
}

bool POCZ_WYD() {
  // Prints nothing itself: it leaves the print and preview blocks in CZYM_DRUK and CZYM_PRZEG for
  // the dispatcher. The tables stay open on return, because the blocks need them later.
  eval::ProcFrame frame("POCZ_WYD");
  const int kind = ui::alert("Wybierz rodzaj wydruku:", {"Sumaryczny", "Całościowy"_cp}, 1);
  // Leaving the question without a choice gives neither 1 nor 2 and ends before any table is
  // opened.
  if (kind != 1 && kind != 2) return false;
  auto run = std::make_shared<RegisterRun>();
  run->table = kPackageLines;
  run->users = TWORZ_TUZYT();
  if (!OTWORZ(false, kPackageLines, run->months)) return false;
  const bool summary = kind == 1;
  run->word = summary ? "SUM. PACZKI POLECEŃ KSIĘGOWANIA"_cp
                      : "PACZKI POLECEŃ KSIĘGOWANIA za mc "_cp + data::MCPRAWD(Value(run->months));
  // The run is held by shared pointer because the blocks are called after this function has
  // returned.
  auto body = [run, summary](bool preview) {
    return Value(summary ? WYDSUMDOW(*run, preview) : WYDDOW(*run, preview));
  };
  eval::varSet("CZYM_DRUK", Value(eval::makeBlock([body](Args&) { return body(false); })));
  eval::varSet("CZYM_PRZEG", Value(eval::makeBlock([body](Args&) { return body(true); })));
  eval::varSet("NT", Value(""));
  return true;
}

bool WYS_DOW(bool trial, int table, const std::string& document) {
  // Shows one document in preview. The month comes from the line the table stands on, so the
  // caller must leave the table on a line of that document.
  eval::ProcFrame frame("WYS_DOW");
  xbase::Workspace& ws = xbase::workspace();
  const int caller = ws.current();
  os::ScopeGuard back([caller] { xbase::workspace().select(caller); });
  xbase::Area* a = linesArea(table);
  // At the end of the table there is no line to take the month from, so the user is told there is
  // no data.
  if (!a || a->eof()) {
    output::tellNoData();
    return false;
  }
  RegisterRun run;
  run.word = "DOWODÓW"_cp;
  run.table = table;
  run.trial = trial;
  run.months = std::string(rawField(*a, a->fieldPos("MM")));
  run.users = TWORZ_TUZYT();
  // The number at the width the table keeps it: "FV6" never takes "FV61".
  const int nrdow = a->fieldPos("NRDOW");
  run.document = text::padRight(document, rawField(*a, nrdow).size());
  WYDDOW(run, true);
  return true;
}

namespace {

// The package form's print action: the register chosen goes to the output
// dispatcher.
void printPackageRegister() {
  // The three variables are declared here so that POCZ_WYD's settings land in this scope and
  // vanish with it. The dispatcher is called only when POCZ_WYD has set them.
  eval::PrivateScope contract;
  contract.declare("CZYM_DRUK");
  contract.declare("CZYM_PRZEG");
  contract.declare("NT", Value(""));
  if (POCZ_WYD()) output::WYDRUK(Value(), {}, Value());
}

// WEZ_IDENT by name: the current line's user, the list in XTAB.
std::string wezIdentFn(std::optional<bool> longForm) {
  // Rebuilds the list from the rows userListValue made. Rows of another shape are passed over, and
  // without XTAB the list is empty.
  UserList users;
  std::optional<Value> list = eval::varValue("XTAB");
  if (list && list->isArray())
    for (const Value& row : list->array()->items)
      if (row.isArray() && row.array()->items.size() >= 2 && row.array()->items[0].isText() &&
          row.array()->items[1].isText())
        users.push_back({row.array()->items[0].text(), row.array()->items[1].text()});
  xbase::Area& a = xbase::workspace().area();
  // With no table in the current area, or one without NR_UZYTK, the number is empty and WEZ_IDENT
  // is asked with that. The form of the answer is the short one unless the caller asks for the
  // long.
  const int pos = a.used() ? a.fieldPos("NR_UZYTK") : 0;
  return WEZ_IDENT(users, pos > 0 ? std::string(a.raw(pos)) : std::string(), longForm.value_or(false));
}
// The evaluator hands numbers over as double, so these wrappers turn the table number into the int
// the entries take.
bool wydrDowFn(bool trial, double table) { return WYDR_DOW(trial, int(table)); }
bool dowodyWydFn(bool trial, double table) { return DOWODY_WYD(trial, int(table)); }
bool wysDowFn(bool trial, double table, const std::string& document) { return WYS_DOW(trial, int(table), document); }
std::string mceFn(const std::string& set) { return MCE(set); }

constexpr eval::FnRow kDocumentFunctions[] = {
    {"WYDR_DOW", eval::typed<&wydrDowFn>}, {"DOWODY_WYD", eval::typed<&dowodyWydFn>},
    {"POCZ_WYD", eval::typed<&POCZ_WYD>},  {"WYS_DOW", eval::typed<&wysDowFn>},
    {"WEZ_IDENT", eval::typed<&wezIdentFn>}, {"MCE", eval::typed<&mceFn>},
};

}  // namespace

// Until this has run, neither the names above nor the session's package print action lead here.
void registerDocumentFunctions() {
  eval::registerFunctions(kDocumentFunctions);
  session::reporting().printPackageRegister = &printPackageRegister;
}

}  // namespace zux::reports
