/*
 * Prints the posted lines of a month or year table as a grouped listing with subtotals. The chosen
 * months and the form's answers become one filter, which builds a work index whose key order is
 * also the order of the groups. The report is a set of closures: the source steps the index and
 * leaves the line in a shared Line, which the accumulators and the detail then read. The form
 * needs the months and the index needs the form's answers, so the steps keep this order. A cancel
 * at either question returns 0 before an index is built.
 */
#include "reports/listings.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "data/periods.hpp"
#include "data/widths.hpp"
#include "fintools/forms.hpp"
#include "fintools/packages.hpp"
#include "output/myprint.hpp"
#include "output/nodata.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "reports/document_lines.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection.hpp"
#include "reports/work_index.hpp"
#include "ui/alert.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using output::RecordValues;
namespace forms = data::forms;

namespace {

// Decides the sort key, the date that is filtered and printed, and the subtotal groups.
enum class Kind { DocumentDate, OperationDate, Number };

// The months of a listing; empty after a cancel or a refusal (the refusal is
// said where it happens).
std::string listingMonths(bool monthly, xbase::Area& a) {
  const std::string booking = data::memmm();
  const int mm = std::atoi(booking.c_str());
  if (monthly) {
    // Month 13 has no following month: the next month alone then gives an empty text, and both
    // months together shrink to 13. With "05" they give the texts of 5 and 6, joined by a space.
    const bool next = booking != "13";
    switch (data::CZYT_MC(Value(), "Określ zakres wydruku"_cp)) {
      case 0: return {};
      case 2: return next ? data::STRMCFIN(mm + 1) : std::string();
      case 3: return next ? data::STRMCFIN(mm) + " " + data::STRMCFIN(mm + 1) : data::STRMCFIN(mm);
      default: return data::STRMCFIN(mm);
    }
  }
  // Without a last month, or on the answer "00", the text is empty, and DRUKDOW then reports that
  // there is no data.
  std::optional<int> last = lastYearlyMonth(a);
  if (!last) return {};
  std::string chosen = WYB_MC_MULTI(*last);
  return chosen == "00" ? std::string() : chosen;
}

// Sums of a line, in place in the accumulator: {Wn, Ma of lines other than
// KBO; Wn, Ma of KBO lines; Wn, Ma of balance-sheet lines; the count of KBO
// lines (in grosze units)}.
struct Line {
  // One object is overwritten for each record, so its fields hold only until the source steps
  // again.
  xbase::Money amount;
  bool debit = false;
  bool kbo = false;
  bool balance = false;
};
// A group starts with a value that holds no sums, so its first line creates seven zeros; later
// lines change that same vector through the shared pointer.
Value addLine(const Value& acc, const Line& l) {
  Value out = acc;
  std::shared_ptr<MoneySums> s = out.as<MoneySums>();
  if (!s) {
    out = moneySumsValue(std::vector<xbase::Money>(7));
    s = out.as<MoneySums>();
  }
  // A plain debit lands in 0 + 0 = 0, a KBO credit in 2 + 1 = 3.
  s->sums[(l.kbo ? 2 : 0) + (l.debit ? 0 : 1)] += l.amount;
  // These two sums take KBO lines as well: a KBO debit on a balance-sheet account is added to both
  // sums[2] and sums[4].
  if (l.balance) s->sums[l.debit ? 4 : 5] += l.amount;
  // The count shares the vector of amounts, so each KBO line adds one grosz; the footers only ask
  // whether it is zero.
  if (l.kbo) s->sums[6] += xbase::Money::grosze(1);
  return out;
}

// Turns a key such as "20240131" back into a printable date; a key shorter than eight characters
// prints as the empty date.
std::string dateOfKey(const std::string& dtos) {
  if (dtos.size() < 8) return eval::dtoc(eval::Date{});
  return eval::dtoc(eval::makeDate(std::atoi(dtos.substr(0, 4).c_str()), std::atoi(dtos.substr(4, 2).c_str()),
                                   std::atoi(dtos.substr(6, 2).c_str())));
}

}  // namespace

// The form edits slots filled from the choice, and the choice is written back only after
// acceptance, so a cancel leaves the caller's values as they were.
bool ZAKRESDOD(bool byDocumentDate, bool byOperationDate, ListingChoice& c, const UserList& users,
               const std::vector<std::string>& months) {
  const int dlD = data::dlD();
  forms::Slot fromDoc = textSlot(c.fromDocument, dlD), toDoc = textSlot(c.toDocument, dlD);
  forms::Slot fromDate = forms::slot(Value(c.fromDate)), toDate = forms::slot(Value(c.toDate));
  forms::Slot group = textSlot(c.group, dlD), chosen = textSlot(c.users, kChosenUsersWidth);
  forms::Slot level = forms::slot(Value(double(c.level), 1, 0));
  const std::string which = byOperationDate ? "operacji " : "dowodu ";
  // An empty list falls back to the booking month, because front() and back() need at least one
  // element.
  const std::string first = months.empty() ? data::memmm() : months.front();
  const std::string last = months.empty() ? data::memmm() : months.back();
  std::vector<forms::Field> fields = {
      at(0, 0, fromDoc, "cOdDow", "nr dowodu od    : ", "@!"),
      at(0, 37, toDoc, "cDoDow", "nr dowodu do    : ", "@!", {}, nullptr, textRange(fromDoc, toDoc)),
      at(1, 0, fromDate, "dOdDaty", "data " + which + (byOperationDate ? "od: " : "od  : "), {}, {},
         dateLookup(firstDay(first))),
      at(1, 37, toDate, "dDoDaty", "data " + which + (byOperationDate ? "do: " : "do  : "), {}, {},
         dateLookup(lastDay(last)), dateRange(fromDate, toDate)),
      at(2, 0, group, "cGrupa", "grupa dowodów   : "_cp, "@!"),
  };
  // Only the by-number listing groups by a prefix of the document number, so only it asks for the
  // length, from 0 to the number's full width. The check reads the slot at the time it runs, not
  // the value it had when the block was made.
  if (!byDocumentDate && !byOperationDate)
    fields.push_back(at(3, 0, level, "nPoziom", "poziom sumowania: ", "9", {}, nullptr,
                        eval::makeBlock([level, dlD](Args&) {
                          const double v = level->isNumber() ? level->number() : 0;
                          if (v >= 0 && v <= dlD) return Value(true);
                          ui::alert("Błąd zakresu"_cp);
                          return Value(false);
                        })));
  fields.push_back(at(4, 0, chosen, "cNrUzytk", "nr użytkownika  : "_cp, "@S45@9", {}, usersLookup(users),
                      usersCheck(users)));
  ui::AlertRequest q;
  q.text = "Podaj zakres wydruku:";
  q.options = forms::fieldGets(fields);
  if (ui::alertBox(q) == 0) return false;
  c.fromDocument = slotText(fromDoc);
  c.toDocument = slotText(toDoc);
  c.fromDate = slotDate(fromDate);
  c.toDate = slotDate(toDate);
  c.group = slotText(group);
  c.users = slotText(chosen);
  c.level = level->isNumber() ? int(level->number()) : 0;
  return true;
}

// The third letter picks the table and the first two the kind: " dom" becomes "DOM" and reads
// OBRMC by operation date, "NRR" reads OBRROCZ by number. A prefix other than DA or DO is treated
// as by number.
double DRUKDOW(const std::string& codeText, bool trial, bool preview) {
  eval::ProcFrame frame("DRUKDOW");
  const std::string code = eval::upper(text::trim(codeText));
  // Also guards the read of code[2] below.
  if (code.size() != 3) return 0;
  const bool monthly = code[2] == 'M';
  const Kind kind = code.rfind("DA", 0) == 0 ? Kind::DocumentDate
                    : code.rfind("DO", 0) == 0 ? Kind::OperationDate
                                               : Kind::Number;
  xbase::Workspace& ws = xbase::workspace();
  // The table has to be open already; when it is not, the listing ends with 0 and no message.
  xbase::Area* a = ws.find(monthly ? "OBRMC" : "OBRROCZ");
  if (!a) return 0;
  const int caller = ws.current();
  os::ScopeGuard back([caller] { xbase::workspace().select(caller); });
  ws.select(a->number());
  // Declared after the guard, so it is destroyed first, while this table is still the selected
  // one.
  SavedOrders keep(a);

  const std::string set = listingMonths(monthly, *a);
  const std::vector<std::string> months = monthsOf(set);
  if (months.empty()) {
    output::tellNoData();
    return 0;
  }
  a->setOrder(2);
  const UserList users = TWORZ_TUZYT();
  ListingChoice c;
  if (!ZAKRESDOD(kind == Kind::DocumentDate, kind == Kind::OperationDate, c, users, months)) {
    output::tellNoData();
    return 0;
  }
  const std::string fromDoc = text::trim(c.fromDocument), toDoc = text::trim(c.toDocument);
  const std::string group = text::trim(c.group);
  const ChosenUsers chosen = ChosenUsers::parse(c.users);
  // Dates are compared as year-month-day text, where text order equals date order; an empty text
  // leaves that side of the range open.
  const std::string fromDate = c.fromDate.empty() ? std::string() : eval::dtos(c.fromDate);
  const std::string toDate = c.toDate.empty() ? std::string() : eval::dtos(c.toDate);

  // The work index: read from the first month on (and from the from-document
  // within a single month) while the month can still be one of the set; the
  // conditions decide which lines it takes.
  const LineFields f(*a);
  // The by-number listing also filters on and prints the document date.
  const int datePos = kind == Kind::OperationDate ? f.dataOp : f.dataDow;
  xbase::Area* area = a;
  const std::string firstMonth = *std::min_element(months.begin(), months.end());
  const std::string lastMonth = *std::max_element(months.begin(), months.end());
  xbase::IndexOptions io;
  // Each key must sort the lines in the order of the group levels set up below, or one group would
  // be printed in several pieces. str() pads the entry number to six places, so that 9 sorts
  // before 10.
  io.key = xbase::compileExpression(kind == Kind::DocumentDate
                                        ? "FIELD->mm+dtos(FIELD->data_dow)+FIELD->nrdow+str(FIELD->nr_poz,6)"
                                    : kind == Kind::OperationDate
                                        ? "FIELD->mm+dtos(FIELD->data_op)+FIELD->nrdow+str(FIELD->nr_poz,6)"
                                        : "FIELD->mm+FIELD->nrdow+str(FIELD->nr_poz,6)");
  // Tests the last month only: with months 01 and 03 chosen, a line of 02 passes here and is
  // dropped by the for-condition, while a line of 04 fails.
  io.whileCond.text = "FIELD->mm<=" + eval::literal(lastMonth);
  io.whileCond.fn = [area, f, lastMonth] { return Value(rawField(*area, f.mm) <= std::string_view(lastMonth)); };
  io.forCond.text = "at(FIELD->mm," + eval::literal(set) + ")>0";
  // `raw` gives a field's stored bytes by its position.
  auto take = [f, months, fromDoc, toDoc, group, chosen, fromDate, toDate, datePos](const auto& raw) {
    // Reads fields only through `raw`, so the same test serves the current record of the area and
    // the record buffers handed over while the index is built.
    if (std::find(months.begin(), months.end(), raw(f.mm)) == months.end()) return false;
    std::string_view nr = raw(f.nrdow);
    if (!atOrAbove(nr, fromDoc) || !atOrBelow(nr, toDoc) || !startsWith(nr, group)) return false;
    std::string_view date = raw(datePos);
    // A blank stored date consists of spaces, which sort below digits: a from-date drops such a
    // line, a to-date alone keeps it.
    if ((!fromDate.empty() && date < std::string_view(fromDate)) || (!toDate.empty() && date > std::string_view(toDate)))
      return false;
    return chosen.empty() || chosen.contains(std::string(raw(f.user)));
  };
  io.forCond.fn = [area, take] { return Value(take([area](int pos) { return rawField(*area, pos); })); };
  // Makes the scan start at the current record instead of the top, so the seek below has to come
  // before the index is built.
  io.rest = true;
  a->seek(Value(firstMonth + (months.size() == 1 ? fromDoc : std::string())), true);
  // The while-condition and the seek leave nothing out that the condition
  // takes: the key begins with the month.
  const StoredFields stored(*a);
  // The callback refers to local variables of this call, so the walk must not be used after
  // DRUKDOW returns.
  auto index = std::make_shared<KeyedWalk>(*a, "szukrob", io, [&](const char* rec) {
    return take([&](int pos) { return stored(rec, pos); });
  });
  if (!index->built()) {
    ui::alert("Nie można utworzyć indeksu roboczego."_cp);
    return 0;
  }

  const int dlW = data::dlW();
  const std::vector<int> widths{std::max(data::dlD(), 6), -11, 8, std::max(data::dlF(), 7), 3, data::dlK() + 5,
                                -dlW, -dlW, data::dlT(), 10};
  // Joins the first six columns into one for the label, which puts the two sums under the debit
  // and credit columns.
  const std::vector<int> footer = spanned(widths, 6);
  const int width = totalWidth(widths);
  const std::string dashed(std::size_t(width), '-');
  // Held by shared pointers because several closures of the report work on the same objects.
  auto line = std::make_shared<Line>();
  auto accounts = std::make_shared<LineAccounts>();
  const AmountFormat money = AmountFormat::brief();
  const int level = kind == Kind::Number ? c.level : 0;

  output::GroupedReport r;
  // Values: 0 the month, 1 the date key, 2 the document, 3 the document kind.
  r.source = [a, f, line, accounts, datePos, level, index](bool first, RecordValues& v) {
    // The line must be complete before the accumulators and the detail run, since they read it and
    // not the record values.
    if (!index->step(first)) return false;
    line->amount = a->money(f.wartosc);
    line->debit = debitLine(*a, f);
    line->kbo = correctionLine(*a, f);
    line->balance = !accounts->offBalance(rawField(*a, f.konto));
    const std::string nr(rawField(*a, f.nrdow));
    v[0] = Value(std::string(rawField(*a, f.mm)));
    v[1] = Value(std::string(rawField(*a, datePos)));
    v[2] = Value(nr);
    // The kind is a prefix of the number: level 2 turns "FV/12" into "FV". Level 0 gives an empty
    // text, and no group uses it then.
    v[3] = Value(nr.substr(0, std::size_t(level)));
    return true;
  };
  auto add = [line](const Value& acc, RecordValues&) { return addLine(acc, *line); };
  r.accumulate = add;
  // Takes most columns straight from the table, which must still stand on the record the source
  // stepped to. The amount fills either the debit or the credit column, and "(P)" marks an
  // off-balance account.
  r.detail = [a, f, line, widths, datePos, users, money, accounts](const Value&, RecordValues&) {
    const std::string amount = money(line->amount);
    return columns(widths, {std::string(rawField(*a, f.nrdow)), entryNumber(*a, f), dateText(*a, datePos),
                            std::string(rawField(*a, f.faktura)), line->balance ? "" : "(P)",
                            accounts->shown(rawField(*a, f.konto)), line->debit ? amount : "",
                            line->debit ? "" : amount, std::string(rawField(*a, f.tresc)),
                            WEZ_IDENT(users, std::string(rawField(*a, f.user)), false)});
  };
  auto sums = [footer, money](const std::string& label, const std::vector<xbase::Money>& s, std::size_t at) {
    return columns(footer, {label, money(s[at]), money(s[at + 1])});
  };
  // The closing of a report or a month: the KBO sums when there were KBO lines.
  auto kboTail = [sums, dashed](std::vector<Value>& out, const std::vector<xbase::Money>& s) {
    // The count is tested because the sums can be zero although there were KBO lines, as with +100
    // and -100. Both branches add two lines, so the footer keeps its height.
    if (!s[6].zero()) {
      out.push_back(sums("OGÓŁEM KBO:"_cp, s, 2));
      out.emplace_back(dashed);
    } else {
      out.emplace_back(dashed);
      out.emplace_back("");
    }
  };
  output::GroupLevel whole;
  // A constant key never changes, so the whole listing forms one group.
  whole.key = [](const Value&, RecordValues&) { return Value("*"); };
  whole.footer = [sums, kboTail](const Value&, const Value& acc, RecordValues&) {
    std::vector<xbase::Money> s = moneySums(acc, 7);
    std::vector<Value> out{sums("RAZEM KONTA BILANSOWE:", s, 4), sums("OGÓŁEM:"_cp, s, 0)};
    kboTail(out, s);
    return lines(std::move(out));
  };
  r.levels.push_back(std::move(whole));
  output::GroupLevel month;
  month.key = [](const Value&, RecordValues& v) { return v[0]; };
  month.accumulate = add;
  month.footer = [sums, kboTail](const Value& key, const Value& acc, RecordValues&) {
    std::vector<xbase::Money> s = moneySums(acc, 7);
    std::vector<Value> out{sums("RAZEM MIESIĄC: "_cp + data::MCPRAWD(key), s, 0)};
    kboTail(out, s);
    return lines(std::move(out));
  };
  r.levels.push_back(std::move(month));
  // A subtotal group: its label, the non-KBO sums, a dashed line and an empty one.
  auto subtotal = [&](std::size_t value, std::function<std::string(const Value&)> label, bool all) {
    output::GroupLevel g;
    g.key = [value](const Value&, RecordValues& v) { return v[value]; };
    g.accumulate = add;
    g.footer = [sums, dashed, label, all](const Value& key, const Value& acc, RecordValues&) {
      std::vector<xbase::Money> s = moneySums(acc, 7);
      // Folds the KBO sums into the printed ones: 100 of plain debit and 20 of KBO debit show as
      // 120. The vector is a local copy, so the accumulator stays as it is.
      if (all) {
        s[0] += s[2];
        s[1] += s[3];
      }
      return lines({sums(label(key), s, 0), Value(dashed), Value("")});
    };
    r.levels.push_back(std::move(g));
  };
  auto documentLabel = [](const Value& k) { return "RAZEM DOWÓD: "_cp + k.text(); };
  auto dateLabel = [](const Value& k) { return "RAZEM DATA: " + dateOfKey(k.text()); };
  // Levels are added from the outermost inwards. Document totals include KBO lines, while date and
  // kind totals leave them out.
  if (kind == Kind::DocumentDate) {
    subtotal(1, dateLabel, false);
    subtotal(2, documentLabel, true);
  } else if (kind == Kind::OperationDate) {
    subtotal(1, dateLabel, false);
  } else {
    // With level 0 the prefix is empty on every line, and this group would only repeat the month.
    if (level > 0) subtotal(3, [](const Value& k) { return "RAZEM RODZAJ DOWODU: " + k.text(); }, false);
    subtotal(2, documentLabel, true);
  }

  // Titles.
  std::string list;
  // Names at most four months; a fifth one only adds the dots after the list.
  for (std::size_t i = 0; i < months.size() && i < 4; ++i)
    list += (i ? ", " : "") + data::MCNUMPRAWD(Value(months[i]));
  if (months.size() > 4) list += "...";
  const std::string by = kind == Kind::DocumentDate    ? "wg dat dowodów"_cp
                         : kind == Kind::OperationDate ? "wg dat operacji"
                                                       : "wg nr-ów dowodów"_cp;
  // The added "e" makes the plural "miesiące" when more than one month is listed.
  std::string t1 = "WYDRUK DOWODÓW "_cp + (monthly ? "MIESIĘCZNYCH"_cp : std::string("ROCZNYCH")) + " " + by +
                   " za miesiąc"_cp + (months.size() > 1 ? "e" : "") + ": " + list;
  std::string t2 = " Dowody:";
  if (fromDoc.empty() && toDoc.empty()) t2 += " wszystkie";
  if (!fromDoc.empty()) t2 += " od " + fromDoc;
  if (!toDoc.empty()) t2 += " do " + toDoc;
  t2 += "   Daty:";
  if (c.fromDate.empty() && c.toDate.empty()) t2 += " wszystkie";
  if (!c.fromDate.empty()) t2 += " od " + eval::dtoc(c.fromDate);
  if (!c.toDate.empty()) t2 += " do " + eval::dtoc(c.toDate);
  std::string t3 = " Rodzaj dowodu: " + (group.empty() ? std::string("wszystkie") : group);
  if (kind != Kind::DocumentDate) {
    char lv[8];
    std::snprintf(lv, sizeof lv, "%2d", c.level);
    t3 += std::string("   Poziom sumowania: ") + lv;
  }
  t3 += "   Nr użytkownika: "_cp + usersTitle(chosen);
  // The flag only extends the title here; the table read is whichever one is open under the name
  // looked up above.
  if (trial) t3 += "    Próbne księgowanie"_cp;
  r.titles = [t1, t2, t3](RecordValues&) { return lines({Value(t1), Value(t2), Value(t3)}); };
  const std::string dateHeading = kind == Kind::OperationDate ? "Data op." : "Data dow.";
  r.columnHeader = [widths, dashed, dateHeading](int, RecordValues&) {
    return lines({columns(widths, {"Nr dow.", "Nr poz", dateHeading, "Ident.rozrach.", "", "Konto", "Wartość WN"_cp,
                                   "Wartość MA"_cp, "Treść"_cp, "Użytkow."_cp}),
                  Value(dashed)});
  };
  r.width = width;
  xbase::Area::Scan scan(*a);
  return runGrouped(r, preview);
}

namespace {

double drukdowFn(const std::string& code, bool trial, bool preview) { return DRUKDOW(code, trial, preview); }

constexpr eval::FnRow kListingFunctions[] = {
    {"DRUKDOW", eval::typed<&drukdowFn>},
};

}  // namespace

// Makes DRUKDOW callable by its name from evaluated text.
void registerListingFunctions() { eval::registerFunctions(kListingFunctions); }

}  // namespace zux::reports
