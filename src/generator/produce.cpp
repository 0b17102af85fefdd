// Producing the lines of a generation run: the input with its related tables
// and relations, the rows' texts compiled once, the records walked, each
// record's lines made and checked before any of them is written.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <map>
#include <unordered_map>

#include "data/account_code.hpp"
#include "data/areas.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/globals.hpp"
#include "data/open.hpp"
#include "data/widths.hpp"
#include "data/workdir.hpp"
#include "fintools/balances.hpp"
#include "generator/run_internal.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/login.hpp"

namespace zux::generator::detail {

using namespace zux::literals;
using eval::Value;
using xbase::Money;

namespace {

// ---------------------------------------------------------------------------
// Texts of the messages.

// The names of the columns as the messages give them.
std::string columnName(int c, bool batch) {
  // Only the settlement column is worded differently for a batch run. The default stands for the
  // journal, the one column without a case of its own.
  switch (c) {
    case kSide: return "strona";
    case kNumber: return "nr dowodu";
    case kSettlement: return batch ? "ident. rozrachunkó"_cp : "ident.rozrachunków"_cp;
    case kAccount: return "konto";
    case kAmount: return "wartość"_cp;
    case kText: return "treść"_cp;
    case kName: return "nazwa";
    case kAccount4: return "konto 4";
    case kOperationDate: return "data operacji";
    case kDocumentDate: return "data dowodu";
    case kBookingDate: return "data księgowania"_cp;
    default: return "dziennik";
  }
}

// The failure of a "#DATA=" left without a date, by its column.
std::string dateFieldFailure(int c) {
  // Meant for date columns only: whatever is not the operation or document date is reported as the
  // booking date.
  if (c == kOperationDate) return "Błąd w polu DATA OPERACJI"_cp;
  if (c == kDocumentDate) return "Błąd w polu DATA DOWODU"_cp;
  return "Błąd w polu DATA KSIĘGOWANIA"_cp;
}

// The type a column's expression must give. It also selects the failure message and the value used
// for an empty expression.
enum class Kind { Text, Number, Date };
Kind kindOf(int c) {
  if (c == kAmount) return Kind::Number;
  if (c == kOperationDate || c == kDocumentDate || c == kBookingDate) return Kind::Date;
  return Kind::Text;
}

// The failure of a column's expression in both wordings.
std::pair<std::string, std::string> columnFailure(int c, const Row& row, const std::string& expression) {
  // For the account column of row 3 with expression X, the interactive text ends in "konto -
  // rekord 3;X" and the batch text in "konto/3/X". The semicolons part the lines of the message
  // box; the batch text stays on one line.
  std::string interactive, batch;
  switch (kindOf(c)) {
    case Kind::Number:
      interactive = "Błędne wyrażenie numeryczne:; "_cp;
      batch = "Błędne wyrażenie numeryczne: nr war./rekord/wyrażenie wartość/"_cp + row.number + "/" + expression;
      break;
    case Kind::Text:
      interactive = "Błędne wyrażenie znakowe:; "_cp;
      batch = "Błędne wyrażenie znakowe: pole/rekord/wyrażenie "_cp + columnName(c, true) + "/" + row.number + "/" +
              expression;
      break;
    case Kind::Date:
      interactive = "Błędne wyrażenie typu data:; "_cp;
      batch = "Błędne wyrażenie typu data: pole/rekord/wyrażenie "_cp + columnName(c, true) + "/" + row.number +
              "/" + expression;
      break;
  }
  interactive += columnName(c, false) + " - rekord " + row.number + ";" + expression;
  return {interactive, batch};
}

// The condition number n counts from 1, while the arrays of conditions count from 0, so callers
// pass i + 1.
std::pair<std::string, std::string> conditionFailure(int n, const Row& row, const std::string& expression) {
  return {"Błędne wyrażenie logiczne:; warunek "_cp + std::to_string(n) + " - rekord " + row.number + ";" + expression,
          "Błędne wyrażenie logiczne: nr war./rekord/wyrażenie "_cp + std::to_string(n) + "/" + row.number + "/" +
              expression};
}

// The evaluator's reason of a refused or failed text.
std::string reasonOf(const eval::RuntimeError& e) {
  // The operation is added only when it says something new: not when it is empty, equal to the
  // description, or part of a syntax error. Without an error object the exception's own text is
  // used.
  if (!e.error()) return e.what();
  std::string s = e.error()->description;
  if (!e.error()->operation.empty() && e.error()->operation != s && e.error()->genCode != eval::EG_SYNTAX)
    s += " " + e.error()->operation;
  return s;
}

// A failure with the evaluator's reason behind the column's own message.
struct Failure {
  std::string interactive, batch;
};
Failure withReason(std::pair<std::string, std::string> m, const std::string& reason) {
  return {m.first + ";" + reason, m.second + " - " + reason};
}

// ---------------------------------------------------------------------------
// The rows compiled.

// A text of a row compiled once for the run: restricted to fields, variables,
// operators and functions without side effects; a value a directive gives is
// bound to a name of the text, never pasted into it.
eval::ExprPtr compileRestricted(const std::string& text) {
  eval::CompileOptions o;
  o.mode = eval::Mode::Restricted;
  return eval::compile(text, o);
}
// Wraps a fixed value as an expression, so lineOf can evaluate all twelve columns alike without
// knowing which were constants, directives or real expressions.
eval::ExprPtr bound(const Value& v) {
  eval::CompileOptions o;
  o.mode = eval::Mode::Restricted;
  o.params.emplace_back("WARTOSC_DYREKTYWY", v);
  return eval::compile("WARTOSC_DYREKTYWY", o);
}

// Points into the rows of the Production, which must outlive it. After compileRows all twelve
// columns are filled, so lineOf evaluates them without a null check; a condition may be null.
struct CompiledRow {
  const Row* row = nullptr;
  std::array<eval::ExprPtr, 3> conditions;  // null: true
  std::array<eval::ExprPtr, 12> columns;
};

// ---------------------------------------------------------------------------

// A line made for the current input record, before it is written.
struct Line {
  std::string side, nrdow, faktura, konto, tresc, nazwa, konto4, dziennik;
  Money amount;
  eval::Date dataOp, dataDow, dataK;
  bool cost = false;
  bool refused = false;  // out of the amount range: listed, not written
};

// Holds the state of a single run and is used once. run sets the order, since the steps build on
// each other: openTables gives the areas, checkFields the month and mark fields, compileRows needs
// the months, and position needs both the fields and the months. The Production and its reporter
// are kept by reference, so both must outlive the object and the reporter must not be null.
class Producer {
 public:
  explicit Producer(const Production& p) : p_(p), r_(*p.reporter) {}
  std::optional<Produced> run();

 private:
  bool openTables();
  bool checkFields();
  bool compileRows(const Months& m);
  bool position(const Months& m);
  bool lineOf(const CompiledRow& cr, Line& line);
  bool linesOfRecord(std::vector<Line>& lines);
  bool writeLines(const std::vector<Line>& lines);
  void closeAll();
  // Reports and returns false, so a step can end with "return fail(...)" and the run stops with
  // its message already given.
  bool fail(const std::string& interactive, const std::string& batch) {
    r_.fail(interactive, batch);
    return false;
  }
  bool fail(const Failure& f) { return fail(f.interactive, f.batch); }

  const Production& p_;
  Reporter& r_;
  // Valid from openTables until closeAll, which sets both back to null.
  xbase::Area* in_ = nullptr;
  xbase::Area* out_ = nullptr;
  std::optional<LineFields> outFields_;
  std::vector<std::string> tempIndexes_;
  std::vector<CompiledRow> rows_;
  // Position and type stay 0 when the header names no such field; the later tests on 'C' and 'D'
  // then simply do not match.
  int monthPos_ = 0, markPos_ = 0;
  char monthType_ = 0, markType_ = 0;
  bool byDates_ = false;
  Months months_;
  double maxAmount_ = 0, minAmount_ = 0;
  // The document date of the first line seen for each trimmed document number; later lines of that
  // number take it over.
  std::unordered_map<std::string, eval::Date> documentDates_;
  bool dateWarnings_ = true;
  bool automat_ = false;
  // Answers of KONTOKOSZT by ledger account, so an account that recurs over many records is looked
  // up once.
  std::unordered_map<std::string, bool> costAccounts_;
  std::string user_;
  int nrdowWidth_ = 10;
  long counter_ = 1;  // the next line's NR_POZ
  std::vector<RefusedLine> refused_;
  std::vector<Mark> marked_;
};

// Opens the related tables first, then the target, then the input, and links the input to the
// related tables last, because a relation needs its child area open. On failure it returns at once
// and leaves the closing to the guard in run.
bool Producer::openTables() {
  const Header& h = p_.header;
  const std::string silent = r_.batch() ? "E" : "";
  const FileName target = fileName(p_.target);
  // The related tables, each with its index.
  for (int n = 1; n <= 7; ++n) {
    const Related& rel = h.related[std::size_t(n - 1)];
    if (rel.table.empty()) continue;
    // The index name gets ".NTX" as its default extension. Table and index are checked for
    // existence before opening, so a missing file and one that cannot be opened get different
    // messages.
    const std::string table = fileName(rel.table).text, index = fileName(rel.index, ".NTX").text;
    if (!fileExists(table)) return fail("Brak zbioru "_cp + table, "Brak zbioru "_cp + table);
    xbase::Area* a = openTable(table, "D" + std::to_string(n), kRelatedArea + n - 1, "H" + silent);
    if (!a) return fail("Błąd otwarcia zbioru "_cp + table, "Błąd otwarcia zbioru "_cp + table);
    if (!fileExists(index)) return fail("Brak zbioru "_cp + index, "Brak zbioru "_cp + index);
    try {
      a->addIndex(localPath(index));
      a->setOrder(1);
    } catch (const eval::RuntimeError&) {
      return fail("Błąd otwarcia zbioru indeksowego "_cp + index, "Błąd otwarcia zbioru indeksowego "_cp + index);
    }
  }
  // The target, alone.
  out_ = openTable(target.text, "PK2", kOutputArea, "X" + silent);
  if (!out_) return fail("Błąd otwarcia zbioru "_cp + target.text, "Błąd otwarcia zbioru "_cp + target.text);
  outFields_.emplace(*out_);
  const LineFields& f = *outFields_;
  // Taking 3 from the width leaves the digits before the point and two decimals; a minus sign
  // costs one more. A width of 12 allows up to 999999999.99 and down to -99999999.99. The upper
  // limit is itself excluded, the lower one included.
  if (f.amountDecimals > 0) {
    maxAmount_ = std::pow(10.0, f.amountWidth - 3);
    minAmount_ = -std::pow(10.0, f.amountWidth - 4) + 0.01;
  } else {
    maxAmount_ = std::pow(10.0, f.amountWidth);
    minAmount_ = -std::pow(10.0, f.amountWidth) + 0.01;
  }
  // Field positions count from 1 and the structure from 0. The width is used later to fill a blank
  // document number.
  if (f.nrdow > 0) nrdowWidth_ = out_->structure()[std::size_t(f.nrdow - 1)].width;
  // The input, with its index when one is given.
  const std::string input = fileName(h.input).text;
  if (!fileExists(input)) return fail("Brak zbioru "_cp + input, "Brak zbioru "_cp + input);
  in_ = openTable(input, "DA", kInputArea, "H" + silent);
  if (!in_) return fail("Błąd otwarcia zbioru "_cp + input, "Błąd otwarcia zbioru "_cp + input);
  if (!h.inputIndex.empty()) {
    const std::string index = fileName(h.inputIndex, ".NTX").text;
    if (!fileExists(index)) return fail("Brak zbioru indeksowego "_cp + index, "Brak zbioru indeksowego "_cp + index);
    try {
      in_->addIndex(localPath(index));
      in_->setOrder(1);
    } catch (const eval::RuntimeError&) {
      return fail("Brak zbioru indeksowego "_cp + index, "Brak zbioru indeksowego "_cp + index);
    }
  }
  // The relations of the input to the related tables.
  for (int n = 1; n <= 7; ++n) {
    const Related& rel = h.related[std::size_t(n - 1)];
    // A related table without a relation stays open but is not moved along with the input. The
    // search for the child by alias succeeds here because the first loop opened each named table
    // or stopped the run.
    if (rel.table.empty() || rel.relation.empty()) continue;
    xbase::Area* child = xbase::workspace().find("D" + std::to_string(n));
    try {
      eval::ExprPtr key = compileRestricted(rel.relation);
      xbase::Expression e;
      e.text = rel.relation;
      // The compiled key is captured by copy, so it lives as long as the relation and is not
      // compiled again for each record.
      e.fn = [key] { return key->eval(); };
      in_->setRelation(child->number(), std::move(e));
    } catch (const eval::RuntimeError& e) {
      const std::string text = "Błędna relacja zbioru pomocniczego nr "_cp + std::to_string(n) + ";" + rel.relation;
      return fail(text + ";" + reasonOf(e), text + " - " + reasonOf(e));
    }
  }
  return true;
}

// The month fields of the header must be fields of the input.
bool Producer::checkFields() {
  // An empty name is accepted and leaves its position and type at 0. A name the input does not
  // have ends the run.
  const Header& h = p_.header;
  const std::string input = fileName(h.input).text;
  auto fieldOf = [&](const std::string& name, int& pos, char& type) {
    if (name.empty()) return true;
    pos = in_->fieldPos(name);
    if (pos == 0) return fail("Brak pola "_cp + name + " w zbiorze " + input, "Brak pola "_cp + name + " w zbiorze " + input);
    type = in_->structure()[std::size_t(pos - 1)].type;
    return true;
  };
  if (!fieldOf(h.monthField, monthPos_, monthType_) || !fieldOf(h.markField, markPos_, markType_)) return false;
  // Only a date field without a given index qualifies. position then builds its own index on the
  // date, and the walk may stop at the first date past the period.
  byDates_ = h.inputIndex.empty() && monthType_ == 'D';
  return true;
}

// Compiles the rows before the first record is read, so a faulty expression stops the run before a
// line is written.
bool Producer::compileRows(const Months& m) {
  std::optional<eval::Date> asked;
  // One optional is passed to AUTO_DATA for all rows and date columns: the caller's if the batch
  // input brings one, otherwise the local one.
  std::optional<eval::Date>* kept = p_.input && p_.input->processingDate ? p_.input->processingDate : &asked;
  const eval::Date lastOfBook = lastDayOf(bookPeriod());
  for (const Row& row : p_.rows) {
    CompiledRow cr;
    // The loop variable must remain a reference; the address of a copy would be invalid after this
    // pass.
    cr.row = &row;
    for (int i = 0; i < 3; ++i) {
      const std::string& text = row.conditions[std::size_t(i)];
      if (text.empty()) continue;
      try {
        cr.conditions[std::size_t(i)] = compileRestricted(text);
      } catch (const eval::RuntimeError& e) {
        return fail(withReason(conditionFailure(i + 1, row, text), reasonOf(e)));
      }
    }
    for (int c = 0; c < 12; ++c) {
      const std::string& text = row.columns[std::size_t(c)];
      Kind kind = kindOf(c);
      // Recognised only as the whole text of the number column, in either letter case. Elsewhere
      // the same text would go to the compiler as an expression.
      if (c == kNumber && text::asciiUpper(text) == "#GENDOW") {
        cr.columns[std::size_t(c)] = bound(Value(p_.documentNumber));
        continue;
      }
      // A date directive is worked out once here, so all records of the run get the same date.
      // This must come before compiling, because the directive is not an expression.
      if (kind == Kind::Date && !text.empty() && text[0] == '#') {
        bool ok = true;
        eval::Date d = AUTO_DATA(text::asciiUpper(text), ok, *kept, m.bookingPeriod, r_.batch());
        if (!ok) {
          std::string t = dateFieldFailure(c);
          return fail(t, t);
        }
        cr.columns[std::size_t(c)] = bound(Value(d));
        continue;
      }
      // The defaults fit the checks in lineOf. An amount of 0 makes no line, the operation date
      // may be empty, and the document and booking dates take the last day of the book period
      // because an empty one would be refused there.
      if (text.empty()) {
        if (kind == Kind::Number) cr.columns[std::size_t(c)] = bound(Value(0.0));
        else if (c == kOperationDate) cr.columns[std::size_t(c)] = bound(Value(eval::Date{}));
        else if (kind == Kind::Date) cr.columns[std::size_t(c)] = bound(Value(lastOfBook));
        else cr.columns[std::size_t(c)] = bound(Value(""));
        continue;
      }
      try {
        cr.columns[std::size_t(c)] = compileRestricted(text);
      } catch (const eval::RuntimeError& e) {
        return fail(withReason(columnFailure(c, row, text), reasonOf(e)));
      }
    }
    rows_.push_back(std::move(cr));
  }
  return true;
}

// A temporary index of the input in this process's work folder.
bool tempIndex(xbase::Area& a, const std::string& key, std::vector<std::string>& files) {
  // The running number and the process id keep the names of several indexes and several processes
  // apart. The name is recorded before the index is created, so closeAll also removes a file left
  // by a failed creation.
  std::string file = data::workFile("PKG" + std::to_string(files.size()) + "_" + std::to_string(::getpid()) + ".NTX");
  files.push_back(file);
  xbase::IndexOptions o;
  o.key = xbase::compileExpression(key);
  a.createIndex(file, o);
  // The new index is the last in the list and becomes the active order.
  a.setOrder(a.orderCount());
  return true;
}

// The first component of an index key (up to "+"), its "FIELD->" taken off.
std::string firstComponent(const std::string& key) {
  // "FIELD->MIES+KONTO" is cut to "FIELD->MIES" and gives "MIES". Without a plus the whole key is
  // used. A function stays in the result, so "DTOS(DATA)" does not match the field DATA.
  std::string k = text::asciiUpper(text::trim(key.substr(0, key.find('+'))));
  if (k.rfind("FIELD->", 0) == 0) k = k.substr(7);
  if (k.rfind("DA->", 0) == 0) k = k.substr(4);
  return text::trim(k);
}

// Chooses where the walk starts. The month can be sought only when the active order begins with
// the month field, either through a temporary index or through the given one; otherwise the walk
// starts at the top. An exception from building an index is caught in run.
bool Producer::position(const Months& m) {
  const Header& h = p_.header;
  const std::string field = text::asciiUpper(h.monthField);
  if (byDates_) {
    tempIndex(*in_, "DTOS(" + field + ")", tempIndexes_);
    in_->seek(Value(eval::dtos(m.from)), true);
  } else if (monthType_ == 'C' && h.inputIndex.empty()) {
    tempIndex(*in_, field, tempIndexes_);
    in_->seek(Value(m.documentMonth), true);
  } else if (monthType_ == 'C' && firstComponent(in_->orderKey()) == field) {
    // The given index serves as it is: its key starts with the month field, so the records of one
    // month lie together.
    in_->seek(Value(m.documentMonth), true);
  } else {
    in_->goTop();
  }
  return true;
}

// One producing row's line; false when the run must end.
bool Producer::lineOf(const CompiledRow& cr, Line& line) {
  // Three outcomes share the return value true: a finished line, a line with amount zero, which
  // the caller drops, and a line flagged as refused. False means the failure has been reported and
  // the run must end.
  const Row& row = *cr.row;
  auto column = [&](int c) { return cr.columns[std::size_t(c)]; };
  // Follows the column being evaluated, so that the catch below can name the right one. Set it
  // before each evaluation.
  int c = kAmount;
  try {
    // The amount first: a line of 0.00 is no line.
    Value v = column(kAmount)->eval();
    if (!v.isNumber()) return fail(columnFailure(kAmount, row, row.columns[kAmount]).first,
                                   columnFailure(kAmount, row, row.columns[kAmount]).second);
    // Rounding comes before the zero test, so 0.004 becomes 0.00 and makes no line. The other
    // columns are then not evaluated, and an error in them does not show for this record.
    double amount = eval::xround(v.number(), 2);
    line.amount = Money::fromNumber(amount);
    if (line.amount.zero()) return true;
    std::string* texts[] = {&line.side, &line.nrdow, &line.faktura, &line.konto, &line.tresc, &line.nazwa,
                            &line.konto4};
    // Must keep the same order as the texts above; each pair is matched by its index alone.
    const int textColumns[] = {kSide, kNumber, kSettlement, kAccount, kText, kName, kAccount4};
    for (int i = 0; i < 7; ++i) {
      c = textColumns[i];
      Value t = column(c)->eval();
      if (!t.isText()) return fail(columnFailure(c, row, row.columns[std::size_t(c)]).first,
                                   columnFailure(c, row, row.columns[std::size_t(c)]).second);
      *texts[i] = t.text();
    }
    eval::Date* dates[] = {&line.dataOp, &line.dataDow, &line.dataK};
    for (int i = 0; i < 3; ++i) {
      // Relies on the operation, document and booking date columns having consecutive numbers in
      // this order, the same as in the array above.
      c = kOperationDate + i;
      Value d = column(c)->eval();
      // An empty date passes for the operation date only; for the other two it is reported like a
      // value of the wrong type.
      bool empty = d.isDate() && d.date().empty();
      if (!d.isDate() || (c != kOperationDate && empty))
        return fail(columnFailure(c, row, row.columns[std::size_t(c)]).first,
                    columnFailure(c, row, row.columns[std::size_t(c)]).second);
      *dates[i] = d.date();
    }
    c = kJournal;
    Value j = column(kJournal)->eval();
    if (!j.isText()) return fail(columnFailure(kJournal, row, row.columns[kJournal]).first,
                                 columnFailure(kJournal, row, row.columns[kJournal]).second);
    line.dziennik = j.text();
    // The line is only flagged here. The message comes further down, when the number and account
    // have their final form.
    if (amount >= maxAmount_ || amount < minAmount_) line.refused = true;
  } catch (const eval::RuntimeError& e) {
    return fail(withReason(columnFailure(c, row, row.columns[std::size_t(c)]), reasonOf(e)));
  }
  // The line as it is written.
  line.side = eval::upper(line.side);
  line.nrdow = eval::upper(line.nrdow);
  // A blank number is replaced by asterisks over the field's width, ten by default. Such lines
  // thus share one number, and with it one document date.
  if (text::trim(line.nrdow).empty()) line.nrdow = std::string(std::size_t(std::max(1, nrdowWidth_)), '*');
  // The accounts as an accountant writes them ("700", "201-01"), as the ledger stores them.
  line.konto = data::AccountCode::generated(line.konto).ledger();
  // The text is set aside and the field cleared, so konto4 is filled only when all the tests hold:
  // it begins with 4, MEMAUTO is on, the side is "W" and KONTOKOSZT accepts the account.
  const std::string group4 = text::trim(line.konto4);
  line.konto4.clear();
  if (!group4.empty() && group4[0] == '4' && automat_ && text::trim(line.side) == "W") {
    auto it = costAccounts_.find(line.konto);
    if (it == costAccounts_.end()) it = costAccounts_.emplace(line.konto, data::KONTOKOSZT(line.konto)).first;
    if (it->second) {
      line.cost = true;
      line.konto4 = data::AccountCode::generated(group4).ledger();
    }
  }
  // One date per document: the first line's.
  const std::string key = text::trim(line.nrdow);
  // If a document's first line is dated the 5th and a later one the 7th, the later line is changed
  // to the 5th. A batch run does this without asking.
  auto known = documentDates_.find(key);
  if (known == documentDates_.end()) {
    documentDates_.emplace(key, line.dataDow);
  } else if (known->second != line.dataDow) {
    if (!r_.batch() && dateWarnings_) {
      int a = data::alert("Błąd w dowodzie nr : "_cp + key + ";" + "Wygenerowana data dowodu: " +
                              eval::dtoc(line.dataDow) + " jest różna od daty dowodu w nagłówku: "_cp +
                              eval::dtoc(known->second) + ";Nastąpi automatyczna korekta wygenerowanej daty."_cp,
                          {"Kontynucja", "Kontynuacja bez ostrzeżeń"_cp, "Rezygnacja"});
      // Answers 1 and 2 both go on with the corrected date, and 2 also silences the warning for
      // the rest of the run. Any other answer ends the run.
      if (a != 1 && a != 2)
        return fail("Różne daty dowodu w ramach tego samego numeru:; data dowodu - rekord "_cp + row.number + ";" +
                        row.columns[kDocumentDate],
                    "Różne daty dowodu w ramach tego samego numeru:; data dowodu - rekord "_cp + row.number + ";" +
                        row.columns[kDocumentDate]);
      if (a == 2) dateWarnings_ = false;
    }
    line.dataDow = known->second;
  }
  // Out of the amount field's range.
  if (line.refused) {
    const std::string amountText = text::trim(eval::strNumber(line.amount.number(), 20, 2));
    // A batch run ends at the first amount out of range. An interactive run shows the alert and
    // goes on, and the flagged line later reaches the printed list.
    if (r_.batch())
      return fail("", "Wartość przekracza wielkość pola: nr dow./konto/ident.rozr. "_cp + key + "/" +
                          text::trim(line.konto) + "/" + text::trim(line.faktura));
    data::alert("Wartość przekracza wielkość pola.;"_cp + amountText + ";" + "Błąd w pozycji z nr. dow:"_cp + key +
                ";" + "konto " + text::trim(line.konto) + ".;" + "ident. rozr." + text::trim(line.faktura) + ".");
  }
  return true;
}

// The lines of the current input record; false when the run must end.
bool Producer::linesOfRecord(std::vector<Line>& lines) {
  // The first row whose conditions hold fixes the group, and the first later row of another group
  // ends the loop. With rows in groups 1, 1, 2, a match in group 1 means group 2 is not tried; if
  // neither matches, group 2 gets its turn. Rows of one group must therefore stand together.
  lines.clear();
  const std::string* group = nullptr;
  for (const CompiledRow& cr : rows_) {
    if (group && cr.row->group != *group) break;
    bool all = true;
    // Stops at the first false condition, so an earlier condition can keep a later one from being
    // evaluated on a record it does not suit.
    for (int i = 0; i < 3 && all; ++i) {
      const eval::ExprPtr& cond = cr.conditions[std::size_t(i)];
      if (!cond) continue;
      Value v;
      try {
        v = cond->eval();
      } catch (const eval::RuntimeError& e) {
        return fail(withReason(conditionFailure(i + 1, *cr.row, cr.row->conditions[std::size_t(i)]), reasonOf(e)));
      }
      if (!v.isLogical()) {
        auto m = conditionFailure(i + 1, *cr.row, cr.row->conditions[std::size_t(i)]);
        return fail(m.first, m.second);
      }
      all = v.logical();
    }
    if (!all) continue;
    // Set before the line is made, so a row that matches but gives a zero amount still shuts out
    // the following groups.
    group = &cr.row->group;
    Line line;
    if (!lineOf(cr, line)) return false;
    if (!line.amount.zero()) lines.push_back(std::move(line));
  }
  return true;
}

// Appends one record's lines to the target. Positions of 0 mark optional fields the target lacks
// and are skipped; side, number, account and amount are written without that test, so the target
// must have them.
bool Producer::writeLines(const std::vector<Line>& lines) {
  LineFields& f = *outFields_;
  xbase::Area& o = *out_;
  // Starts again at 2 for each input record.
  int kolPoz = 2;
  for (const Line& l : lines) {
    if (l.refused) {
      refused_.push_back({l.nrdow, l.konto, l.side, l.faktura, l.tresc, l.dataK, l.dataDow, l.dataOp});
      // A refused line uses up its NR_POZ but no KOL_POZ. With three lines, the second refused,
      // and the counter at 1, the written ones get NR_POZ 1 and 3 and KOL_POZ 2 and 3.
      ++counter_;
      continue;
    }
    if (!o.append()) return fail("Błąd zapisu do zbioru "_cp + p_.target, "Błąd zapisu do zbioru "_cp + p_.target);
    o.put(f.str, Value(l.side));
    o.put(f.nrdow, Value(l.nrdow));
    if (f.faktura) o.put(f.faktura, Value(l.faktura));
    o.put(f.konto, Value(l.konto));
    o.put(f.wartosc, Value(l.amount.number(), f.amountWidth, f.amountDecimals));
    if (f.tresc) o.put(f.tresc, Value(l.tresc));
    if (f.dataOp) o.put(f.dataOp, Value(l.dataOp));
    if (f.dataDow) o.put(f.dataDow, Value(l.dataDow));
    if (f.dziennik) o.put(f.dziennik, Value(l.dziennik));
    if (f.nazwa) o.put(f.nazwa, Value(l.nazwa));
    if (f.dataK) o.put(f.dataK, Value(l.dataK));
    if (f.nrUzytk) o.put(f.nrUzytk, Value(user_));
    if (f.nrPoz) o.put(f.nrPoz, Value(double(counter_)));
    if (f.kolPoz) o.put(f.kolPoz, Value(kolPoz));
    // The group 4 account and the "K" go in together, and only for lines lineOf recognised as
    // cost.
    if (l.cost) {
      if (f.konto4) o.put(f.konto4, Value(l.konto4));
      if (f.rodzPoz) o.put(f.rodzPoz, Value("K"));
    }
    ++counter_;
    ++kolPoz;
  }
  return true;
}

// Relations and indexes are released before the tables they refer to are closed, and the temporary
// index files are deleted last, when the input no longer uses them. It also runs after a start
// that stopped halfway, so in_ may be null.
void Producer::closeAll() {
  if (in_) {
    in_->clearRelations();
    in_->clearIndexes();
  }
  for (int n = 1; n <= 7; ++n) closeAlias("D" + std::to_string(n));
  closeAlias("DA");
  closeAlias("PK2");
  in_ = out_ = nullptr;
  for (const std::string& f : tempIndexes_) {
    std::error_code ec;
    std::remove(f.c_str());
  }
  tempIndexes_.clear();
}

// Creates the target, prepares tables, fields, months and rows, walks the input, and returns the
// counts and the marks still to be written. Each early return leaves the cleaning up to the guard,
// which closes the tables, deletes the target and restores the caller's area.
std::optional<Produced> Producer::run() {
  const Header& h = p_.header;
  const FileName target = fileName(p_.target);
  const std::string input = fileName(h.input).text;
  data::SavedArea caller = data::SAREA();
  bool done = false;
  // The order inside matters: the tables are closed before the target is deleted, and the caller's
  // area comes back last.
  os::ScopeGuard cleanUp([&] {
    closeAll();
    if (!done) removeFile(target.text);
    data::RAREA(caller);
  });
  const std::string named = p_.shownAs.empty() ? target.text : p_.shownAs;
  ProgressBox box({"GENEROWANIE PACZKI", "Zbiór wejściowy: "_cp + input,
                   "Zbiór "_cp + (p_.workFile ? std::string("roboczy  ") : "wyjściowy"_cp) + ": " + named, "", "", ""});
  // The empty target must exist before openTables, which opens it as PK2.
  if (!createLinesFile(target.text)) {
    r_.fail("Błąd tworzenia pliku "_cp + named);
    return std::nullopt;
  }
  if (!openTables() || !checkFields()) return std::nullopt;
  // Needs the results of checkFields: whether the run goes by dates and whether the mark field is
  // a character field.
  std::optional<Months> m = WCZYT_MCE(byDates_, markType_ == 'C', p_.input ? *p_.input : BatchInput{}, r_.batch(),
                                      p_.outputFolder);
  if (!m) {
    r_.quietFailure();
    return std::nullopt;
  }
  months_ = *m;
  if (!compileRows(months_)) return std::nullopt;
  automat_ = data::globals::logical("MEMAUTO").value_or(false);
  user_ = session::USER_STR();
  try {
    position(months_);
  } catch (const eval::RuntimeError& e) {
    r_.fail("Błąd indeksowania zbioru "_cp + input + ";" + reasonOf(e), "Błąd indeksowania zbioru "_cp + input);
    return std::nullopt;
  }
  const bool marks = markType_ == 'C';
  if (marks) {
    // LOCKFILE is not told which table to lock, so the input is made the current area first. The
    // lock is kept during the whole walk, so that the old marks collected on the way are read
    // under it.
    xbase::workspace().select(in_->number());
    if (!data::LOCKFILE(!r_.batch())) {
      r_.fail("Brak dostępu do zbioru "_cp + input);
      return std::nullopt;
    }
  }
  box.set(3, "PROSZĘ CZEKAĆ. Tworzenie PK w zbiorze "_cp + named);
  const long count = long(in_->recCount());
  const long cap = lineCap();
  // Without a character mark field the setting has no effect, since there is no mark to tell new
  // records by.
  const bool onlyNew = text::asciiUpper(h.onlyNew) == "T" && marks;
  // Kept in the same text form as the index key, year first, so comparing texts compares dates.
  const std::string endKey = byDates_ ? eval::dtos(months_.to) : std::string();
  Produced produced;
  std::vector<Line> lines;
  long seen = 0;
  auto shownAt = std::chrono::steady_clock::now();
  {
    xbase::Area::AppendRun appends(*out_);
    // The rows' conditions and columns are evaluated with the input as the current area; writing
    // goes straight to out_ and does not need the selection changed.
    xbase::workspace().select(in_->number());
    try {
      while (!in_->eof()) {
        if (produced.lines > 0) os::crashPoint("generator.walk");
        // The temporary index sorts by date, so the first date after the period means no later
        // record can belong to it.
        if (byDates_) {
          Value d = in_->get(monthPos_);
          if (eval::dtos(d.isDate() ? d.date() : eval::Date{}) > endKey) break;
        }
        // The counts on the screen and a look for Esc: at the first record, then
        // every tenth of a second.
        if (seen++ % 64 == 0) {
          auto now = std::chrono::steady_clock::now();
          if (seen == 1 || now - shownAt > std::chrono::milliseconds(100)) {
            shownAt = now;
            box.set(4, "Zbiór wejściowy: "_cp + input + " -  rekord " + std::to_string(in_->recno()) + "/" +
                           std::to_string(count));
            box.set(5, "Ilość dopisanych pozycji:"_cp + std::to_string(produced.lines));
            // Esc ends the walk like the end of the input: the lines written so far are committed
            // and returned.
            if (escPressed()) break;
          }
        }
        // The document month: the scan ends at a record of another month.
        if (monthType_ == 'C' && !months_.documentMonth.empty() &&
            text::trim(in_->raw(monthPos_)) != months_.documentMonth)
          break;
        // A record whose mark field is not blank has been booked before and is passed over.
        if (onlyNew && !text::trim(in_->raw(markPos_)).empty()) {
          in_->skip();
          continue;
        }
        if (!linesOfRecord(lines)) return std::nullopt;
        // counter_ - 1 is the count of positions used, refused ones included. With a cap of 100
        // and 98 used, a record of two lines still fits, while one of three stops the walk. What
        // was written before it stays in the package.
        if (!lines.empty()) {
          // A record's lines go in whole or not at all.
          if (counter_ - 1 + long(lines.size()) > cap) {
            produced.capped = true;
            r_.notice(capMessage());
            break;
          }
          if (!writeLines(lines)) return std::nullopt;
          // Refused lines are not counted here, although they do count towards the cap.
          for (const Line& l : lines)
            if (!l.refused) ++produced.lines;
          // The mark is written only once the package is whole (the run's
          // intent record covers the step between), so that a run killed
          // here leaves no record marked whose lines are not in a package.
          if (marks) marked_.push_back({in_->recno(), std::string(in_->raw(markPos_))});
        }
        in_->skip();
      }
    } catch (const eval::RuntimeError& e) {
      // Catches failures of reading or writing the tables themselves; errors in the rows' texts
      // are caught and reported closer to their source.
      r_.fail("Błąd przetwarzania zbioru "_cp + input + ";" + reasonOf(e),
              "Błąd przetwarzania zbioru "_cp + input + " - " + reasonOf(e));
      return std::nullopt;
    }
  }
  out_->commit();
  // Released only after the target is committed.
  if (marks) in_->unlock();
  // The list can be filled only in an interactive run, since a batch run has already ended at its
  // first refused line.
  if (!refused_.empty() && !r_.batch()) {
    data::alert(
        "Podczas generowania paczki, wystąpiły błędy.;Nastąpi teraz wydrukowanie informacji ułatwiających zlokalizowanie nieprawidłowych pozycji."_cp);
    DRUKUJ_BL(refused_);
  }
  // Set after the commit and the printout, so an exception from either still makes the guard
  // delete the target.
  done = true;
  produced.marks = std::move(marked_);
  produced.mark = months_.mark;
  return produced;
}

}  // namespace

// Runs a fresh Producer for one package. An empty result means the run failed and the target was
// removed; a result may also hold no lines, when no record matched.
std::optional<Produced> PKZBIOR(const Production& p) {
  ZUX_PROCEDURE("PKZBIOR");
  Producer producer(p);
  return producer.run();
}

}  // namespace zux::generator::detail
